#pragma once
// Script strings are UTF-8; Flash counts and indexes them in UTF-16 units. These convert
// between the two for the string operations.
#include <cstddef>
#include <string>
#include <string_view>

namespace lumadex::swf::avm1 {

// Malformed UTF-8 bytes each become one unit of their own byte value.
std::u16string ToUtf16(std::string_view utf8);
// Unpaired surrogates become U+FFFD.
std::string FromUtf16(std::u16string_view utf16);
size_t Utf16Length(std::string_view utf8);
// True when every byte is below 0x80 (then UTF-8 and UTF-16 indexes agree).
bool IsAscii(std::string_view s);

}  // namespace lumadex::swf::avm1
