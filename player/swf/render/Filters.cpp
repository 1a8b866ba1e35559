/*
 * Runs a list of bitmap filters over one premultiplied pixel buffer in place, each filter working
 * on what the one before it left. ApplyFilters picks the routine by type: colour matrix,
 * convolution and displacement are computed here from the raw filter, while blurs and the shadow
 * family first pass through ToDevice and then go to BlurPixels or ApplyShadowFilter. FilterMargins
 * uses the same ToDevice values, so the room it asks for follows the blur and offset later drawn.
 * The buffer is not enlarged here, so that room must be in it before ApplyFilters runs.
 */
#include "player/swf/render/Filters.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "player/swf/render/Bitmap.h"
#include "player/swf/render/Paint.h"

namespace lumadex::swf {

namespace {

constexpr int kMaxKernel = 15;

// A NaN fails the first comparison and comes out as lo, so a cast to an integer after this has a
// defined result.
float Clamp(float v, float lo, float hi) { return v > lo ? (v < hi ? v : hi) : lo; }

// Straight colour of a premultiplied pixel as floats, and back.
void Straight(uint32_t px, float c[4]) {
  const Rgba s = Unpremul(px);
  c[0] = s.r;
  c[1] = s.g;
  c[2] = s.b;
  c[3] = s.a;
}

uint32_t FromStraight(const float c[4]) {
  // Adding the half after clamping rounds to nearest and cannot overflow: 127.6 gives 128, and 255
  // becomes 255.5, which truncates back to 255.
  auto byte = [](float v) { return static_cast<uint8_t>(Clamp(v, 0, 255) + 0.5f); };
  return Premul({byte(c[0]), byte(c[1]), byte(c[2]), byte(c[3])});
}

// Four rows of five numbers: a weight for each input channel, then an offset on the 0..255 scale.
// The results go to a second array because each row reads all four inputs.
void ColorMatrix(const Filter& f, uint32_t* px, size_t n) {
  const auto& m = f.matrix;
  for (size_t i = 0; i < n; ++i) {
    float c[4], o[4];
    Straight(px[i], c);
    for (int r = 0; r < 4; ++r)
      o[r] = m[r * 5] * c[0] + m[r * 5 + 1] * c[1] + m[r * 5 + 2] * c[2] + m[r * 5 + 3] * c[3] + m[r * 5 + 4];
    px[i] = FromStraight(o);
  }
}

void Convolution(const Filter& f, uint32_t* px, int w, int h, std::vector<uint32_t>& copy) {
  const int mx = f.matrixX, my = f.matrixY;
  // An empty, oversized or mismatched kernel leaves the picture as it is; the size check also
  // keeps the kernel index below in range.
  if (mx == 0 || my == 0 || mx > kMaxKernel || my > kMaxKernel || f.kernel.size() != static_cast<size_t>(mx) * my) return;
  // Neighbours are read from this copy, since the pixels above and to the left have already been
  // overwritten in px.
  copy.assign(px, px + static_cast<size_t>(w) * h);
  const float divisor = f.divisor != 0 ? f.divisor : 1;
  const float outside[4] = {static_cast<float>(f.color.r), static_cast<float>(f.color.g), static_cast<float>(f.color.b),
                            static_cast<float>(f.color.a)};
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      float sum[4] = {0, 0, 0, 0};
      for (int j = 0; j < my; ++j)
        for (int i = 0; i < mx; ++i) {
          const float k = f.kernel[static_cast<size_t>(j) * mx + i];
          if (k == 0) continue;
          // The kernel is centred by whole division: a width of 3 covers x - 1 to x + 1, a width
          // of 4 covers x - 2 to x + 1.
          int sx = x + i - mx / 2, sy = y + j - my / 2;
          float c[4];
          if (sx < 0 || sy < 0 || sx >= w || sy >= h) {
            // Without clamp, a sample off the picture counts as the filter's colour, alpha
            // included; with it, the nearest edge pixel is used.
            if (!f.clamp) {
              for (int q = 0; q < 4; ++q) sum[q] += k * outside[q];
              continue;
            }
            sx = std::clamp(sx, 0, w - 1);
            sy = std::clamp(sy, 0, h - 1);
          }
          Straight(copy[static_cast<size_t>(sy) * w + sx], c);
          for (int q = 0; q < 4; ++q) sum[q] += k * c[q];
        }
      float own[4];
      Straight(copy[static_cast<size_t>(y) * w + x], own);
      // The bias is added after the division, on the 0..255 scale, and reaches alpha too unless
      // the pixel's own alpha is put back.
      for (int q = 0; q < 4; ++q) sum[q] = sum[q] / divisor + f.bias;
      if (f.preserveAlpha) sum[3] = own[3];
      px[static_cast<size_t>(y) * w + x] = FromStraight(sum);
    }
}

void Displacement(const Filter& f, double viewScale, uint32_t* px, int w, int h, std::vector<uint32_t>& copy) {
  const Image* map = f.map.get();
  if (!map || map->width <= 0 || map->height <= 0) return;
  copy.assign(px, px + static_cast<size_t>(w) * h);
  const int ox = static_cast<int>(std::lround(f.mapX * viewScale)), oy = static_cast<int>(std::lround(f.mapY * viewScale));
  // A map value of 128 means no shift. With a scale of 32 at view scale 1 the factor is 0.125, so
  // a value of 192 fetches from 64 * 0.125 = 8 pixels further on.
  const float sx = static_cast<float>(f.scaleX * viewScale) / 256, sy = static_cast<float>(f.scaleY * viewScale) / 256;
  auto component = [](const Rgba& c, uint8_t which) {
    switch (which) {
      case 1: return static_cast<int>(c.r);
      case 2: return static_cast<int>(c.g);
      case 4: return static_cast<int>(c.b);
      case 8: return static_cast<int>(c.a);
      // An unknown channel selector yields the neutral value, so that axis is not displaced.
      default: return 128;
    }
  };
  const uint32_t fill = Premul(f.color);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const int mx = x - ox, my = y - oy;
      // Pixels the map does not cover keep their colour.
      if (mx < 0 || my < 0 || mx >= map->width || my >= map->height) continue;
      uint32_t mp;
      std::memcpy(&mp, &map->bgra[(static_cast<size_t>(my) * map->width + mx) * 4], 4);
      const Rgba m = Unpremul(mp);
      // Floor rounds negative shifts away from zero, so -0.5 moves by -1 where a plain cast would
      // give 0.
      int tx = x + static_cast<int>(std::floor((component(m, f.componentX) - 128) * sx));
      int ty = y + static_cast<int>(std::floor((component(m, f.componentY) - 128) * sy));
      uint32_t& out = px[static_cast<size_t>(y) * w + x];
      if (tx < 0 || ty < 0 || tx >= w || ty >= h) {
        switch (f.edge) {
          case Filter::Edge::kWrap:
            // The remainder of a negative number is negative in C++, hence the second step: for w
            // = 10, -3 becomes -3 + 10 = 7.
            tx = ((tx % w) + w) % w;
            ty = ((ty % h) + h) % h;
            break;
          case Filter::Edge::kClamp:
            tx = std::clamp(tx, 0, w - 1);
            ty = std::clamp(ty, 0, h - 1);
            break;
          // Both of these continue with the next pixel of the x loop, skipping the copy below.
          case Filter::Edge::kIgnore: continue;
          case Filter::Edge::kColor: out = fill; continue;
        }
      }
      out = copy[static_cast<size_t>(ty) * w + tx];
    }
}

