/*
 * Turns the edges of a shape into straight segments fine enough for the scale it is drawn at, and
 * tests points against the result. FlatCache::Get maps the scale to a bucket and the bucket to a
 * tolerance, and calls FlattenShape only when that shape has no entry for the bucket; Trim later
 * drops entries that have gone unused. Contours and polylines are stored under the index of their
 * fill or line style, so FlatShapeHit needs the same Shape the flat form was built from. Cached
 * entries are matched by the shape's address and bucket alone.
 */
#include "player/swf/render/FlatShape.h"

#include <algorithm>
#include <cmath>

namespace lumadex::swf {

// Four buckets to each doubling of scale: 1 gives 0, 1.3 gives 1, 2 gives 4 and 0.9 gives -1. The
// clamp keeps the logarithm finite for zero and negative scales.
int ScaleBucket(double scale) {
  scale = std::clamp(scale, 1e-6, 1e6);
  return static_cast<int>(std::floor(std::log2(scale) * 4));
}

// Bucket 0 covers scales from 1 to about 1.19 and gets 0.25 / 1.19 = 0.21 shape units, which is a
// quarter pixel at its upper end.
double BucketTolerance(int bucket) {
  // The largest scale of the step, so that the error stays under a quarter pixel in it.
  return 0.25 / std::pow(2.0, (bucket + 1) / 4.0);
}

namespace {

// Appends the points after the edge's start, which must already be the last point in pts.
// Reversing swaps the ends; the control point serves both directions.
void FlattenEdge(const Edge& e, bool reverse, double tol, std::vector<float>& pts) {
  double x0 = reverse ? e.x1 : e.x0, y0 = reverse ? e.y1 : e.y0;
  double x1 = reverse ? e.x0 : e.x1, y1 = reverse ? e.y0 : e.y1;
  if (e.curve) {
    // A quadratic cut into n equal steps strays from its chords by at most dd / (4 * n * n), which
    // is solved here for n. With dd = 100 and tol = 0.25 that gives 10 pieces; a curve that is
    // really straight gives 1.
    double ddx = x0 - 2.0 * e.cx + x1, ddy = y0 - 2.0 * e.cy + y1;
    double dd = std::sqrt(ddx * ddx + ddy * ddy);
    int n = static_cast<int>(std::clamp(std::ceil(std::sqrt(dd / (4 * tol))), 1.0, 256.0));
    for (int k = 1; k < n; ++k) {
      double t = static_cast<double>(k) / n, u = 1 - t;
      pts.push_back(static_cast<float>(u * u * x0 + 2 * u * t * e.cx + t * t * x1));
      pts.push_back(static_cast<float>(u * u * y0 + 2 * u * t * e.cy + t * t * y1));
    }
  }
  // The end is stored as given, not evaluated, so that edges meet exactly and the equality tests
  // on end points in BuildLines hold.
  pts.push_back(static_cast<float>(x1));
  pts.push_back(static_cast<float>(y1));
}

// One path as walked for one fill, with its start and end in walking direction. It points into the
// shape's paths.
struct Chain {
  const ShapePath* path;
  bool reverse;
  int32_t sx, sy, ex, ey;
};

void BuildFills(const Shape& s, double tol, FlatShape& out) {
  out.fills.assign(s.fills.size(), {});
  std::vector<std::vector<Chain>> chains(s.fills.size());
  for (const auto& p : s.paths) {
    // Every path must have at least one edge, as front() and back() of an empty list are
    // undefined.
    const Edge& first = p.edges.front();
    const Edge& last = p.edges.back();
    if (p.fill0 == p.fill1) continue;  // same fill both sides: no boundary
    // Fill numbers count from 1, with 0 for none. The fill0 side walks the path backwards, so a
    // fill keeps to the same side of all its runs.
    if (p.fill1) chains[p.fill1 - 1].push_back({&p, false, first.x0, first.y0, last.x1, last.y1});
    if (p.fill0) chains[p.fill0 - 1].push_back({&p, true, last.x1, last.y1, first.x0, first.y0});
  }
  for (size_t k = 0; k < chains.size(); ++k) {
    auto& cs = chains[k];
    if (cs.empty()) continue;
    // Link runs end to start into closed loops; whatever does not close is closed by the
    // rasteriser, so a broken outline never leaks fill across the scanline.
    std::unordered_multimap<uint64_t, size_t> byStart;
    auto key = [](int32_t x, int32_t y) {
      // Going through uint32_t stops a negative y from extending its sign over the half that holds
      // x.
      return (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(y);
    };
    for (size_t i = 0; i < cs.size(); ++i) byStart.emplace(key(cs[i].sx, cs[i].sy), i);
    std::vector<bool> used(cs.size(), false);
    for (size_t i = 0; i < cs.size(); ++i) {
      if (used[i]) continue;
      FlatContour c;
      c.pts.push_back(static_cast<float>(cs[i].sx));
      c.pts.push_back(static_cast<float>(cs[i].sy));
      size_t cur = i;
      int32_t ox = cs[i].sx, oy = cs[i].sy;
      while (true) {
        // Each run is used once, so the walk ends even when many runs share a point.
        used[cur] = true;
        const Chain& ch = cs[cur];
        const auto& edges = ch.path->edges;
        if (!ch.reverse) {
          for (const auto& e : edges) FlattenEdge(e, false, tol, c.pts);
        } else {
          for (auto it = edges.rbegin(); it != edges.rend(); ++it) FlattenEdge(*it, true, tol, c.pts);
        }
        // Tested before looking for a successor, so a contour ends at its first return to the
        // start, even if other runs begin there.
        if (ch.ex == ox && ch.ey == oy) break;
        auto range = byStart.equal_range(key(ch.ex, ch.ey));
        size_t nextChain = cs.size();
        for (auto it = range.first; it != range.second; ++it)
          if (!used[it->second]) { nextChain = it->second; break; }
        if (nextChain == cs.size()) break;
        cur = nextChain;
      }
      out.fills[k].push_back(std::move(c));
    }
  }
}

// Successive paths of one style become one polyline when each starts where the last ended; a path
// without a line breaks the sequence.
void BuildLines(const Shape& s, double tol, FlatShape& out) {
  out.lines.assign(s.lines.size(), {});
  Polyline* open = nullptr;
  uint32_t openStyle = 0;
  for (const auto& p : s.paths) {
    if (!p.line) {
      open = nullptr;
      continue;
    }
    const Edge& first = p.edges.front();
    auto& list = out.lines[p.line - 1];
    bool joins = open && openStyle == p.line && open->pts.size() >= 2 &&
                 open->pts[open->pts.size() - 2] == static_cast<float>(first.x0) &&
                 open->pts.back() == static_cast<float>(first.y0);
    if (!joins) {
      list.push_back({});
      // Taken afresh after each push_back, which may have moved the list's elements.
      open = &list.back();
      openStyle = p.line;
      open->pts.push_back(static_cast<float>(first.x0));
      open->pts.push_back(static_cast<float>(first.y0));
    }
    for (const auto& e : p.edges) FlattenEdge(e, false, tol, open->pts);
  }
  for (auto& list : out.lines)
    for (auto& pl : list) {
      size_t n = pl.pts.size();
      // The size counts floats, so at least three points are needed: a single segment never counts
      // as closed.
      pl.closed = n >= 6 && pl.pts[0] == pl.pts[n - 2] && pl.pts[1] == pl.pts[n - 1];
    }
}

}  // namespace

// Replaces the fills and lines already in out. The tolerance must be above zero, as the step count
// divides by it.
void FlattenShape(const Shape& s, double tolerance, FlatShape& out) {
  BuildFills(s, tolerance, out);
  BuildLines(s, tolerance, out);
}

namespace {

// Winding number of the closed contours around (x, y), counting upward crossings to the
// right as +1 and downward ones as -1.
int Winding(const std::vector<FlatContour>& contours, double x, double y) {
  int w = 0;
  for (const auto& c : contours) {
    const auto& p = c.pts;
    const size_t n = p.size() / 2;
    if (n < 2) continue;
    for (size_t i = 0; i < n; ++i) {
      const size_t j = (i + 1) % n;  // the rasteriser closes every contour
      const double x0 = p[2 * i], y0 = p[2 * i + 1], x1 = p[2 * j], y1 = p[2 * j + 1];
      // Counting y0 <= y on one side only makes a vertex at exactly y count once: for y = 5, the
      // edge 0 to 5 is skipped and 5 to 10 is taken. It also drops level edges, which would divide
      // by zero below.
      if ((y0 <= y) == (y1 <= y)) continue;
      const double xc = x0 + (y - y0) * (x1 - x0) / (y1 - y0);
      if (xc > x) w += y1 > y0 ? 1 : -1;
    }
  }
  return w;
}

bool NearPolyline(const Polyline& pl, double x, double y, double half) {
  const auto& p = pl.pts;
  const double h2 = half * half;
  for (size_t i = 0; i + 3 < p.size(); i += 2) {
    const double ax = p[i], ay = p[i + 1], bx = p[i + 2], by = p[i + 3];
    const double dx = bx - ax, dy = by - ay, len2 = dx * dx + dy * dy;
    double t = len2 > 0 ? ((x - ax) * dx + (y - ay) * dy) / len2 : 0;
    // Limiting t to the segment measures beyond its ends from the end point, so lines are hit as
    // if they had round caps.
    t = std::clamp(t, 0.0, 1.0);
    const double ex = ax + t * dx - x, ey = ay + t * dy - y;
    if (ex * ex + ey * ey <= h2) return true;
  }
  if (p.size() == 2) return (p[0] - x) * (p[0] - x) + (p[1] - y) * (p[1] - y) <= h2;
  return false;
}

}  // namespace

bool FlatShapeHit(const Shape& s, const FlatShape& f, double x, double y, double minHalfWidth) {
  for (const auto& contours : f.fills) {
    const int w = Winding(contours, x, y);
    // The low bit gives the even-odd rule, for negative windings as well.
    if (s.nonZeroWinding ? w != 0 : (w & 1) != 0) return true;
  }
  for (size_t k = 0; k < f.lines.size() && k < s.lines.size(); ++k) {
    // The minimum lets thin lines be hit: a width of 2 with a minimum of 3 is hit up to 3 units
    // from its centre.
    const double half = std::max(s.lines[k].width / 2.0, minHalfWidth);
    for (const auto& pl : f.lines[k])
      if (NearPolyline(pl, x, y, half)) return true;
  }
  return false;
}

// The entry is held by pointer, so the returned reference survives growth of the list, but not a
// Trim that drops the entry.
const FlatShape& FlatCache::Get(const Shape& s, double scale, uint64_t frame) {
  int bucket = ScaleBucket(scale);
  auto& list = map_[&s];
  for (auto& e : list) {
    if (e->bucket == bucket) {
      e->lastUse = frame;
      return e->flat;
    }
  }
  auto e = std::make_unique<Entry>();
  e->bucket = bucket;
  e->lastUse = frame;
  FlattenShape(s, BucketTolerance(bucket), e->flat);
  // Each flattening takes a new number, so a shape flattened again after a Trim does not repeat
  // its old one.
  e->flat.serial = ++serial_;
  list.push_back(std::move(e));
  return list.back()->flat;
}

void FlatCache::Trim(uint64_t frame, uint64_t maxAge) {
  for (auto it = map_.begin(); it != map_.end();) {
    auto& v = it->second;
    // With a maxAge of 60, an entry last used in frame 100 is kept through frame 160 and dropped
    // at 161.
    v.erase(std::remove_if(v.begin(), v.end(), [&](const auto& e) { return e->lastUse + maxAge < frame; }), v.end());
    it = v.empty() ? map_.erase(it) : std::next(it);
  }
}

}  // namespace lumadex::swf
