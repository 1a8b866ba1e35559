#pragma once
// Byte-string helpers. Texts inside the program are byte strings in the Chinese ANSI
// code page (GBK, 936); these helpers never look inside multibyte characters except
// where noted, because every character they test for is ASCII.
#include <string>
#include <string_view>
#include <vector>

namespace lumadex::base {

// Splits text into lines at CR, LF and CR LF. A zero byte ends the text. A line break
// at the very end does not start another (empty) line, so "a\r\n" is one line.
std::vector<std::string> SplitLines(std::string_view text);

// Removes leading and trailing blanks and control characters (every byte <= 0x20).
std::string Trim(std::string_view s);

// ASCII-only case mapping: GBK lead and trail bytes are left alone.
std::string UpperAscii(std::string_view s);
std::string LowerAscii(std::string_view s);
// The one case-insensitive compare of the code base: ASCII letters match their other
// case; every other byte (GBK lead and trail bytes, bytes of UTF-8 sequences) must be
// equal. Allocates nothing.
bool EqualsNoCase(std::string_view a, std::string_view b);

// Reads a signed 32-bit integer the way the platform's string-to-integer routine does:
// optional leading blanks, an optional sign, then decimal digits, or hexadecimal after
// "$", "0x" or "0X". Hexadecimal may use all 32 bits (so "$FFFFFFFF" is -1).
// Anything else, or a value that does not fit, gives `fallback`.
int StrToIntDef(std::string_view s, int fallback);

}  // namespace lumadex::base
