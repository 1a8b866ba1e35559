#include "player/swf/model/Movie.h"

#include <algorithm>
#include <utility>

#include "base/Text.h"

namespace lumadex::swf {

std::vector<ActionBlock> Movie::ActionBlocks() const {
  std::vector<ActionBlock> out;
  auto add = [&](const ActionBlock& b) {
    if (b && !b->empty()) out.push_back(b);
  };
  auto timeline = [&](const Timeline& t) {
    for (const Frame& f : t.frames)
      for (const ControlTag& c : f.tags) {
        if (c.kind == ControlTag::kDoAction) add(c.actions);
        if (c.kind == ControlTag::kPlace)
          for (const auto& ca : c.place.clipActions) add(ca.actions);
      }
  };
  timeline(root);
  // The dictionary in id order, so that the list does not depend on hashing.
  std::map<uint16_t, const Character*> byId;
  for (const auto& [id, c] : dictionary) byId[id] = c.get();
  for (const auto& [id, c] : byId) {
    if (c->kind == CharKind::kSprite) timeline(static_cast<const SpriteDef*>(c)->timeline);
    if (c->kind == CharKind::kButton)
      for (const auto& a : static_cast<const ButtonDef*>(c)->actions) add(a.actions);
  }
  return out;
}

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

void SetBoundsFromEdges(Shape& s) {
  bool any = false;
  for (const auto& p : s.paths)
    for (const auto& e : p.edges)
      for (auto [x, y] : {std::pair{e.x0, e.y0}, std::pair{e.x1, e.y1},
                          std::pair{e.curve ? e.cx : e.x1, e.curve ? e.cy : e.y1}}) {
        if (!any) {
          s.bounds = {x, x, y, y};
          any = true;
        }
        s.bounds.xmin = std::min(s.bounds.xmin, x);
        s.bounds.xmax = std::max(s.bounds.xmax, x);
        s.bounds.ymin = std::min(s.bounds.ymin, y);
        s.bounds.ymax = std::max(s.bounds.ymax, y);
      }
  if (!any) s.bounds = {};
}

}  // namespace lumadex::swf
