/*
 * Tests, merges, dissolves, scrolls and compares premultiplied images, handling each pixel as one
 * 32-bit value with alpha on top. The operations that write from a source rectangle first cut it
 * to both images with MapSpan, then copy the source pixels out with TakeSpan, and only then write,
 * so source and destination may be one image. Merging and comparing go through straight colour and
 * back, while thresholds, colour bounds and hit tests read the stored values.
 */
#include "player/swf/render/BitmapOps.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace lumadex::swf {

namespace {

// Does no range check: `y` must lie inside the image and `bgra` must hold width * height pixels.
inline uint32_t* Row(Image& img, int y) { return reinterpret_cast<uint32_t*>(img.bgra.data()) + static_cast<size_t>(y) * img.width; }
inline const uint32_t* Row(const Image& img, int y) {
  return reinterpret_cast<const uint32_t*>(img.bgra.data()) + static_cast<size_t>(y) * img.width;
}
inline uint32_t Channel(uint32_t v, int shift) { return (v >> shift) & 0xff; }

// The source pixels of a span, copied out so that the destination may be the source.
std::vector<uint32_t> TakeSpan(const Image& src, const PixelSpan& s) {
  // Packed without gaps, so pixel (x, y) of the span is at y * w + x. The span must be non-empty
  // and inside `src`, as MapSpan returns it.
  std::vector<uint32_t> out(static_cast<size_t>(s.w) * s.h);
  for (int y = 0; y < s.h; ++y) std::memcpy(&out[static_cast<size_t>(y) * s.w], Row(src, s.sy + y) + s.sx, static_cast<size_t>(s.w) * 4);
  return out;
}

// The comparison is unsigned, so with alpha in the mask a more opaque pixel always ranks higher.
bool Passes(ThresholdOp op, uint32_t v, uint32_t t) {
  switch (op) {
    case ThresholdOp::kLess: return v < t;
    case ThresholdOp::kLessEqual: return v <= t;
    case ThresholdOp::kGreater: return v > t;
    case ThresholdOp::kGreaterEqual: return v >= t;
    case ThresholdOp::kEqual: return v == t;
    case ThresholdOp::kNotEqual: return v != t;
  }
  return false;
}

}  // namespace

PixelSpan MapSpan(const Image& dst, const Image& src, PixelRect r, int dx, int dy) {
  const PixelRect s = ClipToImage(src, r);
  if (s.Empty()) return {};
  // Whatever clipping took off the left or top of `r` shifts the target by the same amount. The
  // sums are 64-bit because script-sized offsets could overflow an int.
  const int64_t tx = static_cast<int64_t>(dx) + (s.x - r.x), ty = static_cast<int64_t>(dy) + (s.y - r.y);
  const int64_t x0 = std::max<int64_t>(0, tx), y0 = std::max<int64_t>(0, ty);
  const int64_t x1 = std::min<int64_t>(dst.width, tx + s.w), y1 = std::min<int64_t>(dst.height, ty + s.h);
  if (x1 <= x0 || y1 <= y0) return {};
  // What the destination cuts off at its left or top is skipped in the source as well: with r.x =
  // -3 clipped to 0 and dx = -5, tx is -2, so the span starts at source column 2 and destination
  // column 0.
  return {s.x + static_cast<int>(x0 - tx), s.y + static_cast<int>(y0 - ty), static_cast<int>(x0), static_cast<int>(y0),
          static_cast<int>(x1 - x0), static_cast<int>(y1 - y0)};
}

int ThresholdPixels(Image& dst, const Image& src, PixelRect r, int dx, int dy, ThresholdOp op, uint32_t threshold,
                    uint32_t color, uint32_t mask, bool copySource) {
  const PixelSpan s = MapSpan(dst, src, r, dx, dy);
  if (s.Empty()) return 0;
  const std::vector<uint32_t> from = TakeSpan(src, s);
  const uint32_t fill = PremulArgb(color, true);  // its alpha kept, even in an opaque image
  // The threshold is masked like the pixels: mask 0x00FF0000 with threshold 0x00800000 and kLess
  // picks pixels whose stored red is below 0x80.
  const uint32_t t = threshold & mask;
  int count = 0;
  for (int y = 0; y < s.h; ++y) {
    uint32_t* row = Row(dst, s.dy + y) + s.dx;
    for (int x = 0; x < s.w; ++x) {
      const uint32_t p = from[static_cast<size_t>(y) * s.w + x];
      if (Passes(op, p & mask, t)) {
        row[x] = fill;
        ++count;
      } else if (copySource) {
        row[x] = p;  // as stored, even into an opaque image
      }
    }
  }
  // Caches key on the serial, so without a new one they would go on showing the old pixels.
  dst.serial = NewImageSerial();
  return count;
}

