// Pictures drawn as a rectangle of their own: bitmaps that scripts attach to clips
// (BitmapData, one stage pixel per bitmap pixel in the clip's space) and the frames of
// video objects, painted as a clipped bitmap fill (smoothed when asked for and the
// quality allows).
#include <algorithm>
#include <cmath>

#include "player/swf/render/Compositor.h"
#include "player/swf/render/Paint.h"
#include "player/swf/render/Renderer.h"

namespace lumadex::swf {

void Renderer::DrawBitmapData(Compositor& c, const Instance& i, const Matrix& m, const CxForm& cx) {
  const Image* img = i.bitmap.get();
  if (!img) return;
  PaintImageBox(c, *img, img->width * 20.0, img->height * 20.0, m, i.bitmapSmoothing, cx);
}

void Renderer::PaintImageBox(Compositor& c, const Image& img, double boxW, double boxH, const Matrix& m, bool smooth,
                             const CxForm& cx) {
  if (img.width <= 0 || img.height <= 0 || !(boxW > 0) || !(boxH > 0) || c.cx2 < c.cx1 || c.cy2 < c.cy1) return;
  double xs[4] = {0, boxW, boxW, 0}, ys[4] = {0, 0, boxH, boxH};
  double minx = 1e300, miny = 1e300, maxx = -1e300, maxy = -1e300;
  for (int k = 0; k < 4; ++k) {
    m.Apply(xs[k], ys[k]);
    if (!std::isfinite(xs[k]) || !std::isfinite(ys[k])) return;
    minx = std::min(minx, xs[k]), maxx = std::max(maxx, xs[k]);
    miny = std::min(miny, ys[k]), maxy = std::max(maxy, ys[k]);
  }
  if (maxx < c.cx1 || minx > c.cx2 + 1 || maxy < c.cy1 || miny > c.cy2 + 1) return;
  c.replay = nullptr;
  c.record = nullptr;
  c.ras.Reset();
  for (int k = 0; k < 4; ++k) {
    if (k == 0) c.ras.MoveTo(xs[k], ys[k]);
    else c.ras.LineTo(xs[k], ys[k]);
  }
  FillStyle fs;
  fs.type = smooth ? FillStyle::kBitmapClip : FillStyle::kBitmapClipHard;
  fs.matrix = Matrix::Scale(boxW / img.width, boxH / img.height);
  painter_->Paint(c, fs, m, cx, DeviceBox{minx, miny, maxx, maxy}, &img, frame_);
}

}  // namespace lumadex::swf
