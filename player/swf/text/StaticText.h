#pragma once
// The characters of static text (DefineText), for scripts that read it (TextSnapshot):
// each glyph's character from its font's code table and its box, in record order.
#include <vector>

#include "player/swf/model/Movie.h"

namespace lumadex::swf {

struct StaticChar {
  char32_t cp = 0;     // 0 when the font has no code for the glyph
  Rect box;            // twips, in the text's own space (its matrix applied)
  Rgba color;
  uint16_t height = 0; // the font size, twips
  uint16_t fontId = 0;
  double x = 0, y = 0; // the glyph's origin on its baseline, twips, in the text's own space
};

std::vector<StaticChar> StaticTextChars(const TextDef& text, const Movie& movie);

}  // namespace lumadex::swf
