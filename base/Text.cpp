/*
 * Stateless helpers for byte strings: splitting, trimming, ASCII case handling and integer
 * parsing. None calls another, and those that yield text return fresh strings, so results do not
 * point into the argument.
 */
#include "base/Text.h"

#include <cstdint>

namespace lumadex::base {

std::vector<std::string> SplitLines(std::string_view text) {
  if (auto z = text.find('\0'); z != std::string_view::npos) text = text.substr(0, z);
  std::vector<std::string> lines;
  size_t start = 0;
  size_t i = 0;
  while (i < text.size()) {
    char c = text[i];
    if (c == '\r' || c == '\n') {
      lines.emplace_back(text.substr(start, i - start));
      // Steps over the LF of a CR LF pair, which would otherwise end a second, empty line: in
      // "a\r\nb" i goes from 1 to 2 and the next line starts at 3.
      if (c == '\r' && i + 1 < text.size() && text[i + 1] == '\n') ++i;
      start = ++i;
    } else {
      ++i;
    }
  }
  if (start < text.size()) lines.emplace_back(text.substr(start));
  return lines;
}

// Bytes are compared as unsigned; with a signed char, those from 0x80 up would be negative and
// trimmed as blanks.
std::string Trim(std::string_view s) {
  size_t b = 0, e = s.size();
  while (b < e && static_cast<unsigned char>(s[b]) <= 0x20) ++b;
  while (e > b && static_cast<unsigned char>(s[e - 1]) <= 0x20) --e;
  return std::string(s.substr(b, e - b));
}

std::string UpperAscii(std::string_view s) {
  std::string r(s);
  for (auto& c : r)
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  return r;
}

std::string LowerAscii(std::string_view s) {
  std::string r(s);
  for (auto& c : r)
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
  return r;
}

bool EqualsNoCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  auto upper = [](char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; };
  for (size_t i = 0; i < a.size(); ++i)
    if (upper(a[i]) != upper(b[i])) return false;
  return true;
}

int StrToIntDef(std::string_view s, int fallback) {
  size_t i = 0;
  while (i < s.size() && s[i] == ' ') ++i;
  bool neg = false;
  if (i < s.size() && (s[i] == '+' || s[i] == '-')) neg = s[i++] == '-';
  bool hex = false;
  if (i < s.size() && s[i] == '$') {
    hex = true;
    ++i;
  } else if (i + 1 < s.size() && s[i] == '0' && (s[i + 1] == 'x' || s[i + 1] == 'X')) {
    hex = true;
    i += 2;
  }
  // Catches input without digits, such as "", "-" or "$".
  if (i >= s.size()) return fallback;
  uint64_t v = 0;
  for (; i < s.size(); ++i) {
    char c = s[i];
    int d;
    if (c >= '0' && c <= '9') d = c - '0';
    else if (hex && c >= 'a' && c <= 'f') d = c - 'a' + 10;
    else if (hex && c >= 'A' && c <= 'F') d = c - 'A' + 10;
    else return fallback;
    v = v * (hex ? 16 : 10) + static_cast<uint64_t>(d);
    // Testing after each digit keeps v within 32 bits before the next multiplication, so the
    // 64-bit value cannot overflow.
    if (v > 0xFFFFFFFFull) return fallback;
  }
  if (hex) {
    uint32_t u = static_cast<uint32_t>(v);
    int32_t r = static_cast<int32_t>(u);
    // Unsigned negation wraps without overflow: "-$1" gives 0xFFFFFFFF, which is -1.
    return neg ? static_cast<int32_t>(0u - u) : r;
  }
  if (neg) {
    // The negative side reaches one further, so 2147483648 passes and is negated in 64 bits, where
    // it fits.
    if (v > 0x80000000ull) return fallback;
    return static_cast<int32_t>(-static_cast<int64_t>(v));
  }
  if (v > 0x7FFFFFFFull) return fallback;
  return static_cast<int32_t>(v);
}

}  // namespace lumadex::base
