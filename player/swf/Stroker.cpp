#include "player/swf/Stroker.h"

#include <algorithm>
#include <cmath>

namespace lumadex::swf {

namespace {

struct P {
  double x, y;
};

void AddPolygon(agg::rasterizer_scanline_aa<>& ras, const P* p, size_t n) {
  double area = 0;
  for (size_t i = 0; i < n; ++i) {
    const P& a = p[i];
    const P& b = p[(i + 1) % n];
    area += a.x * b.y - b.x * a.y;
  }
  if (area == 0) return;
  if (area > 0) {
    ras.move_to_d(p[0].x, p[0].y);
    for (size_t i = 1; i < n; ++i) ras.line_to_d(p[i].x, p[i].y);
  } else {
    ras.move_to_d(p[n - 1].x, p[n - 1].y);
    for (size_t i = n - 1; i-- > 0;) ras.line_to_d(p[i].x, p[i].y);
  }
  ras.close_polygon();
}

void AddCircle(agg::rasterizer_scanline_aa<>& ras, P c, double r) {
  // Enough sides to keep the polygon within a tenth of a pixel of the circle.
  double step = r > 0.1 ? std::acos(std::max(-1.0, 1 - 0.1 / r)) * 2 : 3.14159;
  int n = std::clamp(static_cast<int>(std::ceil(6.283185307 / std::max(step, 1e-3))), 8, 128);
  P pts[128];
  for (int i = 0; i < n; ++i) {
    double a = 6.283185307 * i / n;
    pts[i] = {c.x + r * std::cos(a), c.y + r * std::sin(a)};
  }
  AddPolygon(ras, pts, static_cast<size_t>(n));
}

}  // namespace

void StrokePolyline(const Polyline& pl, const Matrix& m, const StrokeStyle& st, agg::rasterizer_scanline_aa<>& ras) {
  std::vector<P> pts;
  std::vector<uint8_t> corner;
  pts.reserve(pl.pts.size() / 2);
  for (size_t i = 0; i + 1 < pl.pts.size(); i += 2) {
    double x = pl.pts[i], y = pl.pts[i + 1];
    m.Apply(x, y);
    uint8_t c = i / 2 < pl.corner.size() ? pl.corner[i / 2] : 1;
    if (!pts.empty() && std::fabs(pts.back().x - x) < 1e-6 && std::fabs(pts.back().y - y) < 1e-6) {
      corner.back() |= c;
      continue;
    }
    pts.push_back({x, y});
    corner.push_back(c);
  }
  if (pts.empty()) return;
  // Half-width for a device direction: local strokes seen through the matrix.
  const double det = std::fabs(st.linear.Det());
  const Matrix inv = st.linear.Inverse();
  auto halfFor = [&](double dx, double dy) {
    double w = st.width;
    if (st.scaled) {
      double lx = inv.a * dx + inv.c * dy, ly = inv.b * dx + inv.d * dy;
      w = st.localWidth * det * std::sqrt(lx * lx + ly * ly);
    }
    return std::max(w, st.minWidth) / 2;
  };
  const double h = st.scaled ? std::max(st.localWidth * std::sqrt(det), st.minWidth) / 2 : std::max(st.width, st.minWidth) / 2;
  bool closed = pl.closed && pts.size() >= 3;
  if (closed && std::fabs(pts.front().x - pts.back().x) < 1e-6 && std::fabs(pts.front().y - pts.back().y) < 1e-6) {
    pts.pop_back();
    corner.pop_back();
  }
  if (pts.size() == 1) {
    // A zero-length stroke shows as a dot with round or square caps.
    if (st.startCap == 0) AddCircle(ras, pts[0], h);
    else if (st.startCap == 2) {
      P q[4] = {{pts[0].x - h, pts[0].y - h}, {pts[0].x + h, pts[0].y - h}, {pts[0].x + h, pts[0].y + h}, {pts[0].x - h, pts[0].y + h}};
      AddPolygon(ras, q, 4);
    }
    return;
  }
  const size_t n = pts.size();
  const size_t segs = closed ? n : n - 1;
  auto dir = [&](size_t i) {
    const P& a = pts[i];
    const P& b = pts[(i + 1) % n];
    double dx = b.x - a.x, dy = b.y - a.y, len = std::sqrt(dx * dx + dy * dy);
    return P{dx / len, dy / len};
  };
  std::vector<double> half(segs);
  for (size_t i = 0; i < segs; ++i) {
    P d = dir(i);
    half[i] = halfFor(d.x, d.y);
  }
  for (size_t i = 0; i < segs; ++i) {
    P a = pts[i], b = pts[(i + 1) % n];
    P d = dir(i);
    const double hs = half[i];
    P nn{-d.y * hs, d.x * hs};
    // Square caps lengthen the first and last segments.
    if (!closed && i == 0 && st.startCap == 2) { a.x -= d.x * hs; a.y -= d.y * hs; }
    if (!closed && i == segs - 1 && st.endCap == 2) { b.x += d.x * hs; b.y += d.y * hs; }
    P q[4] = {{a.x + nn.x, a.y + nn.y}, {b.x + nn.x, b.y + nn.y}, {b.x - nn.x, b.y - nn.y}, {a.x - nn.x, a.y - nn.y}};
    AddPolygon(ras, q, 4);
  }
  // Joins at inner vertices (and at the start of a closed outline).
  for (size_t v = closed ? 0 : 1; v < (closed ? n : n - 1); ++v) {
    size_t prev = (v + n - 1) % n;
    P d0 = dir(prev), d1 = dir(v);
    const P& c = pts[v];
    const double h = std::max(half[prev], half[v]);
    double cross = d0.x * d1.y - d0.y * d1.x;
    double dot = d0.x * d1.x + d0.y * d1.y;
    if (std::fabs(cross) < 1e-9 && dot > 0) continue;  // straight on
    if (corner[v] && st.join == 0) {
      AddCircle(ras, c, h);
      continue;
    }
    double s = cross > 0 ? -1 : 1;  // the outer side of the turn
    P o0{c.x - d0.y * h * s, c.y + d0.x * h * s};
    P o1{c.x - d1.y * h * s, c.y + d1.x * h * s};
    if (corner[v] && st.join == 2) {
      // Miter: the outer offset lines meet at c + bisector * h / cos(theta / 2).
      double bx = -(d0.y + d1.y) * s, by = (d0.x + d1.x) * s;
      double bl = std::sqrt(bx * bx + by * by);
      double cosHalf = bl / 2;
      if (cosHalf > 1e-6 && 1 / cosHalf <= st.miterLimit) {
        double k = h / cosHalf / bl;
        P tip{c.x + bx * k, c.y + by * k};
        P q[4] = {c, o0, tip, o1};
        AddPolygon(ras, q, 4);
        continue;
      }
    }
    P t[3] = {c, o0, o1};
    AddPolygon(ras, t, 3);
  }
  if (!closed) {
    if (st.startCap == 0) AddCircle(ras, pts.front(), half.front());
    if (st.endCap == 0) AddCircle(ras, pts.back(), half.back());
  }
}

}  // namespace lumadex::swf
