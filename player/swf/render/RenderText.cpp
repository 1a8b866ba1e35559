// Text drawing: static text records and edit fields (word wrap, alignment, the fallback
// font for characters a field's font lacks), glyph by glyph as shapes in the text colour.
#include <algorithm>
#include <string>
#include <vector>

#include "player/swf/render/Compositor.h"
#include "player/swf/render/Renderer.h"

namespace lumadex::swf {

// The override holds the address of this call's own color parameter, so the pointer that was there
// before has to go back before returning, or later shapes would read a dead variable.
void Renderer::DrawGlyph(Compositor& c, const FontDef& f, int glyph, const Matrix& m, Rgba color, const CxForm& cx) {
  if (glyph < 0 || static_cast<size_t>(glyph) >= f.glyphs.size()) return;
  const Rgba* saved = c.colorOverride;
  c.colorOverride = &color;
  DrawShape(c, f.glyphs[static_cast<size_t>(glyph)].shape, m, cx);
  c.colorOverride = saved;
}

void Renderer::DrawText(Compositor& c, const TextDef& t, const Matrix& m, const CxForm& cx) {
  Matrix base = m * t.matrix;
  for (const auto& rec : t.records) {
    const Character* fc = movie_->Find(rec.fontId);
    if (!fc || fc->kind != CharKind::kFont) continue;
    const auto& font = *static_cast<const FontDef*>(fc);
    // Glyph shapes are in font units: a record height of 240 with 1024 units per em gives a scale
    // of 0.234375.
    double scale = rec.height / font.unitsPerEm;
    double x = rec.x;
    for (const auto& g : rec.glyphs) {
      // The scale applies to the glyph first and the shift second, so x, rec.y and the advances
      // stay in the text's own units, unscaled.
      Matrix gm = base * Matrix::Translate(x, rec.y) * Matrix::Scale(scale, scale);
      DrawGlyph(c, font, static_cast<int>(g.index), gm, rec.color, cx);
      x += g.advance;
    }
  }
}

namespace {

// Code points of a text: UTF-8 for movies of version 6 and later, bytes before that.
std::vector<uint32_t> Decode(const std::string& s, bool utf8) {
  std::vector<uint32_t> out;
  for (size_t i = 0; i < s.size();) {
    unsigned char ch = static_cast<unsigned char>(s[i]);
    if (!utf8 || ch < 0x80) {
      out.push_back(ch);
      ++i;
      continue;
    }
    // The lead byte tells how many continuation bytes follow. For e2 82 ac, n is 2, cp starts as
    // 2, then becomes 130 and 8364 (U+20AC). A stray continuation byte has n 0 and turns into
    // U+FFFD; a sequence cut off by the end of the string stops there.
    int n = ch >= 0xf0 ? 3 : ch >= 0xe0 ? 2 : ch >= 0xc0 ? 1 : 0;
    uint32_t cp = ch & (0x3f >> n);
    size_t j = i + 1;
    for (; j < s.size() && j <= i + static_cast<size_t>(n); ++j) cp = (cp << 6) | (static_cast<unsigned char>(s[j]) & 0x3f);
    out.push_back(n ? cp : 0xfffd);
    i = j;
  }
  return out;
}

}  // namespace

// Wrapping, alignment and drawing all take widths from the same two lambdas, glyphOf and advance;
// they must keep agreeing, or lines would break and align at widths other than those drawn.
void Renderer::DrawEditText(Compositor& c, const Instance& inst, const EditTextDef& e, const Matrix& m, const CxForm& cx) {
  const FontDef* font = nullptr;
  if (const Character* fc = movie_->Find(e.fontId); fc && fc->kind == CharKind::kFont)
    font = static_cast<const FontDef*>(fc);
  if (font && font->glyphs.empty()) font = nullptr;  // a device font: nothing to draw it with
  const FontDef& fallback = FallbackFont();
  const double height = e.height;
  // The index returned means something only in the font left in f, so callers have to use the two
  // together.
  auto glyphOf = [&](uint32_t code, const FontDef*& f) {
    f = font;
    int g = f ? f->GlyphForCode(static_cast<uint16_t>(code)) : -1;
    if (g < 0) {
      f = &fallback;
      g = fallback.GlyphForCode(static_cast<uint16_t>(code));
      if (g < 0) g = fallback.GlyphForCode(0xfffd);  // an unknown character shows as a box
    }
    return g;
  };
  // Without layout data the width is the glyph's right edge plus 5% of the em: xmax 500 at 1024
  // units per em and height 240 gives (500 + 51.2) * 0.234375, about 129.
  auto advance = [&](const FontDef& f, int g) {
    double s = height / f.unitsPerEm;
    if (g < 0) return height * 0.5;
    const Glyph& gl = f.glyphs[static_cast<size_t>(g)];
    if (f.hasLayout || &f == &fallback) return gl.advance * s;
    return (gl.shape.bounds.xmax + f.unitsPerEm * 0.05) * s;
  };
  const FontDef& metrics = font ? *font : fallback;
  double ascent = metrics.hasLayout && metrics.ascent ? metrics.ascent * height / metrics.unitsPerEm : height * 0.8;
  double descent = metrics.hasLayout && metrics.descent ? metrics.descent * height / metrics.unitsPerEm : height * 0.2;
  double lineHeight = ascent + descent + e.leading;
  double left = e.bounds.xmin + 40 + e.leftMargin;
  double right = e.bounds.xmax - 40 - e.rightMargin;

  std::vector<uint32_t> text = Decode(inst.text, movie_->version >= 6);
  // Done after decoding, so there is one star per character rather than per byte, and before
  // wrapping, so the stars are what gets measured.
  if (e.password) std::fill(text.begin(), text.end(), '*');
  // Break into lines: explicit breaks, then word wrap inside the field's width.
  std::vector<std::vector<uint32_t>> lines(1);
  for (uint32_t ch : text) {
    if (ch == '\r' || ch == '\n') {
      lines.emplace_back();
      continue;
    }
    lines.back().push_back(ch);
  }
  if (e.wordWrap) {
    std::vector<std::vector<uint32_t>> wrapped;
    for (auto& line : lines) {
      std::vector<uint32_t> cur;
      double w = 0;
      size_t lastSpace = std::string::npos;
      for (uint32_t ch : line) {
        const FontDef* f;
        int g = glyphOf(ch, f);
        double a = advance(*f, g);
        // A character wider than the field still goes on an empty line, so no blank line is put
        // before it.
        if (w + a > right - left && !cur.empty()) {
          // With "ab cd" in cur and "e" not fitting, lastSpace is 2: "ab" is finished, "cd" is
          // carried over and the space is dropped. A space at index 0 does not count, as it would
          // leave an empty line.
          if (lastSpace != std::string::npos && lastSpace > 0) {
            std::vector<uint32_t> rest(cur.begin() + static_cast<ptrdiff_t>(lastSpace) + 1, cur.end());
            cur.resize(lastSpace);
            wrapped.push_back(cur);
            cur = rest;
          } else {
            wrapped.push_back(cur);
            cur.clear();
          }
          w = 0;
          for (uint32_t k : cur) {
            const FontDef* f2;
            int g2 = glyphOf(k, f2);
            w += advance(*f2, g2);
          }
          // The old index pointed into the finished line, and what was carried over follows its
          // last space, so it holds none.
          lastSpace = std::string::npos;
        }
        if (ch == ' ') lastSpace = cur.size();
        cur.push_back(ch);
        w += a;
      }
      // Pushed even when empty, which keeps blank lines.
      wrapped.push_back(cur);
    }
    lines = std::move(wrapped);
  }
  // y is the baseline, so the line's top is y - ascent.
  double y = e.bounds.ymin + 40 + ascent;
  for (const auto& line : lines) {
    if (y - ascent > e.bounds.ymax) break;
    double w = 0;
    for (uint32_t ch : line) {
      const FontDef* f;
      int g = glyphOf(ch, f);
      w += advance(*f, g);
    }
    double x = left + e.indent;
    if (e.align == 1) x = right - w;
    else if (e.align == 2) x = left + (right - left - w) / 2;
    for (uint32_t ch : line) {
      const FontDef* f;
      int g = glyphOf(ch, f);
      double s = height / f->unitsPerEm;
      if (g >= 0) DrawGlyph(c, *f, g, m * Matrix::Translate(x, y) * Matrix::Scale(s, s), e.color, cx);
      x += advance(*f, g);
    }
    y += lineHeight;
  }
}

}  // namespace lumadex::swf
