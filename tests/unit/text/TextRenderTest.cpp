// Text on the screen: a field in a Chinese system font shows both scripts, fields draw
// their box, static text of every font version lands where its records put it, and
// broken fonts and huge sizes draw what they can.
#include <gtest/gtest.h>

#include "player/fonts/SystemFonts.h"
#include "tests/unit/swf/SwfTestUtil.h"
#include "tests/unit/text/TextTestUtil.h"

namespace lumadex::swf::test {
namespace {

constexpr Rgba kInk{0, 0, 200, 255};

// Pixels near the ink colour in a box.
int Ink(const Frame& f, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = std::max(0, y0); y < std::min(f.h, y1); ++y)
    for (int x = std::max(0, x0); x < std::min(f.w, x1); ++x) {
      Rgba c = f.At(x, y);
      n += c.b > 120 && c.r < 140 && c.g < 140;
    }
  return n;
}

Frame Render(const std::vector<uint8_t>& swf, int w, int h, std::shared_ptr<FontProvider> fonts) {
  Player p;
  p.SetFontProvider(std::move(fonts));
  EXPECT_TRUE(p.LoadBytes(swf.data(), swf.size())) << p.Status().reason;
  return Draw(p, w, h);
}

// A 400 x 60 stage with a dynamic field at (10, 10), 380 x 40, in "宋体" 24 px.
std::vector<uint8_t> SongTiMovie(const std::string& text) {
  MovieWriter w(8, 400, 60, 12);
  EditTextSpec e;
  e.bounds = {0, 380 * 20, 0, 40 * 20};
  e.deviceFont = "宋体";
  e.height = 24 * 20;
  e.color = kInk;
  e.text = text;
  e.useOutlines = false;
  w.Place(1, w.DefineEditText(e), Matrix::Translate(200, 200));
  w.ShowFrame();
  return w.Finish();
}

TEST(TextRender, SongTiFieldShowsChineseAndLatinGlyphs) {
  auto fonts = fonts::SystemFontProvider();
  ASSERT_TRUE(fonts);
  Frame f = Render(SongTiMovie("屏幕保护 Screen saver"), 400, 60, fonts);
  // The text starts 2 px into the field (x 12); each Chinese character takes 24 px.
  for (int i = 0; i < 4; ++i) {
    SCOPED_TRACE(i);
    EXPECT_GT(Ink(f, 12 + 24 * i, 10, 12 + 24 * (i + 1), 50), 40) << "a Chinese glyph in its cell";
  }
  // Latin letters after the space: separate strokes across the words' width.
  int groups = 0, last = -2, right = 0;
  for (int x = 12 + 96 + 4; x < 390; ++x)
    if (Ink(f, x, 10, x + 1, 50) > 0) {
      if (x != last + 1) ++groups;
      last = x;
      right = x;
    }
  EXPECT_GE(groups, 8) << "the letters of Screen and saver";
  EXPECT_GT(right, 12 + 96 + 12 * 10) << "both words, not one";
  EXPECT_EQ(Ink(f, 0, 0, 400, 9), 0) << "nothing above the field";

  // Without the machine's fonts the engine's own font still shows the Latin letters,
  // and a box for each Chinese character.
  Frame plain = Render(SongTiMovie("屏幕保护 Screen saver"), 400, 60, nullptr);
  EXPECT_GT(Ink(plain, 12, 10, 380, 50), 200);
}

TEST(TextRender, FieldsDrawTheirBoxAndClipTheirText) {
  MovieWriter w(8, 200, 100, 12);
  uint16_t font = w.DefineFont("T", TestGlyphs(), 2);
  EditTextSpec e;
  e.bounds = {0, 60 * 20, 0, 20 * 20};  // 60 x 20 px
  e.fontId = font;
  e.height = 400;
  e.color = kInk;
  e.text = "aaaaaaaaaaaaaaaaaaaaaaaaaaaaaa";
  e.border = true;
  w.Place(1, w.DefineEditText(e), Matrix::Translate(400, 400));  // at (20, 20)
  w.ShowFrame();
  Frame f = Render(w.Finish(), 200, 100, nullptr);
  EXPECT_COLOR(f, 20, 30, kBlack, 40) << "left edge of the frame";
  EXPECT_COLOR(f, 80, 30, kBlack, 40) << "the right edge lies on the box's right side";
  EXPECT_COLOR(f, 50, 40, kBlack, 40) << "bottom edge";
  EXPECT_GT(Ink(f, 22, 22, 79, 40), 100) << "text inside the box";
  EXPECT_EQ(Ink(f, 82, 0, 200, 100), 0) << "text past the box is cut";
}

TEST(TextRender, StaticTextOfTheFirstMoviesWithGlyphRecordsOfTheirOwn) {
  // DefineText as the first Flash versions wrote it: a style record, then glyph records
  // that carry only a count (high bit clear) and continue where the last one ended.
  MovieWriter w(3, 200, 100, 12);
  uint16_t font = w.DefineFont("T", TestGlyphs(), 1);
  swfwriter::Bytes b;
  uint16_t id = w.NextId();
  b.U16(id);
  b.WriteRect({0, 4000, -1000, 200});
  b.WriteMatrix({});
  b.U8(8);  // glyph bits
  b.U8(16); // advance bits
  b.U8(0x80 | 0x08 | 0x04 | 0x01 | 0x02);
  b.U16(font);
  b.WriteRgb(kInk);
  b.U16(0);
  b.U16(0);
  b.U16(1024);  // 51.2 px
  b.U8(1);      // one glyph: 'a', advance 30 px
  b.UB(8, 0);
  b.SB(16, 600);
  b.Align();
  b.U8(0x01);   // a glyph record of one glyph: 'b' right after
  b.UB(8, 1);
  b.SB(16, 600);
  b.Align();
  b.U8(0);
  w.Tag(11, b.Data());
  w.Place(1, id, Matrix::Translate(200, 1600));  // baseline at y 80, x from 10
  w.ShowFrame();
  Frame f = Render(w.Finish(), 200, 100, nullptr);
  EXPECT_GT(Ink(f, 11, 50, 38, 79), 200) << "the first glyph";
  EXPECT_GT(Ink(f, 41, 50, 68, 79), 200) << "the second, from its own record";
}

TEST(TextRender, BrokenFontsAndHugeSizesDrawWhatTheyCan) {
  MovieWriter w(8, 200, 100, 12);
  // A DefineFont2 whose glyph offsets point past the tag and whose code table is cut.
  swfwriter::Bytes b;
  uint16_t id = w.NextId();
  b.U16(id);
  b.U8(0x80 | 0x04);
  b.U8(0);
  b.U8(1);
  b.U8('X');
  b.U16(3);
  b.U16(6000);
  b.U16(9000);
  b.U16(2);
  b.U16(12000);
  w.Tag(48, b.Data());
  EditTextSpec e;
  e.bounds = {0, 3000, 0, 1500};
  e.fontId = id;
  e.height = 65535;  // 3276 px
  e.text = "abc";
  w.Place(1, w.DefineEditText(e));
  EditTextSpec big;
  big.bounds = {0, 4000, 0, 2000};
  big.height = 60000;  // 3000 px: drawn as the largest size there is
  big.text = "\xE2\x96\x88";  // a full block
  big.color = kInk;
  big.useOutlines = false;
  w.Place(2, w.DefineEditText(big));
  w.ShowFrame();
  auto fonts = fonts::SystemFontProvider();
  Frame f = Render(w.Finish(), 200, 100, fonts);
  EXPECT_GT(Ink(f, 0, 0, 200, 100), 0) << "the huge glyph shows, cut at the field";

  auto lib = std::make_shared<FontLibrary>(nullptr, fonts);
  TextField field(lib, Rect{0, 4000, 0, 2000});
  TextFormat tf;
  tf.size = 3000;
  field.SetNewTextFormat(tf);
  field.SetText("big");
  ASSERT_FALSE(field.Layout().runs.empty());
  EXPECT_EQ(field.Layout().runs[0].size, kMaxTextSizeTwips);
}

}  // namespace
}  // namespace lumadex::swf::test
