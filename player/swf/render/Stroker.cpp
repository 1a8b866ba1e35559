#include "player/swf/render/Stroker.h"

#include <algorithm>
#include <cmath>

namespace lumadex::swf {

namespace {

constexpr double kPi = 3.14159265358979323846;
constexpr int kMaxArcPoints = 256;  // a cap on gigantic widths; far below a visible error

double MinSingular(const Matrix& m) {
  double t = m.a * m.a + m.b * m.b + m.c * m.c + m.d * m.d;
  double det = m.Det();
  double disc = std::sqrt(std::max(0.0, t * t - 4 * det * det));
  return std::sqrt(std::max(0.0, (t - disc) / 2));
}

}  // namespace

void AddOutline(const Outline& o, double dx, double dy, Raster& ras) {
  ras.AddContours(o.xy.data(), o.Points(), o.starts.data(), o.starts.size(), dx, dy, o.x0, o.y0, o.x1, o.y1);
}

void Stroker::Emit(double x, double y) {
  if (out_) out_->Apply(x, y);
  if (first_) {
    outline_->MoveTo(x, y);
    first_ = false;
  } else {
    outline_->LineTo(x, y);
  }
}

// The points strictly between (cx + sx, cy + sy) and that point turned by `angle` about
// (cx, cy), no further apart than the arc step allows.
void Stroker::Arc(double cx, double cy, double sx, double sy, double angle) {
  const int n = static_cast<int>(angle / arcStep_);  // at most kMaxArcPoints
  if (n <= 0) return;
  const double step = angle / (n + 1);
  const double c = std::cos(step), s = std::sin(step);
  double x = sx, y = sy;
  for (int i = 0; i < n; ++i) {
    const double nx = x * c - y * s;
    y = x * s + y * c;
    x = nx;
    Emit(cx + x, cy + y);
  }
}

// The end of a line at `at`, whose unit direction into the line is (dx, dy): from the
// side right of that direction round to the side left of it.
void Stroker::Cap(const Vertex& at, double dx, double dy, uint8_t cap) {
  const double h = half_;
  const double px = -dy * h, py = dx * h;
  if (cap == 1) {  // none
    Emit(at.x + px, at.y + py);
    Emit(at.x - px, at.y - py);
  } else if (cap == 2) {  // square: the corners half a width beyond the end
    Emit(at.x + px - dx * h, at.y + py - dy * h);
    Emit(at.x - px - dx * h, at.y - py - dy * h);
  } else {  // round
    Emit(at.x + px, at.y + py);
    Arc(at.x, at.y, px, py, kPi);
    Emit(at.x - px, at.y - py);
  }
}

// The corner at `at` on the side left of the travel direction (a = incoming, b =
// outgoing unit directions; left is (uy, -ux), as y grows downwards).
void Stroker::Join(const Vertex& at, double ax, double ay, double bx, double by, double lenIn, double lenOut) {
  const double h = half_;
  const double nax = h * ay, nay = -h * ax, nbx = h * by, nby = -h * bx;
  const double cross = ax * by - ay * bx, dot = ax * bx + ay * by;
  // Where the two offset lines meet lies (na + nb) / k from the corner, h / cos(turn / 2) away.
  const double k = 1 + dot;
  if (cross < 0) {
    // The inner side: the offset lines' crossing, unless it lies further than the shorter
    // segment reaches (a sharp turn); then both offset points, which the non-zero rule
    // fills over.
    const double limit = std::max(std::min(lenIn, lenOut) / h, 1.01);
    if (k > 1e-12 && 2 / k <= limit * limit) {
      Emit(at.x + (nax + nbx) / k, at.y + (nay + nby) / k);
    } else {
      Emit(at.x + nax, at.y + nay);
      Emit(at.x + nbx, at.y + nby);
    }
    return;
  }
  if (join_ == 2) {  // miter, cut square at the limit
    if (k > 1e-12 && 2 / k <= miterLimit_ * miterLimit_) {
      Emit(at.x + (nax + nbx) / k, at.y + (nay + nby) / k);
    } else if (k > 1e-12) {
      const double bevel = h * std::sqrt(k / 2), miter = h * std::sqrt(2 / k);
      const double t = (h * miterLimit_ - bevel) / (miter - bevel);
      const double mx = (nax + nbx) / k, my = (nay + nby) / k;
      Emit(at.x + nax + (mx - nax) * t, at.y + nay + (my - nay) * t);
      Emit(at.x + nbx + (mx - nbx) * t, at.y + nby + (my - nby) * t);
    } else {
      // Turning straight back: the end squared off at the limit's distance.
      const double e = h * miterLimit_;
      Emit(at.x + nax + ax * e, at.y + nay + ay * e);
      Emit(at.x + nbx - bx * e, at.y + nby - by * e);
    }
    return;
  }
  // Round and bevel: a corner too shallow to see is one point, the crossing.
  if (k > 1e-12 && k > flatK_) {
    Emit(at.x + (nax + nbx) / k, at.y + (nay + nby) / k);
    return;
  }
  Emit(at.x + nax, at.y + nay);
  if (join_ == 0 && dot <= arcCos_) Arc(at.x, at.y, nax, nay, std::atan2(cross, dot));
  Emit(at.x + nbx, at.y + nby);
}

void Stroker::Stroke(const Polyline& pl, const Matrix& m, const StrokeStyle& st, Raster& ras) {
  scratch_.Clear();
  Stroke(pl, m, st, scratch_);
  AddOutline(scratch_, m.tx, m.ty, ras);
}

void Stroker::Stroke(const Polyline& pl, const Matrix& full, const StrokeStyle& st, Outline& outline) {
  const Matrix m{full.a, full.b, full.c, full.d, 0, 0};
  // A stroke that scales with its shape is built in the shape's own space and then goes
  // through the matrix, so squashing a shape squashes its strokes as Flash does. Where
  // that would make it thinner than the minimum somewhere, it is built in device space.
  const bool local = st.scaled && st.localWidth * MinSingular(m) >= st.minWidth;
  const double mean = std::sqrt(std::fabs(m.Det()));
  double width;
  if (local) width = st.localWidth;
  else if (st.scaled) width = std::max(st.localWidth * mean, st.minWidth);
  else width = std::max(st.width, st.minWidth);
  if (!(width > 0) || !std::isfinite(width)) return;

  v_.clear();
  const double eps = local ? 1e-3 : 1e-4;
  for (size_t i = 0; i + 1 < pl.pts.size(); i += 2) {
    double x = pl.pts[i], y = pl.pts[i + 1];
    if (!local) m.Apply(x, y);
    if (!v_.empty() && std::fabs(v_.back().x - x) < eps && std::fabs(v_.back().y - y) < eps) continue;
    v_.push_back({x, y, 0, 0, 0});
  }
  if (v_.empty()) return;
  bool closed = pl.closed && v_.size() >= 3;
  if (closed && std::fabs(v_.front().x - v_.back().x) < eps && std::fabs(v_.front().y - v_.back().y) < eps)
    v_.pop_back();
  if (v_.size() < 3) closed = false;

  outline_ = &outline;
  out_ = local ? &m : nullptr;
  half_ = width / 2;
  approx_ = local ? std::max(mean, 1e-6) : 1.0;
  // Arc points close enough that the chords stay within an eighth of a pixel of the circle.
  arcStep_ = std::max(2 * std::acos(half_ / (half_ + 0.125 / approx_)), kPi / kMaxArcPoints);
  arcCos_ = std::cos(arcStep_);
  // A round or bevel corner whose outer side the offset lines' crossing matches to within
  // an eighth of a device pixel (the arcs' own error) is drawn as that one point. For a
  // turn t the crossing lies h / cos(t / 2) from the corner, the arc h and the bevel's
  // middle h cos(t / 2); k = 1 + cos(t) = 2 cos(t / 2)^2.
  const double r = 0.125 / approx_ / half_;
  if (st.join == 0) {
    flatK_ = 2 / ((1 + r) * (1 + r));
  } else {
    const double c = (std::sqrt(r * r + 4) - r) / 2;  // h / c - h c = h r
    flatK_ = 2 * c * c;
  }
  miterLimit_ = std::max(1.0, st.miterLimit);
  join_ = st.join;

  const size_t n = v_.size();
  if (n == 1) {
    // A zero-length stroke shows as a dot with round or square caps.
    if (st.startCap == 1) return;
    Vertex a = v_[0], b = a;
    b.x += 1e-3 / approx_;
    first_ = true;
    Cap(a, 1, 0, st.startCap);
    Cap(b, -1, 0, st.startCap);
    return;
  }
  const size_t segs = closed ? n : n - 1;
  for (size_t i = 0; i < segs; ++i) {
    Vertex& a = v_[i];
    const Vertex& b = v_[i + 1 < n ? i + 1 : 0];
    const double dx = b.x - a.x, dy = b.y - a.y;
    a.len = std::sqrt(dx * dx + dy * dy);
    a.ux = a.len > 0 ? dx / a.len : 0;
    a.uy = a.len > 0 ? dy / a.len : 0;
  }
  if (!closed) {
    first_ = true;
    Cap(v_[0], v_[0].ux, v_[0].uy, st.startCap);
    for (size_t i = 1; i + 1 < n; ++i)
      Join(v_[i], v_[i - 1].ux, v_[i - 1].uy, v_[i].ux, v_[i].uy, v_[i - 1].len, v_[i].len);
    Cap(v_[n - 1], -v_[n - 2].ux, -v_[n - 2].uy, st.endCap);
    for (size_t i = n - 2; i >= 1; --i)
      Join(v_[i], -v_[i].ux, -v_[i].uy, -v_[i - 1].ux, -v_[i - 1].uy, v_[i].len, v_[i - 1].len);
    return;
  }
  first_ = true;
  for (size_t i = 0; i < n; ++i) {
    const Vertex& p = v_[(i + n - 1) % n];
    Join(v_[i], p.ux, p.uy, v_[i].ux, v_[i].uy, p.len, v_[i].len);
  }
  first_ = true;
  for (size_t k = n; k-- > 0;) {
    const Vertex& p = v_[(k + n - 1) % n];
    Join(v_[k], -v_[k].ux, -v_[k].uy, -p.ux, -p.uy, v_[k].len, p.len);
  }
}

}  // namespace lumadex::swf
