// The three roads of a real saver made by lumadex from the sample content, driven with
// real input: the run road, the configuration road and the preview road.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "player/ShockwaveFlash.h"
#include "tests/win/common/WinTest.h"
#include "tests/win/player/PlayerWindow.h"

using namespace wintest;
namespace fs = std::filesystem;

namespace {

fs::path Dir() { return fs::path(TempDir()) / L"roads"; }
std::wstring Saver() { return (Dir() / L"Sample.scr").wstring(); }
// Tests and saver meet in this file: a test writes it before a start and reads it after the dialog
// has closed.
std::wstring SettingsFile() { return WindowsDir() + L"\\kovanu_vexa_Sample.ini"; }
fs::path MovieFile() { return fs::path(SystemDir()) / L"~Sample.sps"; }

bool RunTool(const std::wstring& exe, const std::wstring& args) {
  Process p(exe, args);
  // The exit code is read only once the tool has ended. After a timeout the destructor of p kills
  // it.
  return p.Started() && p.WaitExit(60000) && p.ExitCode() == 0;
}

void WriteSettings(const std::string& text) {
  // Binary mode keeps the \r\n as written. The temporary stream closes at the end of the
  // statement, so the file is complete before a saver starts.
  std::ofstream(fs::path(SettingsFile()), std::ios::binary) << text;
}

bool WaitUntil(const std::function<bool()>& pred, DWORD ms) {
  const DWORD start = GetTickCount();
  while (!pred()) {
    if (GetTickCount() - start > ms) return false;
    Pump(20);
  }
  return true;
}

// How many pixels differ between two pictures of the same rectangle.
size_t Changed(const std::vector<std::uint32_t>& a, const std::vector<std::uint32_t>& b) {
  size_t n = 0;
  // Compares the common length only, so an empty picture yields 0 changes.
  for (size_t i = 0; i < a.size() && i < b.size(); ++i) n += a[i] != b[i];
  return n;
}

size_t CountColor(const std::vector<std::uint32_t>& px, std::uint32_t rgb) {
  // Counts exact matches only; blended pixels at the edges of letters do not add to the count.
  return static_cast<size_t>(std::count(px.begin(), px.end(), rgb));
}

// Builds one saver for the whole suite, then removes the settings file before each test, so keys a
// test does not write are absent.
class Roads : public ::testing::Test {
 protected:
  static void SetUpTestSuite() {
    fs::create_directories(Dir());
    const std::wstring content = (Dir() / L"content").wstring();
    // The sample content comes first, because the build command below takes its movie and pictures
    // from that folder.
    ASSERT_TRUE(RunTool(EnvPath(L"LUMADEX_MAKE_SAMPLE"), L"\"" + content + L"\""));
    const std::wstring samples = EnvPath(L"LUMADEX_SAMPLES");
    ASSERT_TRUE(RunTool(EnvPath(L"LUMADEX_TOOL"),
                        L"build --movie \"" + content + L"\\sample.swf\" --image1 \"" + content +
                            L"\\picture1.jpg\" --image2 \"" + content + L"\\picture2.gif\" --credits \"" + samples +
                            L"\\credits.txt\" --ticker \"" + samples + L"\\ticker.txt\" --title Sample --stub \"" +
                            SaverPath() + L"\" --arch win64 -o \"" + Saver() + L"\""));
  }
  void SetUp() override { DeleteFileW(SettingsFile().c_str()); }
};

}  // namespace

TEST_F(Roads, RunPlaysFullScreenShowsTheBarAndEndsOnAMove) {
  // Turns the bar on, which the clock and ticker checks need, and leaves mouse movement as a
  // reason to end.
  WriteSettings("[config]\r\nshowtime=1\r\nallowmouse=0\r\n");
  Process p(Saver(), L"/s");
  ASSERT_TRUE(p.Started());
  HWND form = WaitForSaverForm(p.Id());
  ASSERT_NE(form, nullptr);
  const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  RECT wr;
  GetWindowRect(form, &wr);
  EXPECT_EQ(wr.right - wr.left, sw);
  EXPECT_EQ(wr.bottom - wr.top, sh);
  EXPECT_TRUE(fs::exists(MovieFile()));

  // The movie area changes from frame to frame.
  const RECT movie{0, 0, sw, sh - 25};
  Pump(700);
  const auto first = ScreenRect(movie);
  Pump(400);
  EXPECT_GT(Changed(first, ScreenRect(movie)), 100u) << "the movie does not move";

  // The bottom bar: white clock text on the right, the yellow ticker rising on the left.
  const RECT clock{sw - 319, sh - 25, sw, sh};
  EXPECT_GT(CountColor(ScreenRect(clock), 0xFFFFFF), 20u) << "no clock in the bar";
  const RECT ticker{0, sh - 25, sw - 319, sh};
  // The ticker text has to rise into view first, so this polls instead of looking once.
  EXPECT_TRUE(WaitUntil([&] { return CountColor(ScreenRect(ticker), 0xFFFF00) > 20; }, 5000)) << "no ticker";

  // After the grace period a 16-pixel move closes it.
  POINT c;
  GetCursorPos(&c);
  Pump(2200);
  MoveMouseTo(c.x + 16, c.y);
  EXPECT_TRUE(p.WaitExit(10000)) << "a 16-pixel move must end the saver";
  // Checked only after the exit, since the file must exist while the saver runs.
  EXPECT_FALSE(fs::exists(MovieFile())) << "the movie file goes with the saver";
  // p still holds the process handle, so the id cannot have passed to another process.
  EXPECT_TRUE(WindowsOf(p.Id(), false).empty());
}

