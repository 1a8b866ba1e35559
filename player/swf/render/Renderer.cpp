#include "player/swf/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstring>

#include "player/swf/model/Morph.h"
#include "player/swf/render/Compositor.h"
#include "player/swf/render/CoverCache.h"
#include "player/swf/render/Filters.h"
#include "player/swf/render/FlatShape.h"
#include "player/swf/render/Layers.h"
#include "player/swf/render/Paint.h"
#include "player/swf/render/StrokeCache.h"
#include "player/swf/render/TreeHash.h"
#include "player/swf/display/Drawing.h"

namespace lumadex::swf {

struct Renderer::MorphEntry {
  const MorphDef* def;
  uint16_t ratio;
  uint64_t lastUse;
  Shape shape;
};

Renderer::Renderer(std::shared_ptr<const Movie> movie)
    : movie_(std::move(movie)),
      flat_(std::make_unique<FlatCache>()),
      painter_(std::make_unique<FillPainter>()),
      layers_(std::make_unique<LayerCache>()),
      strokes_(std::make_unique<StrokeCache>()),
      filterScratch_(std::make_unique<FilterScratch>()) {}
Renderer::~Renderer() = default;

Matrix Renderer::ShowAll(const Rect& stage, int width, int height) {
  double sw = stage.Width() / 20.0, sh = stage.Height() / 20.0;
  if (sw <= 0 || sh <= 0) return Matrix::Scale(0.05, 0.05);
  double s = std::min(width / sw, height / sh);
  double ox = (width - sw * s) / 2, oy = (height - sh * s) / 2;
  return {s / 20, 0, 0, s / 20, ox - stage.xmin / 20.0 * s, oy - stage.ymin / 20.0 * s};
}

namespace {

// The colour everywhere but in the box x0..x1, y0..y1 (inclusive; empty when x0 > x1).
void ClearAround(uint8_t* bgra, int width, int height, int stride, Rgba c, int x0, int y0, int x1, int y1) {
  const uint32_t px = c.b | (c.g << 8) | (c.r << 16) | (0xffu << 24);
  for (int y = 0; y < height; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(bgra + static_cast<ptrdiff_t>(y) * stride);
    if (y < y0 || y > y1 || x0 > x1) {
      std::fill(row, row + width, px);
    } else {
      std::fill(row, row + x0, px);
      std::fill(row + x1 + 1, row + width, px);
    }
  }
}

}  // namespace

void Renderer::Clear(uint8_t* bgra, int width, int height, int stride, Rgba c) {
  if (!bgra || width <= 0 || height <= 0) return;
  ClearAround(bgra, width, height, stride, c, 0, 0, -1, -1);
}

// Everything that decides the picture: the display tree with its placements and frames,
// the background and the buffer size.
uint64_t Renderer::Signature(const Runtime& rt, int width, int height) const {
  Hasher hs;
  hs.Add(width);
  hs.Add(height);
  hs.Add(rt.background);
  hs.Add(QualityFromName(rt.qualityName));
  for (const auto& [n, level] : rt.Levels()) {
    hs.Add(n);
    HashTree(hs, *level);
  }
  return hs.h;
}

void Renderer::Render(Runtime& rt, uint8_t* bgra, int width, int height, int stride) {
  if (!bgra || width <= 0 || height <= 0) return;
  const size_t row = static_cast<size_t>(width) * 4;
  uint64_t sig = reuse_ ? Signature(rt, width, height) : 0;
  const bool same = sig == lastSignature_ && width == lastW_ && height == lastH_;
  if (reuse_ && kept_ && same) {
    for (int y = 0; y < height; ++y) std::memcpy(bgra + static_cast<ptrdiff_t>(y) * stride, &lastFrame_[y * row], row);
    return;
  }
  RenderFrame(rt, bgra, width, height, stride);
  if (!reuse_) {
    kept_ = false;
    lastFrame_.clear();
    return;
  }
  // A copy of the picture costs a read and a write of the whole buffer every frame: it
  // is kept only once a frame repeats the one before, i.e. the picture stands still.
  lastSignature_ = sig;
  lastW_ = width;
  lastH_ = height;
  kept_ = same;
  if (!kept_) return;
  lastFrame_.resize(row * height);
  for (int y = 0; y < height; ++y) std::memcpy(&lastFrame_[y * row], bgra + static_cast<ptrdiff_t>(y) * stride, row);
}

// The first thing a frame draws, when that is an opaque rectangle straight on the stage
// (a background picture or colour): the pixels it covers whole, which need no clearing.
// False when the first drawing is anything else.
bool Renderer::OpaqueUnderlay(const Runtime& rt, const Matrix& view, int& x0, int& y0, int& x1, int& y1) {
  const auto& levels = rt.Levels();
  if (levels.empty()) return false;
  const Instance* i = levels.begin()->second;
  Matrix m = view;
  CxForm cx;
  // Down the first drawn child of each clip, as DrawList and DrawInstance would go.
  for (int depth = 0; i && depth < 64; ++depth) {
    const DisplayEffects& fx = i->place.effects;
    if (!i->place.visible || i->masker || fx.NeedsLayer() || fx.hasScrollRect || i->bitmap || i->unloading) return false;
    m = m * i->place.matrix;
    cx = cx * i->place.cx;
    const CharKind kind = i->CharacterKind();
    if (kind == CharKind::kShape) break;
    if (kind != CharKind::kSprite || (i->drawing && !i->drawing->Empty())) return false;
    const Instance* first = nullptr;
    for (const auto& [d, child] : i->children) {
      if (child->maskee || child->unloading) continue;
      if (child->place.clipDepth) return false;
      first = child;
      break;
    }
    i = first;
  }
  if (!i || i->CharacterKind() != CharKind::kShape) return false;
  if (m.b != 0 || m.c != 0 || !std::isfinite(m.a) || !std::isfinite(m.d) || !std::isfinite(m.tx) || !std::isfinite(m.ty))
    return false;
  const Shape& s = static_cast<const ShapeDef*>(i->def)->shape;
  const double scale = std::sqrt(std::fabs(m.Det()));
  if (!(scale > 1e-9)) return false;
  const FlatShape& f = flat_->Get(s, scale, frame_);
  size_t k = 0;
  while (k < f.fills.size() && f.fills[k].empty()) ++k;
  if (k >= f.fills.size() || k >= s.fills.size() || f.fills[k].size() != 1) return false;
  // One contour of four corners (the first maybe repeated at the end), side by side along
  // the axes.
  const std::vector<float>& p = f.fills[k][0].pts;
  size_t n = p.size() / 2;
  if (n == 5 && p[0] == p[8] && p[1] == p[9]) n = 4;
  if (n != 4) return false;
  const float rx0 = std::min({p[0], p[2], p[4], p[6]}), rx1 = std::max({p[0], p[2], p[4], p[6]});
  const float ry0 = std::min({p[1], p[3], p[5], p[7]}), ry1 = std::max({p[1], p[3], p[5], p[7]});
  for (size_t j = 0; j < 4; ++j) {
    const float x = p[2 * j], y = p[2 * j + 1], nx = p[2 * ((j + 1) % 4)], ny = p[2 * ((j + 1) % 4) + 1];
    if ((x != rx0 && x != rx1) || (y != ry0 && y != ry1) || (x != nx && y != ny)) return false;
  }
  const FillStyle& fs = s.fills[k];
  bool opaque = false;
  if (fs.type == FillStyle::kSolid) {
    opaque = cx.Apply(fs.color).a == 255;
  } else if (fs.IsGradient()) {
    opaque = !fs.stops.empty() &&
             std::all_of(fs.stops.begin(), fs.stops.end(), [&](const GradientStop& g) { return cx.Apply(g.color).a == 255; });
  } else if (fs.IsBitmap()) {
    const Movie* outer = drawMovie_;
    drawMovie_ = i->movie ? i->movie : movie_.get();
    const std::shared_ptr<Image> img = BitmapFor(fs.bitmapId);
    drawMovie_ = outer;
    opaque = img && img->opaque && cx.Apply(Rgba{0, 0, 0, 255}).a == 255;
  }
  if (!opaque) return false;
  double ax = rx0, ay = ry0, bx = rx1, by = ry1;
  m.Apply(ax, ay);
  m.Apply(bx, by);
  // Whole pixels inside, less one on every side (coverage is summed in floats).
  const double lx = std::min(ax, bx), hx = std::max(ax, bx), ly = std::min(ay, by), hy = std::max(ay, by);
  x0 = static_cast<int>(std::clamp(std::ceil(lx) + 1, -1.0, 1e6));
  y0 = static_cast<int>(std::clamp(std::ceil(ly) + 1, -1.0, 1e6));
  x1 = static_cast<int>(std::clamp(std::floor(hx) - 2, -1e6, 1e6));
  y1 = static_cast<int>(std::clamp(std::floor(hy) - 2, -1e6, 1e6));
  return x0 <= x1 && y0 <= y1;
}

void Renderer::RenderFrame(Runtime& rt, uint8_t* bgra, int width, int height, int stride) {
  ++frame_;
  if (!cover_) cover_ = std::make_unique<CoverCache>();
  cover_->NextFrame();
  if (!ctx_) ctx_ = std::make_unique<Compositor>();
  Compositor& c = *ctx_;
  c.masks.clear();
  c.maskTarget = nullptr;
  c.colorOverride = nullptr;
  c.ras.Reset();
  c.buf = bgra;
  c.stride = stride;
  c.width = width;
  c.height = height;
  Matrix view = ShowAll(movie_->stage, width, height);
  c.viewScale = view.a * 20;
  // The stage's area in the buffer; the margins keep the background colour.
  double x1 = movie_->stage.xmin, y1 = movie_->stage.ymin, x2 = movie_->stage.xmax, y2 = movie_->stage.ymax;
  view.Apply(x1, y1);
  view.Apply(x2, y2);
  c.cx1 = std::clamp(static_cast<int>(std::floor(x1 + 0.5)), 0, width - 1);
  c.cy1 = std::clamp(static_cast<int>(std::floor(y1 + 0.5)), 0, height - 1);
  c.cx2 = std::clamp(static_cast<int>(std::floor(x2 + 0.5)) - 1, 0, width - 1);
  c.cy2 = std::clamp(static_cast<int>(std::floor(y2 + 0.5)) - 1, 0, height - 1);
  // The background colour, except where the first drawing covers the stage whole.
  int ux0, uy0, ux1, uy1;
  if (c.cx2 >= c.cx1 && c.cy2 >= c.cy1 && OpaqueUnderlay(rt, view, ux0, uy0, ux1, uy1)) {
    ux0 = std::max(ux0, c.cx1);
    uy0 = std::max(uy0, c.cy1);
    ux1 = std::min(ux1, c.cx2);
    uy1 = std::min(uy1, c.cy2);
  } else {
    ux0 = uy0 = 0;
    ux1 = uy1 = -1;
  }
  ClearAround(bgra, width, height, stride, rt.background, ux0, uy0, ux1, uy1);
  if (c.cx2 < c.cx1 || c.cy2 < c.cy1) return;
  c.ras.SetClip(c.cx1, c.cy1, c.cx2, c.cy2);
  c.inLayer = false;
  c.quality = QualityFromName(rt.qualityName);
  layerDepth_ = 0;
  // Levels stack up by number.
  for (const auto& [n, level] : rt.Levels()) DrawInstance(c, *level, view, CxForm{});
  layers_->Trim(frame_);
  strokes_->Trim(frame_);
  if (frame_ % 64 == 0) Trim();
}

void Renderer::Trim() {
  flat_->Trim(frame_, 128);
  painter_->Trim(frame_);
  for (auto it = morphs_.begin(); it != morphs_.end();)
    it = it->second->lastUse + 128 < frame_ ? morphs_.erase(it) : std::next(it);
  for (auto it = drawings_.begin(); it != drawings_.end();) {
    if (it->second.lastUse + 128 >= frame_) {
      ++it;
      continue;
    }
    flat_->Forget(it->second.shape.get());
    if (cover_) cover_->Forget(it->second.shape.get());
    it = drawings_.erase(it);
  }
  UnpinGlyphs();
}

void Renderer::BeginMask(Compositor& c, MaskLayer& a) {
  if (!maskPool_.empty()) {
    a.buf = std::move(maskPool_.back());
    maskPool_.pop_back();
  }
  // (Pool buffers stay all zero; layers use a prefix of a larger one.)
  if (a.buf.size() < static_cast<size_t>(c.width) * c.height) a.buf.assign(static_cast<size_t>(c.width) * c.height, 0);
  c.maskTarget = a.buf.data();
  c.mx0 = c.my0 = INT32_MAX;
  c.mx1 = c.my1 = -1;
}

void Renderer::ActivateMask(Compositor& c, MaskLayer& a) {
  c.maskTarget = nullptr;
  a.cx1 = c.cx1;
  a.cy1 = c.cy1;
  a.cx2 = c.cx2;
  a.cy2 = c.cy2;
  if (c.mx1 < 0) {
    a.x0 = a.y0 = 0;
    a.x1 = a.y1 = -1;
  } else {
    a.x0 = c.mx0;
    a.y0 = c.my0;
    a.x1 = c.mx1;
    a.y1 = c.my1;
  }
  c.masks.push_back(a.buf.data());
  // What the mask hides is not even rasterised: the clip box shrinks to its marks.
  c.SetClip(std::max(a.cx1, a.x0), std::max(a.cy1, a.y0), std::min(a.cx2, a.x1), std::min(a.cy2, a.y1));
}

void Renderer::EndMask(Compositor& c, MaskLayer& a) {
  c.masks.pop_back();
  c.SetClip(a.cx1, a.cy1, a.cx2, a.cy2);
  // Pool buffers are kept all zero: only what this mask marked needs clearing.
  for (int y = a.y0; y <= a.y1; ++y)
    std::memset(a.buf.data() + static_cast<size_t>(y) * c.width + a.x0, 0, static_cast<size_t>(a.x1 - a.x0 + 1));
  maskPool_.push_back(std::move(a.buf));
}

void Renderer::DrawList(Compositor& c, const Instance& clip, const Matrix& m, const CxForm& cx) {
  struct Active {
    int clipDepth;
    MaskLayer layer;
  };
  std::vector<Active> active;
  for (const auto& [depth, child] : clip.children) {
    while (!active.empty() && depth > active.back().clipDepth) {
      EndMask(c, active.back().layer);
      active.pop_back();
    }
    if (child->maskee) continue;  // a script's mask shows only as the cut of what it masks
    if (child->unloading) continue;  // it only waits for its unload handlers
    if (child->place.clipDepth) {
      if (c.maskTarget) continue;  // a mask inside a mask's own content adds nothing drawable
      active.push_back({child->place.clipDepth, {}});
      MaskLayer& a = active.back().layer;
      BeginMask(c, a);
      DrawInstance(c, *child, m, cx);
      ActivateMask(c, a);
      continue;
    }
    DrawInstance(c, *child, m, cx);
  }
  while (!active.empty()) {
    EndMask(c, active.back().layer);
    active.pop_back();
  }
}

void Renderer::DrawInstance(Compositor& c, const Instance& i, const Matrix& parent, const CxForm& pcx) {
  if (!i.place.visible && !c.maskTarget) return;
  // A mask a script set is drawn where it stands, whole (its own mask does not cut it),
  // and what it covers of the object shows.
  MaskLayer scripted;
  const bool masked = i.masker && !c.maskTarget;
  if (masked) {
    BeginMask(c, scripted);
    DrawContent(c, *i.masker, parent * i.place.matrix * MaskToMaskee(i), CxForm{});
    ActivateMask(c, scripted);
  }
  if (!c.maskTarget && i.place.effects.NeedsLayer()) DrawLayered(c, i, parent, pcx);
  else DrawContent(c, i, parent * i.place.matrix, pcx * i.place.cx);
  if (masked) EndMask(c, scripted);
}

void Renderer::DrawContent(Compositor& c, const Instance& i, const Matrix& outer, const CxForm& cx) {
  // A scroll rectangle shows that part of the object's content at its origin, cut to the
  // rectangle's size (by its bounds on the target when the object is turned).
  Matrix m = outer;
  const int cx1 = c.cx1, cy1 = c.cy1, cx2 = c.cx2, cy2 = c.cy2;
  const DisplayEffects& fx = i.place.effects;
  // (A mask's content is scrolled but drawn whole: its scroll rectangle does not cut it.)
  const bool scrolled = fx.hasScrollRect && !c.maskTarget;
  if (fx.hasScrollRect && c.maskTarget)
    m = outer * Matrix::Translate(-static_cast<double>(fx.scrollRect.xmin), -static_cast<double>(fx.scrollRect.ymin));
  if (scrolled) {
    const Rect& r = fx.scrollRect;
    double xs[4] = {0, static_cast<double>(r.Width()), 0, static_cast<double>(r.Width())};
    double ys[4] = {0, 0, static_cast<double>(r.Height()), static_cast<double>(r.Height())};
    double x0 = 1e18, y0 = 1e18, x1 = -1e18, y1 = -1e18;
    for (int k = 0; k < 4; ++k) {
      outer.Apply(xs[k], ys[k]);
      x0 = std::min(x0, xs[k]);
      y0 = std::min(y0, ys[k]);
      x1 = std::max(x1, xs[k]);
      y1 = std::max(y1, ys[k]);
    }
    auto px = [](double v) { return static_cast<int>(std::clamp(std::floor(v + 0.5), -1e9, 1e9)); };
    const int nx1 = std::max(cx1, px(x0)), ny1 = std::max(cy1, px(y0));
    const int nx2 = std::min(cx2, px(x1) - 1), ny2 = std::min(cy2, px(y1) - 1);
    if (nx2 < nx1 || ny2 < ny1) return;
    c.SetClip(nx1, ny1, nx2, ny2);
    m = outer * Matrix::Translate(-static_cast<double>(r.xmin), -static_cast<double>(r.ymin));
  }
  // Bitmap fills and fonts are looked up in the object's own movie.
  const Movie* outerMovie = drawMovie_;
  drawMovie_ = i.movie ? i.movie : movie_.get();
  DrawOwnContent(c, i, m, cx);
  drawMovie_ = outerMovie;
  if (scrolled) c.SetClip(cx1, cy1, cx2, cy2);
}

void Renderer::DrawOwnContent(Compositor& c, const Instance& i, const Matrix& m, const CxForm& cx) {
  if (i.bitmap) DrawBitmapData(c, i, m, cx);
  // (Clips made by scripts have no character: they are sprites.)
  switch (i.CharacterKind()) {
    case CharKind::kShape: DrawShape(c, static_cast<const ShapeDef*>(i.def)->shape, m, cx); break;
    case CharKind::kMorph: DrawShape(c, MorphAt(*static_cast<const MorphDef*>(i.def), i.place.ratio), m, cx); break;
    case CharKind::kSprite:
      if (i.drawing && !i.drawing->Empty()) {
        DrawShape(c, DrawingPicture(i), m, cx);
      }
      DrawList(c, i, m, cx);
      break;
    case CharKind::kButton: DrawList(c, i, m, cx); break;
    case CharKind::kText: DrawText(c, *static_cast<const TextDef*>(i.def), m, cx); break;
    case CharKind::kEditText: DrawEditText(c, i, m, cx); break;
    case CharKind::kVideo: DrawVideo(c, i, m, cx); break;
    default: break;
  }
}

void Renderer::DrawShape(Compositor& c, const Shape& s, const Matrix& m, const CxForm& cx) {
  if (s.paths.empty()) return;
  double scale = std::sqrt(std::fabs(m.Det()));
  if (!(scale > 1e-9) || !std::isfinite(scale)) return;
  // Skip what lies outside the clip box (bounds grown by the widest stroke).
  double grow = 0;
  for (const auto& l : s.lines) grow = std::max(grow, l.width / 2.0 + 20 / scale);
  double bx[4] = {s.bounds.xmin - grow, s.bounds.xmax + grow, s.bounds.xmax + grow, s.bounds.xmin - grow};
  double by[4] = {s.bounds.ymin - grow, s.bounds.ymin - grow, s.bounds.ymax + grow, s.bounds.ymax + grow};
  double minx = 1e300, miny = 1e300, maxx = -1e300, maxy = -1e300;
  for (int k = 0; k < 4; ++k) {
    m.Apply(bx[k], by[k]);
    minx = std::min(minx, bx[k]); maxx = std::max(maxx, bx[k]);
    miny = std::min(miny, by[k]); maxy = std::max(maxy, by[k]);
  }
  if (c.cx2 < c.cx1 || c.cy2 < c.cy1) return;  // everything is masked away
  if (maxx < c.cx1 || minx > c.cx2 + 1 || maxy < c.cy1 || miny > c.cy2 + 1) return;
  if (!std::isfinite(minx) || !std::isfinite(maxx) || !std::isfinite(miny) || !std::isfinite(maxy)) return;

  const FlatShape& f = flat_->Get(s, scale, frame_);
  const DeviceBox box{minx, miny, maxx, maxy};
  auto paint = [&](const FillStyle& fs) {
    painter_->Paint(c, fs, m, cx, box, fs.IsBitmap() ? BitmapFor(fs.bitmapId).get() : nullptr, frame_);
  };

  // Fills go by the shape's rule (even-odd unless it asks for non-zero); strokes, and
  // whatever is drawn after, by non-zero.
  c.ras.SetEvenOdd(!s.nonZeroWinding);
  for (size_t k = 0; k < f.fills.size(); ++k) {
    if (f.fills[k].empty()) continue;
    UseCoverage(c, s, static_cast<int>(k), m);
    if (!c.replay) {
      c.ras.Reset();
      for (const auto& contour : f.fills[k]) {
        const auto& p = contour.pts;
        for (size_t j = 0; j + 1 < p.size(); j += 2) {
          double x = p[j], y = p[j + 1];
          m.Apply(x, y);
          if (j == 0) c.ras.MoveTo(x, y); else c.ras.LineTo(x, y);
        }
      }
    }
    paint(s.fills[k]);
    EndCoverage(c);
  }
  c.ras.SetEvenOdd(false);
  for (size_t k = 0; k < f.lines.size(); ++k) {
    if (f.lines[k].empty()) continue;
    const LineStyle& ls = s.lines[k];
    StrokeStyle st;
    double w = ls.width;
    // Strokes that do not scale keep their width under the object's matrix; the stage's
    // own scaling still applies.
    if (ls.noHScale && ls.noVScale) {
      st.width = w / 20.0 * c.viewScale;
    } else {
      st.scaled = true;
      st.localWidth = w;
    }
    st.startCap = ls.startCap;
    st.endCap = ls.endCap;
    st.join = ls.join;
    st.miterLimit = std::max(1.0f, ls.miterLimit);
    UseCoverage(c, s, -1 - static_cast<int>(k), m);
    if (!c.replay) {
      c.ras.Reset();
      const StrokeCache::Key key{f.serial, static_cast<uint32_t>(k), m.a, m.b, m.c, m.d, st.scaled ? -w : st.width};
      const Outline& o = strokes_->Get(key, frame_, [&](Outline& out) {
        for (const auto& pl : f.lines[k]) c.stroker.Stroke(pl, m, st, out);
      });
      AddOutline(o, m.tx, m.ty, c.ras);
    }
    if (ls.hasFill) paint(ls.fill);
    else {
      FillStyle solid;
      solid.color = ls.color;
      paint(solid);
    }
    EndCoverage(c);
  }
}

void Renderer::UseCoverage(Compositor& c, const Shape& s, int style, const Matrix& m) {
  cover_->Use({&s, style, m, c.cx1, c.cy1, c.cx2, c.cy2, c.viewScale}, c.replay, c.record);
}

void Renderer::EndCoverage(Compositor& c) {
  cover_->End(c.record);
  c.record = nullptr;
  c.replay = nullptr;
}

const Shape& Renderer::MorphAt(const MorphDef& d, uint16_t ratio) {
  uint64_t key = (static_cast<uint64_t>(d.id) << 16) | ratio;
  auto& e = morphs_[key];
  if (e && e->def == &d && e->ratio == ratio) {
    e->lastUse = frame_;
    return e->shape;
  }
  e = std::make_unique<MorphEntry>();
  e->def = &d;
  e->ratio = ratio;
  e->lastUse = frame_;
  e->shape = MorphShapeAt(d, ratio);
  // Flattened outlines and coverage of the replaced shape must not be found for the new one.
  flat_->Forget(&e->shape);
  if (cover_) cover_->Forget(&e->shape);
  return e->shape;
}

const Shape& Renderer::DrawingPicture(const Instance& i) {
  // A changed drawing comes as a new shape: what was cached for the one before goes at
  // once, so that a clip drawn into every frame keeps one picture, not a trail of them.
  DrawingEntry& e = drawings_[i.serial];
  std::shared_ptr<const Shape> now = i.drawing->Picture();
  if (e.shape != now) {
    if (e.shape) {
      flat_->Forget(e.shape.get());
      if (cover_) cover_->Forget(e.shape.get());
    }
    e.shape = std::move(now);
  }
  e.lastUse = frame_;
  return *e.shape;
}

std::shared_ptr<Image> Renderer::BitmapFor(uint16_t id) {
  const Movie* movie = drawMovie_ ? drawMovie_ : movie_.get();
  const auto key = std::make_pair(movie, id);
  auto it = bitmaps_.find(key);
  if (it != bitmaps_.end()) return it->second;
  std::shared_ptr<Image> img;
  const Character* ch = movie->Find(id);
  if (ch && ch->kind == CharKind::kBitmap)
    img = DecodeBitmap(*static_cast<const BitmapDef*>(ch), movie->jpegTables);
  bitmaps_[key] = img;
  return img;
}

}  // namespace lumadex::swf
