/*
 * Blends the two ends of a morph into a new Shape. Small lambdas mix numbers, colours, matrices
 * and fills, and the body applies them to styles and edges. The start shape serves as the
 * template: its counts and style types carry over, and surplus entries of the end are ignored.
 */
#include "player/swf/model/Morph.h"

#include <algorithm>
#include <cmath>

namespace lumadex::swf {

Shape MorphShapeAt(const MorphDef& d, uint16_t ratio) {
  const double t = ratio / 65535.0;
  auto li = [t](double a, double b) { return a + (b - a) * t; };
  auto lc = [&](Rgba a, Rgba b) {
    // Adding 0.5 before the truncating cast rounds to nearest: 0 to 255 at ratio 32768 gives about
    // 127.502, stored as 128.
    return Rgba{static_cast<uint8_t>(li(a.r, b.r) + 0.5), static_cast<uint8_t>(li(a.g, b.g) + 0.5),
                static_cast<uint8_t>(li(a.b, b.b) + 0.5), static_cast<uint8_t>(li(a.a, b.a) + 0.5)};
  };
  auto lm = [&](const Matrix& a, const Matrix& b) {
    return Matrix{li(a.a, b.a), li(a.b, b.b), li(a.c, b.c), li(a.d, b.d), li(a.tx, b.tx), li(a.ty, b.ty)};
  };
  auto lf = [&](const FillStyle& a, const FillStyle& b) {
    // Copying the start keeps what cannot be blended, such as the type, spread and bitmap id.
    FillStyle f = a;
    f.color = lc(a.color, b.color);
    f.matrix = lm(a.matrix, b.matrix);
    f.focal = static_cast<float>(li(a.focal, b.focal));
    for (size_t i = 0; i < f.stops.size() && i < b.stops.size(); ++i) {
      f.stops[i].ratio = static_cast<uint8_t>(li(a.stops[i].ratio, b.stops[i].ratio) + 0.5);
      f.stops[i].color = lc(a.stops[i].color, b.stops[i].color);
    }
    return f;
  };
  Shape s;
  const Shape &a = d.start, &b = d.end;
  s.bounds = {static_cast<int32_t>(li(a.bounds.xmin, b.bounds.xmin)), static_cast<int32_t>(li(a.bounds.xmax, b.bounds.xmax)),
              static_cast<int32_t>(li(a.bounds.ymin, b.bounds.ymin)), static_cast<int32_t>(li(a.bounds.ymax, b.bounds.ymax))};
  // The bounds of the two ends may not contain the intermediate outline exactly.
  s.bounds.xmin = std::min(a.bounds.xmin, b.bounds.xmin);
  s.bounds.ymin = std::min(a.bounds.ymin, b.bounds.ymin);
  s.bounds.xmax = std::max(a.bounds.xmax, b.bounds.xmax);
  s.bounds.ymax = std::max(a.bounds.ymax, b.bounds.ymax);
  for (size_t i = 0; i < a.fills.size(); ++i) s.fills.push_back(i < b.fills.size() ? lf(a.fills[i], b.fills[i]) : a.fills[i]);
  for (size_t i = 0; i < a.lines.size(); ++i) {
    LineStyle l = a.lines[i];
    if (i < b.lines.size()) {
      l.width = static_cast<uint16_t>(li(a.lines[i].width, b.lines[i].width) + 0.5);
      l.color = lc(a.lines[i].color, b.lines[i].color);
      if (l.hasFill) l.fill = lf(a.lines[i].fill, b.lines[i].fill);
    }
    s.lines.push_back(l);
  }
  // The style indices in the copied paths stay valid because fills and lines were pushed one per
  // start entry, in order.
  s.paths = a.paths;
  for (size_t i = 0; i < s.paths.size() && i < b.paths.size(); ++i) {
    auto& ea = s.paths[i].edges;
    const auto& eb = b.paths[i].edges;
    for (size_t j = 0; j < ea.size() && j < eb.size(); ++j) {
      Edge& x = ea[j];
      const Edge& y = eb[j];
      // Coordinates can be negative, so lround is used: -2.6 becomes -3, where adding 0.5 and
      // truncating would give -2.
      x.x0 = static_cast<int32_t>(std::lround(li(x.x0, y.x0)));
      x.y0 = static_cast<int32_t>(std::lround(li(x.y0, y.y0)));
      x.cx = static_cast<int32_t>(std::lround(li(x.cx, y.cx)));
      x.cy = static_cast<int32_t>(std::lround(li(x.cy, y.cy)));
      x.x1 = static_cast<int32_t>(std::lround(li(x.x1, y.x1)));
      x.y1 = static_cast<int32_t>(std::lround(li(x.y1, y.y1)));
    }
  }
  return s;
}

}  // namespace lumadex::swf