void MergePixels(Image& dst, const Image& src, PixelRect r, int dx, int dy, const int (&mult)[4], bool dstTransparent) {
  const PixelSpan s = MapSpan(dst, src, r, dx, dy);
  if (s.Empty()) return;
  const std::vector<uint32_t> from = TakeSpan(src, s);
  // Shifts in the order of `mult`: red, green, blue, alpha.
  constexpr int kShift[4] = {16, 8, 0, 24};
  for (int y = 0; y < s.h; ++y) {
    uint32_t* row = Row(dst, s.dy + y) + s.dx;
    for (int x = 0; x < s.w; ++x) {
      const uint32_t a = StraightArgb(from[static_cast<size_t>(y) * s.w + x]), b = StraightArgb(row[x]);
      uint32_t out = 0;
      for (int c = 0; c < 4; ++c) {
        // With 200 over 100 and m = 64 this gives (12800 + 19200) >> 8 = 125; m = 256 yields the
        // source exactly. For m in 0..256 the sum never exceeds 255 * 256, so no channel spills
        // into the next.
        const uint32_t m = static_cast<uint32_t>(mult[c]);
        out |= ((Channel(a, kShift[c]) * m + Channel(b, kShift[c]) * (256 - m)) >> 8) << kShift[c];
      }
      row[x] = PremulArgb(out, dstTransparent);
    }
  }
  dst.serial = NewImageSerial();
}

uint32_t DissolvePixels(Image& dst, const Image& src, PixelRect r, int dx, int dy, uint32_t seed, int64_t count,
                        bool fromItself, uint32_t fill, bool dstTransparent) {
  const PixelSpan s = MapSpan(dst, src, r, dx, dy);
  if (s.Empty() || count <= 0) return seed;
  const uint64_t n = static_cast<uint64_t>(s.w) * static_cast<uint64_t>(s.h);
  // The loop below ends only because of this cap: it stops after `count` pixels inside the span,
  // and one cycle holds just n of them.
  count = std::min<int64_t>(count, static_cast<int64_t>(n));
  // The order: x -> 5x + c modulo a power of two at least n, with c odd, passes through
  // every number below that power once; numbers past the span are skipped. The seed is
  // where on that cycle to start, so the seed returned goes on where this call ended.
  uint64_t size = 2;
  while (size < n) size <<= 1;
  // `size` is at least 2, so the mask keeps the constant's lowest bit and c stays odd, as the full
  // cycle requires.
  const uint64_t mask = size - 1, c = 0x3B9ACA07u & mask;
  uint64_t x = seed & mask;
  const std::vector<uint32_t> from = TakeSpan(src, s);
  const uint32_t fillPx = PremulArgb(fill, dstTransparent);
  for (int64_t done = 0; done < count;) {
    // For a 3 x 2 span n is 6, size 8 and c 7; from seed 0, x runs 7, 2, 1, 4, 3, 6, 5, 0. The 7
    // and 6 are skipped, and 4 stands for column 1 of row 1.
    x = (x * 5 + c) & mask;
    if (x >= n) continue;
    ++done;
    const int px = static_cast<int>(x % static_cast<uint64_t>(s.w)), py = static_cast<int>(x / static_cast<uint64_t>(s.w));
    uint32_t v = fillPx;
    if (!fromItself) {
      v = from[x];
      if (!dstTransparent) v = PremulArgb(StraightArgb(v), false);
    }
    Row(dst, s.dy + py)[s.dx + px] = v;
  }
  // The next call continues this cycle only if its span has the same size, since mask and c follow
  // from n.
  return static_cast<uint32_t>(x);
}

void ScrollPixels(Image& img, int dx, int dy) {
  // Mapping the image onto itself cuts off what would leave it: at width 10 and dx = 3, columns
  // 0..6 move to 3..9 and columns 0..2 keep their pixels.
  const PixelSpan s = MapSpan(img, img, {0, 0, img.width, img.height}, dx, dy);
  if (s.Empty()) return;
  const std::vector<uint32_t> from = TakeSpan(img, s);
  for (int y = 0; y < s.h; ++y)
    std::memcpy(Row(img, s.dy + y) + s.dx, &from[static_cast<size_t>(y) * s.w], static_cast<size_t>(s.w) * 4);
  img.serial = NewImageSerial();
}

