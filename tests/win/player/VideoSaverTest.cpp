// A saver whose movie shows an embedded Screen Video stream, full screen: the pictures
// change as the timeline plays through the stream's frames, in the video's own colours.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>

#include "player/ShockwaveFlash.h"
#include "player/swfwriter/SwfWriter.h"
#include "tests/win/common/WinTest.h"
#include "tests/win/player/MovieSaver.h"
#include "tests/win/player/PlayerWindow.h"

using namespace wintest;
using namespace lumadex;
using namespace lumadex::swfwriter;

namespace {

// The fixture's three 64x48 pictures: all #3366CC, then a #CC3366 top-left quarter.
constexpr LONG_PTR kBlue = 0x3366CC, kPink = 0xCC3366;

std::vector<uint8_t> Le16(uint16_t v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }

// The video tags' packets of an FLV file (each without its leading codec byte).
std::vector<std::vector<uint8_t>> VideoPackets(const std::vector<uint8_t>& flv) {
  std::vector<std::vector<uint8_t>> out;
  size_t at = 13;
  while (at + 11 <= flv.size()) {
    const size_t len = size_t{flv[at + 1]} << 16 | size_t{flv[at + 2]} << 8 | flv[at + 3];
    if (at + 11 + len > flv.size()) break;
    if (flv[at] == 9 && len > 1) out.emplace_back(flv.begin() + static_cast<std::ptrdiff_t>(at + 12),
                                                  flv.begin() + static_cast<std::ptrdiff_t>(at + 11 + len));
    at += 11 + len + 4;
  }
  return out;
}

// A 64x48 stage at 4 frames a second that places the stream and steps through its
// pictures 0, 1, 2, 0, 1, 2, ... one per timeline frame, for 24 frames.
std::vector<uint8_t> VideoMovie(const std::vector<std::vector<uint8_t>>& packets) {
  MovieWriter w(8, 64, 48, 4);
  constexpr uint16_t kId = 1;
  std::vector<uint8_t> def;
  for (uint16_t v : {kId, static_cast<uint16_t>(packets.size()), uint16_t{64}, uint16_t{48}}) {
    auto b = Le16(v);
    def.insert(def.end(), b.begin(), b.end());
  }
  def.push_back(0);  // no deblocking, no smoothing
  def.push_back(3);  // Screen Video
  w.Tag(60, def);
  for (size_t k = 0; k < 24; ++k) {
    if (k < packets.size()) {
      std::vector<uint8_t> frame = Le16(kId);
      auto n = Le16(static_cast<uint16_t>(k));
      frame.insert(frame.end(), n.begin(), n.end());
      frame.insert(frame.end(), packets[k].begin(), packets[k].end());
      w.Tag(61, frame);
    }
    PlaceSpec p;
    p.depth = 1;
    if (k == 0) p.charId = kId;
    else p.move = true;
    p.ratio = static_cast<uint16_t>(k % packets.size());
    w.Place(p);
    w.ShowFrame();
  }
  return w.Finish();
}

bool Near(LONG_PTR c, LONG_PTR want) {
  for (int s = 0; s < 24; s += 8)
    if (std::abs(static_cast<int>((c >> s) & 255) - static_cast<int>((want >> s) & 255)) > 6) return false;
  return true;
}

}  // namespace

TEST(VideoSaver, EmbeddedVideoShowsItsChangingFramesFullScreen) {
  std::ifstream in(std::filesystem::path(EnvPath(L"LUMADEX_TEST_DATA") + L"\\video\\flashsv.flv"), std::ios::binary);
  const std::vector<uint8_t> flv{std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
  const auto packets = VideoPackets(flv);
  ASSERT_EQ(packets.size(), 3u);
  const std::wstring movie = TempDir() + L"video-movie.swf", saver = TempDir() + L"video-movie.scr";
  ASSERT_TRUE(MakeSaver(VideoMovie(packets), movie, saver));
  Process p(saver, L"/s");
  ASSERT_TRUE(p.Started());
  HWND form = WaitForSaverForm(p.Id());
  ASSERT_NE(form, nullptr);
  HWND player = WaitForWindow([&] { return FindPlayerWindow(form); }, 10000);
  ASSERT_NE(player, nullptr);
  RECT r;
  GetClientRect(player, &r);
  auto pixel = [&](int x, int y) {
    return static_cast<LONG_PTR>(SendMessageW(player, player::WM_FLASH_PIXEL, 0, MAKELPARAM(x, y)));
  };
  // Over three rounds of the pictures, the top-left quarter shows the first picture's blue and
  // the later pictures' pink by turns; the bottom-right quarter stays blue throughout.
  int blue = 0, pink = 0, changes = 0, other = 0;
  LONG_PTR last = -1, corner = 0;
  for (int i = 0; i < 90; ++i) {
    const LONG_PTR c = pixel(r.right / 4, r.bottom / 4);
    blue += Near(c, kBlue);
    pink += Near(c, kPink);
    other += !Near(c, kBlue) && !Near(c, kPink);
    changes += last >= 0 && c != last;
    last = c;
    corner = pixel(r.right * 3 / 4, r.bottom * 3 / 4);
    EXPECT_TRUE(Near(corner, kBlue)) << std::hex << corner;
    Pump(25);
  }
  EXPECT_GE(blue, 5);
  EXPECT_GE(pink, 10);
  EXPECT_GE(changes, 4);
  EXPECT_LE(other, 2);  // a sample may fall before the first picture is drawn
  KeyPress(VK_SPACE);
  ASSERT_TRUE(p.WaitExit(10000));
  EXPECT_EQ(p.ExitCode(), 0u);
  DeleteFileW(saver.c_str());
  DeleteFileW(movie.c_str());
}
