#pragma once
// Paint sources: what a fill puts under the coverage the compositor sweeps. Solid
// colours, gradient ramps (linear, radial, focal; pad, reflect, repeat) and bitmap fills
// (repeated or clamped, smoothed or not), all after the colour transform. Gradient and
// bitmap fills drawn with the same transform as in the frame before are computed once
// into device pixels and then copied.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "player/swf/model/Movie.h"
#include "player/swf/render/Bitmap.h"

namespace lumadex::swf {

struct Compositor;

// A straight colour premultiplied and packed as the frame buffer, and back.
uint32_t Premul(Rgba c);
Rgba Unpremul(uint32_t px);
// A colour transform applied to a premultiplied pixel (it works on straight colour).
uint32_t CxPixel(const CxForm& cx, uint32_t px);

struct GradientRamp {
  uint32_t lut[256];          // premultiplied, packed as the frame buffer
};

// The 256 colours of a gradient's stops after the colour transform.
void BuildRamp(const FillStyle& f, const CxForm& cx, GradientRamp& out);

// A shape's extent in device pixels (what cached fill pixels cover).
struct DeviceBox {
  double minx = 0, miny = 0, maxx = 0, maxy = 0;
};

class FillPainter {
 public:
  FillPainter();
  ~FillPainter();
  // Paints the coverage the compositor holds with `fs` under the shape's matrix `m` and
  // colour transform `cx`. `bitmap` is the image of a bitmap fill (null: it fills
  // nothing, as in the players of the time).
  void Paint(Compositor& c, const FillStyle& fs, const Matrix& m, const CxForm& cx, const DeviceBox& box,
             const Image* bitmap, uint64_t frame);
  // Drops ramps and cached pixels not used lately.
  void Trim(uint64_t frame);

 private:
  struct Ramp;
  struct SpanCache;
  std::unordered_map<const FillStyle*, std::unique_ptr<Ramp>> ramps_;
  uint64_t rampSerial_ = 0;
  std::unordered_map<const FillStyle*, std::unique_ptr<SpanCache>> spanCache_;
};

}  // namespace lumadex::swf
