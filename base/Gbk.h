#pragma once
// Conversion between UTF-8 and GBK (code page 936). The saver keeps GBK bytes inside;
// the authoring tool takes UTF-8 from the author and writes GBK. Characters that GBK
// cannot hold become '?'.
#include <string>
#include <string_view>

namespace lumadex::base {
std::string Utf8ToGbk(std::string_view utf8);
std::string GbkToUtf8(std::string_view gbk);
// Shift-JIS (code page 932) to UTF-8, for Japanese text in old Flash movies.
std::string ShiftJisToUtf8(std::string_view sjis);
// True when the bytes are valid UTF-8 (ASCII included).
bool IsValidUtf8(std::string_view s);
}  // namespace lumadex::base
