/*
 * Turns font, static text and edit text tags into definitions kept in the movie's dictionary by
 * character id. Tags that amend an earlier definition look up its id, check its kind, change a
 * copy and swap that copy into the dictionary, so a holder of the earlier object sees no change.
 * They therefore need the defining tag to come first and are ignored otherwise. Glyph outlines go
 * through the same record parser as shapes, and old character codes become Unicode before a font
 * is stored.
 */
#include "player/swf/format/Parser.h"

#include <algorithm>

#include "base/Gbk.h"
#include "player/swf/format/Reader.h"
#include "player/swf/text/Encoding.h"

namespace lumadex::swf {

namespace {

// Code tables of old fonts. A font's codes may be Shift-JIS or ANSI (Windows-1252) codes
// rather than Unicode; the engine keeps Unicode, so they are converted once here.
enum class CodeTable : uint8_t { kUnicode, kAnsi, kShiftJis };

// Codes outside the table's range pass through unchanged; 0x80 becomes 0x20ac, the euro sign.
char32_t AnsiToUnicode(uint16_t code) {
  // Windows-1252 differs from Latin-1 only in 0x80..0x9F.
  static const char16_t k80[32] = {0x20ac, 0x81,   0x201a, 0x192,  0x201e, 0x2026, 0x2020, 0x2021,
                                   0x2c6,  0x2030, 0x160,  0x2039, 0x152,  0x8d,   0x17d,  0x8f,
                                   0x90,   0x2018, 0x2019, 0x201c, 0x201d, 0x2022, 0x2013, 0x2014,
                                   0x2dc,  0x2122, 0x161,  0x203a, 0x153,  0x9d,   0x17e,  0x178};
  return code >= 0x80 && code < 0xa0 ? k80[code - 0x80] : code;
}

// Rebuilds the byte sequence, high byte first, and converts it by way of UTF-8: 0x82a0 becomes the
// bytes 82 a0 and then U+3042. If the result is not exactly one UTF-16 unit, the original code is
// kept.
char32_t ShiftJisToUnicode(uint16_t code) {
  std::string bytes;
  if (code > 0xff) bytes.push_back(static_cast<char>(code >> 8));
  bytes.push_back(static_cast<char>(code & 0xff));
  std::u16string u = Utf8ToUtf16(base::ShiftJisToUtf8(bytes));
  return u.size() == 1 ? u[0] : code;
}

void ConvertCodes(FontDef& f, CodeTable table) {
  if (table == CodeTable::kUnicode) return;
  for (auto& g : f.glyphs) {
    char32_t cp = table == CodeTable::kAnsi ? AnsiToUnicode(g.code) : ShiftJisToUnicode(g.code);
    g.code = cp <= 0xffff ? static_cast<uint16_t>(cp) : g.code;
  }
}

}  // namespace

// Glyph i runs from its own offset to the next one, and the last ends at glyphsEnd. Offsets count
// from tableStart: with tableStart 10 and offsets 8 and 20, glyph 0 takes bytes 18 to 30. An empty
// or out-of-range span still yields a glyph, because codes, advances and zones are matched to
// glyphs by position.
void Parser::ParseGlyphs(Reader& t, size_t tableStart, const std::vector<uint32_t>& offsets,
                        size_t glyphsEnd, FontDef& f) {
  for (size_t i = 0; i < offsets.size(); ++i) {
    size_t from = tableStart + offsets[i];
    size_t to = i + 1 < offsets.size() ? tableStart + offsets[i + 1] : glyphsEnd;
    Glyph g;
    // Glyph records refer to one implicit fill: index 1.
    FillStyle fs;
    fs.color = {0, 0, 0, 255};
    // Must be added before the records are parsed: ParseShapeRecords turns a fill index beyond the
    // array into 0, and the outline would lose its fill.
    g.shape.fills.push_back(fs);
    if (from < to && to <= t.Size()) {
      Reader gr(t.Data() + from, to - from);
      ParseShapeRecords(gr, 1, g.shape);
      SetBoundsFromEdges(g.shape);
    }
    f.glyphs.push_back(std::move(g));
  }
}

void Parser::ParseFont1(Reader& t) {
  auto f = std::make_shared<FontDef>();
  uint16_t id = t.U16();
  size_t tableStart = t.Pos();
  uint16_t first = t.U16();
  // The first outline follows the offset table directly, so its offset is also the table's size in
  // bytes: 6 means three two-byte entries.
  size_t n = first / 2;
  std::vector<uint32_t> offsets;
  if (n > 0) offsets.push_back(first);
  for (size_t i = 1; i < n && !t.Overrun(); ++i) offsets.push_back(t.U16());
  ParseGlyphs(t, tableStart, offsets, t.Size(), *f);
  // This tag carries no codes, so the glyph index stands in until ParseFontInfo writes the real
  // ones.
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
  f->smallText = flags & 0x20;
  bool shiftJis = flags & 0x10, ansi = flags & 0x08;
  f->italic = flags & 0x04;
  f->bold = flags & 0x02;
  f->wideCodes = v2 || (flags & 0x01);
  if (v2) f->language = t.U8();
  // The tag gives no count: there is one code for each glyph already in the font, in glyph order.
  for (auto& g : f->glyphs) g.code = f->wideCodes ? t.U16() : t.U8();
  // DefineFontInfo2 codes are always Unicode.
  ConvertCodes(*f, v2 ? CodeTable::kUnicode : shiftJis ? CodeTable::kShiftJis : ansi ? CodeTable::kAnsi : CodeTable::kUnicode);
  it->second = f;
}

void Parser::ParseFont2(Reader& t, bool v3) {
  auto f = std::make_shared<FontDef>();
  uint16_t id = t.U16();
  uint8_t flags = t.U8();
  bool hasLayout = flags & 0x80, shiftJis = flags & 0x40, ansi = flags & 0x10, wideOffsets = flags & 0x08;
  f->smallText = flags & 0x20;
  f->wideCodes = flags & 0x04;
  f->italic = flags & 0x02;
  f->bold = flags & 0x01;
  f->hasLayout = hasLayout;
  if (v3) f->unitsPerEm = 20480;
  f->language = t.U8();
  uint8_t len = t.U8();
  for (int i = 0; i < len; ++i) f->name.push_back(static_cast<char>(t.U8()));
  uint16_t n = t.U16();
  size_t tableStart = t.Pos();
  std::vector<uint32_t> offsets;
  for (uint16_t i = 0; i < n && !t.Overrun(); ++i) offsets.push_back(wideOffsets ? t.U32() : t.U16());
  // The code table's offset sits right after the glyph offsets, has the same width and counts from
  // the same start. It also marks where the last outline ends.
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
    // The rectangles vary in length, so each must be read to find where the kerning count starts.
    for (size_t i = 0; i < f->glyphs.size() && !t.Overrun(); ++i) t.ReadRect();  // glyph bounds: made from the outlines
    uint16_t pairs = t.U16();
    for (uint16_t i = 0; i < pairs && !t.Overrun(); ++i) {
      KerningPair k;
      k.left = f->wideCodes ? t.U16() : t.U8();
      k.right = f->wideCodes ? t.U16() : t.U8();
      k.adjust = t.S16();
      if (!t.Overrun()) f->kerning.push_back(k);
    }
  }
  // DefineFont3 codes are always Unicode.
  CodeTable table = v3 ? CodeTable::kUnicode : shiftJis ? CodeTable::kShiftJis : ansi ? CodeTable::kAnsi : CodeTable::kUnicode;
  ConvertCodes(*f, table);
  // Kerning pairs name characters by code, not by glyph index, so they need the same conversion as
  // the glyphs or they would no longer match them. A scratch font of two glyphs lets ConvertCodes
  // do it.
  if (table != CodeTable::kUnicode)
    for (auto& k : f->kerning) {
      FontDef pair;
      pair.glyphs.resize(2);
      pair.glyphs[0].code = k.left;
      pair.glyphs[1].code = k.right;
      ConvertCodes(pair, table);
      k.left = pair.glyphs[0].code;
      k.right = pair.glyphs[1].code;
    }
  Define(f, id);
}

