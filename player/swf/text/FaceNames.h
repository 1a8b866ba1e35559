#pragma once
// Font names as a movie gives them, turned into what the machine is asked for. Flash
// Player on a Chinese Windows shows the generic names with the system's standard faces
// (_sans Arial, _serif Times New Roman, _typewriter Courier New, with Chinese characters
// from the linked Chinese face) and knows each Chinese face by its Chinese and English
// name alike ("宋体" is SimSun); this table does the same on any machine.
#include <string>
#include <string_view>

#include "player/swf/text/FontProvider.h"

namespace lumadex::swf {

// The request for a font name (UTF-8) in a style.
FaceRequest FaceRequestFor(std::string_view name, bool bold, bool italic);

// A font name from the file as UTF-8: movies of version 6 and later write UTF-8, older
// ones the author's ANSI code page, which for this player's movies is GBK. Trailing NUL
// bytes, which some tools leave in the name, are dropped.
std::string FontNameToUtf8(std::string_view bytes, int swfVersion);

// Font names compare without regard to ASCII case ("arial" finds "Arial").
bool SameFontName(std::string_view a, std::string_view b);

// True for the three names Flash reserves for the system's standard faces.
bool IsGenericFontName(std::string_view name);

}  // namespace lumadex::swf
