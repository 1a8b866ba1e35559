#pragma once
// Where a display object draws, in device pixels: the boxes of its shapes (grown by
// their strokes), texts and children under its matrix, grown by the filters of the
// objects inside it. Used to size the layers objects are drawn into.
#include "player/swf/display/Runtime.h"

namespace lumadex::swf {

struct DeviceRect {
  double x0 = 1e300, y0 = 1e300, x1 = -1e300, y1 = -1e300;
  bool Empty() const { return !(x1 >= x0 && y1 >= y0); }
  void Add(double x, double y) {
    x0 = x < x0 ? x : x0;
    y0 = y < y0 ? y : y0;
    x1 = x > x1 ? x : x1;
    y1 = y > y1 ? y : y1;
  }
  void Add(const DeviceRect& r) {
    if (r.Empty()) return;
    Add(r.x0, r.y0);
    Add(r.x1, r.y1);
  }
  // The box of the rectangle `r` (twips) under `m`, each side grown by `grow` twips.
  void AddRect(const Rect& r, const Matrix& m, double grow = 0);
};

// What `i` draws under `m` (its own matrix already applied); `viewScale` sizes filters.
// `exact`: the object's bounds as the file gives them (strokes included), without the
// pixel that anti-aliasing may touch around them and without the children's filters.
DeviceRect ContentBounds(const Movie& movie, const Instance& i, const Matrix& m, double viewScale, bool exact = false);

}  // namespace lumadex::swf