void Parser::ParseFontAlignZones(Reader& t) {
  uint16_t id = t.U16();
  auto it = m_.dictionary.find(id);
  if (it == m_.dictionary.end() || it->second->kind != CharKind::kFont) return;
  auto f = std::make_shared<FontDef>(*static_cast<const FontDef*>(it->second.get()));
  f->zoneThickness = static_cast<uint8_t>(t.U8() >> 6);
  f->zones.clear();
  for (size_t i = 0; i < f->glyphs.size() && t.Left() > 0; ++i) {
    AlignZone z;
    uint8_t count = t.U8();
    float v[2][2] = {};
    for (int k = 0; k < count && !t.Overrun(); ++k) {
      float a = t.F16(), b = t.F16();
      // Pairs beyond the second are read but not kept, so that the reader still arrives at the
      // mask byte.
      if (k < 2) v[k][0] = a, v[k][1] = b;
    }
    uint8_t mask = t.U8();
    z.hasX = mask & 1;
    z.hasY = mask & 2;
    z.x = v[0][0], z.width = v[0][1], z.y = v[1][0], z.height = v[1][1];
    // A zone cut off by the end of the data is dropped, so zones may be shorter than glyphs; zone
    // i belongs to glyph i.
    if (t.Overrun()) break;
    f->zones.push_back(z);
  }
  it->second = f;
}

