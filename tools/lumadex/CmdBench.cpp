// lumadex bench: how fast the built-in player draws a movie, next to the cost of only
// filling and copying a frame buffer of the same size (the floor no renderer beats).
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "base/Text.h"
#include "player/fonts/SystemFonts.h"
#include "player/swf/Player.h"
#include "tools/lumadex/Command.h"

namespace lumadex {

// Times two players per movie and a bare buffer fill, all at one shared frame size and frame
// count, and prints the averages. Options are parsed first, then the movies are loaded, then the
// size is settled, because the default size comes from the first loaded movie. The timed loops
// share one pair of buffers and add to running totals slice by slice until the frame count is
// reached. Parsing and loading stay outside the timings.
bool ParseSize(const std::string& s, int& w, int& h);  // CmdRender.cpp

namespace {

using Clock = std::chrono::steady_clock;

// The zero width doubles as "no --size given". ParseSize accepts only positive sizes, so a parsed
// size can't be mistaken for it.
int RunBench(const Args& args) {
  std::vector<std::string> movies;
  int w = 0, h = 0, frames = 200;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--size") {
      if (i + 1 >= args.size() || !ParseSize(args[++i], w, h)) return Fail("bench: --size needs WIDTHxHEIGHT, e.g. 1920x1080");
    } else if (a == "--frames") {
      // The fallback value 0 fails the same "< 1" test as a number that is too small, so one check
      // covers both. The frame count is later a divisor and must not be zero.
      if (i + 1 >= args.size() || (frames = base::StrToIntDef(args[++i], 0)) < 1)
        return Fail("bench: --frames needs a number from 1 up");
    } else if (!a.empty() && a[0] == '-') {
      return Fail("bench: unknown option '" + a + "'");
    } else {
      movies.push_back(a);
    }
  }
  if (movies.empty()) return Fail("bench: no movie given (see 'lumadex bench --help')");
  auto systemFonts = fonts::SystemFontProvider();
  // Per movie: "render" is the player as the saver runs it; "redraw" forces a full
  // drawing of every frame (no reuse of an unchanged picture).
  struct Run {
    // Two separate players keep their own positions in the movie, so both timings cover the same
    // frames. Sharing one player would make each loop skip the frames the other had played.
    std::string movie;
    std::unique_ptr<swf::Player> render, redraw;
    double renderSec = 0, redrawSec = 0;
  };
  std::vector<Run> runs;
  for (const std::string& movie : movies) {
    Run r;
    r.movie = movie;
    r.render = std::make_unique<swf::Player>();
    r.render->SetFontProvider(systemFonts);
    if (!r.render->LoadFile(movie)) return Fail("bench: cannot play '" + movie + "': " + r.render->Status().reason);
    r.redraw = std::make_unique<swf::Player>();
    r.redraw->SetFontProvider(systemFonts);
    r.redraw->LoadFile(movie);
    // This setting is the one difference between the two players, so the gap between their figures
    // shows what reusing an unchanged picture saves.
    r.redraw->SetFrameReuse(false);
    runs.push_back(std::move(r));
  }
  if (w == 0) {
    // All movies are drawn at the first one's stage size so that their times compare and one floor
    // serves them all. Each side is clamped separately: a 5000x300 stage gives 4096x300, and a
    // zero side becomes 1.
    w = std::clamp(runs[0].render->StageWidth(), 1, 4096);
    h = std::clamp(runs[0].render->StageHeight(), 1, 4096);
  }
  // The cast comes first so that the product is computed in size_t and not in int.
  const size_t bytes = static_cast<size_t>(w) * h * 4;
  std::vector<uint8_t> buf(bytes), window(bytes);
  const swf::Rgba bg = runs[0].render->BackgroundColor();
  // Packs the colour as 0xAARRGGBB with full alpha, which lies in memory as B, G, R, A on a
  // little-endian machine. For example r=0x12, g=0x34, b=0x56 gives 0xff123456.
  const uint32_t px = bg.b | (bg.g << 8) | (bg.r << 16) | 0xff000000u;

  // The loops alternate in slices so that all see the same machine conditions; "floor"
  // only fills and copies the buffer.
  auto play = [&](swf::Player& p, int n) {
    // The clock covers Tick, Render and the copy together, so the script and timeline work of a
    // frame counts as well as its drawing.
    auto t0 = Clock::now();
    for (int i = 0; i < n; ++i) {
      p.Tick();
      p.Render(buf.data(), w, h, w * 4);
      std::memcpy(window.data(), buf.data(), bytes);
    }
    return std::chrono::duration<double>(Clock::now() - t0).count();
  };
  double floorSec = 0;
  const int slice = 10;
  for (int done = 0; done < frames;) {
    // The last slice may be shorter: 25 frames run as 10, 10 and 5. The floor loop below uses the
    // same n, so every total covers exactly the requested number of frames.
    int n = std::min(slice, frames - done);
    for (Run& r : runs) {
      r.renderSec += play(*r.render, n);
      r.redrawSec += play(*r.redraw, n);
    }
    auto t0 = Clock::now();
    for (int i = 0; i < n; ++i) {
      uint32_t* row = reinterpret_cast<uint32_t*>(buf.data());
      std::fill(row, row + static_cast<size_t>(w) * h, px);
      std::memcpy(window.data(), buf.data(), bytes);
    }
    floorSec += std::chrono::duration<double>(Clock::now() - t0).count();
    done += n;
  }
  for (const Run& r : runs) {
    std::printf("movie:  %s, %d frames at %dx%d\n", r.movie.c_str(), frames, w, h);
    // Totals become averages here: 200 frames in 0.5 s print as 400.0 fps and 2.500 ms/frame.
    std::printf("render: %8.1f fps  %7.3f ms/frame\n", frames / r.renderSec, r.renderSec * 1000 / frames);
    std::printf("redraw: %8.1f fps  %7.3f ms/frame  (every frame drawn in full)\n", frames / r.redrawSec,
                r.redrawSec * 1000 / frames);
  }
  std::printf("floor:  %8.1f fps  %7.3f ms/frame  (fill and copy only)\n", frames / floorSec, floorSec * 1000 / frames);
  // Both totals cover the same number of frames, so their quotient is also the ratio per frame:
  // 0.5 s of rendering over 0.1 s of floor prints 5.00.
  std::printf("ratio: %.2f\n", runs[0].renderSec / floorSec);
  return 0;
}

const CommandRegistrar kBench({"bench", "measure how fast the built-in player draws a movie",
                               "Usage: lumadex bench MOVIE.swf [MOVIE2.swf ...] [--size WxH] [--frames N]\n"
                               "Plays N successive frames (default 200) of each movie and draws each into a\n"
                               "frame buffer of the given size (default: the first movie's stage size), then\n"
                               "copies it as a window blit would. In the same run it times the same frames\n"
                               "drawn in full every time (without reusing an unchanged picture) and a plain\n"
                               "fill and copy of the same buffer, the floor that no renderer can beat. The\n"
                               "movies take turns in slices of frames, so their figures compare. Prints frames\n"
                               "per second for each and a last line 'ratio: X' (the first movie's render time\n"
                               "over floor time).\n"
                               "Use the optimised build (preset linux-release) for figures that mean anything.\n",
                               RunBench});

}  // namespace
}  // namespace lumadex
