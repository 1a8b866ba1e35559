// The filters made from the object's blurred alpha: drop shadow and glow (the blurred
// alpha, offset, in one colour), bevel (the difference of two copies offset against each
// other: highlight towards the light, shadow away from it), and their gradient forms,
// which look the value up in a 256-colour ramp. Each lies behind the object (outer),
// inside it (inner) or over it (full bevels); knockout cuts the object out of the result
// and a hidden object (no composite source) leaves the effect alone.
#include <algorithm>

#include "player/swf/render/Blend.h"
#include "player/swf/render/Filters.h"
#include "player/swf/render/Paint.h"

namespace lumadex::swf {

namespace {

enum class Placement { kOuter, kInner, kFull };

void BuildFilterRamp(const Filter& f, GradientRamp& ramp) {
  FillStyle fs;
  fs.type = FillStyle::kLinear;
  for (const FilterStop& s : f.stops) fs.stops.push_back({s.ratio, s.color});
  BuildRamp(fs, CxForm{}, ramp);
}

inline uint32_t Strengthen(int v, float strength) {
  const float s = static_cast<float>(v) * strength + 0.5f;
  return s >= 255 ? 255u : static_cast<uint32_t>(s);
}

}  // namespace

void ApplyShadowFilter(const DeviceFilter& d, uint32_t* px, int w, int h, FilterScratch& sc) {
  const Filter& f = *d.f;
  const bool bevel = f.type == FilterType::kBevel || f.type == FilterType::kGradientBevel;
  const bool gradient = f.type == FilterType::kGradientGlow || f.type == FilterType::kGradientBevel;
  const Placement place = bevel && f.onTop ? Placement::kFull : f.inner ? Placement::kInner : Placement::kOuter;
  // An inner shadow or glow is the blur of what lies outside the object.
  const bool invert = place == Placement::kInner && !bevel;
  const uint8_t outside = invert ? 255 : 0;
  const size_t n = static_cast<size_t>(w) * h;
  sc.plane.resize(n);
  uint8_t* plane = sc.plane.data();
  for (size_t i = 0; i < n; ++i) plane[i] = static_cast<uint8_t>(invert ? 255 - (px[i] >> 24) : px[i] >> 24);
  BlurPlane(plane, w, h, d.blurX, d.blurY, d.passes, outside, sc.blur);

  GradientRamp ramp;
  if (gradient) BuildFilterRamp(f, ramp);
  const uint32_t color = Premul(f.color), highlight = Premul(f.highlight);
  const bool keepObject = f.compositeSource && !f.knockout;
  auto at = [&](int x, int y) -> int {
    return x < 0 || y < 0 || x >= w || y >= h ? outside : plane[static_cast<size_t>(y) * w + x];
  };
  for (int y = 0; y < h; ++y) {
    uint32_t* row = px + static_cast<size_t>(y) * w;
    for (int x = 0; x < w; ++x) {
      uint32_t e;
      if (bevel) {
        const int diff = at(x + d.dx, y + d.dy) - at(x - d.dx, y - d.dy);  // > 0 towards the light
        if (gradient) {
          const float idx = 128 - static_cast<float>(diff) * d.strength * (128.0f / 255.0f);
          e = ramp.lut[idx <= 0 ? 0 : idx >= 255 ? 255 : static_cast<int>(idx + 0.5f)];
        } else {
          e = diff > 0 ? ScalePixel(highlight, Strengthen(diff, d.strength))
                       : ScalePixel(color, Strengthen(-diff, d.strength));
        }
      } else {
        const uint32_t v = Strengthen(at(x - d.dx, y - d.dy), d.strength);
        e = gradient ? ramp.lut[v] : ScalePixel(color, v);
      }
      const uint32_t s = row[x];
      const uint32_t sa = s >> 24;
      switch (place) {
        case Placement::kOuter:
          if (f.knockout) row[x] = ScalePixel(e, 255 - sa);
          else if (f.compositeSource) row[x] = s + ScalePixel(e, 255 - sa);
          else row[x] = e;
          break;
        case Placement::kInner: {
          const uint32_t m = ScalePixel(e, sa);
          row[x] = keepObject ? OverPixel(s, m, 255) : m;
          break;
        }
        case Placement::kFull: row[x] = keepObject ? OverPixel(s, e, 255) : e; break;
      }
    }
  }
}

}  // namespace lumadex::swf
