// Objects drawn on layers: the object's content is drawn on transparent pixels at its
// position snapped to whole device pixels, its filters are applied, and the picture is
// composited with the object's colour transform and blend mode. The picture is kept
// while nothing about the object but its whole-pixel position and its colour transform
// changes, so a moving glow or a cached clip costs a composite per frame.
#include <algorithm>
#include <cmath>

#include "player/swf/render/Bounds.h"
#include "player/swf/render/Compositor.h"
#include "player/swf/render/Filters.h"
#include "player/swf/render/Layers.h"
#include "player/swf/render/Paint.h"
#include "player/swf/render/Renderer.h"
#include "player/swf/render/TreeHash.h"
#include "player/swf/display/Drawing.h"

namespace lumadex::swf {

namespace {

// Flash Player 8 draws no filter on a picture wider or taller than this.
constexpr int kMaxFilteredSide = 2880;
// A layer larger than this is cut to what can reach the visible area.
constexpr int64_t kWholeLayerPixels = 4 << 20;
// Coordinates beyond this are far off any buffer.
constexpr double kFar = 1e7;

struct IntBox {
  int64_t x0 = 0, y0 = 0, x1 = 0, y1 = 0;  // [x0, x1) x [y0, y1)
  bool Empty() const { return x1 <= x0 || y1 <= y0; }
  int64_t Area() const { return Empty() ? 0 : (x1 - x0) * (y1 - y0); }
  IntBox Cut(const IntBox& o) const {
    return {std::max(x0, o.x0), std::max(y0, o.y0), std::min(x1, o.x1), std::min(y1, o.y1)};
  }
};

// The one shape that `i` draws, when its parts cannot overlap (fills only, no strokes,
// which would lie over them): such an object blends the same straight into its target
// as through a layer of its own. Null otherwise.
const Instance* LoneShape(const Instance& i) {
  const Instance* at = &i;
  for (int depth = 0; depth < 8; ++depth) {
    const CharKind kind = at->CharacterKind();
    if (kind == CharKind::kShape || kind == CharKind::kMorph) {
      const Shape& s = kind == CharKind::kShape ? static_cast<const ShapeDef*>(at->def)->shape
                                                : static_cast<const MorphDef*>(at->def)->start;
      for (const auto& p : s.paths)
        if (p.line) return nullptr;
      return at;
    }
    if (kind != CharKind::kSprite || at->children.size() != 1 || (at->drawing && !at->drawing->Empty()))
      return nullptr;
    const Instance* child = at->children.begin()->second;
    if (!child->place.visible || child->place.clipDepth || child->place.effects.NeedsLayer() ||
        child->place.effects.hasScrollRect)
      return nullptr;
    at = child;
  }
  return nullptr;
}

}  // namespace

void Renderer::DrawLayered(Compositor& c, const Instance& i, const Matrix& parent, const CxForm& pcx) {
  const DisplayEffects& fx = i.place.effects;
  // Alpha and erase change the layer they are drawn into; over the frame itself they
  // have nothing to change.
  if ((fx.blend == BlendMode::kAlpha || fx.blend == BlendMode::kErase) && !c.inLayer) return;
  Matrix m = parent * i.place.matrix;
  const CxForm cx = pcx * i.place.cx;
  if (!(std::fabs(m.tx) < kFar) || !(std::fabs(m.ty) < kFar)) return;
  if (fx.filters.empty() && !fx.cacheAsBitmap && !fx.hasOpaqueBackground && LoneShape(i)) {
    c.blend = fx.blend == BlendMode::kLayer ? BlendMode::kNormal : fx.blend;
    DrawContent(c, i, m, cx);
    c.blend = BlendMode::kNormal;
    return;
  }
  // A cached picture (filters, bitmap caching) has its corner, the object's own bounds,
  // on whole pixels: the content moves by what rounding the corner moves it. Other
  // layers (blend modes) keep the object where it is.
  DeviceRect own = ContentBounds(*movie_, i, m, c.viewScale, true);
  if (own.Empty() || !(std::fabs(own.x0) < kFar) || !(std::fabs(own.y0) < kFar) || !(std::fabs(own.x1) < kFar) ||
      !(std::fabs(own.y1) < kFar))
    return;
  double anchorX = std::floor(m.tx), anchorY = std::floor(m.ty);
  if (!fx.filters.empty() || fx.cacheAsBitmap) {
    anchorX = std::floor(own.x0 + 0.5);
    anchorY = std::floor(own.y0 + 0.5);
    m.tx += anchorX - own.x0;
    m.ty += anchorY - own.y0;
    own = {anchorX, anchorY, own.x1 + anchorX - own.x0, own.y1 + anchorY - own.y0};
  }

  const DeviceRect b = ContentBounds(*movie_, i, m, c.viewScale);
  if (b.Empty() || !(b.x0 > -kFar) || !(b.y0 > -kFar) || !(b.x1 < kFar) || !(b.y1 < kFar)) return;
  const IntBox content{static_cast<int64_t>(std::floor(b.x0)), static_cast<int64_t>(std::floor(b.y0)),
                       static_cast<int64_t>(std::ceil(b.x1)), static_cast<int64_t>(std::ceil(b.y1))};
  Margins g = FilterMargins(fx.filters, c.viewScale);
  IntBox box{content.x0 - g.left, content.y0 - g.top, content.x1 + g.right, content.y1 + g.bottom};
  const bool filtered = !fx.filters.empty() && box.x1 - box.x0 <= kMaxFilteredSide && box.y1 - box.y0 <= kMaxFilteredSide;
  if (!filtered) {
    g = {};
    box = content;
  }
  // What can reach the clip box: the box grown by the filters' reach the other way.
  const IntBox reach{c.cx1 - g.right, c.cy1 - g.bottom, c.cx2 + 1 + g.left, c.cy2 + 1 + g.top};
  if (box.Cut(reach).Empty()) return;
  if (box.Area() > kWholeLayerPixels) box = box.Cut(reach);
  const int w = static_cast<int>(box.x1 - box.x0), h = static_cast<int>(box.y1 - box.y0);

  // The picture depends on the content, the matrix but for whole pixels of translation,
  // the filters at this view scale and where the layer lies relative to the object.
  Hasher hs;
  HashContent(hs, i);
  hs.Add(m.a);
  hs.Add(m.b);
  hs.Add(m.c);
  hs.Add(m.d);
  hs.Add(c.viewScale);
  hs.Add(filtered);
  // (The content's place inside the picture, to a 1/1024 pixel: the same wherever the
  // picture's corner lies, though rounding makes the doubles differ in their last bits.)
  hs.Add(std::llround((m.tx - anchorX) * 1024));
  hs.Add(std::llround((m.ty - anchorY) * 1024));
  const int dx = static_cast<int>(box.x0 - static_cast<int64_t>(anchorX)), dy = static_cast<int>(box.y0 - static_cast<int64_t>(anchorY));
  hs.Add(dx);
  hs.Add(dy);
  hs.Add(w);
  hs.Add(h);
  const uint64_t key = hs.h;

  const uint32_t* pixels;
  if (const LayerPicture* kept = layers_->Find(i.serial, key, frame_)) {
    pixels = kept->px.data();
  } else {
    uint32_t* px;
    if (LayerPicture* pic = layers_->Store(i.serial, key, dx, dy, w, h, frame_)) {
      px = pic->px.data();
    } else {
      if (layerPool_.size() <= static_cast<size_t>(layerDepth_)) layerPool_.resize(layerDepth_ + 1);
      auto& buf = layerPool_[static_cast<size_t>(layerDepth_)];
      buf.assign(static_cast<size_t>(w) * h, 0);
      px = buf.data();
    }
    if (fx.hasOpaqueBackground) {
      // The object's box, under its content, in its background colour.
      const IntBox ownBox{static_cast<int64_t>(std::floor(own.x0 + 0.5)), static_cast<int64_t>(std::floor(own.y0 + 0.5)),
                          static_cast<int64_t>(std::floor(own.x1 + 0.5)), static_cast<int64_t>(std::floor(own.y1 + 0.5))};
      const IntBox fill = ownBox.Cut(box);
      Rgba bg = fx.opaqueBackground;
      bg.a = 255;
      const uint32_t color = Premul(bg);
      for (int64_t y = fill.y0; y < fill.y1; ++y)
        std::fill_n(px + static_cast<size_t>(y - box.y0) * w + (fill.x0 - box.x0), fill.x1 - fill.x0, color);
    }
    Compositor::Target saved = c.Save();
    c.IntoLayer(px, w, h);
    ++layerDepth_;
    DrawContent(c, i, Matrix::Translate(static_cast<double>(-box.x0), static_cast<double>(-box.y0)) * m, CxForm{});
    --layerDepth_;
    c.Restore(std::move(saved));
    if (filtered) ApplyFilters(fx.filters, c.viewScale, px, w, h, *filterScratch_);
    pixels = px;
  }
  CompositeLayer(c, pixels, w, h, static_cast<int>(box.x0), static_cast<int>(box.y0), cx, fx.blend);
}

}  // namespace lumadex::swf
