// The system's fonts through GDI, as the saver reads them: Chinese and English face
// names, the generic names, substitutes for faces the machine lacks, and Chinese
// characters found in a linked face; then a saver made from a movie whose dynamic field
// is set in 宋体 shows both scripts on the screen.
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>

#include "player/fonts/SystemFonts.h"
#include "tools/png/PngFile.h"
#include "player/swf/text/FaceNames.h"
#include "player/swfwriter/SwfWriter.h"
#include "tests/win/common/WinTest.h"
#include "tests/win/player/MovieSaver.h"

using namespace wintest;
using namespace lumadex;

namespace {

int Edges(const swf::GlyphOutline& g) {
  int n = 0;
  for (const auto& p : g.shape.paths) n += static_cast<int>(p.edges.size());
  return n;
}

}  // namespace

TEST(GdiFonts, SongTiByEitherNameGivesChineseAndLatinOutlines) {
  auto provider = fonts::SystemFontProvider();
  ASSERT_TRUE(provider);
  for (const char* name : {"宋体", "SimSun"}) {
    SCOPED_TRACE(name);
    auto face = provider->Open(swf::FaceRequestFor(name, false, false));
    ASSERT_TRUE(face);
    EXPECT_TRUE(face->HasGlyph(U'屏'));
    EXPECT_TRUE(face->HasGlyph(U'S'));
    swf::GlyphOutline g;
    ASSERT_TRUE(face->Glyph(U'屏', 240, g));
    EXPECT_GT(Edges(g), 20);
    EXPECT_EQ(g.advance, 240) << "a Chinese character is one em wide";
    EXPECT_LT(g.shape.bounds.ymin, -120) << "above the baseline, y down";
    EXPECT_GT(g.shape.bounds.xmax, 120);
    ASSERT_TRUE(face->Glyph(U'S', 240, g));
    EXPECT_GT(Edges(g), 4);
    EXPECT_GT(g.advance, 0);
    EXPECT_GT(face->Metrics().ascent, face->Metrics().descent);
  }
}

TEST(GdiFonts, GenericNamesMissingFacesAndLinkedChinese) {
  auto provider = fonts::SystemFontProvider();
  ASSERT_TRUE(provider);
  for (const char* name : {"_sans", "_serif", "_typewriter", "No Such Face", "微软雅黑", "黑体"}) {
    SCOPED_TRACE(name);
    auto face = provider->Open(swf::FaceRequestFor(name, true, false));
    ASSERT_TRUE(face) << "a face always comes back, substituted when missing";
    swf::GlyphOutline g;
    ASSERT_TRUE(face->Glyph(U'W', 400, g));
    EXPECT_GT(Edges(g), 3);
  }
  auto linked = provider->Fallback(U'护', false, false);
  ASSERT_TRUE(linked) << "Chinese characters come from a linked Chinese face";
  EXPECT_TRUE(linked->HasGlyph(U'护'));
}

TEST(GdiFonts, SaverShowsAChineseSystemFontField) {
  // The movie: 400 x 100, a dynamic field at (10, 30), 380 x 40, 宋体 24 px, blue.
  swfwriter::MovieWriter w(8, 400, 100, 12);
  w.SetBackground({255, 255, 255, 255});
  swfwriter::EditTextSpec e;
  e.bounds = {0, 380 * 20, 0, 40 * 20};
  e.deviceFont = "宋体";
  e.height = 24 * 20;
  e.color = {0, 0, 255, 255};
  e.text = "屏幕保护 Screen saver";
  e.useOutlines = false;
  w.Place(1, w.DefineEditText(e), swf::Matrix::Translate(200, 600));
  w.ShowFrame();
  const auto swf = w.Finish();
  const std::wstring movie = TempDir() + L"chinese-field.swf";
  const std::wstring saver = TempDir() + L"chinese-field.scr";
  ASSERT_TRUE(MakeSaver(swf, movie, saver));
  Process p(saver, L"/s");
  ASSERT_TRUE(p.Started());
  ASSERT_NE(WaitForSaverForm(p.Id()), nullptr);
  Pump(1500);
  const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  const auto screen = ScreenRect(RECT{0, 0, sw, sh});
  // LUMADEX_SCREENSHOT names a PNG file to keep the picture in, for a person to look at.
  if (const char* shot = std::getenv("LUMADEX_SCREENSHOT")) {
    std::vector<uint8_t> rgba;
    for (std::uint32_t v : screen) rgba.insert(rgba.end(), {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v), 255});
    png::WritePngFile(shot, sw, sh, rgba.data(), sw * 4);
  }
  // Where the stage lies ("show all") and the field's text row within it.
  const double scale = std::min(sw / 400.0, sh / 100.0);
  const double ox = (sw - 400 * scale) / 2, oy = (sh - 100 * scale) / 2;
  auto blue = [&](int x, int y) {
    const std::uint32_t v = screen[static_cast<size_t>(y) * sw + x];
    const int r = (v >> 16) & 0xff, g = (v >> 8) & 0xff, b = v & 0xff;
    return b > 150 && r < 120 && g < 120;
  };
  // Columns of the field (stage x 12..390) that hold text-coloured pixels in its row.
  std::vector<bool> ink(400, false);
  for (int sx = 0; sx < 400; ++sx)
    for (int sy = 30; sy < 70 && !ink[sx]; ++sy)
      for (int k = 0; k < 4 && !ink[sx]; ++k) {
        int x = static_cast<int>(ox + (sx + 0.25 * k) * scale), y = static_cast<int>(oy + (sy + 0.5) * scale);
        if (x >= 0 && x < sw && y >= 0 && y < sh) ink[sx] = blue(x, y);
      }
  // The four Chinese characters: ink in each 24 px cell; then the Latin words after them.
  for (int i = 0; i < 4; ++i) {
    int n = 0;
    for (int x = 12 + 24 * i; x < 12 + 24 * (i + 1); ++x) n += ink[x];
    EXPECT_GT(n, 8) << "Chinese character " << i;
  }
  int groups = 0, right = 0;
  for (int x = 112, last = -2; x < 400; ++x)
    if (ink[x]) {
      if (x != last + 1) ++groups;
      last = right = x;
    }
  EXPECT_GE(groups, 6) << "letters of both words";
  EXPECT_GT(right, 230) << "the text reaches over both words";
  int above = 0;
  for (int sx = 0; sx < 400; ++sx) {
    int x = static_cast<int>(ox + (sx + 0.5) * scale), y = static_cast<int>(oy + 10 * scale);
    above += blue(x, y);
  }
  EXPECT_EQ(above, 0) << "nothing outside the field";

  KeyPress(VK_SPACE);
  EXPECT_TRUE(p.WaitExit(10000));
  DeleteFileW(saver.c_str());
  DeleteFileW(movie.c_str());
}