TEST_F(Roads, ConfigurationWritesTheSettingsThatTheNextRunObeys) {
  // Starts from the opposite value, so the box is unchecked and allowmouse=1 can only come from
  // the click and OK.
  WriteSettings("[config]\r\nallowmouse=0\r\n");
  {
    Process p(Saver(), L"");
    ASSERT_TRUE(p.Started());
    HWND form = WaitForSaverForm(p.Id());
    ASSERT_NE(form, nullptr);
    Pump(500);
    HWND mouseBox = FindChild(form, L"LumadexControl", Utf8("鼠标移动不退出"));
    HWND ok = FindChild(form, L"LumadexControl", Utf8("确定"));
    ASSERT_NE(mouseBox, nullptr);
    ASSERT_NE(ok, nullptr);
    ASSERT_EQ(SendMessageW(mouseBox, BM_GETCHECK, 0, 0), BST_UNCHECKED);
    RECT r;
    GetWindowRect(mouseBox, &r);
    Click(r.left + 6, (r.top + r.bottom) / 2);
    // Click only queues input, and the other process handles it later, so the state is polled
    // before OK is pressed.
    ASSERT_TRUE(WaitUntil([&] { return SendMessageW(mouseBox, BM_GETCHECK, 0, 0) == BST_CHECKED; }, 3000));
    GetWindowRect(ok, &r);
    Click((r.left + r.right) / 2, (r.top + r.bottom) / 2);
    ASSERT_TRUE(p.WaitExit(10000)) << "OK closes the dialog";
  }
  // The dialog process has ended by now, so the file is read in its final state.
  const std::string ini = ReadFileBytes(SettingsFile());
  EXPECT_NE(ini.find("allowmouse=1"), std::string::npos) << ini;

  Process run(Saver(), L"/s");
  ASSERT_TRUE(run.Started());
  HWND form = WaitForSaverForm(run.Id());
  ASSERT_NE(form, nullptr);
  POINT c;
  GetCursorPos(&c);
  // Waits longer than the 2200 ms after which the run test's move ends the saver, so the grace
  // period cannot be what keeps this one alive.
  Pump(2500);
  MoveMouseTo(c.x + 40, c.y + 40);
  Pump(1000);
  // WaitExit(0) does not wait; it asks whether the process has ended after the second just pumped.
  EXPECT_FALSE(run.WaitExit(0)) << "with mouse movement allowed a move must not end it";
  KeyPress(VK_SPACE);
  EXPECT_TRUE(run.WaitExit(10000)) << "a key still ends it";
}

