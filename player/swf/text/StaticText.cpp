/*
 * Flattens a static text's glyph records into one list of characters, each with its code, colour,
 * origin and box. The pen starts at the record's x and moves by each glyph's advance before the
 * matrix is applied. Only copies of the points go through the matrix, so transformed values never
 * feed back into the pen.
 */
#include "player/swf/text/StaticText.h"

#include <algorithm>
#include <cmath>

namespace lumadex::swf {

std::vector<StaticChar> StaticTextChars(const TextDef& text, const Movie& movie) {
  std::vector<StaticChar> out;
  for (const auto& rec : text.records) {
    const Character* c = movie.Find(rec.fontId);
    const FontDef* font = c && c->kind == CharKind::kFont ? static_cast<const FontDef*>(c) : nullptr;
    const double scale = font ? rec.height / font->unitsPerEm : 0;
    double x = rec.x;
    for (const auto& g : rec.glyphs) {
      StaticChar ch;
      ch.color = rec.color;
      ch.height = rec.height;
      ch.fontId = rec.fontId;
      ch.x = x, ch.y = rec.y;
      text.matrix.Apply(ch.x, ch.y);
      // An index beyond the font's glyphs leaves the code at 0, but the character is still listed
      // and the pen still advances.
      if (font && g.index < font->glyphs.size()) ch.cp = font->glyphs[g.index].code;
      // The box: the advance wide, the font's ascent and descent tall (the em when the
      // font has no layout), then through the text's matrix.
      double ascent = font && font->hasLayout ? font->ascent * scale : rec.height * 0.8;
      double descent = font && font->hasLayout ? font->descent * scale : rec.height * 0.2;
      double xs[2] = {x, x + g.advance}, ys[2] = {rec.y - ascent, rec.y + descent};
      double minx = 1e300, miny = 1e300, maxx = -1e300, maxy = -1e300;
      // All four corners are transformed, because a rotation or skew can make any of them the
      // outermost.
      for (double px : xs)
        for (double py : ys) {
          double tx = px, ty = py;
          text.matrix.Apply(tx, ty);
          minx = std::min(minx, tx), maxx = std::max(maxx, tx);
          miny = std::min(miny, ty), maxy = std::max(maxy, ty);
        }
      // Clamping first keeps the rounded value within int32_t.
      auto I = [](double v) { return static_cast<int32_t>(std::lround(std::clamp(v, -1e9, 1e9))); };
      ch.box = {I(minx), I(maxx), I(miny), I(maxy)};
      out.push_back(ch);
      x += g.advance;
    }
  }
  return out;
}

}  // namespace lumadex::swf
