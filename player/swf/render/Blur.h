#pragma once
// Box blurs as Flash draws its blur filters: `passes` boxes `size` pixels wide along the
// rows and as many along the columns. A fractional size weights the two end pixels of
// the box by what the box covers of them, so sizes grow smoothly; a size of 1 or less
// leaves its direction alone. Running sums make a pass cost the same at any size; rows
// are blurred as the columns of the transposed picture, and columns sixteen bytes at a
// time with SSE2, the plain code giving the same bytes.
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumadex::swf {

// One pass of one direction: pixels up to `reach` away count fully, the two at
// `reach` + 1 by `edge`; the sum is scaled by `full` (1 / size). Boxes reaching at most
// kWholeReach weigh in whole numbers instead, the sum by `weight` and the two ends by
// `edgeWeight`, then shifted right by `shift` with rounding: their sums of bytes fit in
// 15 bits, which lets SSE2 take sixteen at a time in 16-bit lanes. The weights of a
// whole box add up to 2^shift, so a flat picture stays as it is.
constexpr int kWholeReach = 63;

struct BoxKernel {
  int reach = 0;
  float full = 1, edge = 0;
  bool whole = false;
  int weight = 0, edgeWeight = 0, shift = 0;
  bool active = false;
};

BoxKernel BoxFor(float size);

// How far `passes` boxes of `size` carry a pixel, in whole pixels.
int BlurReach(float size, int passes);

struct BlurScratch {
  std::vector<uint8_t> image, line, bytes;
  std::vector<int32_t> sums;
  std::vector<uint16_t> smallSums;
};

// Blurs `h` rows of `w` premultiplied pixels (stride `w`) in place.
void BlurPixels(uint32_t* px, int w, int h, float sizeX, float sizeY, int passes, BlurScratch& scratch);

// Blurs an 8-bit plane of `h` rows of `w` bytes in place. Samples outside the plane count
// as `outside` (0, or 255 for an inverted alpha plane, whose outside is all covered).
void BlurPlane(uint8_t* p, int w, int h, float sizeX, float sizeY, int passes, uint8_t outside, BlurScratch& scratch);

}  // namespace lumadex::swf
