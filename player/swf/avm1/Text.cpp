/*
 * Converts text between UTF-8 bytes and UTF-16 units, one code point at a time, and counts units
 * without building the converted string. Decode and Append do the byte work, while the loops
 * around them handle surrogate pairs. Bad input raises no error; it is replaced and the loop goes
 * on.
 */
#include "player/swf/avm1/Text.h"

namespace lumadex::swf::avm1 {

namespace {

// Decodes one code point at s[i]; advances i. Malformed input gives the byte itself.
uint32_t Decode(std::string_view s, size_t& i) {
  auto b = static_cast<unsigned char>(s[i]);
  // n is the number of continuation bytes the lead byte asks for, so 0xE2 gives 2. A stray
  // continuation byte, or one from 0xF8 up, gives -1.
  int n = b < 0x80 ? 0 : (b & 0xE0) == 0xC0 ? 1 : (b & 0xF0) == 0xE0 ? 2 : (b & 0xF8) == 0xF0 ? 3 : -1;
  if (n <= 0 || i + static_cast<size_t>(n) >= s.size()) {
    ++i;
    return b;
  }
  // The mask keeps the lead byte's payload bits. For E2 82 AC, c goes 0x02, 0x82, 0x20AC.
  uint32_t c = b & (0x3F >> n);
  for (int k = 1; k <= n; ++k) {
    auto x = static_cast<unsigned char>(s[i + static_cast<size_t>(k)]);
    if ((x & 0xC0) != 0x80) {
      // Just the lead byte is used up, so the byte that broke the sequence is decoded afresh and
      // may start a character.
      ++i;
      return b;
    }
    c = (c << 6) | (x & 0x3F);
  }
  i += static_cast<size_t>(n) + 1;
  return c;
}

void Append(std::string& out, uint32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

bool IsAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  return true;
}

std::u16string ToUtf16(std::string_view s) {
  std::u16string out;
  // A code point takes no more units than bytes, so this is enough room.
  out.reserve(s.size());
  size_t i = 0;
  while (i < s.size()) {
    uint32_t c = Decode(s, i);
    if (c >= 0x10000) {
      // 0x1F600 becomes 0xF600, which splits into 0xD83D and 0xDE00.
      c -= 0x10000;
      out += static_cast<char16_t>(0xD800 + (c >> 10));
      out += static_cast<char16_t>(0xDC00 + (c & 0x3FF));
    } else {
      out += static_cast<char16_t>(c);
    }
  }
  return out;
}

std::string FromUtf16(std::u16string_view w) {
  std::string out;
  out.reserve(w.size());
  for (size_t i = 0; i < w.size(); ++i) {
    uint32_t c = w[i];
    if (c >= 0xD800 && c < 0xDC00 && i + 1 < w.size() && w[i + 1] >= 0xDC00 && w[i + 1] < 0xE000) {
      c = 0x10000 + ((c - 0xD800) << 10) + (w[i + 1] - 0xDC00);
      ++i;
    } else if (c >= 0xD800 && c < 0xE000) {
      c = 0xFFFD;
    }
    Append(out, c);
  }
  return out;
}

size_t Utf16Length(std::string_view s) {
  if (IsAscii(s)) return s.size();
  size_t n = 0, i = 0;
  while (i < s.size()) n += Decode(s, i) >= 0x10000 ? 2 : 1;
  return n;
}

}  // namespace lumadex::swf::avm1
