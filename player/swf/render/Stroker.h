#pragma once
// Turns a polyline into filled outlines for the rasteriser. An open line becomes one
// outline (its left side forwards, the end cap, its right side backwards, the start cap);
// a closed one becomes two, wound against each other so the non-zero rule leaves the
// hole. Every stroke is wound the same way, so overlapping strokes of one style merge
// without seams or double blending.
#include <cstdint>
#include <vector>

#include "player/swf/render/Raster.h"
#include "player/swf/model/Types.h"

namespace lumadex::swf {

struct Polyline {
  std::vector<float> pts;       // x, y pairs in the shape's twips
  bool closed = false;
};

// Closed contours of points, as the stroker makes them.
struct Outline {
  std::vector<double> xy;         // x, y pairs
  std::vector<uint32_t> starts;   // the first point of each contour
  double x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // the points' bounds (when there are any)
  void Clear() {
    xy.clear();
    starts.clear();
  }
  void MoveTo(double x, double y) {
    starts.push_back(static_cast<uint32_t>(xy.size() / 2));
    Add(x, y);
  }
  void LineTo(double x, double y) {
    if (starts.empty()) starts.push_back(0);
    Add(x, y);
  }
  void Add(double x, double y) {
    if (xy.empty()) {
      x0 = x1 = x;
      y0 = y1 = y;
    } else {
      x0 = x < x0 ? x : x0;
      x1 = x > x1 ? x : x1;
      y0 = y < y0 ? y : y0;
      y1 = y > y1 ? y : y1;
    }
    xy.push_back(x);
    xy.push_back(y);
  }
  size_t Points() const { return xy.size() / 2; }
};

// The contours of `o`, moved by (dx, dy), into the rasteriser.
void AddOutline(const Outline& o, double dx, double dy, Raster& ras);

struct StrokeStyle {
  double width = 1;             // device pixels, when the stroke scales evenly
  // A stroke that scales with its shape: `localWidth` (twips) goes through the shape's
  // matrix, so a squashed shape draws thinner strokes along the squashed direction.
  bool scaled = false;
  double localWidth = 0;
  double minWidth = 1;          // hairlines and thin strokes stay one pixel wide
  uint8_t startCap = 0, endCap = 0, join = 0;  // as LineStyle: 0 round, 1 none / bevel, 2 square / miter
  double miterLimit = 3;
};

// Keeps its scratch space between strokes, so stroking allocates nothing once warm.
class Stroker {
 public:
  // The outline of `pl` (shape twips) under the linear part of `m` (its translation is
  // left out: an outline is the same wherever it stands) added to `out`.
  void Stroke(const Polyline& pl, const Matrix& m, const StrokeStyle& st, Outline& out);
  // The outline of `pl` under the whole of `m` into `ras` (device pixels).
  void Stroke(const Polyline& pl, const Matrix& m, const StrokeStyle& st, Raster& ras);

 private:
  struct Vertex {
    double x, y;
    double ux, uy;  // unit direction to the next vertex
    double len;     // distance to it
  };
  void Emit(double x, double y);
  void Cap(const Vertex& at, double dx, double dy, uint8_t cap);
  void Join(const Vertex& at, double ax, double ay, double bx, double by, double lenIn, double lenOut);
  void Arc(double cx, double cy, double sx, double sy, double angle);

  std::vector<Vertex> v_;
  Outline scratch_;
  // The stroke being emitted.
  Outline* outline_ = nullptr;
  const Matrix* out_ = nullptr;  // local strokes go through the shape's matrix
  bool first_ = true;
  double half_ = 0.5;            // half the width
  double approx_ = 1;            // device pixels per unit of the points
  double arcStep_ = 1, arcCos_ = 0;  // largest angle between arc points, and its cosine
  double flatK_ = 2;             // 1 + cos(turn) above which a corner is one point
  double miterLimit_ = 3;
  uint8_t join_ = 0;
};

}  // namespace lumadex::swf