bool Blurs(FilterType t) {
  return t == FilterType::kBlur || t == FilterType::kDropShadow || t == FilterType::kGlow || t == FilterType::kBevel ||
         t == FilterType::kGradientGlow || t == FilterType::kGradientBevel;
}

}  // namespace

DeviceFilter ToDevice(const Filter& f, double viewScale) {
  DeviceFilter d;
  // Only a pointer is kept, so the filter must outlive the returned value.
  d.f = &f;
  // A blur of 1 is no blur at any scale: the part above it scales with the view.
  auto size = [&](float b) {
    b = Clamp(std::isfinite(b) ? b : 0, 0, 255);
    // A blur of 5 at view scale 2 becomes 4 * 2 + 1 = 9; sizes up to 1 pass through unscaled.
    return b > 1 ? static_cast<float>((b - 1) * viewScale + 1) : b;
  };
  d.blurX = size(f.blurX);
  d.blurY = size(f.blurY);
  d.passes = std::clamp<int>(f.passes, 0, 15);
  // The limit applies before the view scale, so the device offset can exceed 4096 when zoomed in.
  const double dist = Clamp(std::isfinite(f.distance) ? f.distance : 0, -4096, 4096) * viewScale;
  const double angle = std::isfinite(f.angle) ? f.angle : 0;
  if (f.type != FilterType::kGlow) {  // (a glow has no offset)
    d.dx = static_cast<int>(std::lround(std::cos(angle) * dist));
    d.dy = static_cast<int>(std::lround(std::sin(angle) * dist));
  }
  d.strength = Clamp(std::isfinite(f.strength) ? f.strength : 0, 0, 255);
  return d;
}

