// What the display components put on the screen of the settings window: the gradient
// of the settings panel, and the credits of the About page rising pixel by pixel.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <vector>

#include "tests/win/app/SaverSession.h"

using namespace saverwin;
using wintest::Utf8;

namespace {

// Screen pixels come as 0x00RRGGBB.
std::uint32_t Rgb(int r, int g, int b) { return std::uint32_t(r) << 16 | std::uint32_t(g) << 8 | std::uint32_t(b); }
int R(std::uint32_t p) { return int(p >> 16 & 0xFF); }
int G(std::uint32_t p) { return int(p >> 8 & 0xFF); }
int B(std::uint32_t p) { return int(p & 0xFF); }

class SettingsWindow : public ::testing::Test {
 protected:
  void SetUp() override {
    LetWinePlaceWindows();
    RemoveSettings();
  }
  void TearDown() override { RemoveSettings(); }
};

struct Frame {
  int width = 0, height = 0;
  std::vector<std::uint32_t> px;
  const std::uint32_t* Row(int y) const { return px.data() + static_cast<size_t>(y) * static_cast<size_t>(width); }
  bool operator==(const Frame& o) const { return px == o.px; }
};

Frame Capture(const RECT& r) { return {r.right - r.left, r.bottom - r.top, wintest::ScreenRect(r)}; }

// The upward shift that turns a into b (b's row y is a's row y + s), or -1 when no
// shift up to maxShift does.
int UpwardShift(const Frame& a, const Frame& b, int maxShift) {
  for (int s = 0; s <= maxShift; ++s) {
    bool same = true;
    for (int y = 0; same && y + s < a.height; ++y)
      same = std::equal(b.Row(y), b.Row(y) + b.width, a.Row(y + s));
    if (same) return s;
  }
  return -1;
}

}  // namespace

TEST_F(SettingsWindow, SettingsPanelRunsFromGreenAtTheLeftTowardCream) {
  Saver s(L"");
  ASSERT_NE(s.form, nullptr);
  wintest::Pump(500);
  // The panel fills the client area (577 wide); its top row lies above the pages.
  POINT origin{0, 0};
  ClientToScreen(s.form, &origin);
  const RECT row{origin.x, origin.y, origin.x + 577, origin.y + 1};
  const auto px = wintest::ScreenRect(row);
  ASSERT_EQ(px.size(), 577u);

  // 100 columns of the table from 0xC0DCC0 to 0xF0FBFF (0x00BBGGRR): the first band
  // holds the start colour, the middle one entry 50, the last one entry 99, which
  // stops one step short of cream.
  EXPECT_EQ(px[0], Rgb(0xC0, 0xDC, 0xC0));
  EXPECT_EQ(px[5], Rgb(0xC0, 0xDC, 0xC0));
  // Blue of entry 50: 192 + 50 * 0.48, where the double nearest 0.48 lies just
  // below it, so the sum truncates to 215.
  EXPECT_EQ(px[289], Rgb(223, 235, 215));
  EXPECT_EQ(px[576], Rgb(0xFE, 0xFA, 0xEF));
  for (size_t x = 1; x < px.size(); ++x) {
    ASSERT_GE(R(px[x]), R(px[x - 1])) << x;
    ASSERT_GE(G(px[x]), G(px[x - 1])) << x;
    ASSERT_GE(B(px[x]), B(px[x - 1])) << x;
  }
  PostMessageW(s.form, WM_CLOSE, 0, 0);
  EXPECT_TRUE(s.proc.WaitExit(10000));
}

TEST_F(SettingsWindow, AboutPageTextRisesOnePixelPerTick) {
  Saver s(L"");
  ASSERT_NE(s.form, nullptr);
  HWND tabs = wintest::FindChild(s.form, L"SysTabControl32", L"");
  ASSERT_NE(tabs, nullptr);
  HWND about = wintest::FindChild(s.form, L"LumadexControl", Utf8("关于屏保"));
  ASSERT_NE(about, nullptr);
  // The second tab: its first item is "屏保设置", about 60 pixels wide.
  const RECT t = ScreenRectOf(tabs);
  wintest::Click(t.left + 90, t.top + 10);
  ASSERT_TRUE(WaitUntil([&] { return IsWindowVisible(about) != FALSE; }, 5000)) << "the About page did not open";
  HWND credits = GetWindow(about, GW_CHILD);
  ASSERT_NE(credits, nullptr);
  const RECT area = ScreenRectOf(credits);
  EXPECT_EQ(area.right - area.left, 472);
  EXPECT_EQ(area.bottom - area.top, 412);

  // Let the first lines come in from the bottom edge, then watch the frames.
  wintest::Pump(1500);
  std::vector<Frame> frames{Capture(area)};
  const DWORD start = GetTickCount();
  while (frames.size() < 40 && GetTickCount() - start < 10000) {
    Frame f = Capture(area);
    if (!(f == frames.back())) frames.push_back(std::move(f));
  }
  ASSERT_GE(frames.size(), 10u);
  EXPECT_TRUE(std::any_of(frames[0].px.begin(), frames[0].px.end(), [](std::uint32_t p) { return p != 0; }))
      << "no text on the About page";
  int singleSteps = 0;
  for (size_t i = 1; i < frames.size(); ++i) {
    const int shift = UpwardShift(frames[i - 1], frames[i], 40);
    ASSERT_GE(shift, 1) << "frame " << i << " is not the previous one moved up";
    singleSteps += shift == 1;
  }
  // Captures are faster than the 30 ms ticks, so most changes are a single tick.
  EXPECT_GT(singleSteps, 0);
  PostMessageW(s.form, WM_CLOSE, 0, 0);
  EXPECT_TRUE(s.proc.WaitExit(10000));
}
