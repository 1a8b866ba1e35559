#include "player/swf/model/Movie.h"

#include "base/Text.h"

namespace lumadex::swf {

int Timeline::FindLabel(const std::string& label) const {
  for (const auto& [name, frame] : labels) {
    if (name.size() != label.size()) continue;
    bool same = true;
    for (size_t i = 0; i < name.size() && same; ++i)
      same = std::tolower(static_cast<unsigned char>(name[i])) ==
             std::tolower(static_cast<unsigned char>(label[i]));
    if (same) return frame;
  }
  return -1;
}

int FontDef::GlyphForCode(uint16_t code) const {
  for (size_t i = 0; i < glyphs.size(); ++i)
    if (glyphs[i].code == code) return static_cast<int>(i);
  return -1;
}
}  // namespace lumadex::swf