// Reaches are summed over the filters, because a later filter spreads what an earlier one has
// already spread.
Margins FilterMargins(const std::vector<Filter>& filters, double viewScale) {
  Margins m;
  for (const Filter& f : filters) {
    if (!Blurs(f.type)) continue;
    const DeviceFilter d = ToDevice(f, viewScale);
    const int rx = BlurReach(d.blurX, d.passes), ry = BlurReach(d.blurY, d.passes);
    if (f.type == FilterType::kBlur) {
      m.left += rx;
      m.right += rx;
      m.top += ry;
      m.bottom += ry;
      continue;
    }
    const bool bevel = f.type == FilterType::kBevel || f.type == FilterType::kGradientBevel;
    // Inner effects stay inside the object; bevels reach both ways along their angle.
    if (f.inner && !(bevel && f.onTop)) continue;
    const int ax = std::abs(d.dx), ay = std::abs(d.dy);
    // An offset widens only the side it points to, except for bevels. A drop shadow with dx = 3
    // adds rx on the left and rx + 3 on the right.
    m.left += rx + (bevel || d.dx < 0 ? ax : 0);
    m.right += rx + (bevel || d.dx > 0 ? ax : 0);
    m.top += ry + (bevel || d.dy < 0 ? ay : 0);
    m.bottom += ry + (bevel || d.dy > 0 ? ay : 0);
  }
  return m;
}

void ApplyFilters(const std::vector<Filter>& filters, double viewScale, uint32_t* px, int w, int h, FilterScratch& sc) {
  // Must come before the product below, where a negative size would turn into a huge count.
  if (w <= 0 || h <= 0) return;
  const size_t n = static_cast<size_t>(w) * h;
  for (const Filter& f : filters) {
    switch (f.type) {
      case FilterType::kBlur: {
        const DeviceFilter d = ToDevice(f, viewScale);
        BlurPixels(px, w, h, d.blurX, d.blurY, d.passes, sc.blur);
        break;
      }
      case FilterType::kColorMatrix: ColorMatrix(f, px, n); break;
      case FilterType::kConvolution: Convolution(f, px, w, h, sc.pixels); break;
      case FilterType::kDisplacementMap: Displacement(f, viewScale, px, w, h, sc.pixels); break;
      default: ApplyShadowFilter(ToDevice(f, viewScale), px, w, h, sc); break;
    }
  }
}

}  // namespace lumadex::swf
