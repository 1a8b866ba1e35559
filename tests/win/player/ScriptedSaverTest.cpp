// A saver whose movie is driven by its scripts: clips duplicated by the first frame's
// script move right under their onEnterFrame handlers while the clip they were copied
// from stands still, so two screenshots differ where the copies are and only there.
// With clicks allowed in the settings, a click on the movie's button runs its release
// action, which shows the movie's second frame. With keys allowed, typed characters
// reach the movie's focused input field and key presses its Key listeners.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>

#include "player/swfwriter/SwfWriter.h"
#include "tests/win/common/WinTest.h"
#include "tests/win/player/MovieSaver.h"

using namespace wintest;
using namespace lumadex;
using namespace lumadex::swfwriter;

namespace {

constexpr int kStageW = 200, kStageH = 100;
constexpr int kCopies = 3;
// Copy n (1..3) runs along the rows 10 + 20 n .. 20 + 20 n of the stage.
constexpr int CopyTop(int n) { return 10 + 20 * n; }

enum Op : uint8_t {
  kNot = 0x12, kPop = 0x17, kGetVariable = 0x1C, kSetVariable = 0x1D, kInitObject = 0x43, kAdd2 = 0x47,
  kEquals2 = 0x49, kGetMember = 0x4E, kSetMember = 0x4F, kCallMethod = 0x52
};

ActionWriter& Get(ActionWriter& a, const std::string& name) { return a.PushString(name).Op(kGetVariable); }

// On white: a red 10-pixel square "dot" at (10, 10); frame 1's script copies it three
// times, puts the copies lower and gives each an onEnterFrame that moves it 2 pixels right;
// a blue button at (150, 60) whose release shows frame 2, which adds a green bar at the
// bottom of the stage.
std::vector<uint8_t> ScriptedMovie() {
  MovieWriter w(8, kStageW, kStageH, 12);
  w.SetBackground({255, 255, 255, 255});
  const uint16_t red = DefineBox(w, {255, 0, 0, 255}, 0, 0, 10, 10);
  const uint16_t dot = w.BeginSprite();
  w.Place(1, red);
  w.ShowFrame();
  w.EndSprite();
  const uint16_t blue = DefineBox(w, {0, 0, 255, 255}, 150, 60, 40, 30);
  const uint16_t green = DefineBox(w, {0, 200, 0, 255}, 20, 88, 100, 10);

  ActionWriter move;  // this._x = this._x + 2
  Get(move, "this").PushString("_x");
  Get(move, "this").PushString("_x").Op(kGetMember).PushInt(2).Op(kAdd2).Op(kSetMember);
  ActionWriter script;
  for (int n = 1; n <= kCopies; ++n) {
    const std::string name = "d" + std::to_string(n);
    script.PushInt(n).PushString(name).PushInt(2);
    Get(script, "dot").PushString("duplicateMovieClip").Op(kCallMethod).Op(kPop);
    Get(script, name).PushString("_y").PushInt(CopyTop(n)).Op(kSetMember);
    Get(script, name).PushString("onEnterFrame").DefineFunction("", {}, move).Op(kSetMember);
  }
  script.Stop();

  PlaceSpec p;
  p.depth = 1;
  p.charId = dot;
  p.name = "dot";
  p.matrix = swf::Matrix{1, 0, 0, 1, 200, 200};
  w.Place(p);
  ActionWriter release;
  release.GotoFrame(1).Stop();
  const uint16_t button = w.DefineButton2({{0x0f, blue, 1, {}, {}}}, {{0x0800, release.Finish()}});
  w.Place(2, button);
  w.DoAction(script);
  w.ShowFrame();
  w.Place(3, green);
  w.ShowFrame();
  return w.Finish();
}

// On white, an input field focused by the first frame's script: typing into it shows
// frame 2 (a green bar, by the field's onChanged), and a Key listener shows frame 3 (a
// blue bar as well) when the right arrow goes down.
std::vector<uint8_t> KeysMovie() {
  MovieWriter w(8, kStageW, kStageH, 12);
  w.SetBackground({255, 255, 255, 255});
  const uint16_t green = DefineBox(w, {0, 200, 0, 255}, 20, 88, 100, 10);
  const uint16_t blue = DefineBox(w, {0, 0, 255, 255}, 130, 88, 60, 10);
  auto gotoAndStop = [](ActionWriter& a, int frame) {
    a.PushInt(frame).PushInt(1);
    Get(a, "_root").PushString("gotoAndStop").Op(kCallMethod).Op(kPop);
  };
  EditTextSpec e;
  e.bounds = {200, 3000, 200, 700};
  e.readOnly = false;
  e.border = true;
  PlaceSpec p;
  p.depth = 1;
  p.charId = w.DefineEditText(e);
  p.name = "field";
  w.Place(p);

  ActionWriter script;
  script.PushString("field").PushInt(1);
  Get(script, "Selection").PushString("setFocus").Op(kCallMethod).Op(kPop);
  ActionWriter changed;
  gotoAndStop(changed, 2);
  Get(script, "field").PushString("onChanged").DefineFunction("", {}, changed).Op(kSetMember);
  ActionWriter keyDown;  // if (Key.getCode() == 39) _root.gotoAndStop(3)
  const int skip = keyDown.Label();
  keyDown.PushInt(0);
  Get(keyDown, "Key").PushString("getCode").Op(kCallMethod).PushInt(39).Op(kEquals2).Op(kNot).If(skip);
  gotoAndStop(keyDown, 3);
  keyDown.Bind(skip);
  script.PushString("listener").PushInt(0).Op(kInitObject).Op(kSetVariable);
  Get(script, "listener").PushString("onKeyDown").DefineFunction("", {}, keyDown).Op(kSetMember);
  Get(script, "listener").PushInt(1);
  Get(script, "Key").PushString("addListener").Op(kCallMethod).Op(kPop);
  script.Stop();
  w.DoAction(script);
  w.ShowFrame();
  w.Place(2, green);
  w.ShowFrame();
  w.Place(3, blue);
  w.ShowFrame();
  return w.Finish();
}

// The settings file of the saver named `name`.scr, written for the test and removed after.
class SaverSettings {
 public:
  SaverSettings(const std::wstring& name, const std::string& config)
      : path_(WindowsDir() + L"\\kovanu_vexa_" + name + L".ini") {
    std::ofstream(path_, std::ios::binary) << "[config]\r\n" << config;
  }
  ~SaverSettings() { std::filesystem::remove(path_); }

