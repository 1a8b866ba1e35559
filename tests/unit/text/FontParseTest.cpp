// Font tags as old and new movies write them: code tables in Shift-JIS or ANSI become
// Unicode, DefineFontInfo2 and DefineFont3 codes are Unicode already, kerning pairs and
// alignment zones are read.
#include <gtest/gtest.h>

#include "player/swf/model/Movie.h"
#include "player/swf/text/StaticText.h"
#include "player/swfwriter/SwfWriter.h"

namespace lumadex::swf {
namespace {

using swfwriter::Bytes;
using swfwriter::MovieWriter;

// A DefineFont of `n` empty glyphs.
void Font1(MovieWriter& w, uint16_t id, int n) {
  Bytes b;
  b.U16(id);
  // Offsets count from the start of this table, which takes two bytes per glyph; each glyph after
  // it takes one byte, so two glyphs sit at 4 and 5.
  for (int i = 0; i < n; ++i) b.U16(static_cast<uint32_t>(n * 2 + i));
  for (int i = 0; i < n; ++i) b.U8(0);  // each glyph: no fill or line bits, end of shape
  w.Tag(10, b.Data());
}

// Null when the id is missing or names something other than a font. The font belongs to the parsed
// movie, so keep has to outlive each use of the pointer.
const FontDef* FontOf(const std::vector<uint8_t>& swf, uint16_t id, std::shared_ptr<Movie>& keep) {
  keep = Movie::Parse(swf.data(), swf.size());
  const Character* c = keep->Find(id);
  return c && c->kind == CharKind::kFont ? static_cast<const FontDef*>(c) : nullptr;
}

// Each case writes a font without codes, then an info tag that gives them. Flag 0x10 means
// Shift-JIS in tag 13 but not in tag 62: the same 0x82a0 becomes 0x3042 in the first case and
// stays 0x82a0 in the last.
TEST(FontParse, CodeTablesBecomeUnicode) {
  struct Case {
    uint16_t tag;
    uint8_t flags;
    std::vector<uint16_t> codes;  // as written (wide when flags & 1, or always for DefineFontInfo2)
    std::vector<uint16_t> want;
  } cases[] = {
      {13, 0x10 | 0x01, {0x82a0, 0x0041}, {0x3042, 0x0041}},  // Shift-JIS: あ, A
      {13, 0x10, {0xb1, 0x41}, {0xff71, 0x41}},                // Shift-JIS half-width katakana ｱ
      {13, 0x08, {0x80, 0xe9}, {0x20ac, 0xe9}},                // ANSI: euro sign, é
      {13, 0x01, {0x5c4f, 0x0041}, {0x5c4f, 0x0041}},          // Unicode: 屏
      {62, 0x10, {0x5c4f, 0x82a0}, {0x5c4f, 0x82a0}},          // DefineFontInfo2 is always Unicode
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "tag " << c.tag << " flags " << int(c.flags));
    MovieWriter w(5, 100, 100, 12);
    Font1(w, 1, 2);
    Bytes info;
    info.U16(1);
    info.U8(1);
    info.U8('F');
    info.U8(c.flags);
    // Tag 62 has this extra byte between flags and codes; without it the codes would be read one
    // byte off.
    if (c.tag == 62) info.U8(2);  // language
    for (uint16_t code : c.codes) {
      if (c.tag == 62 || (c.flags & 1)) info.U16(code);
      else info.U8(code);
    }
    w.Tag(c.tag, info.Data());
    w.ShowFrame();
    std::shared_ptr<Movie> m;
    const FontDef* f = FontOf(w.Finish(), 1, m);
    ASSERT_TRUE(f);
    ASSERT_EQ(f->glyphs.size(), 2u);
    EXPECT_EQ(f->glyphs[0].code, c.want[0]);
    EXPECT_EQ(f->glyphs[1].code, c.want[1]);
  }
}

TEST(FontParse, DefineFont2KerningAndShiftJisCodes) {
  MovieWriter w(5, 100, 100, 12);
  Bytes b;
  b.U16(7);
  b.U8(0x80 | 0x40 | 0x04);  // layout, Shift-JIS, wide codes
  b.U8(0);
  b.U8(1);
  b.U8('K');
  b.U16(2);
  // Three 16-bit entries fill bytes 0 to 5, so the one-byte glyphs lie at 6 and 7 and the code
  // table at 8.
  b.U16(6);  // offsets from the table start: 2 glyphs + the code table offset
  b.U16(7);
  b.U16(8);
  b.U8(0);
  b.U8(0);
  b.U16(0x82a0);  // あ
  b.U16(0x82a2);  // い
  // Layout follows the codes in a fixed order: ascent, descent, leading, the advances, one bounds
  // rectangle per glyph, then the kerning count and pairs.
  b.U16(900);
  b.U16(200);
  b.U16(0);
  b.U16(500);
  b.U16(600);
  b.WriteRect({});
  b.WriteRect({});
  b.U16(1);
  b.U16(0x82a0);
  b.U16(0x82a2);
  // Written as 0xffba; the reader has to take it as signed to get -70 back.
  b.U16(static_cast<uint16_t>(-70));
  w.Tag(48, b.Data());
  w.ShowFrame();
  std::shared_ptr<Movie> m;
  const FontDef* f = FontOf(w.Finish(), 7, m);
  ASSERT_TRUE(f);
  ASSERT_EQ(f->glyphs.size(), 2u);
  EXPECT_EQ(f->glyphs[0].code, 0x3042);
  EXPECT_EQ(f->glyphs[1].advance, 600);
  EXPECT_EQ(f->ascent, 900);
  ASSERT_EQ(f->kerning.size(), 1u);
  EXPECT_EQ(f->kerning[0].left, 0x3042) << "kerning pairs name characters by the same table";
  EXPECT_EQ(f->kerning[0].right, 0x3044);
  EXPECT_EQ(f->kerning[0].adjust, -70);
}

TEST(FontParse, AlignmentZonesPerGlyph) {
  MovieWriter w(8, 100, 100, 12);
  Font1(w, 3, 2);
  Bytes z;
  z.U16(3);
  // Thickness sits in the top two bits of the byte, so 1 is written as 0x40.
  z.U8(1 << 6);  // medium thickness
  for (int g = 0; g < 2; ++g) {
    z.U8(2);
    // Half floats: 0x3800 has exponent 14 against a bias of 15, hence 2 to the power -1; 0xb800 is
    // the same with the sign bit set.
    z.U16(0x3800);  // 0.5
    z.U16(0x3400);  // 0.25
    z.U16(0xb800);  // -0.5
    z.U16(0x3c00);  // 1
    // Bit 0 says the x zone applies, bit 1 the y zone: 3 sets both for the first glyph, 2 leaves
    // the second without x.
    z.U8(g == 0 ? 3 : 2);
  }
  w.Tag(73, z.Data());
  w.ShowFrame();
  std::shared_ptr<Movie> m;
  const FontDef* f = FontOf(w.Finish(), 3, m);
  ASSERT_TRUE(f);
  EXPECT_EQ(f->zoneThickness, 1);
  ASSERT_EQ(f->zones.size(), 2u);
  EXPECT_FLOAT_EQ(f->zones[0].x, 0.5f);
  EXPECT_FLOAT_EQ(f->zones[0].width, 0.25f);
  EXPECT_FLOAT_EQ(f->zones[0].y, -0.5f);
  EXPECT_FLOAT_EQ(f->zones[0].height, 1.0f);
  EXPECT_TRUE(f->zones[0].hasX && f->zones[0].hasY);
  EXPECT_FALSE(f->zones[1].hasX);
  EXPECT_TRUE(f->zones[1].hasY);
}

TEST(FontParse, StaticTextCharactersForScripts) {
  MovieWriter w(8, 100, 100, 12);
  std::vector<swfwriter::GlyphSpec> glyphs(2);
  glyphs[0].code = 'H';
  glyphs[0].advance = 512;
  glyphs[0].shape.SetFill1(1).Rect(0, -700, 400, 700);
  glyphs[1].code = 0x4e2d;  // 中
  glyphs[1].advance = 1024;
  glyphs[1].shape.SetFill1(1).Rect(0, -700, 900, 700);
  uint16_t font = w.DefineFont("S", glyphs, 2);
  swfwriter::TextRecordSpec r;
  r.fontId = font;
  r.height = 1024;
  r.x = 100;
  r.y = 1000;
  r.glyphs = {{0, 600}, {1, 1100}, {7, 50}};
  uint16_t id = w.DefineText({0, 4000, 0, 2000}, Matrix::Translate(20, 0), {r}, true);
  w.ShowFrame();
  std::shared_ptr<Movie> m;
  auto bytes = w.Finish();
  m = Movie::Parse(bytes.data(), bytes.size());
  auto chars = StaticTextChars(*static_cast<const TextDef*>(m->Find(id)), *m);
  ASSERT_EQ(chars.size(), 3u);
  EXPECT_EQ(chars[0].cp, U'H');
  EXPECT_EQ(chars[1].cp, U'中');
  EXPECT_EQ(chars[2].cp, 0u) << "a glyph past the font's end has no character";
  // x starts at 100 plus the 20 the matrix shifts. The box ends at 120 + 600, the advance in the
  // record, not the glyph's own 512 or the 400 its shape covers.
  EXPECT_EQ(chars[0].box.xmin, 120);
  EXPECT_EQ(chars[0].box.xmax, 720) << "as wide as its advance";
  EXPECT_EQ(chars[1].box.xmin, 720);
  // 800 above the baseline and 224 below add up to the text height of 1024.
  EXPECT_EQ(chars[0].box.ymin, 1000 - 800);
  EXPECT_EQ(chars[0].box.ymax, 1000 + 224);
}

}  // namespace
}  // namespace lumadex::swf
