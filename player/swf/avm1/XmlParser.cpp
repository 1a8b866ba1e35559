/*
 * Turns XML source into calls on an XmlSink in one pass from left to right. A single cursor, i_,
 * is shared by all of Parser's methods: Run looks at the character under it, hands '<' to Markup
 * and anything else to CharacterData, and each leaves the cursor just past what it consumed.
 * Element names wait on a stack, so an end tag can be matched against the innermost open element.
 * Any status but kOk travels straight back through Run, and calls already made on the sink are not
 * undone. The entity decoder serves both text and attribute values, and the escaper does the
 * reverse for writing.
 */
#include "player/swf/avm1/XmlParser.h"

#include <cstring>

namespace lumadex::swf::avm1 {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; }

// True for an empty string too, so Emit tests for emptiness by itself.
bool AllSpace(std::string_view s) {
  for (char c : s)
    if (!IsSpace(c)) return false;
  return true;
}

// Characters that end a tag or attribute name.
bool EndsName(char c) { return IsSpace(c) || c == '/' || c == '>' || c == '<' || c == '=' || c == '"' || c == '\''; }

// ASCII letters compare without regard to case. `at` must not exceed s.size(), or the unsigned
// subtraction below would wrap and let the loop read past the end.
bool StartsWithNoCase(std::string_view s, size_t at, std::string_view prefix) {
  if (s.size() - at < prefix.size()) return false;
  for (size_t k = 0; k < prefix.size(); ++k) {
    char a = s[at + k], b = prefix[k];
    if (a >= 'a' && a <= 'z') a = static_cast<char>(a - 32);
    if (b >= 'a' && b <= 'z') b = static_cast<char>(b - 32);
    if (a != b) return false;
  }
  return true;
}

