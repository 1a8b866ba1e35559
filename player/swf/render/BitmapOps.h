#pragma once
// The BitmapData operations that test or combine pixels: threshold, merge, compare,
// scroll, colour bounds and hit tests. Like PixelOps they work on premultiplied images and
// never read or write outside them; a source may be the destination itself.
#include <cstdint>

#include "player/swf/render/PixelOps.h"

namespace lumadex::swf {

enum class ThresholdOp : uint8_t { kLess, kLessEqual, kGreater, kGreaterEqual, kEqual, kNotEqual };

// Where `src`'s rectangle `r` lands when drawn at (dx, dy) of `dst`, cut to both images.
struct PixelSpan {
  int sx = 0, sy = 0, dx = 0, dy = 0, w = 0, h = 0;
  bool Empty() const { return w <= 0 || h <= 0; }
};
PixelSpan MapSpan(const Image& dst, const Image& src, PixelRect r, int dx, int dy);

// Tests each source pixel as stored (premultiplied) against `threshold`, both masked:
// a pixel that passes becomes `color` in `dst`, one that fails is copied when
// `copySource`, else left; both keep their alpha even in an opaque image. Returns how many passed.
int ThresholdPixels(Image& dst, const Image& src, PixelRect r, int dx, int dy, ThresholdOp op, uint32_t threshold,
                    uint32_t color, uint32_t mask, bool copySource);

// Blends the source into `dst` channel by channel on straight colour:
// (source * m + destination * (256 - m)) / 256, with m per channel (red, green, blue,
// alpha) in 0..256.
void MergePixels(Image& dst, const Image& src, PixelRect r, int dx, int dy, const int (&mult)[4], bool dstTransparent);

// pixelDissolve: `count` pixels of the source rectangle, picked in an order that `seed`
// sets and that visits each pixel once, are copied to their place at (dx, dy) of `dst`
// (or, when the source is `dst` itself, take the colour `fill`, straight ARGB). Returns
// the seed a following call goes on with.
uint32_t DissolvePixels(Image& dst, const Image& src, PixelRect r, int dx, int dy, uint32_t seed, int64_t count,
                        bool fromItself, uint32_t fill, bool dstTransparent);

// Moves the whole image by (dx, dy); what nothing moves onto keeps its pixels.
void ScrollPixels(Image& img, int dx, int dy);

// The bounds of the pixels whose stored value masked equals `color` masked (or, without
// `find`, differs from it); empty when there are none. An opaque image's pixels take the
// alpha of `color`, and `color` is then taken unmasked, as the player does.
PixelRect ColorBounds(const Image& img, uint32_t mask, uint32_t color, bool find);

// Writes to `out` (the size of `a`, transparent) the difference of two images of one
// size: per pixel 0 when equal, 0xff000000 | (a - b) of each colour when the colours
// differ, else (alpha a - alpha b) << 24 | 0xffffff. Returns whether any pixel differs.
bool ComparePixels(const Image& a, const Image& b, Image& out);

// A pixel counts when its alpha is at least the threshold and not 0.
// Whether some pixel of `a` placed at (ax, ay) with alpha >= aThreshold lies on a pixel of
// `b` placed at (bx, by) with alpha >= bThreshold.
bool BitmapsHit(const Image& a, int ax, int ay, int aThreshold, const Image& b, int bx, int by, int bThreshold);

// Whether the pixel (x, y) of the image exists and has alpha >= threshold.
bool PixelHit(const Image& img, int x, int y, int threshold);

}  // namespace lumadex::swf