TEST_F(Roads, PreviewDrawsTheMovieInsideTheParent) {
  WNDCLASSW wc{};
  wc.lpfnWndProc = DefWindowProcW;
  wc.lpszClassName = L"RoadsPreviewHost";
  wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH));
  RegisterClassW(&wc);
  // A popup without a border has a client area equal to its size, 320 x 240, which the size checks
  // below rely on.
  HWND parent = CreateWindowExW(0, wc.lpszClassName, L"preview", WS_POPUP | WS_VISIBLE, 100, 100, 320, 240, nullptr,
                                nullptr, nullptr, nullptr);
  ASSERT_NE(parent, nullptr);
  // The parent window is passed as a decimal number after /p. It belongs to this thread, so
  // messages the saver's windows cause for it are handled only while the test pumps, as the waits
  // below do.
  Process p(Saver(), L"/p " + std::to_wstring(reinterpret_cast<UINT_PTR>(parent)));
  ASSERT_TRUE(p.Started());
  HWND form = WaitForWindow([&] { return GetWindow(parent, GW_CHILD); }, 10000);
  ASSERT_NE(form, nullptr);
  // The player window: the descendant that answers the frame question. Wine does not
  // show on screen what a child window of another process draws, so the test asks the
  // player what it shows instead of reading the screen.
  HWND player = WaitForWindow(
      [&]() -> HWND {
        // The callback is a plain function pointer and cannot capture, so the result travels
        // through the LPARAM.
        struct Ctx { HWND found = nullptr; } ctx;
        EnumChildWindows(
            form,
            [](HWND h, LPARAM lp) -> BOOL {
              DWORD_PTR r = 0;
              // The timeout keeps one hung window from blocking the search. A zero reply, which
              // DefWindowProc gives for messages it does not know, counts as no player, and
              // WaitForWindow searches again until its deadline.
              if (SendMessageTimeoutW(h, lumadex::player::WM_FLASH_PIXEL, 0, MAKELPARAM(0, 0), SMTO_ABORTIFHUNG, 500, &r) &&
                  static_cast<LONG_PTR>(r) != 0 && IsWindowVisible(h)) {
                reinterpret_cast<Ctx*>(lp)->found = h;
                return FALSE;
              }
              return TRUE;
            },
            reinterpret_cast<LPARAM>(&ctx));
        return ctx.found;
      },
      10000);
  ASSERT_NE(player, nullptr) << "no player window in the preview";
  // pr is in client coordinates and starts at 0, so right and bottom are already the size; fr is
  // in screen coordinates and needs the differences.
  RECT pr, fr;
  GetClientRect(parent, &pr);
  GetWindowRect(player, &fr);
  EXPECT_EQ(fr.right - fr.left, pr.right) << "the movie fills the preview";
  EXPECT_EQ(fr.bottom - fr.top, pr.bottom);
  auto pixel = [&](int x, int y) { return static_cast<LONG_PTR>(SendMessageW(player, lumadex::player::WM_FLASH_PIXEL, 0, MAKELPARAM(x, y))); };
  // The sample movie's sky: blue above, warm near the bottom.
  const LONG_PTR top = pixel(160, 5), bottom = pixel(160, 232);
  // Blue is the low byte and red is bits 16 to 23: a reply of 0x4080C0 has blue 0xC0 above red
  // 0x40 and would pass as sky. The next check wants the reverse near the bottom.
  EXPECT_GT(top & 0xFF, (top >> 16) & 0xFF) << std::hex << top;
  EXPECT_GT((bottom >> 16) & 0xFF, bottom & 0xFF) << std::hex << bottom;
  const LRESULT f1 = SendMessageW(player, lumadex::player::WM_FLASH_CURRENTFRAME, 0, 0);
  Pump(600);
  EXPECT_GT(SendMessageW(player, lumadex::player::WM_FLASH_CURRENTFRAME, 0, 0), f1) << "the preview does not play";
  // Destroying the parent also destroys the child window inside it. No close message is sent, so
  // the saver has to end by itself.
  DestroyWindow(parent);
  EXPECT_TRUE(p.WaitExit(5000));
}

// The sample movie stops at frame 72 of 144. With "skip" on (the default) the saver
// pushes it on about three seconds later; with it off the movie stays stopped.
TEST_F(Roads, AutoSkipPushesTheStoppedMovieOn) {
  for (bool skip : {true, false}) {
    // The first text leaves the skip key out, so that pass tests the default rather than an
    // explicit value.
    WriteSettings(skip ? "[config]\r\n" : "[config]\r\nskip=0\r\n");
    Process p(Saver(), L"/s");
    ASSERT_TRUE(p.Started());
    HWND form = WaitForSaverForm(p.Id());
    ASSERT_NE(form, nullptr);
    HWND player = nullptr;
    // The predicate also stores the window it finds, which frame() uses afterwards.
    ASSERT_TRUE(WaitUntil([&] { return (player = FindPlayerWindow(form)) != nullptr; }, 10000));
    auto frame = [&] { return static_cast<int>(SendMessageW(player, lumadex::player::WM_FLASH_CURRENTFRAME, 0, 0)); };
    ASSERT_TRUE(WaitUntil([&] { return frame() == 72; }, 10000)) << "the movie should reach its stop";
    // 1500 ms is well short of the roughly three seconds before a push, so frame 72 must still
    // show in both passes.
    Pump(1500);
    EXPECT_EQ(frame(), 72) << "stopped";
    // About half of the three seconds is already used, so 6000 ms leaves ample room for the push.
    // Without skip the full time has to pass with no change.
    const bool movedOn = WaitUntil([&] { return frame() > 72; }, 6000);
    EXPECT_EQ(movedOn, skip) << (skip ? "auto-skip must push the movie on" : "without skip the movie stays");
    KeyPress(VK_SPACE);
    // This saver must be gone before the next pass rewrites the settings and starts the same
    // program again.
    EXPECT_TRUE(p.WaitExit(10000));
  }
}
