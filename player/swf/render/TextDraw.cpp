// Drawing text: static text (DefineText records of embedded glyphs, placed exactly as the
// file gives them) and text fields (their background, the laid-out text clipped to the
// field's box, underlines and bullets, and the border on top).
#include <algorithm>
#include <cmath>

#include "player/swf/render/Compositor.h"
#include "player/swf/render/CoverCache.h"
#include "player/swf/render/FlatShape.h"
#include "player/swf/render/Paint.h"
#include "player/swf/render/Renderer.h"
#include "player/swf/text/TextField.h"

namespace lumadex::swf {

namespace {

// Unpacks 0xRRGGBB and makes it opaque; a top byte is dropped, so 0xFF8000 becomes 255, 128, 0,
// 255.
Rgba ColorOf(uint32_t rgb) {
  return {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb), 255};
}

}  // namespace

// ------------------------------------------------------------------ primitives

void Renderer::DrawGlyph(Compositor& c, const Shape& glyph, const Matrix& m, Rgba color, const CxForm& cx) {
  // The override points at this call's own parameter, so the earlier pointer must be back before
  // returning.
  const Rgba* saved = c.colorOverride;
  c.colorOverride = &color;
  DrawShape(c, glyph, m, cx);
  c.colorOverride = saved;
}

void Renderer::FillPolygon(Compositor& c, const double* xy, int points, const Matrix& m, Rgba color, const CxForm& cx) {
  if (points < 3 || c.cx2 < c.cx1 || c.cy2 < c.cy1) return;
  // A polygon is no cached shape: clearing both keeps its painting from replaying or recording the
  // coverage of a shape drawn earlier.
  c.replay = nullptr;
  c.record = nullptr;
  c.ras.Reset();
  for (int k = 0; k < points; ++k) {
    double x = xy[2 * k], y = xy[2 * k + 1];
    m.Apply(x, y);
    // One bad point drops the whole polygon before anything is painted; the points already added
    // go at the next Reset.
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    if (k == 0) c.ras.MoveTo(x, y); else c.ras.LineTo(x, y);
  }
  // On a mask only coverage matters, so the fill is opaque white whatever the colour or transform.
  c.PaintSolid(c.maskTarget ? 0xffffffffu : Premul(cx.Apply(color)));
}

void Renderer::PinGlyph(const Shape* s, std::shared_ptr<const void> keep) {
  Pin& p = pinned_[s];
  // The first owner is kept for as long as the entry lives; later draws only renew its last use.
  if (!p.keep) p.keep = std::move(keep);
  p.lastUse = frame_;
}

void Renderer::UnpinGlyphs() {
  for (auto it = pinned_.begin(); it != pinned_.end();) {
    // A glyph last drawn in frame 100 stays pinned through frame 228 and goes in 229.
    if (it->second.lastUse + 128 >= frame_) {
      ++it;
      continue;
    }
    // Both caches must forget the address before the pin is erased, since erasing may free the
    // shape and let another take its address.
    flat_->Forget(it->first);
    if (cover_) cover_->Forget(it->first);
    it = pinned_.erase(it);
  }
}

// ------------------------------------------------------------------ text

void Renderer::DrawText(Compositor& c, const TextDef& t, const Matrix& m, const CxForm& cx) {
  Matrix base = m * t.matrix;
  for (const auto& rec : t.records) {
    const Character* fc = (drawMovie_ ? drawMovie_ : movie_.get())->Find(rec.fontId);
    if (!fc || fc->kind != CharKind::kFont) continue;
    const auto& font = *static_cast<const FontDef*>(fc);
    double scale = rec.height / font.unitsPerEm;
    double x = rec.x;
    for (const auto& g : rec.glyphs) {
      if (g.index < font.glyphs.size()) {
        // Read from the right: the glyph is scaled from em units to the record's height, moved to
        // the pen position, then put through the text's and the object's matrices.
        Matrix gm = base * Matrix::Translate(x, rec.y) * Matrix::Scale(scale, scale);
        DrawGlyph(c, font.glyphs[g.index].shape, gm, rec.color, cx);
      }
      // The pen moves on even when the index is out of range, so the glyphs after it keep their
      // places.
      x += g.advance;
    }
  }
}

