/*
 * Converts whole strings between UTF-8, GBK and Shift-JIS, and checks whether bytes form UTF-8.
 * The public conversions only choose the code pages for one Convert per platform. On Windows it
 * goes through UTF-16, sizing each step with one call and filling with a second; elsewhere it runs
 * iconv in a loop that grows the output and writes '?' for what will not convert. Callers get no
 * error signal.
 */
#include "base/Gbk.h"

#ifdef _WIN32
#include <windows.h>
#else
#include <iconv.h>
#include <cerrno>
#endif

namespace lumadex::base {

bool IsValidUtf8(std::string_view s) {
  size_t i = 0;
  while (i < s.size()) {
    unsigned char c = static_cast<unsigned char>(s[i]);
    size_t n;
    // n counts the continuation bytes; C0 and C1 could only begin overlong forms.
    if (c < 0x80) n = 0;
    else if (c >= 0xC2 && c <= 0xDF) n = 1;
    else if ((c >> 4) == 0xE) n = 2;
    else if (c >= 0xF0 && c <= 0xF4) n = 3;
    else return false;
    // The last continuation byte sits at i + n, so a sequence cut off by the end must fail before
    // it is read: E4 BD gives n = 2 with size 2.
    if (i + n >= s.size() && n > 0) return false;
    for (size_t k = 1; k <= n; ++k)
      if ((static_cast<unsigned char>(s[i + k]) & 0xC0) != 0x80) return false;
    i += n + 1;
  }
  return true;
}

#ifdef _WIN32
static std::string Convert(std::string_view in, UINT from, UINT to) {
  if (in.empty()) return {};
  int wn = MultiByteToWideChar(from, 0, in.data(), static_cast<int>(in.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(wn), L'\0');
  MultiByteToWideChar(from, 0, in.data(), static_cast<int>(in.size()), w.data(), wn);
  int n = WideCharToMultiByte(to, 0, w.data(), wn, nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(to, 0, w.data(), wn, out.data(), n, nullptr, nullptr);
  return out;
}
std::string Utf8ToGbk(std::string_view utf8) { return Convert(utf8, CP_UTF8, 936); }
std::string GbkToUtf8(std::string_view gbk) { return Convert(gbk, 936, CP_UTF8); }
std::string ShiftJisToUtf8(std::string_view sjis) { return Convert(sjis, 932, CP_UTF8); }
#else
static std::string Convert(std::string_view in, const char* from, const char* to) {
  iconv_t cd = iconv_open(to, from);
  if (cd == reinterpret_cast<iconv_t>(-1)) return std::string(in);
  std::string out;
  out.resize(in.size() * 2 + 16);
  char* src = const_cast<char*>(in.data());
  size_t srcLeft = in.size();
  size_t used = 0;
  while (srcLeft > 0) {
    // Taken afresh on each pass, since a resize can move the buffer.
    char* dst = out.data() + used;
    size_t dstLeft = out.size() - used;
    size_t r = iconv(cd, &src, &srcLeft, &dst, &dstLeft);
    used = out.size() - dstLeft;
    if (r != static_cast<size_t>(-1)) break;
    if (errno == E2BIG) {
      out.resize(out.size() * 2);
    } else {
      // An unconvertible or broken sequence: write '?' and skip one character.
      if (used == out.size()) out.resize(out.size() * 2);
      out[used++] = '?';
      size_t skip = 1;
      if (std::string_view(from) == "UTF-8") {
        unsigned char c = static_cast<unsigned char>(*src);
        // Skips the whole character by its lead byte, so F0 9F 98 80 becomes one '?' (F0 >> 3 is
        // 30, skip 4).
        skip = c < 0x80 ? 1 : (c >> 5) == 6 ? 2 : (c >> 4) == 14 ? 3 : (c >> 3) == 30 ? 4 : 1;
      } else if (static_cast<unsigned char>(*src) >= 0x81 && srcLeft >= 2 &&
                 !(std::string_view(from) == "CP932" && static_cast<unsigned char>(*src) >= 0xa0 &&
                   static_cast<unsigned char>(*src) <= 0xdf)) {
        // A lead byte takes its trail byte along; A0 to DF in CP932 stand alone.
        skip = 2;
      }
      // Without this a character truncated at the end would wrap srcLeft below zero.
      if (skip > srcLeft) skip = srcLeft;
      src += skip;
      srcLeft -= skip;
    }
  }
  iconv_close(cd);
  out.resize(used);
  return out;
}
std::string Utf8ToGbk(std::string_view utf8) { return Convert(utf8, "UTF-8", "GBK"); }
std::string GbkToUtf8(std::string_view gbk) { return Convert(gbk, "GBK", "UTF-8"); }
std::string ShiftJisToUtf8(std::string_view sjis) { return Convert(sjis, "CP932", "UTF-8"); }
#endif

}  // namespace lumadex::base
