#pragma once
// BitmapData.perlinNoise: gradient noise on a lattice of 256 points, seeded by a
// Park-Miller generator, summed over octaves of doubling frequency, for up to four
// channels (red, green, blue, alpha) each with gradients of its own.
#include <cstdint>
#include <utility>
#include <vector>

#include "player/swf/render/Bitmap.h"

namespace lumadex::swf {

struct NoiseParams {
  double baseX = 0, baseY = 0;   // the size of a lattice cell of the first octave, in pixels
  int octaves = 1;
  int32_t seed = 0;
  bool stitch = false;           // the noise tiles across the image's edges
  bool fractal = true;           // signed sum; otherwise the sum of magnitudes (turbulence)
  int channels = 7;              // 1 red, 2 green, 4 blue, 8 alpha
  bool gray = false;             // red, green and blue take one value
  std::vector<std::pair<double, double>> offsets;  // per octave, in pixels
};

// Fills the whole image; an opaque image (or one without the alpha channel chosen)
// takes alpha 255.
void PerlinNoise(Image& img, bool transparent, const NoiseParams& p);

}  // namespace lumadex::swf
