#pragma once
// Text encodings at the text fields' edges. Fields keep their text in UTF-16, as Flash
// does (indices, lengths and selections count UTF-16 units); scripts and the host speak
// UTF-8. Broken input never fails: what cannot be decoded becomes U+FFFD.
#include <string>
#include <string_view>

namespace lumadex::swf {

std::u16string Utf8ToUtf16(std::string_view utf8);
std::string Utf16ToUtf8(std::u16string_view utf16);

// Text bytes from a movie as UTF-8. Movies of version 6 and later write UTF-8; older
// ones write the author's ANSI code page, which for this player's movies is GBK. Text
// that is not valid UTF-8 in a newer movie was written by a tool that ignored that rule:
// it is read as GBK too.
std::string MovieTextToUtf8(std::string_view bytes, int swfVersion);

// The code point at `i` of a UTF-16 string and the units it takes (a lone surrogate is
// taken as itself, one unit).
char32_t CodePointAt(std::u16string_view s, size_t i, size_t* units = nullptr);

}  // namespace lumadex::swf