// The rendering settings of an edit text defined before; those of static text are not
// kept.
void Parser::ParseCsmTextSettings(Reader& t) {
  uint16_t id = t.U16();
  auto it = m_.dictionary.find(id);
  if (it == m_.dictionary.end() || it->second->kind != CharKind::kEditText) return;
  auto e = std::make_shared<EditTextDef>(*static_cast<const EditTextDef*>(it->second.get()));
  uint8_t bits = t.U8();
  // The top two bits choose the renderer and the next three the grid fit. For 0x58 they are 1 and
  // 3, giving advanced anti-aliasing and a grid fit limited to 2.
  e->advancedAntiAlias = (bits >> 6) == 1;
  e->gridFit = static_cast<uint8_t>(std::min((bits >> 3) & 7, 2));
  e->thickness = t.F32();
  e->sharpness = t.F32();
  // Leaving here keeps the earlier definition as it was, rather than one with half-read settings.
  if (t.Overrun()) return;
  it->second = e;
}

void Parser::ParseText(Reader& t, bool v2) {
  auto d = std::make_shared<TextDef>();
  uint16_t id = t.U16();
  d->bounds = t.ReadRect();
  d->matrix = t.ReadMatrix();
  unsigned glyphBits = t.U8(), advanceBits = t.U8();
  // A wider field could not fit the 32-bit values read below; the text is then left undefined.
  if (glyphBits > 32 || advanceBits > 32) return;
  TextRecord state;
  int32_t x = 0;
  while (!t.Overrun() && t.Left() > 0) {
    uint8_t flags = t.U8();
    if (flags == 0) break;
    // Font, colour, height and y carry over from the previous record unless a flag replaces them.
    // The pen position x runs on separately: a record starting at 100 with advances 40 and 60
    // leaves the next one at 200, unless that sets its own x.
    TextRecord rec = state;
    rec.glyphs.clear();
    uint8_t count;
    if (flags & 0x80) {
      // A style record, followed by its glyphs.
      if (flags & 0x08) rec.fontId = t.U16();
      if (flags & 0x04) rec.color = v2 ? t.ReadRgba() : t.ReadRgb();
      if (flags & 0x01) x = t.S16();
      if (flags & 0x02) rec.y = t.S16();
      // Height shares the font's flag but is stored after the colour and offsets, so the two reads
      // cannot be merged.
      if (flags & 0x08) rec.height = t.U16();
      count = t.U8();
    } else {
      // The first movies wrote glyphs as records of their own, the count in the low seven
      // bits, continuing in the style in force.
      count = flags & 0x7f;
    }
    rec.x = x;
    for (int i = 0; i < count && !t.Overrun(); ++i) {
      TextGlyph g;
      g.index = t.UB(glyphBits);
      g.advance = t.SB(advanceBits);
      x = Step(x, g.advance);
      rec.glyphs.push_back(g);
    }
    // Glyph entries are packed in bits, while the next record's flags start on a whole byte.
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
  // The class name is not kept, but it must be read to reach the height that follows.
  if (hasFontClass) t.String();
  if (hasFont || hasFontClass) e->height = t.U16();
  if (hasColor) e->color = t.ReadRgba();
  if (hasMax) e->maxLength = t.U16();
  if (hasLayout) {
    e->align = t.U8();
    e->leftMargin = t.U16();
    e->rightMargin = t.U16();
    e->indent = t.S16();
    e->leading = t.S16();
  }
  e->variable = t.String();
  if (hasText) e->initialText = t.String();
  Define(e, id);
}

}  // namespace lumadex::swf
