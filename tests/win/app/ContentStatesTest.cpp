// Savers whose payload is made here byte by byte, run with "/s": a ticker entry without
// lines, and a payload whose footer is sound but whose body is not.
#include <gtest/gtest.h>

#include <algorithm>
#include <filesystem>
#include <fstream>

#include "payload/Payload.h"
#include "payload/PayloadWriter.h"
#include "tests/win/app/SaverSession.h"

using namespace saverwin;
using wintest::Utf8;
namespace fs = std::filesystem;

namespace {

// vexa.scr with these bytes appended, as <name>.scr in a folder of its own.
std::wstring MakeSaver(const std::wstring& name, const std::vector<std::uint8_t>& appended) {
  const fs::path dir = fs::path(wintest::TempDir()) / L"content-states";
  fs::create_directories(dir);
  const fs::path saver = dir / (name + L".scr");
  std::ofstream out(saver, std::ios::binary);
  out << wintest::ReadFileBytes(wintest::SaverPath());
  out.write(reinterpret_cast<const char*>(appended.data()), static_cast<std::streamsize>(appended.size()));
  return saver.wstring();
}

void WriteSettingsOf(const std::wstring& name, const std::string& text) {
  std::ofstream(fs::path(wintest::WindowsDir()) / (L"kovanu_vexa_" + name + L".ini"), std::ios::binary) << text;
}

bool ShowFlag(HWND h) { return (GetWindowLongPtrW(h, GWL_STYLE) & WS_VISIBLE) != 0; }

}  // namespace

TEST(ContentStates, ATickerEntryWithoutLinesLeavesTheTickerHidden) {
  std::string error;
  const lumadex::payload::TPayloadItem items[] = {{lumadex::payload::pekTicker, {}}};
  const std::wstring saver = MakeSaver(L"Quiet", lumadex::payload::EncodePayload(items, "", error));
  ASSERT_TRUE(error.empty()) << error;
  for (bool showTime : {false, true}) {
    WriteSettingsOf(L"Quiet", showTime ? "[config]\r\nshowtime=1\r\n" : "[config]\r\n");
    wintest::Process p(saver, L"/s");
    const HWND form = p.Started() ? wintest::WaitForSaverForm(p.Id()) : nullptr;
    ASSERT_NE(form, nullptr);
    // The clock control has its text from the first second on, shown or not; the bar
    // is its parent and the ticker the bar's other child.
    HWND clock = nullptr;
    ASSERT_TRUE(WaitUntil([&] { return (clock = FindClock(form)) != nullptr; }, 5000));
    const HWND bar = GetParent(clock);
    HWND ticker = nullptr;
    for (HWND c = GetWindow(bar, GW_CHILD); c; c = GetWindow(c, GW_HWNDNEXT))
      if (c != clock) ticker = c;
    ASSERT_NE(ticker, nullptr);
    EXPECT_FALSE(ShowFlag(ticker)) << "the ticker shows without a line to show";
    EXPECT_EQ(ShowFlag(bar), showTime) << "the bar must show with the clock only";
    EXPECT_EQ(ShowFlag(clock), showTime);
    if (showTime) {
      const RECT r = ScreenRectOf(bar);
      EXPECT_EQ(r.bottom, GetSystemMetrics(SM_CYSCREEN));
      EXPECT_EQ(r.bottom - r.top, 25);
    }
    PostMessageW(form, WM_CLOSE, 0, 0);
    EXPECT_TRUE(p.WaitExit(10000));
  }
}

TEST(ContentStates, ABrokenPayloadBehindASoundFooterGivesAnEmptyPlayerArea) {
  // 64 bytes without the payload's start marker, then a footer that announces them.
  const std::string tag = "19760109";
  const std::string bytes = std::string(64, 'x') + tag + std::string("\x40\0\0\0", 4) + std::string(200, '\0') + tag;
  const std::wstring saver = MakeSaver(L"Broken", std::vector<std::uint8_t>(bytes.begin(), bytes.end()));

  wintest::Process p(saver, L"/s");
  const HWND form = p.Started() ? wintest::WaitForSaverForm(p.Id()) : nullptr;
  ASSERT_NE(form, nullptr);
  wintest::Pump(800);
  EXPECT_EQ(wintest::FindChild(form, L"LumadexControl", Utf8("没有内容")), nullptr)
      << "a payload was found: this is not the no-content state";
  // The player covers the player panel, whose red design caption stays unseen (without
  // a payload the panel's red text shows instead: NoContent in the payload tests).
  const RECT screen{0, 0, GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN)};
  const auto px = wintest::ScreenRect(screen);
  EXPECT_EQ(std::count(px.begin(), px.end(), 0xFF0000u), 0) << "red text in the player area";
  EXPECT_FALSE(fs::exists(fs::path(wintest::SystemDir()) / L"~Broken.sps")) << "no movie to write";
  PostMessageW(form, WM_CLOSE, 0, 0);
  EXPECT_TRUE(p.WaitExit(10000));
}
