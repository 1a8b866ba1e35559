#pragma once
// The machine's own fonts for the SWF engine's system text. Natively (the tool, the tests)
// FreeType reads the fonts fontconfig finds; on Windows the system's GDI fonts are used.
// Which one is built depends on the target; callers need not care.
#include <memory>
#include <string>

#include "player/swf/text/FontProvider.h"

namespace lumadex::fonts {

// A new provider over the machine's fonts; null when the machine offers none.
std::shared_ptr<swf::FontProvider> SystemFontProvider();

#ifndef _WIN32
// A provider with one font file as the machine's only font: every family asked for, and
// every fallback, is that face (bold and italic made up when asked for). Null when the
// file is no usable font. Native builds only.
std::shared_ptr<swf::FontProvider> FileFontProvider(const std::string& path);
#endif

}  // namespace lumadex::fonts
