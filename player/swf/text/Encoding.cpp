/*
 * Converts text between UTF-8, UTF-16 and the bytes a movie stores, one code point at a time and
 * without keeping state. Utf16ToUtf8 steps through its input with CodePointAt, which joins
 * surrogate pairs, while Utf8ToUtf16 splits them itself. MovieTextToUtf8 only chooses how to read
 * the bytes and leaves GBK decoding to base.
 */
#include "player/swf/text/Encoding.h"

#include "base/Gbk.h"

namespace lumadex::swf {

std::u16string Utf8ToUtf16(std::string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    // n counts the continuation bytes that must follow; 9 marks a byte that cannot start a
    // sequence.
    size_t n = c < 0x80 ? 0 : (c >> 5) == 6 ? 1 : (c >> 4) == 14 ? 2 : (c >> 3) == 30 ? 3 : 9;
    if (n == 0) {
      out.push_back(c);
      ++i;
      continue;
    }
    // The mask keeps the lead byte's payload bits. For E5 AE 8B, n is 2, so cp goes 5, 0x16E,
    // 0x5B8B.
    char32_t cp = n == 9 ? 0 : c & (0x3f >> n);
    bool ok = n != 9;
    for (size_t k = 1; ok && k <= n; ++k) {
      if (i + k >= s.size()) {
        ok = false;
        break;
      }
      unsigned char t = static_cast<unsigned char>(s[i + k]);
      if ((t & 0xc0) != 0x80) ok = false;
      else cp = (cp << 6) | (t & 0x3f);
    }
    // Overlong forms, surrogates and values past Unicode are as broken as bad bytes.
    static const char32_t kMin[4] = {0, 0x80, 0x800, 0x10000};
    // Testing ok first matters: with n at 9, kMin[n] would read past the table.
    if (ok && (cp < kMin[n] || cp > 0x10ffff || (cp >= 0xd800 && cp <= 0xdfff))) ok = false;
    if (!ok) {
      out.push_back(0xfffd);
      // Only one byte is skipped, so decoding resumes at the next possible lead: E5 AE 41 gives
      // two U+FFFD and then "A".
      ++i;
      continue;
    }
    if (cp >= 0x10000) {
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xd800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xdc00 + (cp & 0x3ff)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += n + 1;
  }
  return out;
}

char32_t CodePointAt(std::u16string_view s, size_t i, size_t* units) {
  // The caller must keep i below s.size(), as it is not checked here.
  char16_t c = s[i];
  if (c >= 0xd800 && c <= 0xdbff && i + 1 < s.size() && s[i + 1] >= 0xdc00 && s[i + 1] <= 0xdfff) {
    if (units) *units = 2;
    // D83D DE00 gives 0x10000 + 0xF400 + 0x200 = 0x1F600.
    return 0x10000 + ((static_cast<char32_t>(c) - 0xd800) << 10) + (s[i + 1] - 0xdc00);
  }
  if (units) *units = 1;
  return c;
}

std::string Utf16ToUtf8(std::u16string_view s) {
  std::string out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) {
    size_t n;
    char32_t cp = CodePointAt(s, i, &n);
    i += n;
    // A surrogate still here had no partner, and UTF-8 cannot carry one.
    if (cp >= 0xd800 && cp <= 0xdfff) cp = 0xfffd;
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      out.push_back(static_cast<char>(0xc0 | (cp >> 6)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xe0 | (cp >> 12)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
    } else {
      out.push_back(static_cast<char>(0xf0 | (cp >> 18)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 12) & 0x3f)));
      out.push_back(static_cast<char>(0x80 | ((cp >> 6) & 0x3f)));
      out.push_back(static_cast<char>(0x80 | (cp & 0x3f)));
    }
  }
  return out;
}

std::string MovieTextToUtf8(std::string_view bytes, int swfVersion) {
  bool ascii = true;
  for (char c : bytes)
    if (static_cast<unsigned char>(c) >= 0x80) {
      ascii = false;
      break;
    }
  if (ascii) return std::string(bytes);
  if (swfVersion >= 6 && base::IsValidUtf8(bytes)) return std::string(bytes);
  return base::GbkToUtf8(bytes);
}

}  // namespace lumadex::swf