PixelRect ColorBounds(const Image& img, uint32_t mask, uint32_t color, bool find) {
  int x0 = img.width, y0 = img.height, x1 = -1, y1 = -1;
  // For an opaque image a color with bits outside the mask can match nothing: 0xFF123456 under
  // mask 0x00FFFFFF is compared with values whose top byte is 0.
  const uint32_t want = img.opaque ? color : color & mask;
  const uint32_t alpha = color & 0xff000000u;
  for (int y = 0; y < img.height; ++y) {
    const uint32_t* row = Row(img, y);
    for (int x = 0; x < img.width; ++x) {
      const uint32_t px = img.opaque ? (row[x] & 0xffffff) | alpha : row[x];
      // One test serves both modes: it skips mismatches when `find` is set and matches when it is
      // not.
      if (((px & mask) == want) != find) continue;
      x0 = std::min(x0, x);
      x1 = std::max(x1, x);
      y0 = std::min(y0, y);
      y1 = std::max(y1, y);
    }
  }
  // x1 is still -1 only if no pixel counted.
  if (x1 < 0) return {};
  return {x0, y0, x1 - x0 + 1, y1 - y0 + 1};
}

// Sizes are not checked: `b` must have the size of `a`, and `out` must be allocated to it
// beforehand.
bool ComparePixels(const Image& a, const Image& b, Image& out) {
  bool differ = false;
  for (int y = 0; y < a.height; ++y) {
    const uint32_t *ra = Row(a, y), *rb = Row(b, y);
    uint32_t* ro = Row(out, y);
    for (int x = 0; x < a.width; ++x) {
      const uint32_t pa = StraightArgb(ra[x]), pb = StraightArgb(rb[x]);
      uint32_t d = 0;
      if ((pa & 0xffffff) != (pb & 0xffffff)) {
        d = 0xff000000u;
        // Differences wrap modulo 256 without borrowing from the next channel: 0x10 - 0x20 gives
        // 0xF0.
        for (int shift : {16, 8, 0}) d |= ((Channel(pa, shift) - Channel(pb, shift)) & 0xff) << shift;
      } else if (pa != pb) {
        // Reached only when the colours agree, so just alpha differs: 0x80 against 0xFF gives
        // 0x81FFFFFF.
        d = (((pa >> 24) - (pb >> 24)) & 0xff) << 24 | 0xffffff;
      }
      differ |= d != 0;
      ro[x] = PremulArgb(d, true);
    }
  }
  out.serial = NewImageSerial();
  return differ;
}

namespace {
// A fully transparent pixel is never hit, whatever the threshold.
inline bool Solid(uint32_t px, int threshold) { return static_cast<int>(px >> 24) >= std::max(threshold, 1); }
}  // namespace

bool PixelHit(const Image& img, int x, int y, int threshold) {
  if (x < 0 || y < 0 || x >= img.width || y >= img.height) return false;
  return Solid(Row(img, y)[x], threshold);
}

bool BitmapsHit(const Image& a, int ax, int ay, int aThreshold, const Image& b, int bx, int by, int bThreshold) {
  // The overlap in a's pixels.
  const int64_t ox = static_cast<int64_t>(bx) - ax, oy = static_cast<int64_t>(by) - ay;
  // With `a` at 10 and 8 wide, and `b` at 15 and 6 wide, ox is 5 and columns 5..7 of `a` meet
  // columns 0..2 of `b`. Without overlap the ranges are empty and the result is false.
  const int64_t x0 = std::max<int64_t>(0, ox), y0 = std::max<int64_t>(0, oy);
  const int64_t x1 = std::min<int64_t>(a.width, ox + b.width), y1 = std::min<int64_t>(a.height, oy + b.height);
  for (int64_t y = y0; y < y1; ++y) {
    const uint32_t *ra = Row(a, static_cast<int>(y)), *rb = Row(b, static_cast<int>(y - oy));
    for (int64_t x = x0; x < x1; ++x)
      if (Solid(ra[x], aThreshold) && Solid(rb[x - ox], bThreshold)) return true;
  }
  return false;
}

}  // namespace lumadex::swf