 private:
  std::filesystem::path path_;
};

}  // namespace

TEST(ScriptedSaver, DuplicatedClipsMoveAndAllowedClicksReachTheButton) {
  const std::wstring movie = TempDir() + L"scripted.swf", saver = TempDir() + L"scripted.scr";
  ASSERT_TRUE(MakeSaver(ScriptedMovie(), movie, saver));
  // The saver's own settings: clicks allowed, no auto-skip (the movie stops on purpose).
  const SaverSettings settings(L"scripted", "skip=0\r\nallowclick=1\r\n");

  const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  const StageOnScreen stage(kStageW, kStageH);
  const double scale = stage.scale, oy = stage.oy;
  auto toScreen = [&](double x, double y) { return stage.At(x, y); };
  MoveMouseTo(0, 0);

  Process p(saver, L"/s");
  ASSERT_TRUE(p.Started());
  ASSERT_NE(WaitForSaverForm(p.Id()), nullptr);
  Pump(1500);
  const RECT all{0, 0, sw, sh};
  const auto first = ScreenRect(all);
  Pump(1000);
  const auto second = ScreenRect(all);

  // Where the two screenshots differ: on the copies' rows only, each copy's row having
  // moved, and nowhere else (not the still dot, not the button, not the background).
  int changedRows[kCopies + 1] = {};
  size_t elsewhere = 0;
  for (int y = 0; y < sh; ++y)
    for (int x = 0; x < sw; ++x) {
      const size_t i = static_cast<size_t>(y) * sw + x;
      if ((first[i] & 0xffffff) == (second[i] & 0xffffff)) continue;
      const double sy = (y - oy) / scale;
      int copy = 0;
      for (int n = 1; n <= kCopies; ++n)
        if (sy >= CopyTop(n) - 1 && sy <= CopyTop(n) + 11) copy = n;
      if (copy) ++changedRows[copy];
      else ++elsewhere;
    }
  for (int n = 1; n <= kCopies; ++n) EXPECT_GT(changedRows[n], 0) << "copy " << n << " did not move";
  EXPECT_EQ(elsewhere, 0u) << "pixels changed away from the moving copies";
  // The first copy has left its starting place and shows red further right.
  const POINT start = toScreen(15, CopyTop(1) + 5);
  const size_t row = static_cast<size_t>(start.y) * sw;
  EXPECT_NE(second[row + start.x] & 0xffffff, 0xff0000u);
  int redRight = 0;
  for (int x = toScreen(25, 0).x; x < sw; ++x) redRight += (second[row + x] & 0xffffff) == 0xff0000u;
  EXPECT_GT(redRight, 0) << "the first copy is not right of where it started";

  // A click on the button (clicks do not end this saver) runs its action: frame 2's bar.
  const POINT bar = toScreen(70, 93);
  EXPECT_NE(ScreenPixel(bar.x, bar.y) & 0xffffff, RGB(0, 200, 0));
  const POINT target = toScreen(170, 75);
  Click(target.x, target.y);
  Pump(1000);
  EXPECT_FALSE(p.WaitExit(0)) << "a click ended the saver although clicks are allowed";
  const COLORREF shown = ScreenPixel(bar.x, bar.y);
  EXPECT_EQ(shown & 0xffffff, RGB(0, 200, 0)) << "the button's release did not show frame 2";

  KeyPress(VK_SPACE);
  EXPECT_TRUE(p.WaitExit(10000));
  DeleteFileW(saver.c_str());
  DeleteFileW(movie.c_str());
}

