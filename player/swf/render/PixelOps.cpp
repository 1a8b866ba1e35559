/*
 * Edits premultiplied 32-bit pixels in place on behalf of callers that think in straight ARGB.
 * Rectangle operations first go through ClipToImage, and the raw row pointers that follow rely on
 * that cut, having no bounds checks of their own. Colours enter through PremulArgb and come back
 * through StraightArgb, so arithmetic on straight colour is a round trip through both. An
 * operation that gets as far as writing ends by giving the image a new serial, while one that is
 * clipped away returns earlier and leaves the serial alone.
 */
#include "player/swf/render/PixelOps.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace lumadex::swf {

namespace {

// A pixel packed as the images hold it has the bit layout of an ARGB number.
inline uint32_t* Row(Image& img, int y) { return reinterpret_cast<uint32_t*>(img.bgra.data()) + static_cast<size_t>(y) * img.width; }
inline const uint32_t* Row(const Image& img, int y) {
  return reinterpret_cast<const uint32_t*>(img.bgra.data()) + static_cast<size_t>(y) * img.width;
}

inline uint32_t Channel(uint32_t v, int shift) { return (v >> shift) & 0xff; }

}  // namespace

// Edges are summed in 64 bits, so a huge x plus width cannot overflow. A rectangle at x = -3 with
// width 10 becomes x = 0, width 7; negative sizes count as zero, and an empty result is all zeros.
PixelRect ClipToImage(const Image& img, PixelRect r) {
  const int64_t x0 = std::max<int64_t>(0, r.x), y0 = std::max<int64_t>(0, r.y);
  const int64_t x1 = std::min<int64_t>(img.width, static_cast<int64_t>(r.x) + std::max(0, r.w));
  const int64_t y1 = std::min<int64_t>(img.height, static_cast<int64_t>(r.y) + std::max(0, r.h));
  if (x1 <= x0 || y1 <= y0) return {};
  return {static_cast<int>(x0), static_cast<int>(y0), static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)};
}

uint32_t PremulArgb(uint32_t argb, bool transparent) {
  const uint32_t a = transparent ? argb >> 24 : 255;
  if (a == 255) return argb | 0xff000000u;
  // Adding 127 rounds to nearest: 200 at alpha 128 gives 25727 / 255 = 100.
  auto mul = [a](uint32_t c) { return (c * a + 127) / 255; };
  return (a << 24) | (mul(Channel(argb, 16)) << 16) | (mul(Channel(argb, 8)) << 8) | mul(Channel(argb, 0));
}

uint32_t StraightArgb(uint32_t px) {
  const uint32_t a = px >> 24;
  if (a == 255) return px;
  if (a == 0) return 0;
  // Undoing that example gives (25500 + 63) / 128 = 199, one less than the 200 put in. The cap
  // keeps a channel larger than its alpha from spilling into its neighbour.
  auto div = [a](uint32_t c) { return std::min<uint32_t>(255, (c * 255 + (a - 1) / 2) / a); };
  return (a << 24) | (div(Channel(px, 16)) << 16) | (div(Channel(px, 8)) << 8) | div(Channel(px, 0));
}

uint32_t GetPixel32(const Image& img, int x, int y) {
  if (x < 0 || y < 0 || x >= img.width || y >= img.height) return 0;
  // An opaque image's pixels are read as stored (only a threshold copy puts a
  // translucent one there).
  const uint32_t px = Row(img, y)[x];
  return img.opaque ? px : StraightArgb(px);
}

void SetPixel32(Image& img, int x, int y, uint32_t argb, bool transparent) {
  if (x < 0 || y < 0 || x >= img.width || y >= img.height) return;
  Row(img, y)[x] = PremulArgb(argb, transparent);
  img.serial = NewImageSerial();
}

void FillPixels(Image& img, PixelRect r, uint32_t argb, bool transparent) {
  r = ClipToImage(img, r);
  if (r.Empty()) return;
  const uint32_t px = PremulArgb(argb, transparent);
  for (int y = r.y; y < r.y + r.h; ++y) std::fill_n(Row(img, y) + r.x, r.w, px);
  img.serial = NewImageSerial();
}

