// A saver whose movie has a stream sound (and event sounds) in run mode: the sound goes
// to the device when there is one; where there is none (as under Wine here) the movie
// plays on silently by the clock. Either way it shows its frames and ends cleanly.
#include <gtest/gtest.h>

#include <cmath>
#include <filesystem>
#include <fstream>

#include "player/ShockwaveFlash.h"
#include "player/swfwriter/SwfWriter.h"
#include "tests/win/common/WinTest.h"
#include "tests/win/player/MovieSaver.h"
#include "tests/win/player/PlayerWindow.h"

using namespace wintest;
using namespace lumadex;
using namespace lumadex::swfwriter;

namespace {

constexpr double kFps = 24;
constexpr int kFrames = 48;

// The stage turns red and green by turns, six frames each; the root timeline carries a 440 Hz
// PCM stream, one block per frame, and frame 2 starts an event sound.
std::vector<uint8_t> SoundMovie() {
  MovieWriter w(8, 200, 150, kFps);
  lumadex::swf::SoundFormatInfo f{lumadex::swf::SoundFormat::kPcmLittle, 2, true, false};
  const int perBlock = static_cast<int>(22050 / kFps);
  w.SoundStreamHead(f, static_cast<uint16_t>(perBlock));
  std::vector<int16_t> tone;
  for (int i = 0; i < perBlock * kFrames; ++i)
    tone.push_back(static_cast<int16_t>(12000 * std::sin(2 * 3.14159265 * 440 * i / 22050.0)));
  uint16_t click = w.DefineSound(f, 2205, PcmBytes(std::vector<int16_t>(tone.begin(), tone.begin() + 2205)));
  ShapeBuilder red, green;
  red.SetFill1(red.AddFill(SolidFill({255, 0, 0, 255}))).Rect(0, 0, 4000, 3000);
  green.SetFill1(green.AddFill(SolidFill({0, 255, 0, 255}))).Rect(0, 0, 4000, 3000);
  uint16_t redId = w.DefineShape(red), greenId = w.DefineShape(green);
  for (int k = 0; k < kFrames; ++k) {
    PlaceSpec p;
    p.depth = 1;
    p.charId = k / 6 % 2 ? greenId : redId;
    p.move = k > 0;
    w.Place(p);
    if (k == 2) w.StartSound(click);
    std::vector<int16_t> block(tone.begin() + k * perBlock, tone.begin() + (k + 1) * perBlock);
    w.SoundStreamBlock(PcmBytes(block));
    w.ShowFrame();
  }
  return w.Finish();
}

}  // namespace

TEST(SoundSaver, StreamSoundMovieRunsShowsItsFramesAndEndsCleanly) {
  const std::wstring movie = TempDir() + L"sound-movie.swf", saver = TempDir() + L"sound-movie.scr";
  ASSERT_TRUE(MakeSaver(SoundMovie(), movie, saver));
  Process p(saver, L"/s");
  ASSERT_TRUE(p.Started());
  HWND form = WaitForSaverForm(p.Id());
  ASSERT_NE(form, nullptr);
  HWND player = WaitForWindow([&] { return FindPlayerWindow(form); }, 10000);
  ASSERT_NE(player, nullptr);
  auto frame = [&] { return static_cast<int>(SendMessageW(player, player::WM_FLASH_CURRENTFRAME, 0, 0)); };
  // It plays on by the clock: in a second and a half at 24 frames a second the frame
  // counter moves on many times (it may wrap at the loop).
  int changes = 0, last = frame();
  for (int i = 0; i < 150; ++i) {
    Pump(10);
    const int f = frame();
    changes += f != last;
    last = f;
  }
  EXPECT_GE(changes, 12);
  // It shows its frames: the stage is red or green, and both are seen.
  RECT r;
  GetClientRect(player, &r);
  bool sawRed = false, sawGreen = false;
  LONG_PTR c = 0;
  for (int i = 0; i < 100 && !(sawRed && sawGreen); ++i) {
    c = static_cast<LONG_PTR>(SendMessageW(player, player::WM_FLASH_PIXEL, 0, MAKELPARAM(r.right / 2, r.bottom / 2)));
    sawRed |= c == 0xFF0000;
    sawGreen |= c == 0x00FF00;
    Pump(30);
  }
  EXPECT_TRUE(sawRed && sawGreen) << std::hex << c << " at frame " << std::dec << frame();
  KeyPress(VK_SPACE);
  ASSERT_TRUE(p.WaitExit(10000));
  EXPECT_EQ(p.ExitCode(), 0u);
  DeleteFileW(saver.c_str());
  DeleteFileW(movie.c_str());
}
