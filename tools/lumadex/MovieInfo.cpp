#include "tools/lumadex/MovieInfo.h"

#include "player/swf/format/TagCode.h"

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
  return out;
}

}  // namespace lumadex