void TransformPixels(Image& img, PixelRect r, const CxForm& cx) {
  r = ClipToImage(img, r);
  if (r.Empty()) return;
  // A multiplier of 0.5 becomes 128. The clamp also keeps the later product with a channel of up
  // to 255 well inside 32 bits.
  auto fixed = [](float m) { return static_cast<int32_t>(std::clamp(m * 256.0f, -32768.0f, 32767.0f)); };
  auto offset = [](float a) { return static_cast<int32_t>(std::clamp(a, -32768.0f, 32767.0f)); };
  const int32_t rm = fixed(cx.rm), gm = fixed(cx.gm), bm = fixed(cx.bm), am = fixed(cx.am);
  const int32_t ra = offset(cx.ra), ga = offset(cx.ga), ba = offset(cx.ba), aa = offset(cx.aa);
  if (rm == 256 && gm == 256 && bm == 256 && am >= 256 && ra == 0 && ga == 0 && ba == 0 && aa == 0) return;
  auto apply = [](uint32_t c, int32_t m, int32_t a) {
    // Clamping waits until the offset is in: 200 doubled less 250 gives 150, where clamping first
    // would give 5.
    const int32_t v = ((static_cast<int32_t>(c) * m) >> 8) + a;
    return static_cast<uint32_t>(std::clamp(v, 0, 255));
  };
  for (int y = r.y; y < r.y + r.h; ++y) {
    uint32_t* row = Row(img, y) + r.x;
    for (int x = 0; x < r.w; ++x) {
      // Skipped even when the alpha offset is positive, so an offset cannot make empty pixels
      // appear.
      if ((row[x] >> 24) == 0) continue;
      const uint32_t s = StraightArgb(row[x]);
      const uint32_t out = (apply(Channel(s, 24), am, aa) << 24) | (apply(Channel(s, 16), rm, ra) << 16) |
                           (apply(Channel(s, 8), gm, ga) << 8) | apply(Channel(s, 0), bm, ba);
      row[x] = PremulArgb(out, !img.opaque);
    }
  }
  img.serial = NewImageSerial();
}

void CopyPixelRect(Image& dst, const Image& src, PixelRect r, int dx, int dy, bool mergeAlpha, bool dstTransparent) {
  // Cut the source rectangle to the source, then the destination to the destination.
  PixelRect s = ClipToImage(src, r);
  if (s.Empty()) return;
  // Whatever was cut from the source's left or top moves the target equally: r.x = -3 with dx = 10
  // starts at 13.
  int64_t tx = static_cast<int64_t>(dx) + (s.x - r.x), ty = static_cast<int64_t>(dy) + (s.y - r.y);
  const int64_t cx0 = std::max<int64_t>(0, tx), cy0 = std::max<int64_t>(0, ty);
  const int64_t cx1 = std::min<int64_t>(dst.width, tx + s.w), cy1 = std::min<int64_t>(dst.height, ty + s.h);
  if (cx1 <= cx0 || cy1 <= cy0) return;
  const int w = static_cast<int>(cx1 - cx0), h = static_cast<int>(cy1 - cy0);
  const int sx = s.x + static_cast<int>(cx0 - tx), sy = s.y + static_cast<int>(cy0 - ty);
  // Through a copy when the two overlap in the same image.
  std::vector<uint32_t> tmp;
  const uint32_t* from = Row(src, 0);
  size_t fromStride = static_cast<size_t>(src.width);
  int fx = sx, fy = sy;
  // Tests for the same image, not for real overlap; without the copy, moving rows down would read
  // rows already overwritten.
  if (&dst == &src) {
    tmp.resize(static_cast<size_t>(w) * h);
    for (int y = 0; y < h; ++y) std::memcpy(&tmp[static_cast<size_t>(y) * w], Row(src, sy + y) + sx, static_cast<size_t>(w) * 4);
    from = tmp.data();
    fromStride = static_cast<size_t>(w);
    fx = fy = 0;
  }
  for (int y = 0; y < h; ++y) {
    const uint32_t* srow = from + static_cast<size_t>(fy + y) * fromStride + fx;
    uint32_t* drow = Row(dst, static_cast<int>(cy0) + y) + cx0;
    for (int x = 0; x < w; ++x) {
      const uint32_t p = srow[x];
      if (mergeAlpha) {
        const uint32_t inv = 255 - (p >> 24);
        // Source-over on premultiplied values: 100 at alpha 128 over 200 gives 100 + (200 * 127 +
        // 127) / 255 = 200.
        auto over = [&](int shift) { return Channel(p, shift) + (Channel(drow[x], shift) * inv + 127) / 255; };
        drow[x] = (std::min<uint32_t>(255, over(24)) << 24) | (over(16) << 16) | (over(8) << 8) | over(0);
      } else {
        // For an opaque destination the colour returns to full strength before alpha becomes 255;
        // a fully transparent source pixel therefore lands as opaque black.
        drow[x] = dstTransparent ? p : PremulArgb(StraightArgb(p), false);
      }
    }
  }
  dst.serial = NewImageSerial();
}

}  // namespace lumadex::swf
