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

// The pixels `d` over the pixels under(i), into `d`: where `d` is opaque it stays (and
// under(i) is not asked for), where it is empty (all four bytes 0) it takes under(i) as
// it is, elsewhere the two blend as BlendPixels blends them.
template <class Under>
void UnderPixels(uint32_t* d, unsigned len, const Under& under) {
  unsigned i = 0;
#if defined(__SSE2__)
  const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xff000000u)), zero = _mm_setzero_si128();
  const __m128i all = _mm_set1_epi8(static_cast<char>(255));
  for (; i + 4 <= len; i += 4) {
    __m128i* p = reinterpret_cast<__m128i*>(d + i);
    const __m128i top = _mm_loadu_si128(p);
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(top, alpha), alpha)) == 0xffff) continue;
    const __m128i u = _mm_setr_epi32(static_cast<int>(under(i)), static_cast<int>(under(i + 1)),
                                     static_cast<int>(under(i + 2)), static_cast<int>(under(i + 3)));
    if (_mm_movemask_epi8(_mm_cmpeq_epi32(top, zero)) == 0xffff) {
      _mm_storeu_si128(p, u);
      continue;
    }
    _mm_storeu_si128(p, blend_detail::Over4(u, top, all));
  }
#endif
  for (; i < len; ++i) {
    const uint32_t top = d[i];
    if ((top >> 24) == 255) continue;
    const uint32_t u = under(i);
    d[i] = top ? OverPixel(u, top, 255) : u;
  }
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
  // Strength, then colour, by table: the effect of a blurred alpha value.
  uint8_t strong[256];
  for (int v = 0; v < 256; ++v) strong[v] = static_cast<uint8_t>(Strengthen(v, d.strength));
  uint32_t tint[256];
  for (int v = 0; v < 256; ++v) tint[v] = gradient ? ramp.lut[strong[v]] : ScalePixel(color, strong[v]);
  auto at = [&](int x, int y) -> int {
    return x < 0 || y < 0 || x >= w || y >= h ? outside : plane[static_cast<size_t>(y) * w + x];
  };
  sc.pixels.resize(static_cast<size_t>(w));
  uint32_t* effect = sc.pixels.data();
  for (int y = 0; y < h; ++y) {
    uint32_t* row = px + static_cast<size_t>(y) * w;
    if (bevel) {
      for (int x = 0; x < w; ++x) {
        const int diff = at(x + d.dx, y + d.dy) - at(x - d.dx, y - d.dy);  // > 0 towards the light
        if (gradient) {
          const float idx = 128 - static_cast<float>(diff) * d.strength * (128.0f / 255.0f);
          effect[x] = ramp.lut[idx <= 0 ? 0 : idx >= 255 ? 255 : static_cast<int>(idx + 0.5f)];
        } else {
          effect[x] = diff > 0 ? ScalePixel(highlight, Strengthen(diff, d.strength))
                               : ScalePixel(color, Strengthen(-diff, d.strength));
        }
      }
    } else {
      // The blurred alpha, offset: outside the plane on the left and right, `outside`.
      const int sy = y - d.dy;
      const int x0 = std::clamp(d.dx, 0, w), x1 = std::clamp(w + d.dx, 0, w);
      const bool onPlane = sy >= 0 && sy < h;
      if (place == Placement::kOuter && f.compositeSource && !f.knockout) {
        // The object over its effect, the effect looked up as it goes; off the plane it is
        // the outside's colour, which is mostly nothing.
        const uint32_t rim = tint[outside];
        auto underRim = [&](int a, int b) {
          if (!rim || b <= a) return;
          std::fill(effect + a, effect + b, rim);
          UnderPixels(row + a, static_cast<unsigned>(b - a), [&](unsigned i) { return effect[a + i]; });
        };
        if (!onPlane) {
          underRim(0, w);
          continue;
        }
        underRim(0, x0);
        underRim(x1, w);
        const uint8_t* v = plane + static_cast<size_t>(sy) * w + (x0 - d.dx);
        UnderPixels(row + x0, static_cast<unsigned>(x1 - x0), [&](unsigned i) { return tint[v[i]]; });
        continue;
      }
      std::fill(effect, effect + x0, tint[outside]);
      std::fill(effect + x1, effect + w, tint[outside]);
      if (!onPlane) {
        std::fill(effect + x0, effect + x1, tint[outside]);
      } else {
        const uint8_t* src = plane + static_cast<size_t>(sy) * w + (x0 - d.dx);
        for (int x = x0; x < x1; ++x) effect[x] = tint[src[x - x0]];
      }
    }
    switch (place) {
      case Placement::kOuter:
        if (f.knockout) {
          for (int x = 0; x < w; ++x) row[x] = ScalePixel(effect[x], 255 - (row[x] >> 24));
        } else if (f.compositeSource) {
          UnderPixels(row, static_cast<unsigned>(w), [&](unsigned i) { return effect[i]; });  // the object over its effect
        } else {
          std::copy(effect, effect + w, row);
        }
        break;
      case Placement::kInner:
        for (int x = 0; x < w; ++x) {
          const uint32_t m = ScalePixel(effect[x], row[x] >> 24);
          row[x] = keepObject ? OverPixel(row[x], m, 255) : m;
        }
        break;
      case Placement::kFull:
        if (keepObject) BlendPixels(row, effect, nullptr, 255, static_cast<unsigned>(w));  // the effect over it
        else std::copy(effect, effect + w, row);
        break;
    }
  }
}

}  // namespace lumadex::swf
