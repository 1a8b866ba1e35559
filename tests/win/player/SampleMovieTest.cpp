// Real movies made by Flash authoring tools, packed into a saver by lumadex and played
// full screen under Wine: what the screen shows, scaled to fit, matches the picture a
// mature Flash player drew of the movie's first frame.
#include <gtest/gtest.h>

#include <filesystem>

#include "tests/win/common/WinTest.h"
#include "tools/png/PngFile.h"

using namespace wintest;
namespace fs = std::filesystem;

namespace {

// One row of the test table. The name is used three ways: as the folder under swf-samples, as the
// stem of the .scr file in the temp directory, and, with punctuation replaced, as the test's name.
struct Sample {
  const wchar_t* name;
  double maxMismatch;  // share of sampled points off by more than the tolerance
};

// ReadPngFile is given a narrow path, and u8string yields char8_t, so the bytes are copied into a
// std::string.
std::string Utf8Path(const std::wstring& w) {
  const std::u8string u = fs::path(w).u8string();
  return std::string(u.begin(), u.end());
}

}  // namespace

class SampleMovies : public ::testing::TestWithParam<Sample> {};

TEST_P(SampleMovies, PlayFullScreenAsTheirAuthorsSawThem) {
  const Sample s = GetParam();
  const std::wstring dir = EnvPath(L"LUMADEX_TEST_DATA") + L"\\swf-samples\\" + s.name;
  const std::wstring saver = TempDir() + s.name + L".scr";
  {
    Process tool(EnvPath(L"LUMADEX_TOOL"), L"build --movie \"" + dir + L"\\movie.swf\" --stub \"" + SaverPath() +
                                                L"\" --arch win64 -o \"" + saver + L"\"");
    ASSERT_TRUE(tool.Started());
    ASSERT_TRUE(tool.WaitExit(30000));
    ASSERT_EQ(tool.ExitCode(), 0u);
  }
  lumadex::png::RgbaImage expected;
  ASSERT_TRUE(lumadex::png::ReadPngFile(Utf8Path(dir + L"\\expected.png"), expected));

  Process p(saver, L"/s");
  ASSERT_TRUE(p.Started());
  HWND form = WaitForSaverForm(p.Id());
  ASSERT_NE(form, nullptr);
  // The picture is compared with whatever is on screen after this wait, so a sample must still
  // look like its expected.png by then.
  Pump(1500);
  const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  const auto screen = ScreenRect(RECT{0, 0, sw, sh});

  // "Show all": the whole stage, aspect kept, centred.
  const double scale = std::min(double(sw) / expected.width, double(sh) / expected.height);
  // A 400 x 400 picture on an 800 x 600 screen gets scale 1.5, ox 100 and oy 0.
  const double ox = (sw - expected.width * scale) / 2, oy = (sh - expected.height * scale) / 2;
  int points = 0, off = 0;
  for (int gy = 0; gy < 40; ++gy)
    for (int gx = 0; gx < 40; ++gx) {
      // Samples the middles of a 40 x 40 grid, which keeps clear of the stage's border: at width
      // 400, ex runs from 5 to 395. Adding 0.5 aims at the pixel's centre, so with scale 1.5 and
      // ox 100, ex 5 lands on screen x 108.
      const int ex = (2 * gx + 1) * expected.width / 80, ey = (2 * gy + 1) * expected.height / 80;
      const int x = static_cast<int>(ox + (ex + 0.5) * scale), y = static_cast<int>(oy + (ey + 0.5) * scale);
      const std::uint8_t* e = &expected.rgba[(static_cast<size_t>(ey) * expected.width + ex) * 4];
      const std::uint32_t v = screen[static_cast<size_t>(y) * sw + x];
      const int r = (v >> 16) & 0xFF, g = (v >> 8) & 0xFF, b = v & 0xFF;
      ++points;
      // A point counts once however many channels are off, and a difference of exactly 24 still
      // passes.
      off += std::abs(r - e[0]) > 24 || std::abs(g - e[1]) > 24 || std::abs(b - e[2]) > 24;
    }
  const double share = double(off) / points;
  RecordProperty("mismatch_share", std::to_string(share));
  // With 1600 points, a limit of 0.03 lets 48 of them differ.
  EXPECT_LE(share, s.maxMismatch) << off << " of " << points << " points differ";

  KeyPress(VK_SPACE);
  EXPECT_TRUE(p.WaitExit(10000));
  // Windows does not delete the file of a running program, so this comes after the wait for exit.
  DeleteFileW(saver.c_str());
}

INSTANTIATE_TEST_SUITE_P(Flash, SampleMovies,
                         ::testing::Values(Sample{L"color-transform-issue-9698", 0.03}, Sample{L"masks", 0.05},
                                           Sample{L"strokes-scale", 0.08},
                                           Sample{L"gradient-radial-same-ratios", 0.10}),
                         [](const auto& info) {
                           // GoogleTest accepts only letters, digits and underscores here, and
                           // names must be unique: strokes-scale becomes strokes_scale, so two
                           // samples must not differ in punctuation alone.
                           std::wstring n = info.param.name;
                           std::string out;
                           for (wchar_t c : n) out += std::isalnum(c) ? static_cast<char>(c) : '_';
                           return out;
                         });
