#pragma once
// Bitmap filters on the picture of a display object, as Flash Player 8 draws them. The
// picture is premultiplied pixels in the frame buffer's packing, with room around the
// object for what the filters add (FilterMargins). Filter sizes are stage pixels: only
// the view's own scaling enlarges them, never the object's or its parents' matrices.
// Values out of range are clamped as Flash clamps them (blur 0..255, 0..15 passes,
// strength 0..255, kernels up to 15 x 15), so no filter costs without bound.
#include <cstdint>
#include <vector>

#include "player/swf/model/Effects.h"
#include "player/swf/render/Blur.h"

namespace lumadex::swf {

struct Margins {
  int left = 0, top = 0, right = 0, bottom = 0;
};

// Device pixels the filters, applied in order, can reach past the object's own pixels.
Margins FilterMargins(const std::vector<Filter>& filters, double viewScale);

struct FilterScratch {
  BlurScratch blur;
  std::vector<uint8_t> plane, plane2;
  std::vector<uint32_t> pixels;
};

// Applies `filters` in order to `h` rows of `w` pixels (stride `w`) in place.
void ApplyFilters(const std::vector<Filter>& filters, double viewScale, uint32_t* px, int w, int h, FilterScratch& sc);

// ---- the filter families (Filters.cpp, FilterShadows.cpp)

// A filter's parameters clamped and scaled to device pixels.
struct DeviceFilter {
  const Filter* f = nullptr;
  float blurX = 0, blurY = 0;
  int passes = 0;
  int dx = 0, dy = 0;  // the offset, whole pixels
  float strength = 1;
};
DeviceFilter ToDevice(const Filter& f, double viewScale);

// Drop shadow, glow, bevel, gradient glow and gradient bevel.
void ApplyShadowFilter(const DeviceFilter& d, uint32_t* px, int w, int h, FilterScratch& sc);

}  // namespace lumadex::swf
