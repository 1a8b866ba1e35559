/*
 * Turns a JSON list of scripted input into InputEvent values for headless playback.
 * ParseInputEvents checks the list, maps each type name through TypeOf and then fills in only the
 * fields that are present and of the right kind. Keys go through KeyCodeForName, and text
 * positions are converted from UTF-8 bytes to UTF-16 units. Bad JSON, or an entry without a type,
 * stops the parse with an error, while unknown types and malformed optional fields are let
 * through.
 */
#include "tools/headless/InputEvents.h"

#include <nlohmann/json.hpp>

#include <cstring>

namespace lumadex::headless {

namespace {

// Several names may share one code, as the left, right and plain Shift do with 16, so the table
// works only from name to code.
struct NamedKey {
  const char* name;
  int code;
};

// Flash key codes are the Windows virtual-key codes.
constexpr NamedKey kKeys[] = {
    {"Backspace", 8},   {"Tab", 9},          {"Enter", 13},       {"Return", 13},
    {"LeftShift", 16},  {"RightShift", 16},  {"Shift", 16},       {"LeftControl", 17},
    {"RightControl", 17}, {"Control", 17},   {"LeftAlt", 18},     {"RightAlt", 18},
    {"Alt", 18},        {"Pause", 19},       {"CapsLock", 20},    {"Escape", 27},
    {"Space", 32},      {"PageUp", 33},      {"PageDown", 34},    {"End", 35},
    {"Home", 36},       {"ArrowLeft", 37},   {"ArrowUp", 38},     {"ArrowRight", 39},
    {"ArrowDown", 40},  {"Insert", 45},      {"Delete", 46},      {"NumLock", 144},
    {"ScrollLock", 145}, {"Semicolon", 186}, {"Equals", 187},     {"Comma", 188},
    {"Minus", 189},     {"Period", 190},     {"Slash", 191},      {"Grave", 192},
    {"LBracket", 219},  {"Backslash", 220},  {"RBracket", 221},   {"Apostrophe", 222},
};

InputEvent::Type TypeOf(const std::string& t) {
  static const std::pair<const char*, InputEvent::Type> kTypes[] = {
      {"Wait", InputEvent::kWait},           {"MouseMove", InputEvent::kMouseMove},
      {"MouseDown", InputEvent::kMouseDown}, {"MouseUp", InputEvent::kMouseUp},
      {"KeyDown", InputEvent::kKeyDown},     {"KeyUp", InputEvent::kKeyUp},
      {"TextInput", InputEvent::kTextInput}, {"TextControl", InputEvent::kTextControl},
      {"SetClipboardText", InputEvent::kSetClipboardText}, {"ImePreedit", InputEvent::kImePreedit}};
  for (const auto& [name, type] : kTypes)
    if (t == name) return type;
  // An unknown type is no error: the event keeps its place in the list and playback skips it.
  return InputEvent::kOther;
}

// The first code point of a UTF-8 string (0 when empty or malformed).
uint32_t FirstCodepoint(const std::string& s) {
  if (s.empty()) return 0;
  const auto* p = reinterpret_cast<const unsigned char*>(s.data());
  if (p[0] < 0x80) return p[0];
  // The lead byte tells how many continuation bytes follow. A stray continuation byte gives -1 and
  // so the result 0.
  int n = (p[0] & 0xE0) == 0xC0 ? 1 : (p[0] & 0xF0) == 0xE0 ? 2 : (p[0] & 0xF8) == 0xF0 ? 3 : -1;
  if (n < 0 || s.size() < static_cast<size_t>(n) + 1) return 0;
  // Keeps the payload bits of the lead byte, then adds six bits per following byte. For C3 A9, n
  // is 1, C3 & 1F is 3, and 3 * 64 + 41 = 233.
  uint32_t c = p[0] & (0x3F >> n);
  for (int i = 1; i <= n; ++i) {
    if ((p[i] & 0xC0) != 0x80) return 0;
    c = (c << 6) | (p[i] & 0x3F);
  }
  return c;
}

// The UTF-16 units in the first `bytes` bytes of a UTF-8 string.
int Utf16Units(const std::string& s, size_t bytes) {
  int units = 0;
  for (size_t i = 0; i < s.size() && i < bytes; ++i) {
    const auto c = static_cast<unsigned char>(s[i]);
    // Counts lead bytes and skips continuation bytes. A four-byte sequence lies beyond U+FFFF and
    // takes a surrogate pair, hence 2.
    if ((c & 0xC0) != 0x80) units += (c & 0xF8) == 0xF0 ? 2 : 1;
  }
  return units;
}

}  // namespace

// Tries the table first, then single letters and digits, then the prefixed forms, which call this
// again with the rest: "KeyA" becomes "A" and gives 65. The result 0 means that the name is
// unknown.
int KeyCodeForName(const std::string& name) {
  for (const auto& k : kKeys)
    if (name == k.name) return k.code;
  if (name.size() == 1) {
    char c = name[0];
    if (c >= 'a' && c <= 'z') return c - 'a' + 'A';
    if ((c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return c;
  }
  // "KeyA", "Digit1" and "F1".."F12".
  if (name.size() == 4 && name.compare(0, 3, "Key") == 0) return KeyCodeForName(name.substr(3));
  if (name.size() == 6 && name.compare(0, 5, "Digit") == 0) return KeyCodeForName(name.substr(5));
  if (name.size() >= 2 && name.size() <= 3 && name[0] == 'F') {
    int n = std::atoi(name.c_str() + 1);
    // The function keys follow one another from 112, so F5 gives 116. Numbers up to 15 are
    // accepted, which gives 126.
    if (n >= 1 && n <= 15) return 111 + n;
  }
  return 0;
}

// Clears out first and fills it as it goes, so after a false return it may hold the events before
// the bad entry. The error text is set only on failure.
bool ParseInputEvents(const std::string& text, std::vector<InputEvent>& out, std::string& error) {
  out.clear();
  // The last argument turns exceptions off, so bad JSON comes back as a discarded value.
  nlohmann::json j = nlohmann::json::parse(text, nullptr, false);
  if (j.is_discarded()) {
    error = "the input events are not valid JSON";
    return false;
  }
  if (!j.is_array()) {
    error = "the input events must be a JSON list";
    return false;
  }
  for (const auto& e : j) {
    // The order matters: the entry is constant here, and reading a missing key with [] is not
    // allowed on a constant JSON object.
    if (!e.is_object() || !e.contains("type") || !e["type"].is_string()) {
      error = "every input event needs a \"type\"";
      return false;
    }
    InputEvent ev;
    ev.type = TypeOf(e["type"].get<std::string>());
    if (auto p = e.find("pos"); p != e.end() && p->is_array() && p->size() == 2 && (*p)[0].is_number() &&
                               (*p)[1].is_number()) {
      ev.x = (*p)[0].get<double>();
      ev.y = (*p)[1].get<double>();
    }
    if (auto k = e.find("key"); k != e.end()) {
      // A key by name ("Tab"), or a character key as {"Char": "a"}.
      if (k->is_string()) ev.keyCode = KeyCodeForName(k->get<std::string>());
      else if (auto c = k->find("Char"); k->is_object() && c != k->end() && c->is_string())
        ev.keyCode = KeyCodeForName(c->get<std::string>());
    }
    if (auto c = e.find("codepoint"); c != e.end()) {
      // A string gives its first character and a number is taken as it is, so "A" and 65 mean the
      // same. Negative numbers are ignored.
      if (c->is_string()) ev.codepoint = FirstCodepoint(c->get<std::string>());
      else if (c->is_number_unsigned()) ev.codepoint = c->get<uint32_t>();
    }
    if (auto c = e.find("code"); c != e.end() && c->is_string()) ev.text = c->get<std::string>();
    // Read after "code", so "text" wins when both are given. Both must come before the cursor,
    // which is measured in ev.text.
    if (auto t = e.find("text"); t != e.end() && t->is_string()) ev.text = t->get<std::string>();
    // The preedit's caret: the end of its selected part, given in bytes of the UTF-8 text.
    if (auto c = e.find("cursor"); c != e.end() && c->is_array() && c->size() == 2 && (*c)[1].is_number_unsigned())
      ev.cursor = Utf16Units(ev.text, (*c)[1].get<size_t>());
    out.push_back(std::move(ev));
  }
  return true;
}

}  // namespace lumadex::headless
