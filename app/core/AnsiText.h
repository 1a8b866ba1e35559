#pragma once
// Byte-string helpers for texts in the Chinese ANSI code page (GBK). A GBK trail
// byte can be 0x5C, the backslash, so path delimiters are looked for character by
// character, never byte by byte.
#include <cstddef>
#include <string_view>

namespace lumadex::app {

constexpr bool IsGbkLeadByte(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// Index of the last single-byte character of s that is one of delimiters (ASCII),
// or npos. Trail bytes of double-byte characters never match.
std::size_t LastDelimiter(std::string_view s, std::string_view delimiters);

// Length of the drive part of a path: 2 for "X:", the "\\server\share" prefix of a
// network path, 0 otherwise.
std::size_t DriveLength(std::string_view path);

}  // namespace lumadex::app
