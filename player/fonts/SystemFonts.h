#pragma once
// The machine's own fonts for the SWF engine's system text. Natively (the tool, the tests)
// FreeType reads the fonts fontconfig finds; on Windows the system's GDI fonts are used.
// Which one is built depends on the target; callers need not care.
#include <memory>

#include "player/swf/text/FontProvider.h"

namespace lumadex::fonts {

// A new provider over the machine's fonts; null when the machine offers none.
std::shared_ptr<swf::FontProvider> SystemFontProvider();

}  // namespace lumadex::fonts
