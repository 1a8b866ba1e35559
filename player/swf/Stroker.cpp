#include "player/swf/Stroker.h"

#include <agg_math_stroke.h>

#include <algorithm>
#include <cmath>

namespace lumadex::swf {

namespace {

// Collects what math_stroke emits for one join or cap.
struct Points {
  using value_type = agg::point_d;
  std::vector<agg::point_d> v;
  void remove_all() { v.clear(); }
  void add(const agg::point_d& p) { v.push_back(p); }
};

// Emits one outline as math_stroke made it: the left side forwards and the right side
// backwards. Every piece of every stroke is thereby wound the same way, so overlapping
// strokes add up under the non-zero rule, and the inner outline of a closed stroke,
// wound against its outer one, leaves the hole.
void Emit(agg::rasterizer_scanline_aa<>& ras, const std::vector<agg::point_d>& p, const Matrix* m) {
  if (p.size() < 3) return;
  for (size_t k = 0; k < p.size(); ++k) {
    double x = p[k].x, y = p[k].y;
    if (m) m->Apply(x, y);
    x = RasterCoord(x);
    y = RasterCoord(y);
    if (k == 0) ras.move_to_d(x, y); else ras.line_to_d(x, y);
  }
  ras.close_polygon();
}

agg::line_cap_e Cap(uint8_t c) { return c == 1 ? agg::butt_cap : c == 2 ? agg::square_cap : agg::round_cap; }

double MinSingular(const Matrix& m) {
  double t = m.a * m.a + m.b * m.b + m.c * m.c + m.d * m.d;
  double det = m.Det();
  double disc = std::sqrt(std::max(0.0, t * t - 4 * det * det));
  return std::sqrt(std::max(0.0, (t - disc) / 2));
}

}  // namespace

void StrokePolyline(const Polyline& pl, const Matrix& m, const StrokeStyle& st, agg::rasterizer_scanline_aa<>& ras) {
  // A stroke that scales with its shape is built in the shape's own space and then goes
  // through the matrix, so squashing a shape squashes its strokes as Flash does. Where
  // that would make it thinner than the minimum somewhere, it is built in device space.
  const Matrix lin{m.a, m.b, m.c, m.d, 0, 0};
  const bool local = st.scaled && st.localWidth * MinSingular(lin) >= st.minWidth;
  const double mean = std::sqrt(std::fabs(m.Det()));
  double width;
  if (local) width = st.localWidth;
  else if (st.scaled) width = std::max(st.localWidth * mean, st.minWidth);
  else width = std::max(st.width, st.minWidth);
  if (!(width > 0) || !std::isfinite(width)) return;

  std::vector<agg::vertex_dist> v;
  v.reserve(pl.pts.size() / 2);
  const double eps = local ? 1e-3 : 1e-4;
  for (size_t i = 0; i + 1 < pl.pts.size(); i += 2) {
    double x = pl.pts[i], y = pl.pts[i + 1];
    if (!local) m.Apply(x, y);
    if (!v.empty() && std::fabs(v.back().x - x) < eps && std::fabs(v.back().y - y) < eps) continue;
    v.emplace_back(x, y);
  }
  if (v.empty()) return;
  const Matrix* out = local ? &m : nullptr;
  bool closed = pl.closed && v.size() >= 3;
  if (closed && std::fabs(v.front().x - v.back().x) < eps && std::fabs(v.front().y - v.back().y) < eps) v.pop_back();
  if (v.size() < 3) closed = false;

  agg::math_stroke<Points> ms;
  ms.width(width);
  ms.line_join(st.join == 1 ? agg::bevel_join : st.join == 2 ? agg::miter_join : agg::round_join);
  ms.inner_join(agg::inner_miter);
  ms.miter_limit(std::max(1.0, st.miterLimit));
  ms.approximation_scale(local ? std::max(mean, 1e-6) : 1.0);
  Points pts;
  std::vector<agg::point_d> outline;
  auto append = [&]() { outline.insert(outline.end(), pts.v.begin(), pts.v.end()); };

  const size_t n = v.size();
  if (n == 1) {
    // A zero-length stroke shows as a dot with round or square caps.
    if (st.startCap == 1) return;
    agg::vertex_dist a = v[0], b(v[0].x + 1e-3 * (local ? 1 / std::max(mean, 1e-6) : 1), v[0].y);
    double len = std::hypot(b.x - a.x, b.y - a.y);
    ms.line_cap(Cap(st.startCap));
    ms.calc_cap(pts, a, b, len);
    append();
    ms.calc_cap(pts, b, a, len);
    append();
    Emit(ras, outline, out);
    return;
  }
  std::vector<double> d(n);
  for (size_t i = 0; i < n; ++i) {
    const auto& a = v[i];
    const auto& b = v[(i + 1) % n];
    d[i] = std::hypot(b.x - a.x, b.y - a.y);
  }
  if (!closed) {
    ms.line_cap(Cap(st.startCap));
    ms.calc_cap(pts, v[0], v[1], d[0]);
    append();
    for (size_t i = 1; i + 1 < n; ++i) {
      ms.calc_join(pts, v[i - 1], v[i], v[i + 1], d[i - 1], d[i]);
      append();
    }
    ms.line_cap(Cap(st.endCap));
    ms.calc_cap(pts, v[n - 1], v[n - 2], d[n - 2]);
    append();
    for (size_t i = n - 2; i >= 1; --i) {
      ms.calc_join(pts, v[i + 1], v[i], v[i - 1], d[i], d[i - 1]);
      append();
    }
    Emit(ras, outline, out);
    return;
  }
  std::vector<agg::point_d> inner;
  for (size_t i = 0; i < n; ++i) {
    ms.calc_join(pts, v[(i + n - 1) % n], v[i], v[(i + 1) % n], d[(i + n - 1) % n], d[i]);
    append();
  }
  inner.swap(outline);
  for (size_t k = n; k-- > 0;) {
    ms.calc_join(pts, v[(k + 1) % n], v[k], v[(k + n - 1) % n], d[k], d[(k + n - 1) % n]);
    append();
  }
  Emit(ras, inner, out);
  Emit(ras, outline, out);
}

}  // namespace lumadex::swf
