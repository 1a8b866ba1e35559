// Milliseconds per decoded and drawn video frame at full HD. The stream is the VP6 key
// frame of a conformance movie (640x480; no VP6 encoder exists to make a longer or larger
// one), repeated as every frame of a 1920x1080 stream box on a 1920x1080 stage, so that
// each frame is decoded afresh (a key frame: the dearest kind) and drawn scaled over the
// whole screen. It prints the decode cost alone as well, and that cost scaled by pixels
// to a 1920x1080 picture, since decoding time grows with the picture's area.
#include <chrono>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "player/swf/Player.h"
#include "player/swf/model/Movie.h"
#include "player/swf/model/Video.h"
#include "player/swf/video/VideoDecoder.h"
#include "player/swfwriter/SwfWriter.h"

using namespace lumadex;
using Clock = std::chrono::steady_clock;

namespace {

std::vector<uint8_t> Le16(uint16_t v) { return {static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8)}; }

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::atoi(argv[1]) : 120;
  std::ifstream f(LUMADEX_VP6_MOVIE, std::ios::binary);
  std::vector<uint8_t> src((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  auto m = swf::Movie::Parse(src.data(), src.size());
  const swf::VideoDef* vp6 = nullptr;
  for (const auto& [id, c] : m->dictionary)
    if (c->kind == swf::CharKind::kVideo) vp6 = static_cast<const swf::VideoDef*>(c.get());
  if (!vp6 || vp6->frames.empty()) {
    std::fprintf(stderr, "video_bench: no VP6 frame in %s\n", LUMADEX_VP6_MOVIE);
    return 1;
  }
  const std::vector<uint8_t>& key = vp6->frames.begin()->second;

  // Decoding alone.
  auto dec = swf::video::CreateVideoDecoder(swf::VideoCodec::kVp6);
  swf::Image img;
  auto t0 = Clock::now();
  for (int i = 0; i < frames; ++i) dec->Decode(key.data(), key.size(), img);
  const double decodeMs = Ms(Clock::now() - t0) / frames;

  // The movie: one stream of `frames` frames filling a 1920x1080 stage, frame i shown on
  // timeline frame i.
  swfwriter::MovieWriter w(8, 1920, 1080, 30);
  std::vector<uint8_t> def;
  for (uint16_t v : {uint16_t{1}, static_cast<uint16_t>(frames), uint16_t{1920}, uint16_t{1080}}) {
    auto b = Le16(v);
    def.insert(def.end(), b.begin(), b.end());
  }
  def.push_back(0);
  def.push_back(static_cast<uint8_t>(swf::VideoCodec::kVp6));
  w.Tag(60, def);
  for (int i = 0; i < frames; ++i) {
    std::vector<uint8_t> tag = Le16(1);
    auto n = Le16(static_cast<uint16_t>(i));
    tag.insert(tag.end(), n.begin(), n.end());
    tag.insert(tag.end(), key.begin(), key.end());
    w.Tag(61, tag);
    swfwriter::PlaceSpec p;
    p.depth = 1;
    if (i == 0) p.charId = 1;
    else p.move = true;
    p.ratio = static_cast<uint16_t>(i);
    w.Place(p);
    w.ShowFrame();
  }
  auto movie = w.Finish();
  swf::Player player;
  if (!player.LoadBytes(movie.data(), movie.size())) {
    std::fprintf(stderr, "video_bench: the movie does not load\n");
    return 1;
  }
  const int W = 1920, H = 1080;
  std::vector<uint8_t> buf(static_cast<size_t>(W) * H * 4);
  player.Render(buf.data(), W, H, W * 4);  // warm up: the first frame
  t0 = Clock::now();
  for (int i = 1; i < frames; ++i) {
    player.Tick();
    player.Render(buf.data(), W, H, W * 4);
  }
  const double frameMs = Ms(Clock::now() - t0) / (frames - 1);
  const double scale = (1920.0 * 1080.0) / (static_cast<double>(img.width) * img.height);
  std::printf("VP6 key frame %dx%d: decode %.2f ms\n", img.width, img.height, decodeMs);
  std::printf("decoded and drawn full screen at %dx%d: %.2f ms per frame (%d frames)\n", W, H, frameMs, frames - 1);
  std::printf("estimated for a 1920x1080 VP6 picture: %.2f ms per frame (decode scaled by area x%.2f)\n",
              frameMs + decodeMs * (scale - 1), scale);
  return 0;
}
