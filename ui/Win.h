#pragma once
// The one place where the component layer includes the Win32 headers, plus the text
// conversion at the Win32 boundary: the program keeps GBK bytes, Windows gets UTF-16.
#include <windows.h>

#include <string>
#include <string_view>

namespace lumadex::ui {

std::wstring Wide(std::string_view gbk);   // code page 936 -> UTF-16
std::string Narrow(std::wstring_view w);   // UTF-16 -> code page 936
std::wstring WideFromUtf8(std::string_view utf8);

HINSTANCE Instance();

// A 32-bit top-down DIB section (B, G, R, A bytes per pixel, rows `w * 4` bytes apart);
// *bits receives its pixels. Null when it cannot be made.
HBITMAP CreateDib32(int w, int h, void** bits);

// Full path of the running executable, wide and as GBK text.
std::wstring ExePathW();

}  // namespace lumadex::ui
