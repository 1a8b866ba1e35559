#include "player/swf/format/Parser.h"

#include <algorithm>

#include "player/swf/format/Reader.h"

namespace lumadex::swf {

namespace {


// Glyph shapes carry no bounds in the file; the renderer needs them for culling.
void GlyphBounds(Shape& s) {
  bool any = false;
  for (const auto& p : s.paths)
    for (const auto& e : p.edges)
      for (auto [x, y] : {std::pair{e.x0, e.y0}, std::pair{e.x1, e.y1}, std::pair{e.curve ? e.cx : e.x1, e.curve ? e.cy : e.y1}}) {
        if (!any) { s.bounds = {x, x, y, y}; any = true; }
        s.bounds.xmin = std::min(s.bounds.xmin, x);
        s.bounds.xmax = std::max(s.bounds.xmax, x);
        s.bounds.ymin = std::min(s.bounds.ymin, y);
        s.bounds.ymax = std::max(s.bounds.ymax, y);
      }
}

}  // namespace

void Parser::ParseGlyphs(Reader& t, size_t tableStart, const std::vector<uint32_t>& offsets,
                        size_t glyphsEnd, FontDef& f) {
  for (size_t i = 0; i < offsets.size(); ++i) {
    size_t from = tableStart + offsets[i];
    size_t to = i + 1 < offsets.size() ? tableStart + offsets[i + 1] : glyphsEnd;
    Glyph g;
    // Glyph records refer to one implicit fill: index 1.
    FillStyle fs;
    fs.color = {0, 0, 0, 255};
    g.shape.fills.push_back(fs);
    if (from < to && to <= t.Size()) {
      Reader gr(t.Data() + from, to - from);
      ParseShapeRecords(gr, 1, g.shape);
      GlyphBounds(g.shape);
    }
    f.glyphs.push_back(std::move(g));
  }
}

void Parser::ParseFont1(Reader& t) {
  auto f = std::make_shared<FontDef>();
  uint16_t id = t.U16();
  size_t tableStart = t.Pos();
  uint16_t first = t.U16();
  size_t n = first / 2;
  std::vector<uint32_t> offsets;
  if (n > 0) offsets.push_back(first);
  for (size_t i = 1; i < n && !t.Overrun(); ++i) offsets.push_back(t.U16());
  ParseGlyphs(t, tableStart, offsets, t.Size(), *f);
  for (size_t i = 0; i < f->glyphs.size(); ++i) f->glyphs[i].code = static_cast<uint16_t>(i);
  Define(f, id);
}

void Parser::ParseFontInfo(Reader& t, bool v2) {
  uint16_t id = t.U16();
  auto it = m_.dictionary.find(id);
  if (it == m_.dictionary.end() || it->second->kind != CharKind::kFont) return;
  auto f = std::make_shared<FontDef>(*static_cast<const FontDef*>(it->second.get()));
  uint8_t len = t.U8();
  f->name.clear();
  for (int i = 0; i < len; ++i) f->name.push_back(static_cast<char>(t.U8()));
  uint8_t flags = t.U8();
  f->wideCodes = v2 || (flags & 1);
  f->bold = flags & 2;
  f->italic = flags & 4;
  if (v2) t.U8();
  for (auto& g : f->glyphs) g.code = f->wideCodes ? t.U16() : t.U8();
  it->second = f;
}

void Parser::ParseFont2(Reader& t, bool v3) {
  auto f = std::make_shared<FontDef>();
  uint16_t id = t.U16();
  uint8_t flags = t.U8();
  bool hasLayout = flags & 0x80, wideOffsets = flags & 0x08;
  f->wideCodes = flags & 0x04;
  f->italic = flags & 0x02;
  f->bold = flags & 0x01;
  f->hasLayout = hasLayout;
  if (v3) f->unitsPerEm = 20480;
  t.U8();
  uint8_t len = t.U8();
  for (int i = 0; i < len; ++i) f->name.push_back(static_cast<char>(t.U8()));
  uint16_t n = t.U16();
  size_t tableStart = t.Pos();
  std::vector<uint32_t> offsets;
  for (uint16_t i = 0; i < n && !t.Overrun(); ++i) offsets.push_back(wideOffsets ? t.U32() : t.U16());
  uint32_t codeOffset = wideOffsets ? t.U32() : t.U16();
  size_t codeAt = tableStart + codeOffset;
  ParseGlyphs(t, tableStart, offsets, std::min(codeAt, t.Size()), *f);
  t.Seek(codeAt);
  for (auto& g : f->glyphs) g.code = f->wideCodes ? t.U16() : t.U8();
  if (hasLayout) {
    f->ascent = t.S16();
    f->descent = t.S16();
    f->leading = t.S16();
    for (auto& g : f->glyphs) g.advance = t.S16();
  }
  Define(f, id);
}

void Parser::ParseText(Reader& t, bool v2) {
  auto d = std::make_shared<TextDef>();
  uint16_t id = t.U16();
  d->bounds = t.ReadRect();
  d->matrix = t.ReadMatrix();
  unsigned glyphBits = t.U8(), advanceBits = t.U8();
  if (glyphBits > 32 || advanceBits > 32) return;
  TextRecord state;
  int32_t x = 0;
  while (!t.Overrun() && t.Left() > 0) {
    uint8_t flags = t.U8();
    if (flags == 0) break;
    TextRecord rec = state;
    rec.glyphs.clear();
    if (flags & 0x08) rec.fontId = t.U16();
    if (flags & 0x04) rec.color = v2 ? t.ReadRgba() : t.ReadRgb();
    if (flags & 0x01) x = t.S16();
    if (flags & 0x02) rec.y = t.S16();
    if (flags & 0x08) rec.height = t.U16();
    rec.x = x;
    uint8_t count = t.U8();
    for (int i = 0; i < count && !t.Overrun(); ++i) {
      TextGlyph g;
      g.index = t.UB(glyphBits);
      g.advance = t.SB(advanceBits);
      x = Step(x, g.advance);
      rec.glyphs.push_back(g);
    }
    t.Align();
    state = rec;
    d->records.push_back(std::move(rec));
  }
  Define(d, id);
}

void Parser::ParseEditText(Reader& t) {
  auto e = std::make_shared<EditTextDef>();
  uint16_t id = t.U16();
  e->bounds = t.ReadRect();
  uint8_t f1 = t.U8(), f2 = t.U8();
  bool hasText = f1 & 0x80, hasColor = f1 & 0x04, hasMax = f1 & 0x02, hasFont = f1 & 0x01;
  e->wordWrap = f1 & 0x40;
  e->multiline = f1 & 0x20;
  e->password = f1 & 0x10;
  e->readOnly = f1 & 0x08;
  bool hasFontClass = f2 & 0x80, hasLayout = f2 & 0x20;
  e->autoSize = f2 & 0x40;
  e->noSelect = f2 & 0x10;
  e->border = f2 & 0x08;
  e->html = f2 & 0x02;
  e->useOutlines = f2 & 0x01;
  if (hasFont) e->fontId = t.U16();
  if (hasFontClass) t.String();
  if (hasFont || hasFontClass) e->height = t.U16();
  if (hasColor) e->color = t.ReadRgba();
  if (hasMax) e->maxLength = t.U16();
  if (hasLayout) {
    e->align = t.U8();
    e->leftMargin = t.U16();
    e->rightMargin = t.U16();
    e->indent = t.U16();
    e->leading = t.S16();
  }
  e->variable = t.String();
  if (hasText) e->initialText = t.String();
  Define(e, id);
}

}  // namespace lumadex::swf
