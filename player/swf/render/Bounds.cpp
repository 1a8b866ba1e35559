/*
 * Finds the device box of a display object by walking down its tree. ContentBounds adds the boxes
 * of the object's own content and calls AddChild for each child, which multiplies in the child's
 * matrix, calls ContentBounds again and widens the result by the child's filters. The visibility
 * and filters of the object first asked about are not looked at, so they are left to the caller.
 */
#include "player/swf/render/Bounds.h"

#include <algorithm>

#include "player/swf/render/Filters.h"
#include "player/swf/display/Drawing.h"
#include "player/swf/text/TextField.h"

namespace lumadex::swf {

// All four corners are mapped, since under rotation or a flip any of them can become an extreme.
// The growth comes before the matrix and so scales with it.
void DeviceRect::AddRect(const Rect& r, const Matrix& m, double grow) {
  const double xs[2] = {r.xmin - grow, r.xmax + grow}, ys[2] = {r.ymin - grow, r.ymax + grow};
  for (double x : xs)
    for (double y : ys) {
      double px = x, py = y;
      m.Apply(px, py);
      Add(px, py);
    }
}

namespace {

void AddShape(DeviceRect& out, const Shape& s, const Matrix& m, double viewScale, bool exact) {
  if (s.paths.empty()) return;
  if (exact) {
    out.AddRect(s.bounds, m);
    return;
  }
  double grow = 0, devGrow = 1;  // (a pixel for anti-aliasing)
  for (const auto& l : s.lines) {
    // Strokes that do not scale are measured in device pixels, outside the matrix: 40 twips wide
    // at a view scale of 2 reach 2 pixels out, plus the one for anti-aliasing.
    if (l.noHScale && l.noVScale) devGrow = std::max(devGrow, l.width / 40.0 * viewScale + 1);
    else grow = std::max(grow, l.width / 2.0);
  }
  DeviceRect r;
  r.AddRect(s.bounds, m, grow);
  if (r.Empty()) return;
  out.Add(r.x0 - devGrow, r.y0 - devGrow);
  out.Add(r.x1 + devGrow, r.y1 + devGrow);
}

void AddChild(DeviceRect& out, const Movie& movie, const Instance& child, const Matrix& m, double viewScale, bool exact) {
  if (!child.place.visible) return;
  DeviceRect r = ContentBounds(movie, child, m * child.place.matrix, viewScale, exact);
  // An empty box still holds its 1e300 start values; widened and added as points, they would
  // stretch the parent's box without limit.
  if (r.Empty()) return;
  if (exact) {
    out.Add(r);
    return;
  }
  // Added after the child's whole subtree is measured, so the margins of nested filters add up.
  const Margins g = FilterMargins(child.place.effects.filters, viewScale);
  out.Add(r.x0 - g.left, r.y0 - g.top);
  out.Add(r.x1 + g.right, r.y1 + g.bottom);
}

}  // namespace

DeviceRect ContentBounds(const Movie& movie, const Instance& i, const Matrix& m, double viewScale, bool exact) {
  const double pad = exact ? 0 : 40;
  DeviceRect out;
  if (!i.def && !i.IsTimeline() && i.children.empty() && !i.drawing) return out;
  if (i.place.effects.hasScrollRect) {  // nothing shows outside it
    const Rect& r = i.place.effects.scrollRect;
    // Only the size of the scroll rectangle counts, since its corner is drawn at the object's
    // origin: one from 100 to 300 covers 0 to 200.
    out.AddRect({0, static_cast<int32_t>(r.Width()), 0, static_cast<int32_t>(r.Height())}, m, 0);
    return out;
  }
  switch (i.CharacterKind()) {
    case CharKind::kShape: AddShape(out, static_cast<const ShapeDef*>(i.def)->shape, m, viewScale, exact); break;
    case CharKind::kMorph: {
      const auto* d = static_cast<const MorphDef*>(i.def);
      // The boxes of both end shapes are joined, whatever the morph's current ratio.
      AddShape(out, d->start, m, viewScale, exact);
      AddShape(out, d->end, m, viewScale, exact);
      break;
    }
    case CharKind::kText: {
      const auto* t = static_cast<const TextDef*>(i.def);
      out.AddRect(t->bounds, m, pad);
      break;
    }
    case CharKind::kEditText:
      // A live field's own bounds win over those of its definition.
      out.AddRect(i.field ? i.field->Bounds() : static_cast<const EditTextDef*>(i.def)->bounds, m, pad);
      break;
    case CharKind::kSprite:
    case CharKind::kButton:
      if (i.drawing && !i.drawing->Empty()) AddShape(out, *i.drawing->Picture(), m, viewScale, exact);
      for (const auto& [depth, child] : i.children)
        if (!child->unloading) AddChild(out, movie, *child, m, viewScale, exact);
      break;
    default: break;
  }
  return out;
}

}  // namespace lumadex::swf
