#pragma once
// Decoded planes to the frame buffer's premultiplied BGRA: YUV 4:2:0 (with an optional
// alpha plane) in the BT.601 studio range, as Flash Player converts its video, and the
// BGR rows of Screen Video.
#include <cstdint>

#include "player/swf/render/Bitmap.h"

namespace lumadex::swf::video {

struct Planes {
  const uint8_t* y = nullptr;
  const uint8_t* u = nullptr;
  const uint8_t* v = nullptr;
  const uint8_t* a = nullptr;  // null: opaque
  int yStride = 0, uStride = 0, vStride = 0, aStride = 0;
};

// `width` x `height` pixels of the planes into `out` (resized to fit).
void YuvToBgra(const Planes& p, int width, int height, Image& out);
// Packed 8-bit B, G, R rows.
void Bgr24ToBgra(const uint8_t* rows, int stride, int width, int height, Image& out);

}  // namespace lumadex::swf::video
