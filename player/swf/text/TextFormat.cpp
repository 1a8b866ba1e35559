/*
 * Converts between the complete Format that characters carry and the partly set TextFormat. From
 * fills in every attribute; calling Intersect on that result with further formats then strips
 * whatever they do not share, and ApplyTo writes only the attributes that are set.
 */
#include "player/swf/text/TextFormat.h"

#include <algorithm>
#include <cmath>

namespace lumadex::swf {

// Halves go towards positive infinity, so 2.5 gives 3 and -2.5 gives -2. The clamp keeps the value
// within int, as casting an out-of-range double is undefined.
int RoundPixels(double v) {
  if (!std::isfinite(v)) return 0;
  return static_cast<int>(std::floor(std::clamp(v, -1e9, 1e9) + 0.5));
}

TextFormat TextFormat::From(const Format& f) {
  TextFormat t;
  t.font = f.chars.font;
  t.size = f.chars.size;
  t.color = f.chars.color;
  t.bold = f.chars.bold;
  t.italic = f.chars.italic;
  t.underline = f.chars.underline;
  t.url = f.chars.url;
  t.target = f.chars.target;
  t.letterSpacing = f.chars.letterSpacing;
  t.kerning = f.chars.kerning;
  t.align = f.para.align;
  t.leftMargin = f.para.leftMargin;
  t.rightMargin = f.para.rightMargin;
  t.indent = f.para.indent;
  t.blockIndent = f.para.blockIndent;
  t.leading = f.para.leading;
  t.bullet = f.para.bullet;
  t.tabStops = f.para.tabStops;
  return t;
}

void TextFormat::ApplyTo(Format& f) const {
  if (font) f.chars.font = *font;
  if (size) f.chars.size = *size;
  if (color) f.chars.color = *color & 0xffffff;
  if (bold) f.chars.bold = *bold;
  if (italic) f.chars.italic = *italic;
  if (underline) f.chars.underline = *underline;
  if (url) f.chars.url = *url;
  if (target) f.chars.target = *target;
  // NaN never equals itself, so a stored one would make a format differ from its own copy.
  if (letterSpacing) f.chars.letterSpacing = std::isfinite(*letterSpacing) ? *letterSpacing : 0;
  if (kerning) f.chars.kerning = *kerning;
  if (align) f.para.align = *align;
  if (leftMargin) f.para.leftMargin = std::max(0, *leftMargin);
  if (rightMargin) f.para.rightMargin = std::max(0, *rightMargin);
  // Unlike the margins, indents and leading may be negative.
  if (indent) f.para.indent = *indent;
  if (blockIndent) f.para.blockIndent = *blockIndent;
  if (leading) f.para.leading = *leading;
  if (bullet) f.para.bullet = *bullet;
  // A set but empty list removes the stops; only an unset one leaves them alone.
  if (tabStops) f.para.tabStops = *tabStops;
}

namespace {

// An unset attribute stays unset: sizes 12, 14, 12 end unset although the last matches the first.
template <class T>
void Keep(std::optional<T>& v, const T& other) {
  if (v && !(*v == other)) v.reset();
}

}  // namespace

void TextFormat::Intersect(const Format& f) {
  Keep(font, f.chars.font);
  Keep(size, f.chars.size);
  Keep(color, f.chars.color);
  Keep(bold, f.chars.bold);
  Keep(italic, f.chars.italic);
  Keep(underline, f.chars.underline);
  Keep(url, f.chars.url);
  Keep(target, f.chars.target);
  Keep(letterSpacing, f.chars.letterSpacing);
  Keep(kerning, f.chars.kerning);
  Keep(align, f.para.align);
  Keep(leftMargin, f.para.leftMargin);
  Keep(rightMargin, f.para.rightMargin);
  Keep(indent, f.para.indent);
  Keep(blockIndent, f.para.blockIndent);
  Keep(leading, f.para.leading);
  Keep(bullet, f.para.bullet);
  Keep(tabStops, f.para.tabStops);
}

}  // namespace lumadex::swf
