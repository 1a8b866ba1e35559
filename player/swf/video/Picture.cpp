/*
 * Converts decoded pictures, planar YUV or packed BGR rows, to tightly packed BGRA. Both
 * converters size the output first, then find each source row through a signed stride, so padded
 * or bottom-up sources work. They also report whether the result is opaque: YUV input clears that
 * flag at the first alpha below 255, BGR input has no alpha.
 */
#include "player/swf/video/Picture.h"

#include <algorithm>
#include <cstring>

namespace lumadex::swf::video {

namespace {

// BT.601, luma 16..235 and chroma 16..240 to full-range RGB, 8 fractional bits.
constexpr int kY = 298, kRv = 409, kGu = -100, kGv = -208, kBu = 516;

inline uint8_t Clamp8(int v) { return static_cast<uint8_t>(std::clamp(v, 0, 255)); }

}  // namespace

void YuvToBgra(const Planes& p, int width, int height, Image& out) {
  out.width = width;
  out.height = height;
  out.bgra.resize(static_cast<size_t>(width) * height * 4);
  bool opaque = true;
  for (int row = 0; row < height; ++row) {
    const uint8_t* y = p.y + static_cast<ptrdiff_t>(row) * p.yStride;
    const uint8_t* u = p.u + static_cast<ptrdiff_t>(row >> 1) * p.uStride;
    const uint8_t* v = p.v + static_cast<ptrdiff_t>(row >> 1) * p.vStride;
    const uint8_t* a = p.a ? p.a + static_cast<ptrdiff_t>(row) * p.aStride : nullptr;
    uint8_t* d = &out.bgra[static_cast<size_t>(row) * width * 4];
    for (int x = 0; x < width; ++x, d += 4) {
      // The 128 rounds to nearest before the shift by 8. Luma 16 gives 128 >> 8 = 0, and luma 235
      // gives 298 * 219 + 128 = 65390, >> 8 = 255.
      const int c = kY * (y[x] - 16) + 128;
      // One chroma sample serves a 2x2 block of pixels, without interpolation.
      const int du = u[x >> 1] - 128, dv = v[x >> 1] - 128;
      int r = Clamp8((c + kRv * dv) >> 8), g = Clamp8((c + kGu * du + kGv * dv) >> 8), b = Clamp8((c + kBu * du) >> 8);
      if (a) {
        const int al = a[x];
        // At alpha 255 the limits below could change nothing, so they are skipped.
        if (al != 255) {
          opaque = false;
          // The colour planes come premultiplied (what is transparent is coded black):
          // they are taken as they are, no channel above its alpha.
          r = std::min(r, al);
          g = std::min(g, al);
          b = std::min(b, al);
        }
        d[3] = static_cast<uint8_t>(al);
      } else {
        d[3] = 255;
      }
      d[0] = static_cast<uint8_t>(b);
      d[1] = static_cast<uint8_t>(g);
      d[2] = static_cast<uint8_t>(r);
    }
  }
  out.opaque = opaque;
}

void Bgr24ToBgra(const uint8_t* rows, int stride, int width, int height, Image& out) {
  out.width = width;
  out.height = height;
  out.bgra.resize(static_cast<size_t>(width) * height * 4);
  for (int row = 0; row < height; ++row) {
    const uint8_t* s = rows + static_cast<ptrdiff_t>(row) * stride;
    uint8_t* d = &out.bgra[static_cast<size_t>(row) * width * 4];
    for (int x = 0; x < width; ++x, s += 3, d += 4) {
      d[0] = s[0];
      d[1] = s[1];
      d[2] = s[2];
      d[3] = 255;
    }
  }
  out.opaque = true;
}

}  // namespace lumadex::swf::video
