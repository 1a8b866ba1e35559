// lumadex bench: how fast the built-in player draws a movie, next to the cost of only
// filling and copying a frame buffer of the same size (the floor no renderer beats).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>
#include <vector>

#include "base/Text.h"
#include "player/fonts/SystemFonts.h"
#include "player/swf/Player.h"
#include "tools/lumadex/Command.h"

namespace lumadex {

bool ParseSize(const std::string& s, int& w, int& h);  // CmdRender.cpp

namespace {

using Clock = std::chrono::steady_clock;

int RunBench(const Args& args) {
  std::string movie;
  int w = 0, h = 0, frames = 200;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--size") {
      if (i + 1 >= args.size() || !ParseSize(args[++i], w, h)) return Fail("bench: --size needs WIDTHxHEIGHT, e.g. 1920x1080");
    } else if (a == "--frames") {
      if (i + 1 >= args.size() || (frames = base::StrToIntDef(args[++i], 0)) < 1)
        return Fail("bench: --frames needs a number from 1 up");
    } else if (!a.empty() && a[0] == '-') {
      return Fail("bench: unknown option '" + a + "'");
    } else if (movie.empty()) {
      movie = a;
    } else {
      return Fail("bench: more than one movie given");
    }
  }
  if (movie.empty()) return Fail("bench: no movie given (see 'lumadex bench --help')");
  auto systemFonts = fonts::SystemFontProvider();
  swf::Player p;
  p.SetFontProvider(systemFonts);
  if (!p.LoadFile(movie)) return Fail("bench: cannot play '" + movie + "': " + p.Status().reason);
  if (w == 0) {
    w = std::clamp(p.StageWidth(), 1, 4096);
    h = std::clamp(p.StageHeight(), 1, 4096);
  }
  const size_t bytes = static_cast<size_t>(w) * h * 4;
  std::vector<uint8_t> buf(bytes), window(bytes);
  const swf::Rgba bg = p.BackgroundColor();
  const uint32_t px = bg.b | (bg.g << 8) | (bg.r << 16) | 0xff000000u;

  // The loops alternate in slices so that all see the same machine conditions. "render"
  // is the player as the saver runs it; "redraw" forces a full drawing of every frame
  // (no reuse of an unchanged picture); "floor" only fills and copies the buffer.
  swf::Player full;
  full.SetFontProvider(systemFonts);
  full.LoadFile(movie);
  full.SetFrameReuse(false);
  double renderSec = 0, redrawSec = 0, floorSec = 0;
  const int slice = 10;
  for (int done = 0; done < frames;) {
    int n = std::min(slice, frames - done);
    auto t0 = Clock::now();
    for (int i = 0; i < n; ++i) {
      p.Tick();
      p.Render(buf.data(), w, h, w * 4);
      std::memcpy(window.data(), buf.data(), bytes);
    }
    auto t1 = Clock::now();
    for (int i = 0; i < n; ++i) {
      full.Tick();
      full.Render(buf.data(), w, h, w * 4);
      std::memcpy(window.data(), buf.data(), bytes);
    }
    auto t2 = Clock::now();
    for (int i = 0; i < n; ++i) {
      uint32_t* row = reinterpret_cast<uint32_t*>(buf.data());
      std::fill(row, row + static_cast<size_t>(w) * h, px);
      std::memcpy(window.data(), buf.data(), bytes);
    }
    auto t3 = Clock::now();
    renderSec += std::chrono::duration<double>(t1 - t0).count();
    redrawSec += std::chrono::duration<double>(t2 - t1).count();
    floorSec += std::chrono::duration<double>(t3 - t2).count();
    done += n;
  }
  std::printf("movie:  %s, %d frames at %dx%d\n", movie.c_str(), frames, w, h);
  std::printf("render: %8.1f fps  %7.3f ms/frame\n", frames / renderSec, renderSec * 1000 / frames);
  std::printf("redraw: %8.1f fps  %7.3f ms/frame  (every frame drawn in full)\n", frames / redrawSec,
              redrawSec * 1000 / frames);
  std::printf("floor:  %8.1f fps  %7.3f ms/frame  (fill and copy only)\n", frames / floorSec, floorSec * 1000 / frames);
  std::printf("ratio: %.2f\n", renderSec / floorSec);
  return 0;
}

const CommandRegistrar kBench({"bench", "measure how fast the built-in player draws a movie",
                               "Usage: lumadex bench MOVIE.swf [--size WxH] [--frames N]\n"
                               "Plays N successive frames (default 200) and draws each into a frame buffer of\n"
                               "the given size (default: the stage size), then copies it as a window blit\n"
                               "would. In the same run it times the same frames drawn in full every time\n"
                               "(without reusing an unchanged picture) and a plain fill and copy of the same\n"
                               "buffer, the floor that no renderer can beat. Prints frames per second for\n"
                               "each and a last line 'ratio: X' (render time over floor time).\n"
                               "Use the optimised build (preset linux-release) for figures that mean anything.\n",
                               RunBench});

}  // namespace
}  // namespace lumadex
