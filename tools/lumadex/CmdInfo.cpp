// lumadex info: what a movie is and what of it the built-in engine cannot play.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "player/swf/format/TagCode.h"
#include "player/swf/model/Movie.h"
#include "player/swf/model/Video.h"
#include "tools/lumadex/Command.h"

namespace lumadex {
namespace {

int RunInfo(const Args& args) {
  if (args.size() != 1) return Fail("info: expected one movie file (see 'lumadex info --help')");
  std::ifstream f(args[0], std::ios::binary);
  if (!f) return Fail("info: cannot open '" + args[0] + "'");
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  auto m = swf::Movie::Parse(bytes.data(), bytes.size());
  const char* kind = bytes.size() >= 3 ? (bytes[0] == 'C' ? "CWS (zlib)" : bytes[0] == 'Z' ? "ZWS (LZMA)" : "FWS") : "?";
  std::printf("file:        %s\n", args[0].c_str());
  std::printf("format:      %s, SWF version %d\n", kind, m->version);
  std::printf("stage:       %g x %g pixels\n", m->stage.Width() / 20.0, m->stage.Height() / 20.0);
  std::printf("frame rate:  %g fps\n", m->frameRate);
  std::printf("frames:      %d (header says %d)\n", m->FrameCount(), m->headerFrameCount);
  std::printf("background:  #%02X%02X%02X\n", m->background.r, m->background.g, m->background.b);
  if (m->truncated) std::printf("truncated:   yes, the file ends early; what was read plays\n");
  std::printf("playable:    %s\n", m->refused ? ("no: " + m->refusal).c_str() : "yes");
  std::printf("tags:\n");
  for (const auto& [code, t] : m->tags) {
    const char* name = swf::TagName(code);
    std::printf("  %3u %-30s %6d%s\n", code, *name ? name : "(unknown)", t.seen, t.supported ? "" : "  not supported");
  }
  std::map<uint16_t, const swf::VideoDef*> videos;  // by id
  for (const auto& [id, ch] : m->dictionary)
    if (ch->kind == swf::CharKind::kVideo) videos[id] = static_cast<const swf::VideoDef*>(ch.get());
  if (!videos.empty()) std::printf("video streams:\n");
  for (const auto& [id, vp] : videos) {
    const auto& v = *vp;
    std::printf("  id %-5u %-20s %ux%u, %zu of %u frames, deblocking %d, smoothing %s%s\n", id,
                swf::VideoCodecName(v.codec), v.width, v.height, v.frames.size(), v.frameCount,
                static_cast<int>(v.deblocking), v.smoothing ? "on" : "off",
                swf::VideoCodecSupported(v.codec) ? "" : "  not supported");
  }
  std::string missing;
  for (const auto& [id, ch] : m->dictionary)
    if (ch->kind == swf::CharKind::kVideo && !swf::VideoCodecSupported(static_cast<const swf::VideoDef&>(*ch).codec))
      missing += (missing.empty() ? "" : ", ") + std::string("video codec ") +
                 swf::VideoCodecName(static_cast<const swf::VideoDef&>(*ch).codec);
  for (const auto& [code, t] : m->tags) {
    if (t.supported) continue;
    const char* name = swf::TagName(code);
    missing += (missing.empty() ? "" : ", ") + (*name ? std::string(name) : "tag " + std::to_string(code));
  }
  std::printf("not supported: %s\n", missing.empty() ? "none" : missing.c_str());
  return 0;
}

const CommandRegistrar kInfo({"info", "describe a Flash movie and what of it cannot be played",
                              "Usage: lumadex info MOVIE.swf\n"
                              "Prints the movie's SWF version, stage size, frame rate, frame count and\n"
                              "background, every tag it contains with its count, the tags that the built-in\n"
                              "player skips, and why the movie is refused if it cannot be played at all\n"
                              "(LZMA-compressed movies and ActionScript 3 movies).\n",
                              RunInfo});

}  // namespace
}  // namespace lumadex
