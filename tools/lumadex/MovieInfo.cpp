/*
 * Turns the tag, sound and video records of a parsed movie into a list of names for whatever the
 * engine does not support.
 */
#include "tools/lumadex/MovieInfo.h"

#include <map>

#include "player/swf/format/TagCode.h"
#include "player/swf/model/Video.h"

namespace lumadex {

std::vector<std::string> UnsupportedTags(const swf::Movie& movie) {
  std::vector<std::string> out;
  for (const auto& [code, t] : movie.tags) {
    if (t.supported) continue;
    const char* name = swf::TagName(code);
    out.push_back(*name ? std::string(name) : "tag " + std::to_string(code));
  }
  for (const auto& [format, count] : movie.soundFormats)
    if (!swf::SoundFormatSupported(format)) out.push_back(std::string(swf::SoundFormatName(format)) + " sound");
  // The map puts the streams in id order. Two streams that share an unsupported codec give two
  // entries, as the list is not freed of duplicates.
  std::map<uint16_t, uint8_t> videoCodecs;  // by character id
  for (const auto& [id, ch] : movie.dictionary)
    if (ch->kind == swf::CharKind::kVideo) videoCodecs[id] = static_cast<const swf::VideoDef&>(*ch).codec;
  for (const auto& [id, codec] : videoCodecs)
    if (!swf::VideoCodecSupported(codec)) out.push_back(std::string("video codec ") + swf::VideoCodecName(codec));
  return out;
}

}  // namespace lumadex
