// Drawing video objects: the picture on show, stretched over the stream's box (its width
// and height in pixels from the object's origin), smoothed when the stream or a script
// asks for it.
#include "player/swf/render/Renderer.h"
#include "player/swf/video/VideoDisplay.h"

namespace lumadex::swf {

void Renderer::DrawVideo(Compositor& c, const Instance& i, const Matrix& m, const CxForm& cx) {
  if (!i.video) return;
  std::shared_ptr<const Image> img = i.video->Picture(i.place.ratio);
  if (!img || img->width <= 0 || img->height <= 0) return;
  // The box: the stream's declared size; a Video without one shows the picture's own.
  const VideoDef* def = i.video->def();
  const double boxW = def && def->width ? def->width : img->width;
  const double boxH = def && def->height ? def->height : img->height;
  PaintImageBox(c, *img, boxW * 20, boxH * 20, m, i.video->smoothing, cx);
}

}  // namespace lumadex::swf
