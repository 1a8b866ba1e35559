// The running saver (/s) with real input: what ends it after the grace period under
// which settings, and the clock in the bottom bar.
#include <gtest/gtest.h>

#include "tests/win/app/SaverSession.h"

using namespace saverwin;
using wintest::Utf8;

namespace {

constexpr POINT kStart{400, 300};

class RunMode : public ::testing::Test {
 protected:
  void SetUp() override { LetWinePlaceWindows(); }
  void TearDown() override { RemoveSettings(); }

  // Starts the saver with these settings, the cursor resting at kStart, and waits
  // until the grace period (2 s from the first message it handles) is surely over.
  static Saver StartPastGrace(const std::string& settings) {
    WriteSettings(settings);
    SetCursorPos(kStart.x, kStart.y);
    Saver s(L"/s");
    EXPECT_NE(s.form, nullptr);
    wintest::Pump(3500);
    return s;
  }

  static void MoveTo(int x, int y) {
    wintest::MoveMouseTo(x, y);
    POINT p{};
    GetCursorPos(&p);
    ASSERT_TRUE(p.x == x && p.y == y) << "the cursor is at " << p.x << "," << p.y;
  }

  static void Buttons(DWORD down, DWORD up) {
    INPUT in[2]{};
    in[0].type = in[1].type = INPUT_MOUSE;
    in[0].mi.dwFlags = down;
    in[1].mi.dwFlags = up;
    SendInput(2, in, sizeof in[0]);
  }

  static void AltF4() {
    INPUT in[4]{};
    for (INPUT& i : in) i.type = INPUT_KEYBOARD;
    in[0].ki.wVk = VK_MENU;
    in[1].ki.wVk = VK_F4;
    in[2].ki.wVk = VK_F4;
    in[2].ki.dwFlags = KEYEVENTF_KEYUP;
    in[3].ki.wVk = VK_MENU;
    in[3].ki.dwFlags = KEYEVENTF_KEYUP;
    SendInput(4, in, sizeof in[0]);
  }

  // The saver is still running a while after the input: it was not closed by it.
  static bool StillRunningAfterInput(Saver& s) { return !s.proc.WaitExit(1500); }
};

}  // namespace

TEST_F(RunMode, MouseMovesCloseBeyondFifteenPixelsAndRightPressesNever) {
  Saver s = StartPastGrace("[config]\r\nallowmouse=0\r\n");
  ASSERT_NE(s.form, nullptr);

  Buttons(MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP);
  EXPECT_TRUE(StillRunningAfterInput(s)) << "a right-button press closed the saver";

  MoveTo(kStart.x + 15, kStart.y + 15);
  EXPECT_TRUE(StillRunningAfterInput(s)) << "a 15-pixel move closed the saver";

  MoveTo(kStart.x + 16, kStart.y);
  EXPECT_TRUE(s.proc.WaitExit(10000)) << "a 16-pixel move did not close the saver";
}

TEST_F(RunMode, WithEverySettingOnOnlyAltF4Closes) {
  Saver s = StartPastGrace("[config]\r\nallowmouse=1\r\nallowclick=1\r\nallowkey=1\r\n");
  ASSERT_NE(s.form, nullptr);

  wintest::KeyPress('A');  // key down, key up and a typed character
  wintest::KeyPress(VK_RIGHT);
  EXPECT_TRUE(StillRunningAfterInput(s)) << "a key closed the saver";

  wintest::Click(kStart.x, kStart.y);
  Buttons(MOUSEEVENTF_MIDDLEDOWN, MOUSEEVENTF_MIDDLEUP);
  Buttons(MOUSEEVENTF_RIGHTDOWN, MOUSEEVENTF_RIGHTUP);
  MoveTo(kStart.x + 200, kStart.y + 100);
  EXPECT_TRUE(StillRunningAfterInput(s)) << "the mouse closed the saver";

  AltF4();
  EXPECT_TRUE(s.proc.WaitExit(10000)) << "Alt+F4 did not close the saver";
}

TEST_F(RunMode, ATypedCharacterClosesAtOnceThroughTheKeyHandler) {
  // With keys allowed, key-down and key-up never end the saver, so only the form's key
  // handler, which knows no grace period, can close it on the character typed.
  WriteSettings("[config]\r\nallowkey=1\r\n");
  SetCursorPos(kStart.x, kStart.y);
  Saver s(L"/s");
  ASSERT_NE(s.form, nullptr);
  ASSERT_TRUE(WaitUntil([&] { return GetForegroundWindow() == s.form; }, 2000));
  wintest::KeyPress('A');
  EXPECT_TRUE(s.proc.WaitExit(10000)) << "the typed character did not close the saver";
}

TEST_F(RunMode, TheClockShowsAtTheRightOfTheBottomBar) {
  Saver s = StartPastGrace("[config]\r\nshowtime=1\r\nallowmouse=1\r\n");
  ASSERT_NE(s.form, nullptr);

  // "yyyy年mm月dd日 星期X hh:nn:ss", with today's date (read before and after, in case
  // midnight passes in between).
  auto today = [] {
    SYSTEMTIME t;
    GetLocalTime(&t);
    const wchar_t* days = L"日一二三四五六";
    wchar_t buf[64];
    swprintf(buf, 64, L"%04u年%02u月%02u日 星期%lc ", t.wYear, t.wMonth, t.wDay, days[t.wDayOfWeek]);
    return std::wstring(buf);
  };
  const std::wstring before = today();
  HWND clock = nullptr;
  std::wstring text;
  ASSERT_TRUE(WaitUntil([&] { return (clock = FindClock(s.form, &text)) != nullptr; }, 5000)) << "no clock text";
  const std::wstring after = today();

  const std::wstring date = text.substr(0, before.size());
  EXPECT_TRUE(date == before || date == after);
  ASSERT_EQ(text.size(), before.size() + 8);
  const std::wstring time = text.substr(before.size());
  for (size_t i : {0u, 1u, 3u, 4u, 6u, 7u}) EXPECT_TRUE(std::iswdigit(time[i])) << text.c_str();
  EXPECT_EQ(time[2], L':');
  EXPECT_EQ(time[5], L':');

  // Shown at the right end of the bottom 25 pixels, 319 wide, white text on black.
  EXPECT_TRUE(IsWindowVisible(clock));
  const RECT r = ScreenRectOf(clock);
  EXPECT_EQ(r.right, GetSystemMetrics(SM_CXSCREEN));
  EXPECT_EQ(r.bottom, GetSystemMetrics(SM_CYSCREEN));
  EXPECT_EQ(r.right - r.left, 319);
  EXPECT_EQ(r.bottom - r.top, 25);
  const auto px = wintest::ScreenRect(r);
  // Text pixels: light in every channel (anti-aliased glyphs have few pure white ones, and
  // how many depends on the characters of the day).
  size_t light = 0, black = 0;
  for (auto p : px) {
    light += (p & 0x808080) == 0x808080;
    black += p == 0x000000;
  }
  EXPECT_GT(light, 100u) << "no text on the bar";
  EXPECT_GT(black, px.size() / 2) << "the bar is not black";
  PostMessageW(s.form, WM_CLOSE, 0, 0);
  EXPECT_TRUE(s.proc.WaitExit(10000));
}