void Renderer::DrawEditText(Compositor& c, const Instance& inst, const Matrix& m, const CxForm& cx) {
  TextField* f = inst.field.get();
  if (!f) return;
  const Rect b = f->Bounds();
  const double x0 = b.xmin, y0 = b.ymin, x1 = b.xmax, y1 = b.ymax;
  // Written as negations so that a NaN edge is turned away along with an empty box.
  if (!(x1 > x0) || !(y1 > y0)) return;
  const double box[8] = {x0, y0, x1, y0, x1, y1, x0, y1};
  // As a mask, a field is its glyphs only.
  if (f->Background() && !c.maskTarget) FillPolygon(c, box, 4, m, ColorOf(f->BackgroundColor()), cx);

  // The text is cut at the field's box (its device-pixel bounding box); as a mask, the
  // field's glyphs cut whole, beyond the box too.
  const int saved[4] = {c.cx1, c.cy1, c.cx2, c.cy2};
  double minx = 1e300, miny = 1e300, maxx = -1e300, maxy = -1e300;
  // All four corners are needed, as a rotated or skewed box can have its extremes at any of them.
  for (int k = 0; k < 4; ++k) {
    double x = box[2 * k], y = box[2 * k + 1];
    m.Apply(x, y);
    minx = std::min(minx, x), maxx = std::max(maxx, x);
    miny = std::min(miny, y), maxy = std::max(maxy, y);
  }
  if (!std::isfinite(minx) || !std::isfinite(maxx) || !std::isfinite(miny) || !std::isfinite(maxy)) return;
  // Clip bounds are inclusive, hence the 1 taken off the far edges: a box from 10.2 to 20.5 covers
  // pixels 10 to 20. The clamp comes before the cast because converting an out-of-range double to
  // int is undefined.
  int clip[4] = {
      std::max(saved[0], static_cast<int>(std::clamp(std::floor(minx), -1e9, 1e9))),
      std::max(saved[1], static_cast<int>(std::clamp(std::floor(miny), -1e9, 1e9))),
      std::min(saved[2], static_cast<int>(std::clamp(std::ceil(maxx), -1e9, 1e9)) - 1),
      std::min(saved[3], static_cast<int>(std::clamp(std::ceil(maxy), -1e9, 1e9)) - 1),
  };
  if (c.maskTarget) std::copy(saved, saved + 4, clip);
  // An empty clip skips the text only; the border below is still attempted under the caller's
  // clip.
  if (clip[0] <= clip[2] && clip[1] <= clip[3]) {
    c.SetClip(clip[0], clip[1], clip[2], clip[3]);
    const TextLayout& layout = f->Layout();
    const double ox = f->OriginX(), oy = f->OriginY();
    const double pixel = 1 / std::max(1e-9, m.MeanScale());  // one buffer pixel, in the field's twips
    auto drawRun = [&](const LaidRun& r) {
      if (!r.font) return;
      const LaidLine& line = layout.lines[r.line];
      const double base = oy + line.Baseline();
      // Lines wholly outside the box are not drawn at all.
      if (base - line.ascent > y1 || base + line.descent < y0) return;
      Rgba color = ColorOf(r.color);
      for (const LaidGlyph& g : r.glyphs) {
        if (g.cp == U' ' || g.cp < 0x20) continue;
        GlyphShape gs = r.font->Glyph(g.cp, r.size);
        if (!gs.shape || gs.shape->paths.empty()) continue;
        // Pinned before drawing, because DrawGlyph may leave cache entries that refer to the shape
        // by its address.
        if (gs.keep) PinGlyph(gs.shape, gs.keep);
        DrawGlyph(c, *gs.shape, m * Matrix::Translate(ox + g.x, base) * Matrix::Scale(gs.scale, gs.scale), color, cx);
      }
      if (r.underline && !r.glyphs.empty()) {
        // The line runs from the first glyph's position to the last one's end, its advance
        // included, so spaces are underlined too.
        double ux0 = ox + r.glyphs.front().x, ux1 = ox + r.glyphs.back().x + r.glyphs.back().advance;
        // For size 240 the line starts 15 twips below the baseline and is 12 thick; if a pixel
        // spans 20 twips, both become 20 so that it stays visible.
        double uy = base + std::max(pixel, r.size / 16.0), thick = std::max(pixel, r.size / 20.0);
        const double u[8] = {ux0, uy, ux1, uy, ux1, uy + thick, ux0, uy + thick};
        FillPolygon(c, u, 4, m, color, cx);
      }
    };
    for (const LaidRun& r : layout.runs) drawRun(r);
    for (const auto& bullet : layout.bullets) drawRun(bullet.run);
    // The caller's clip has to return before the border is drawn, or the right and bottom lines
    // outside the box would be cut away.
    c.SetClip(saved[0], saved[1], saved[2], saved[3]);
  }

  if (f->Border() && !c.maskTarget) {
    // A one-pixel frame along the box's edges, as Flash draws it: the right and bottom
    // lines lie just outside the box.
    const double px = 1 / std::max(1e-9, m.MeanScale());
    Rgba color = ColorOf(f->BorderColor());
    const double e1 = x1 + px, f1 = y1 + px;
    // The sides run only between the top and bottom strips, so no corner is covered twice and a
    // translucent border does not darken there.
    const double frame[] = {x0, y0, e1, y0, e1, y0 + px, x0, y0 + px,          // top
                            x0, y1, e1, y1, e1, f1, x0, f1,                    // bottom
                            x0, y0 + px, x0 + px, y0 + px, x0 + px, y1, x0, y1,  // left
                            x1, y0 + px, e1, y0 + px, e1, y1, x1, y1};           // right
    for (int k = 0; k < 4; ++k) FillPolygon(c, frame + 8 * k, 4, m, color, cx);
  }
}

}  // namespace lumadex::swf
