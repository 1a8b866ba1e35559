/*
 * Resets a script object's loading state and queues its load with the runtime, and turns loaded
 * bytes and URL-encoded text into strings and properties. The decoding side stands apart from the
 * queueing: DecodeVariables splits text into pairs and passes both halves through UrlUnescape, and
 * TextFromFile picks an encoding for raw bytes.
 */
#include "player/swf/avm1/builtins/DataLoading.h"

#include "base/Gbk.h"
#include "player/swf/avm1/Text.h"
#include "player/swf/display/Runtime.h"

namespace lumadex::swf::avm1 {

namespace {

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

}  // namespace

void SetLoadState(Object* o, std::string_view name, const Value& v) {
  // A plain property is overwritten in place, which keeps its flags and runs no setter.
  if (Property* p = o->FindOwn(name, true); p && !p->isAccessor) p->value = v;
  else o->Define(name, v, kDontEnum | kDontDelete);
}

bool StartDataLoad(Vm& vm, Object* target, const Value& url) {
  Runtime* rt = Runtime::Of(vm);
  if (!rt || !target || url.IsNullish()) return false;
  // Converted before the state is reset. The reset stays even if the runtime then refuses the
  // load.
  std::string address = vm.ToString(url);
  SetLoadState(target, "_bytesLoaded", Value::Number(0));
  SetLoadState(target, "_bytesTotal", Value());
  SetLoadState(target, "loaded", Value::Bool(false));
  return rt->QueueDataLoad(target, address);
}

std::string UrlEscape(std::string_view s) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  out.reserve(s.size());
  // Unsigned, so that c >> 4 stays within 0 to 15 for bytes above 127. A space (0x20) becomes %20.
  for (unsigned char c : s) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

std::string UrlUnescape(std::string_view s, bool plusIsSpace) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size(); ++i) {
    // A % without two hex digits after it is kept as it stands: "100%" is unchanged, while "%41"
    // gives 4 * 16 + 1 = 65, "A".
    if (s[i] == '%' && i + 2 < s.size() && HexDigit(s[i + 1]) >= 0 && HexDigit(s[i + 2]) >= 0) {
      out += static_cast<char>(HexDigit(s[i + 1]) * 16 + HexDigit(s[i + 2]));
      i += 2;
    } else if (plusIsSpace && s[i] == '+') {
      out += ' ';
    } else {
      out += s[i];
    }
  }
  return out;
}

void DecodeVariables(Vm& vm, Object* target, std::string_view text) {
  size_t start = 0;
  while (start < text.size() && !vm.Throwing() && !vm.aborting) {
    size_t amp = text.find('&', start);
    if (amp == std::string_view::npos) amp = text.size();
    std::string_view pair = text.substr(start, amp - start);
    // For the last pair this passes the end of the text, which ends the loop.
    start = amp + 1;
    vm.Charge(1);
    if (pair.empty()) continue;
    // Splitting comes before unescaping, so %26 and %3D inside a value do not cut it. Only the
    // first = counts: "a=b=c" sets a to "b=c", and a bare "a" sets an empty string.
    size_t eq = pair.find('=');
    std::string name = UrlUnescape(pair.substr(0, eq), true);
    std::string value = eq == std::string_view::npos ? std::string() : UrlUnescape(pair.substr(eq + 1), true);
    if (name.empty()) continue;
    vm.SetProperty(target, name, vm.Str(std::move(value)));
  }
}

std::string TextFromFile(const std::vector<uint8_t>& bytes, bool useCodepage) {
  std::string_view raw(reinterpret_cast<const char*>(bytes.data()), bytes.size());
  // Byte-order marks are tested first and so win over useCodepage.
  if (raw.size() >= 3 && raw.substr(0, 3) == "\xEF\xBB\xBF") return std::string(raw.substr(3));
  if (raw.size() >= 2 && (raw.substr(0, 2) == "\xFF\xFE" || raw.substr(0, 2) == "\xFE\xFF")) {
    bool little = raw[0] == '\xFF';
    std::u16string units;
    units.reserve(raw.size() / 2);
    // Starts after the two-byte mark; an odd byte left at the end is dropped.
    for (size_t i = 2; i + 1 < raw.size(); i += 2) {
      auto lo = static_cast<uint8_t>(raw[i + (little ? 0 : 1)]);
      auto hi = static_cast<uint8_t>(raw[i + (little ? 1 : 0)]);
      units += static_cast<char16_t>(lo | (hi << 8));
    }
    return FromUtf16(units);
  }
  if (useCodepage || !base::IsValidUtf8(raw)) return base::GbkToUtf8(raw);
  return std::string(raw);
}

}  // namespace lumadex::swf::avm1
