// lumadex render: one frame of a movie as the saver would show it, into a PNG file.
#include <algorithm>
#include <cstdio>
#include <string>
#include <vector>

#include "base/Text.h"
#include "player/fonts/SystemFonts.h"
#include "player/swf/Player.h"
#include "tools/lumadex/Command.h"
#include "tools/png/PngFile.h"

namespace lumadex {

// "WxH" with both parts positive.
bool ParseSize(const std::string& s, int& w, int& h) {
  // Splits at the first x or X: "800x600" gives 800 and 600. With an x at the very end, substr
  // still gets a valid position and returns an empty string.
  size_t x = s.find_first_of("xX");
  if (x == std::string::npos) return false;
  // The fallback -1 makes a part that is no number fail the range test below. Both outputs are
  // overwritten even when the result is false, so callers must not use them after a failure.
  w = base::StrToIntDef(s.substr(0, x), -1);
  h = base::StrToIntDef(s.substr(x + 1), -1);
  // The limit bounds the frame buffer: 16384 x 16384 x 4 bytes is 1 GiB, and a row of 65536 bytes
  // fits easily in an int.
  return w > 0 && h > 0 && w <= 16384 && h <= 16384;
}

// Accepts exactly the four lower-case names and leaves q unchanged for anything else.
bool ParseQuality(const std::string& s, swf::Quality& q) {
  if (s == "low") q = swf::Quality::kLow;
  else if (s == "medium") q = swf::Quality::kMedium;
  else if (s == "high") q = swf::Quality::kHigh;
  else if (s == "best") q = swf::Quality::kBest;
  else return false;
  return true;
}

namespace {

int RunRender(const Args& args) {
  std::string movie, out;
  int frame = 1, w = 0, h = 0;
  swf::Quality quality = swf::Quality::kHigh;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    // Takes the next argument as the option's value and moves i onto it, so the loop doesn't read
    // it again as a movie or option. Returns null when the option is the last argument.
    auto value = [&](const char* opt) -> const std::string* {
      if (i + 1 >= args.size()) return nullptr;
      (void)opt;
      return &args[++i];
    };
    if (a == "--frame") {
      const std::string* v = value("--frame");
      // A value that is no number becomes 0 and fails the same test as a number below 1.
      if (!v || (frame = base::StrToIntDef(*v, 0)) < 1) return Fail("render: --frame needs a number from 1 up");
    } else if (a == "--size") {
      const std::string* v = value("--size");
      if (!v || !ParseSize(*v, w, h)) return Fail("render: --size needs WIDTHxHEIGHT, e.g. 800x600");
    } else if (a == "--quality") {
      const std::string* v = value("--quality");
      if (!v || !ParseQuality(*v, quality)) return Fail("render: --quality needs low, medium, high or best");
    } else if (a == "-o") {
      const std::string* v = value("-o");
      if (!v) return Fail("render: -o needs a file name");
      out = *v;
    } else if (!a.empty() && a[0] == '-') {
      return Fail("render: unknown option '" + a + "'");
    } else if (movie.empty()) {
      movie = a;
    } else {
      return Fail("render: more than one movie given");
    }
  }
  if (movie.empty()) return Fail("render: no movie given (see 'lumadex render --help')");
  if (out.empty()) return Fail("render: no output file given (-o OUT.png)");
  swf::Player p;
  p.SetFontProvider(fonts::SystemFontProvider());
  // A refused movie passes this test and is still drawn as background; only a failure without a
  // refusal ends the command here.
  if (!p.LoadFile(movie) && !p.Status().refused) return Fail("render: cannot read '" + movie + "'");
  // An unopenable file also arrives as a refusal and is told apart by its exact wording. If the
  // player's message changes, this test must change with it, or such a file would yield a
  // background picture.
  if (p.Status().refused && p.Status().reason == "cannot open the movie file")
    return Fail("render: cannot open '" + movie + "'");
  // Goes to stderr as a warning only: the picture is still written and the command still returns
  // 0.
  if (p.Status().refused) std::fprintf(stderr, "lumadex: render: %s; only the background is drawn\n", p.Status().reason.c_str());
  if (w == 0) {
    // Without --size the stage decides, and a side that isn't positive falls back to 550 or 400.
    w = p.StageWidth() > 0 ? p.StageWidth() : 550;
    h = p.StageHeight() > 0 ? p.StageHeight() : 400;
    // A stage beyond any screen (a damaged header) is drawn scaled down to fit 4096.
    if (w > 4096 || h > 4096) {
      // One factor for both sides keeps the proportions: 8192x2048 gives k = 0.5 and 4096x1024.
      // For 10000x1 the height would truncate to 0, so it is raised to 1.
      double k = 4096.0 / std::max(w, h);
      w = std::max(1, static_cast<int>(w * k));
      h = std::max(1, static_cast<int>(h * k));
    }
  }
  p.SetQuality(quality);
  // Loading already stands at frame 1, so the loop ticks one time fewer than the number given:
  // --frame 3 ticks twice. Nothing is rendered in between.
  for (int i = 1; i < frame; ++i) p.Tick();
  std::vector<uint8_t> buf(static_cast<size_t>(w) * h * 4);
  p.Render(buf.data(), w, h, w * 4);
  // The player draws premultiplied BGRA and the PNG writer is given RGBA, so the pixels are
  // converted first. Passing buf straight on would swap red and blue.
  png::RgbaImage img = png::FromBgraPremultiplied(buf.data(), w, h, w * 4);
  std::string err;
  if (!png::WritePngFile(out, w, h, img.rgba.data(), w * 4, &err)) return Fail("render: " + err);
  return 0;
}

const CommandRegistrar kRender({"render", "draw one frame of a Flash movie into a PNG picture",
                                "Usage: lumadex render MOVIE.swf [--frame N] [--size WxH] [--quality Q] -o OUT.png\n"
                                "Plays the movie with the built-in player and writes the stage after N frames\n"
                                "(frame 1, the default, is the movie as it first appears) as a PNG picture.\n\n"
                                "Options:\n"
                                "  --frame N     the number of frames to play, from 1 (default 1)\n"
                                "  --size WxH    picture size in pixels (default: the movie's stage size); the\n"
                                "                stage is scaled to fit, the margins in the background colour\n"
                                "  --quality Q   low (no anti-aliasing), medium, high (the default) or best,\n"
                                "                as Flash's quality setting draws\n"
                                "  -o OUT.png    the picture to write\n",
                                RunRender});

}  // namespace
}  // namespace lumadex