// Expects a code point DecodeEntity has already checked. Each continuation byte carries six bits:
// 0xE9 gives 0xC0 | 3 and 0x80 | 0x29, that is C3 A9.
void AppendUtf8(std::string& out, uint32_t cp) {
  if (cp < 0x80) {
    out += static_cast<char>(cp);
  } else if (cp < 0x800) {
    out += static_cast<char>(0xC0 | (cp >> 6));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else if (cp < 0x10000) {
    out += static_cast<char>(0xE0 | (cp >> 12));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (cp >> 18));
    out += static_cast<char>(0x80 | ((cp >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((cp >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (cp & 0x3F));
  }
}

// The text an entity name ("amp", "#65", "#x41") stands for; false when it names none.
bool DecodeEntity(std::string_view name, std::string& out) {
  static const struct {
    const char* name;
    char ch;
  } kNamed[] = {{"lt", '<'}, {"gt", '>'}, {"amp", '&'}, {"quot", '"'}, {"apos", '\''}};
  for (const auto& e : kNamed) {
    if (name == e.name) {
      out += e.ch;
      return true;
    }
  }
  if (name.size() < 2 || name[0] != '#') return false;
  // Only a lower-case 'x' marks hexadecimal; "#X41" fails below because 'X' is no decimal digit.
  bool hex = name[1] == 'x';
  size_t k = hex ? 2 : 1;
  // At least one digit and at most eight, leading zeros included. Eight hex digits just fill 32
  // bits, so cp cannot overflow before the range check.
  if (k >= name.size() || name.size() - k > 8) return false;
  uint32_t cp = 0;
  for (; k < name.size(); ++k) {
    char c = name[k];
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return false;
    // For "#x41", cp goes 0, 4, 4 * 16 + 1 = 65, which is 'A'.
    cp = cp * (hex ? 16 : 10) + static_cast<uint32_t>(d);
  }
  // Zero, surrogates and values past the Unicode range are refused, so the reference stays in the
  // text as written.
  if (cp == 0 || cp > 0x10FFFF || (cp >= 0xD800 && cp <= 0xDFFF)) return false;
  AppendUtf8(out, cp);
  return true;
}

class Parser {
 public:
  Parser(std::string_view src, bool ignoreWhite, XmlSink& sink) : s_(src), ignoreWhite_(ignoreWhite), sink_(sink) {}

  XmlStatus Run() {
    while (i_ < s_.size()) {
      XmlStatus st = s_[i_] == '<' ? Markup() : CharacterData();
      if (st != XmlStatus::kOk) return st;
    }
    // Elements still open at the end are an error only now, after the sink has received
    // everything.
    return open_.empty() ? XmlStatus::kOk : XmlStatus::kStartWithoutEnd;
  }

 private:
  XmlStatus CharacterData() {
    // Run calls this only when the cursor is not at '<', so at least one character is consumed and
    // the loop advances.
    size_t end = s_.find('<', i_);
    if (end == std::string_view::npos) end = s_.size();
    std::string_view raw = s_.substr(i_, end - i_);
    i_ = end;
    return Emit(DecodeXmlEntities(raw));
  }

  XmlStatus Emit(std::string text) {
    // The whitespace test sees decoded text, so "&#32;" counts as white. CDATA sections come
    // through here too and are dropped by the same rule.
    if (text.empty() || (ignoreWhite_ && AllSpace(text))) return XmlStatus::kOk;
    return sink_.Text(std::move(text)) ? XmlStatus::kOk : XmlStatus::kOutOfMemory;
  }

  // At '<'.
  XmlStatus Markup() {
    // Order matters from here on: comments, CDATA and DOCTYPE all begin with "<!" and must be
    // tried before the general "<!" case. compare() clamps at the end of the source, so a cut-off
    // opener simply does not match.
    if (s_.compare(i_, 4, "<!--") == 0) return Skip(i_ + 4, "-->", XmlStatus::kCommentNotTerminated);
    if (s_.compare(i_, 9, "<![CDATA[") == 0) {
      size_t end = s_.find("]]>", i_ + 9);
      if (end == std::string_view::npos) return XmlStatus::kCdataNotTerminated;
      std::string text(s_.substr(i_ + 9, end - i_ - 9));
      i_ = end + 3;
      return Emit(std::move(text));
    }
    if (StartsWithNoCase(s_, i_, "<!DOCTYPE")) return DocType();
    if (s_.compare(i_, 2, "<!") == 0) return Skip(i_ + 2, ">", XmlStatus::kElementMalformed);
    if (s_.compare(i_, 2, "<?") == 0) return Instruction();
    if (s_.compare(i_, 2, "</") == 0) return EndTag();
    return StartTag();
  }

  // Searching starts at `from`, past the opener, so the dashes of "<!--" cannot serve as part of
  // "-->". The cursor stays put when the terminator is missing.
  XmlStatus Skip(size_t from, const char* terminator, XmlStatus ifMissing) {
    size_t end = s_.find(terminator, from);
    if (end == std::string_view::npos) return ifMissing;
    i_ = end + std::strlen(terminator);
    return XmlStatus::kOk;
  }

  // <!DOCTYPE name [ internal subset ]>: the subset may hold '>' of its own.
  XmlStatus DocType() {
    size_t k = i_ + 9;
    // A '>' ends the declaration only outside quotes and brackets. In <!DOCTYPE a [<!ENTITY b
    // "x">]> the first '>' is met at depth 1 and passed over; the ']' brings depth back to 0 and
    // the last '>' ends it.
    int depth = 0;
    char quote = 0;
    for (; k < s_.size(); ++k) {
      char c = s_[k];
      if (quote) {
        if (c == quote) quote = 0;
      } else if (c == '"' || c == '\'') {
        quote = c;
      } else if (c == '[') {
        ++depth;
      } else if (c == ']') {
        // A stray ']' must not take depth below 0, or no later '>' would match.
        if (depth > 0) --depth;
      } else if (c == '>' && depth == 0) {
        break;
      }
    }
    if (k >= s_.size()) return XmlStatus::kDoctypeNotTerminated;
    sink_.DocType(s_.substr(i_, k + 1 - i_));
    i_ = k + 1;
    return XmlStatus::kOk;
  }

  // <?target ...?>: only the XML declaration is kept.
  XmlStatus Instruction() {
    size_t end = s_.find("?>", i_ + 2);
    if (end == std::string_view::npos) return XmlStatus::kDeclNotTerminated;
    size_t nameEnd = i_ + 2;
    while (nameEnd < end && !IsSpace(s_[nameEnd])) ++nameEnd;
    std::string_view target = s_.substr(i_ + 2, nameEnd - i_ - 2);
    // The size test keeps out longer targets such as "xml-stylesheet", which share the prefix.
    if (target.size() == 3 && StartsWithNoCase(target, 0, "xml")) sink_.XmlDeclaration(s_.substr(i_, end + 2 - i_));
    i_ = end + 2;
    return XmlStatus::kOk;
  }

  // May return an empty view when the cursor is already at a delimiter; callers treat that as
  // malformed. The view points into the source.
  std::string_view Name() {
    size_t start = i_;
    while (i_ < s_.size() && !EndsName(s_[i_])) ++i_;
    return s_.substr(start, i_ - start);
  }

  void SkipSpace() {
    while (i_ < s_.size() && IsSpace(s_[i_])) ++i_;
  }

  XmlStatus EndTag() {
    i_ += 2;
    std::string_view name = Name();
    SkipSpace();
    if (name.empty() || i_ >= s_.size() || s_[i_] != '>') return XmlStatus::kElementMalformed;
    ++i_;
    // Only the innermost open element may be closed, and case counts: </A> does not close <a>.
    if (open_.empty() || open_.back() != name) return XmlStatus::kEndWithoutStart;
    open_.pop_back();
    sink_.EndElement();
    return XmlStatus::kOk;
  }

  XmlStatus StartTag() {
    ++i_;
    std::string_view name = Name();
    if (name.empty()) return XmlStatus::kElementMalformed;
    attributes_.clear();
    for (;;) {
      SkipSpace();
      if (i_ >= s_.size()) return XmlStatus::kElementMalformed;
      char c = s_[i_];
      if (c == '>' || c == '/') {
        // An empty element is never pushed on open_; its EndElement follows at once, so the stack
        // stays balanced.
        bool empty = c == '/';
        if (empty && (i_ + 1 >= s_.size() || s_[i_ + 1] != '>')) return XmlStatus::kElementMalformed;
        i_ += empty ? 2 : 1;
        if (!sink_.StartElement(name, attributes_)) return XmlStatus::kOutOfMemory;
        if (empty) sink_.EndElement();
        else open_.push_back(name);
        return XmlStatus::kOk;
      }
      std::string_view key = Name();
      if (key.empty()) return XmlStatus::kElementMalformed;
      SkipSpace();
      if (i_ >= s_.size() || s_[i_] != '=') return XmlStatus::kElementMalformed;
      ++i_;
      SkipSpace();
      if (i_ >= s_.size() || (s_[i_] != '"' && s_[i_] != '\'')) return XmlStatus::kAttributeNotTerminated;
      char quote = s_[i_];
      // The value runs to the next quote of the same kind, so it may hold '>', '<' or the other
      // quote.
      size_t end = s_.find(quote, i_ + 1);
      if (end == std::string_view::npos) return XmlStatus::kAttributeNotTerminated;
      attributes_.push_back({std::string(key), DecodeXmlEntities(s_.substr(i_ + 1, end - i_ - 1))});
      i_ = end + 1;
    }
  }

  std::string_view s_;
  size_t i_ = 0;
  bool ignoreWhite_;
  XmlSink& sink_;
  // Views into the source, which must therefore outlive the parse.
  std::vector<std::string_view> open_;       // names of the elements open now
  std::vector<XmlAttribute> attributes_;
};

}  // namespace

XmlStatus ParseXml(std::string_view source, bool ignoreWhite, XmlSink& sink) {
  return Parser(source, ignoreWhite, sink).Run();
}

std::string DecodeXmlEntities(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  // Text before `done` is already in the output; the search resumes at `from`. In "a&b&lt;" the
  // first '&' meets another at 3, so only `from` moves; then "lt" decodes, "a&b" and '<' are
  // appended, and `done` becomes 7.
  size_t done = 0, from = 0;
  for (;;) {
    size_t amp = text.find('&', from);
    if (amp == std::string_view::npos) break;
    // A reference runs to the next ';' unless another '&' comes first.
    size_t stop = text.find_first_of("&;", amp + 1);
    if (stop == std::string_view::npos) break;
    if (text[stop] == '&') {
      from = stop;
      continue;
    }
    std::string decoded;
    if (DecodeEntity(text.substr(amp + 1, stop - amp - 1), decoded)) {
      out.append(text.substr(done, amp - done));
      out += decoded;
      done = stop + 1;
    }
    // Decoded text is not scanned again, so "&amp;lt;" yields "&lt;" and not '<'.
    from = stop + 1;
  }
  out.append(text.substr(done));
  return out;
}

// Appends to `out` without clearing it. Existing references are escaped again: "&lt;" becomes
// "&amp;lt;".
void AppendXmlEscaped(std::string& out, std::string_view text) {
  for (char c : text) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      default: out += c; break;
    }
  }
}

}  // namespace lumadex::swf::avm1
