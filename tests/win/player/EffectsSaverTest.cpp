// A saver whose movie has a glowing square and a clip multiplied over another, full
// screen: the screen shows what `lumadex render` draws of the same frame at the screen's
// size, the glow and the multiplied colours included.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>

#include "player/swfwriter/SwfWriter.h"
#include "tests/win/common/WinTest.h"
#include "tests/win/player/MovieSaver.h"
#include "tools/png/PngFile.h"

using namespace wintest;
using namespace lumadex;
using namespace lumadex::swfwriter;

namespace {

// 200 x 100 on white: a red square with a blue glow at (30, 30); a yellow box at (110, 30)
// with a cyan box multiplied over its right part (the overlap comes out green).
std::vector<uint8_t> EffectsMovie() {
  MovieWriter w(8, 200, 100, 12);
  w.SetBackground({255, 255, 255, 255});
  const uint16_t red = DefineBox(w, {255, 0, 0, 255}, 30, 30, 40, 40);
  const uint16_t yellow = DefineBox(w, {255, 255, 0, 255}, 110, 30, 50, 40);
  const uint16_t cyan = DefineBox(w, {0, 200, 255, 255}, 130, 30, 50, 40);
  PlaceSpec glow;
  glow.depth = 1;
  glow.charId = red;
  glow.version = 3;
  swf::Filter f;
  f.type = swf::FilterType::kGlow;
  f.color = {0, 0, 255, 255};
  f.blurX = f.blurY = 12;
  f.strength = 2;
  f.passes = 2;
  glow.filters = std::vector<swf::Filter>{f};
  w.Place(glow);
  w.Place(2, yellow);
  PlaceSpec multiply;
  multiply.depth = 3;
  multiply.charId = cyan;
  multiply.version = 3;
  multiply.blendMode = static_cast<uint8_t>(swf::BlendMode::kMultiply);
  w.Place(multiply);
  w.ShowFrame();
  return w.Finish();
}

std::string Utf8(const std::wstring& w) {
  const std::u8string u = std::filesystem::path(w).u8string();
  return std::string(u.begin(), u.end());
}

}  // namespace

TEST(EffectsSaver, GlowAndMultiplyShowFullScreenAsRendered) {
  const std::wstring movie = TempDir() + L"effects.swf", saver = TempDir() + L"effects.scr",
                     reference = TempDir() + L"effects.png";
  ASSERT_TRUE(MakeSaver(EffectsMovie(), movie, saver));
  const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  {
    Process render(EnvPath(L"LUMADEX_TOOL"), L"render \"" + movie + L"\" --size " + std::to_wstring(sw) + L"x" +
                                                 std::to_wstring(sh) + L" -o \"" + reference + L"\"");
    ASSERT_TRUE(render.Started());
    ASSERT_TRUE(render.WaitExit(30000));
    ASSERT_EQ(render.ExitCode(), 0u);
  }
  png::RgbaImage expected;
  ASSERT_TRUE(png::ReadPngFile(Utf8(reference), expected));
  ASSERT_EQ(expected.width, sw);
  ASSERT_EQ(expected.height, sh);

  Process p(saver, L"/s");
  ASSERT_TRUE(p.Started());
  ASSERT_NE(WaitForSaverForm(p.Id()), nullptr);
  Pump(1500);
  const auto screen = ScreenRect(RECT{0, 0, sw, sh});
  if (const char* shot = std::getenv("LUMADEX_SCREENSHOT")) {
    std::vector<uint8_t> rgba;
    for (std::uint32_t v : screen) rgba.insert(rgba.end(), {uint8_t(v >> 16), uint8_t(v >> 8), uint8_t(v), 255});
    png::WritePngFile(shot, sw, sh, rgba.data(), sw * 4);
  }
  auto at = [&](int x, int y) {
    const std::uint32_t v = screen[static_cast<size_t>(y) * sw + x];
    return std::array<int, 3>{int((v >> 16) & 255), int((v >> 8) & 255), int(v & 255)};
  };
  // Every pixel of the screen against the rendered picture.
  size_t off = 0;
  for (int y = 0; y < sh; ++y)
    for (int x = 0; x < sw; ++x) {
      const auto s = at(x, y);
      const std::uint8_t* e = &expected.rgba[(static_cast<size_t>(y) * sw + x) * 4];
      off += std::abs(s[0] - e[0]) > 16 || std::abs(s[1] - e[1]) > 16 || std::abs(s[2] - e[2]) > 16;
    }
  const double share = double(off) / (double(sw) * sh);
  RecordProperty("differing_share", std::to_string(share));
  EXPECT_LE(share, 0.02) << off << " pixels differ by more than 16";

  // And the effects are there: blue glow just left of the red square, green where the
  // cyan box multiplies the yellow one, cyan where it covers only white.
  const StageOnScreen onScreen(200, 100);
  auto stage = [&](double x, double y) {
    const POINT p = onScreen.At(x, y);
    return at(p.x, p.y);
  };
  const auto glow = stage(27, 50);
  EXPECT_GT(glow[2], 200);
  EXPECT_LT(glow[0], 200) << "the glow tints the white blue";
  const auto both = stage(145, 50);
  EXPECT_LT(both[0], 40);
  EXPECT_GT(both[1], 170);
  EXPECT_LT(both[2], 40) << "cyan times yellow is green";
  const auto cyanOnly = stage(170, 50);
  EXPECT_GT(cyanOnly[2], 200);

  KeyPress(VK_SPACE);
  EXPECT_TRUE(p.WaitExit(10000));
  DeleteFileW(saver.c_str());
  DeleteFileW(movie.c_str());
  DeleteFileW(reference.c_str());
}
