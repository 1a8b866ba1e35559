// lumadex info: what a movie is and what of it the built-in engine cannot play.
#include <cstdio>
#include <fstream>
#include <iterator>
#include <map>
#include <string>
#include <vector>

#include "player/swf/avm1/CallSurvey.h"
#include "player/swf/format/TagCode.h"
#include "player/swf/model/Movie.h"
#include "player/swf/model/Video.h"
#include "tools/lumadex/Command.h"
#include "tools/lumadex/MovieInfo.h"

namespace lumadex {
namespace {

// Reads a whole movie file into memory, parses it once and prints a report from the parsed result,
// going from the header through tags, sounds and videos to the script calls. Apart from a wrong
// argument count or an unreadable file, only a missing SWF signature is an error. A refused or
// truncated movie is still described, and the command succeeds.
std::string Joined(const std::vector<std::string>& names) {
  std::string out;
  // The separator goes in front of every name but the first, so "a" and "b" give "a, b". An empty
  // list falls through to "none".
  for (const auto& n : names) out += (out.empty() ? "" : ", ") + n;
  return out.empty() ? "none" : out;
}

// The functions, methods and classes the movie's scripts call that the player lacks.
void PrintMissingCalls(const swf::Movie& m) {
  // Neither a refused movie nor one below SWF version 5 is surveyed, and the whole section is left
  // out instead of being printed as "none".
  if (m.refused || m.version < 5) return;
  swf::avm1::MissingCalls c = swf::avm1::FindMissingCalls(m);
  std::printf("script calls the player lacks:\n");
  std::printf("  functions: %s\n", Joined(c.functions).c_str());
  std::printf("  methods:   %s\n", Joined(c.methods).c_str());
  std::printf("  classes:   %s\n", Joined(c.classes).c_str());
}

int RunInfo(const Args& args) {
  if (args.size() != 1) return Fail("info: expected one movie file (see 'lumadex info --help')");
  // Binary mode matters on Windows, where text mode would translate line ends and could stop at a
  // 0x1A byte inside the movie.
  std::ifstream f(args[0], std::ios::binary);
  if (!f) return Fail("info: cannot open '" + args[0] + "'");
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  auto m = swf::Movie::Parse(bytes.data(), bytes.size());
  // Checks the raw bytes for FWS, CWS or ZWS. The length test comes first, so a file shorter than
  // three bytes fails without being indexed.
  const bool signature = bytes.size() >= 3 && (bytes[0] == 'F' || bytes[0] == 'C' || bytes[0] == 'Z') &&
                         bytes[1] == 'W' && bytes[2] == 'S';
  if (!signature) return Fail("info: '" + args[0] + "' is not a SWF movie");
  const char* kind = bytes.size() >= 3 ? (bytes[0] == 'C' ? "CWS (zlib)" : bytes[0] == 'Z' ? "ZWS (LZMA)" : "FWS") : "?";
  std::printf("file:        %s\n", args[0].c_str());
  std::printf("format:      %s, SWF version %d\n", kind, m->version);
  // SWF stores the stage in twips, 20 to the pixel: a width of 11000 prints as 550. Dividing by
  // 20.0 keeps fractions of a pixel.
  std::printf("stage:       %g x %g pixels\n", m->stage.Width() / 20.0, m->stage.Height() / 20.0);
  std::printf("frame rate:  %g fps\n", m->frameRate);
  // The two numbers are shown side by side because the frames found in the file can differ from
  // the count its header declares.
  std::printf("frames:      %d (header says %d)\n", m->FrameCount(), m->headerFrameCount);
  std::printf("background:  #%02X%02X%02X\n", m->background.r, m->background.g, m->background.b);
  if (m->truncated) std::printf("truncated:   yes, the file ends early; what was read plays\n");
  // The joined text is a temporary, and its c_str() is valid only until this full expression ends.
  // Storing the pointer for a later printf would leave it dangling.
  std::printf("playable:    %s\n", m->refused ? ("no: " + m->refusal).c_str() : "yes");
  std::printf("tags:\n");
  for (const auto& [code, t] : m->tags) {
    const char* name = swf::TagName(code);
    // An empty name from TagName marks a code it does not know, so the first character is tested
    // instead of the pointer.
    std::printf("  %3u %-30s %6d%s\n", code, *name ? name : "(unknown)", t.seen, t.supported ? "" : "  not supported");
  }
  if (!m->soundFormats.empty()) {
    std::printf("sounds:\n");
    for (const auto& [format, count] : m->soundFormats)
      std::printf("  %-34s %6d%s\n", swf::SoundFormatName(format), count,
                  swf::SoundFormatSupported(format) ? "" : "  not supported (silent)");
  }
  std::map<uint16_t, const swf::VideoDef*> videos;  // by id
  // The cast relies on the kind test before it. The map holds plain pointers into the dictionary,
  // valid as long as m lives, and its key order makes the report list the streams by ascending id.
  for (const auto& [id, ch] : m->dictionary)
    if (ch->kind == swf::CharKind::kVideo) videos[id] = static_cast<const swf::VideoDef*>(ch.get());
  if (!videos.empty()) std::printf("video streams:\n");
  for (const auto& [id, vp] : videos) {
    const auto& v = *vp;
    // The first number is the frames actually held for the stream, the second the count its
    // definition declares, so "40 of 50" means that ten are absent.
    std::printf("  id %-5u %-20s %ux%u, %zu of %u frames, deblocking %d, smoothing %s%s\n", id,
                swf::VideoCodecName(v.codec), v.width, v.height, v.frames.size(), v.frameCount,
                static_cast<int>(v.deblocking), v.smoothing ? "on" : "off",
                swf::VideoCodecSupported(v.codec) ? "" : "  not supported");
  }
  std::string missing;
  for (const std::string& name : UnsupportedTags(*m)) missing += (missing.empty() ? "" : ", ") + name;
  std::printf("not supported: %s\n", missing.empty() ? "none" : missing.c_str());
  PrintMissingCalls(*m);
  return 0;
}

// The codecs named in this text are fixed words, while the report asks SoundFormatSupported and
// VideoCodecSupported, so a change in codec support needs an edit here too.
const CommandRegistrar kInfo({"info", "describe a Flash movie and what of it cannot be played",
                              "Usage: lumadex info MOVIE.swf\n"
                              "Prints the movie's SWF version, stage size, frame rate, frame count and\n"
                              "background, every tag it contains with its count, its sounds and video streams\n"
                              "by codec, the tags and codecs (Nellymoser and Speex sound, and video codecs\n"
                              "other than Sorenson H.263, Screen Video and On2 VP6) that the built-in player\n"
                              "skips, and\n"
                              "why the movie is refused if it cannot be played at all (LZMA-compressed\n"
                              "movies and ActionScript 3 movies). For movies with ActionScript 1 or 2 it\n"
                              "lists the functions, methods and classes their scripts call that the\n"
                              "built-in player does not provide. A file that is no SWF movie is an error.\n",
                              RunInfo});

}  // namespace
}  // namespace lumadex
