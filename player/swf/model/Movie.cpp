#include "player/swf/model/Movie.h"

#include "base/Text.h"

namespace lumadex::swf {

int Timeline::FindLabel(const std::string& label) const {
  for (const auto& [name, frame] : labels)
    if (base::EqualsNoCase(name, label)) return frame;
  return -1;
}

int FontDef::GlyphForCode(uint16_t code) const {
  for (size_t i = 0; i < glyphs.size(); ++i)
    if (glyphs[i].code == code) return static_cast<int>(i);
  return -1;
}

uint16_t Movie::ExportedId(const std::string& name) const {
  auto it = exports.find(name);
  if (it != exports.end()) return it->second;
  for (const auto& [n, id] : exports)
    if (base::EqualsNoCase(n, name)) return id;
  return 0;
}

}  // namespace lumadex::swf
