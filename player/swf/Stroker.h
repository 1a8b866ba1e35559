#pragma once
// Turns a polyline into filled outlines for the rasteriser. The stroke is the union of
// one quad per segment plus join and cap pieces, all wound the same way, so the
// non-zero rule merges them without seams or double blending.
#include <agg_rasterizer_scanline_aa.h>

#include <cstdint>
#include <vector>

#include "player/swf/Types.h"

namespace lumadex::swf {

struct Polyline {
  std::vector<float> pts;       // x, y pairs in the shape's twips
  bool closed = false;
};

struct StrokeStyle {
  double width = 1;             // device pixels, when the stroke scales evenly
  // A stroke that scales with its shape: `localWidth` (twips) goes through the shape's
  // matrix, so a squashed shape draws thinner strokes along the squashed direction.
  bool scaled = false;
  double localWidth = 0;
  Matrix linear;                // the shape matrix, translation ignored
  double minWidth = 1;          // hairlines and thin strokes stay one pixel wide
  uint8_t startCap = 0, endCap = 0, join = 0;  // as LineStyle: 0 round, 1 none / bevel, 2 square / miter
  double miterLimit = 3;
};

// The rasteriser keeps coordinates as 24.8 fixed point: anything beyond a few million
// pixels (or not a number) is pinned, far outside every buffer but still representable.
inline double RasterCoord(double v) {
  constexpr double kLimit = 4e6;
  return v > -kLimit ? (v < kLimit ? v : kLimit) : -kLimit;
}

void StrokePolyline(const Polyline& pl, const Matrix& m, const StrokeStyle& st, agg::rasterizer_scanline_aa<>& ras);

}  // namespace lumadex::swf