TEST(ScriptedSaver, AllowedKeysReachTheMoviesFieldAndKeyListeners) {
  const std::wstring movie = TempDir() + L"keys.swf", saver = TempDir() + L"keys.scr";
  ASSERT_TRUE(MakeSaver(KeysMovie(), movie, saver));
  // Keys and characters allowed (characters by the click setting), no auto-skip.
  const SaverSettings settings(L"keys", "skip=0\r\nallowclick=1\r\nallowkey=1\r\n");

  const StageOnScreen stage(kStageW, kStageH);
  auto pixel = [&](double x, double y) {
    const POINT at = stage.At(x, y);
    return ScreenPixel(at.x, at.y) & 0xffffff;
  };
  MoveMouseTo(0, 0);

  Process p(saver, L"/s");
  ASSERT_TRUE(p.Started());
  ASSERT_NE(WaitForSaverForm(p.Id()), nullptr);
  Pump(2500);  // past the grace period
  EXPECT_NE(pixel(70, 93), RGB(0, 200, 0));
  KeyPress('A');
  Pump(800);
  ASSERT_FALSE(p.WaitExit(0)) << "a typed character ended the saver although keys are allowed";
  EXPECT_EQ(pixel(70, 93), RGB(0, 200, 0)) << "typing did not change the movie's field";
  EXPECT_NE(pixel(160, 93), RGB(0, 0, 255));
  KeyPress(VK_RIGHT);
  Pump(800);
  EXPECT_EQ(pixel(160, 93), RGB(0, 0, 255)) << "the Key listener did not hear the right arrow";

  // Keys do not end this saver; it ends as a user would end it here, by closing.
  PostMessageW(WaitForSaverForm(p.Id()), WM_CLOSE, 0, 0);
  EXPECT_TRUE(p.WaitExit(10000));
  DeleteFileW(saver.c_str());
  DeleteFileW(movie.c_str());
}
