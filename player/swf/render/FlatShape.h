#pragma once
// Shapes as polygons: every fill style's edges linked into closed contours, every line
// style's edges into polylines, curves flattened to a tolerance. The renderer fills and
// strokes these; the hit test asks the same polygons, so what is hit is what is drawn.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "player/swf/model/Movie.h"
#include "player/swf/render/Stroker.h"

namespace lumadex::swf {

struct FlatContour {
  std::vector<float> pts;  // x, y pairs in the shape's twips
};

struct FlatShape {
  std::vector<std::vector<FlatContour>> fills;  // by fill style, 0-based
  std::vector<std::vector<Polyline>> lines;     // by line style, 0-based
  uint64_t serial = 0;  // from the cache: never the same for two flattenings
};

// Quarter-octave steps of scale: outlines are re-flattened only when the scale leaves its step.
int ScaleBucket(double scale);
// The flattening tolerance (twips) that keeps the error under a quarter pixel in a step.
double BucketTolerance(int bucket);

// The polygons of `s` with curves flattened to within `tolerance` twips.
void FlattenShape(const Shape& s, double tolerance, FlatShape& out);

// Whether the point (shape twips) lies inside one of the fills (by the shape's winding
// rule: even-odd unless it asks for non-zero) or within half a line's width of a line (at
// least `minHalfWidth` twips, so that hairlines can be hit).
bool FlatShapeHit(const Shape& s, const FlatShape& f, double x, double y, double minHalfWidth);

// Flattened outlines of the shapes drawn lately, by shape and scale step; entries not
// used for a while are dropped by Trim.
class FlatCache {
 public:
  const FlatShape& Get(const Shape& s, double scale, uint64_t frame);
  void Forget(const Shape* s) { map_.erase(s); }
  void Trim(uint64_t frame, uint64_t maxAge);

 private:
  struct Entry {
    int bucket;
    uint64_t lastUse;
    FlatShape flat;
  };
  std::unordered_map<const Shape*, std::vector<std::unique_ptr<Entry>>> map_;
  uint64_t serial_ = 0;
};

}  // namespace lumadex::swf
