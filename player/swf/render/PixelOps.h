#pragma once
// What scripts do to the pixels of a bitmap (BitmapData): read and write single pixels,
// fill and copy rectangles, colour transforms. Images hold premultiplied BGRA (Bitmap.h);
// scripts see straight ARGB numbers. A colour is premultiplied rounding and brought back
// rounding halves down, so a translucent colour written and read again may lose a step, as in
// Flash. Rectangles are cut to the image; nothing here reads or writes outside it.
#include <cstdint>

#include "player/swf/model/Types.h"
#include "player/swf/render/Bitmap.h"

namespace lumadex::swf {

// A rectangle of whole pixels: x, y, width, height.
struct PixelRect {
  int x = 0, y = 0, w = 0, h = 0;
  bool Empty() const { return w <= 0 || h <= 0; }
};

// `r` cut to the image's area.
PixelRect ClipToImage(const Image& img, PixelRect r);

// Premultiplied BGRA from straight ARGB (opaque images take alpha 255), and back.
uint32_t PremulArgb(uint32_t argb, bool transparent);
uint32_t StraightArgb(uint32_t px);

// The straight ARGB at (x, y) (an opaque image's pixel as stored); 0 outside the image.
uint32_t GetPixel32(const Image& img, int x, int y);
void SetPixel32(Image& img, int x, int y, uint32_t argb, bool transparent);
void FillPixels(Image& img, PixelRect r, uint32_t argb, bool transparent);

// A colour transform as BitmapData.colorTransform applies it: on straight colour, with
// multipliers in 8.8 fixed point and offsets in whole steps, saturating at the end only.
// Fully transparent pixels stay as they are, and a transform that only multiplies alpha
// by 1 or more changes nothing.
void TransformPixels(Image& img, PixelRect r, const CxForm& cx);

// Copies `src`'s rectangle `r` to (dx, dy) of `dst` (which may be `src`). With
// `mergeAlpha`, translucent source pixels are drawn over the destination; otherwise
// they replace it (an opaque destination then takes them as opaque).
void CopyPixelRect(Image& dst, const Image& src, PixelRect r, int dx, int dy, bool mergeAlpha, bool dstTransparent);

}  // namespace lumadex::swf
