/*
 * Looks up frames, glyphs and exported ids, and computes the box around a shape's edges.
 */
#include "player/swf/model/Movie.h"

#include <algorithm>
#include <utility>

#include "base/Text.h"

namespace lumadex::swf {

int Timeline::FindLabel(const std::string& label) const {
  for (const auto& [name, frame] : labels)
    if (base::EqualsNoCase(name, label)) return frame;
  return -1;
}

int FontDef::GlyphForCode(uint16_t code) const {
  // With duplicate codes the lowest glyph index wins.
  for (size_t i = 0; i < glyphs.size(); ++i)
    if (glyphs[i].code == code) return static_cast<int>(i);
  return -1;
}

uint16_t Movie::ExportedId(const std::string& name) const {
  auto it = exports.find(name);
  // An exact spelling takes precedence over names that differ only in case.
  if (it != exports.end()) return it->second;
  for (const auto& [n, id] : exports)
    if (base::EqualsNoCase(n, name)) return id;
  return 0;
}

void SetBoundsFromEdges(Shape& s) {
  bool any = false;
  // Curve control points count too, so the box surely contains each curve but may be larger than
  // it.
  for (const auto& p : s.paths)
    for (const auto& e : p.edges)
      for (auto [x, y] : {std::pair{e.x0, e.y0}, std::pair{e.x1, e.y1},
                          std::pair{e.curve ? e.cx : e.x1, e.curve ? e.cy : e.y1}}) {
        // The first point replaces the old bounds, so neither they nor the origin stretch the box.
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
