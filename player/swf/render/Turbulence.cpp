/*
 * Fills an image with seeded gradient noise. PerlinNoise builds one Lattice from the seed, turns
 * cell sizes into frequencies, settles which channels to compute, then sums octaves of Noise for
 * each pixel and packs the results. The lattice does not change once built and serves all pixels
 * and channels, while a Tile is set up anew for each channel of a pixel and doubled after each
 * octave. The same seed and parameters give the same picture.
 */
#include "player/swf/render/Turbulence.h"

#include <algorithm>
#include <cmath>


namespace lumadex::swf {

namespace {

constexpr int kPoints = 256;             // lattice points per axis
constexpr int kMask = kPoints - 1;
constexpr double kShift = 4096;          // keeps lattice coordinates positive
constexpr int32_t kModulus = 2147483647; // the Park-Miller generator: 16807 x mod (2^31 - 1)

// Multiplies without leaving 32 bits, because 2147483647 is 16807 * 127773 + 2836. With s = 127773
// the first term is 0 and the second 2836, so the result is -2836 + 2147483647 = 2147480811. The
// state must not be 0, from which the generator never gets away.
int32_t NextRandom(int32_t s) {
  s = 16807 * (s % 127773) - 2836 * (s / 127773);
  return s <= 0 ? s + kModulus : s;
}

struct Lattice {
  // The tables repeat their start past entry 255, so Noise can add two masked indices (at most
  // 510) without masking the sum.
  int order[2 * kPoints + 2];
  double grad[4][2 * kPoints + 2][2];

  explicit Lattice(int32_t seed) {
    // Brings the seed into 1 to 2^31 - 2: 0 becomes 1 and -5 becomes 6. Taking the remainder
    // before negating keeps the lowest 32-bit value from overflowing.
    if (seed <= 0) seed = -(seed % (kModulus - 1)) + 1;
    if (seed > kModulus - 1) seed = kModulus - 1;
    // The gradients of all four sets are drawn before the shuffle, even for channels not chosen.
    // Another order of draws would change the picture a seed gives.
    for (auto& g : grad) {
      for (int i = 0; i < kPoints; ++i) {
        order[i] = i;
        for (int j = 0; j < 2; ++j) {
          seed = NextRandom(seed);
          // Gives a component from -1 to just under 1: a remainder of 384 becomes (384 - 256) /
          // 256 = 0.5.
          g[i][j] = static_cast<double>(seed % (2 * kPoints) - kPoints) / kPoints;
        }
        const double len = std::sqrt(g[i][0] * g[i][0] + g[i][1] * g[i][1]);
        if (len > 0) {
          g[i][0] /= len;
          g[i][1] /= len;
        }
      }
    }
    // Each entry swaps with one drawn from all 256, not only from those up to i. The table remains
    // a permutation.
    for (int i = kPoints - 1; i > 0; --i) {
      seed = NextRandom(seed);
      std::swap(order[i], order[seed % kPoints]);
    }
    for (int i = 0; i < kPoints + 2; ++i) {
      order[kPoints + i] = order[i];
      for (auto& g : grad) {
        g[kPoints + i][0] = g[i][0];
        g[kPoints + i][1] = g[i][1];
      }
    }
  }
};

// Tiling: lattice coordinates at or past `wrap` go back by `size`.
struct Tile {
  int width = 0, height = 0, wrapX = 0, wrapY = 0;
};

// The slope is 0 at both ends, so neighbouring cells join without a crease. Curve(0.25) is
// 0.15625.
double Curve(double t) { return t * t * (3 - 2 * t); }
double Lerp(double t, double a, double b) { return a + t * (b - a); }

double Noise(const Lattice& l, int ch, double x, double y, const Tile* tile) {
  const double tx = x + kShift, ty = y + kShift;
  // The cast truncates toward zero, which equals rounding down only while the shifted coordinate
  // is positive.
  int bx0 = static_cast<int>(tx), by0 = static_cast<int>(ty);
  int bx1 = bx0 + 1, by1 = by0 + 1;
  const double rx0 = tx - static_cast<int64_t>(tx), ry0 = ty - static_cast<int64_t>(ty);
  const double rx1 = rx0 - 1, ry1 = ry0 - 1;
  if (tile) {
    // With a width of 4 cells and wrapX 4100, corner 4100 goes back to 4096, so the last column's
    // right side uses the gradients of the first column's left side.
    if (bx0 >= tile->wrapX) bx0 -= tile->width;
    if (bx1 >= tile->wrapX) bx1 -= tile->width;
    if (by0 >= tile->wrapY) by0 -= tile->height;
    if (by1 >= tile->wrapY) by1 -= tile->height;
  }
  // 4096 is a multiple of 256, so the shift does not change which lattice point is meant.
  bx0 &= kMask;
  bx1 &= kMask;
  by0 &= kMask;
  by1 &= kMask;
  const int i = l.order[bx0], j = l.order[bx1];
  const auto& g = l.grad[ch];
  auto dot = [&](int b, double rx, double ry) { return rx * g[b][0] + ry * g[b][1]; };
  const double sx = Curve(rx0), sy = Curve(ry0);
  const double a = Lerp(sx, dot(l.order[i + by0], rx0, ry0), dot(l.order[j + by0], rx1, ry0));
  const double b = Lerp(sx, dot(l.order[i + by1], rx0, ry1), dot(l.order[j + by1], rx1, ry1));
  return Lerp(sy, a, b);
}

}  // namespace

void PerlinNoise(Image& img, bool transparent, const NoiseParams& p) {
  const int w = img.width, h = img.height;
  if (w <= 0 || h <= 0) return;
  const Lattice lattice(p.seed);
  // A cell size of 0 gives frequency 0, so the noise does not vary along that axis.
  double fx = p.baseX != 0 ? 1 / p.baseX : 0, fy = p.baseY != 0 ? 1 / p.baseY : 0;
  if (p.stitch) {
    // Frequencies nudged so that a whole number of cells spans the image.
    auto fit = [](double f, int size) {
      if (f == 0) return f;
      // For 100 pixels and cells of 30, 3.33 cells fit, so lo is 0.03 and hi 0.04. The ratios are
      // 1.11 and 1.2, so lo wins and 3 cells span the image. When less than one cell fits, lo is 0
      // and hi gives one whole cell.
      const double lo = std::floor(size * f) / size, hi = std::ceil(size * f) / size;
      return lo > 0 && f / lo < hi / f ? lo : hi;
    };
    fx = fit(fx, w);
    fy = fit(fy, h);
  }
  const int octaves = std::clamp(p.octaves, 0, 32);
  const bool alpha = transparent && (p.channels & 8);
  // The channels computed and the gradients each takes: the colours chosen take the
  // first ones in turn (grey, one), the alpha the one after all colours (the second in
  // grey, else the fourth).
  struct Part {
    int channel, gradients;
  } parts[4];
  int n = 0;
  if (p.gray) {
    parts[n++] = {0, 0};
  } else {
    for (int c = 0; c < 3; ++c)
      if (p.channels & (1 << c)) parts[n] = {c, n}, ++n;
  }
  if (alpha) parts[n++] = {3, p.gray ? 1 : 3};
  for (int y = 0; y < h; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(img.bgra.data()) + static_cast<size_t>(y) * w;
    for (int x = 0; x < w; ++x) {
      double value[4] = {0, 0, 0, 0};
      for (int k = 0; k < n; ++k) {
        const int ch = parts[k].channel;
        Tile t;
        // Set again for each channel, because the octave loop below doubles these values.
        if (p.stitch) {
          t.width = static_cast<int>(w * fx + 0.5);
          t.height = static_cast<int>(h * fy + 0.5);
          t.wrapX = static_cast<int>(kShift + t.width);
          t.wrapY = static_cast<int>(kShift + t.height);
        }
        double sum = 0, ratio = 1, scale = 1;
        for (int o = 0; o < octaves; ++o) {
          const double ox = o < static_cast<int>(p.offsets.size()) ? p.offsets[static_cast<size_t>(o)].first : 0;
          const double oy = o < static_cast<int>(p.offsets.size()) ? p.offsets[static_cast<size_t>(o)].second : 0;
          const double v =
              Noise(lattice, parts[k].gradients, (x + ox) * fx * scale, (y + oy) * fy * scale, p.stitch ? &t : nullptr);
          sum += (p.fractal ? v : std::fabs(v)) / ratio;
          ratio *= 2;
          scale *= 2;
          if (p.stitch) {
            t.width *= 2;
            // Keeps wrapX equal to 4096 plus the new width: 4100 with width 4 becomes 4104 with
            // width 8.
            t.wrapX = static_cast<int>(2 * t.wrapX - kShift);
            t.height *= 2;
            t.wrapY = static_cast<int>(2 * t.wrapY - kShift);
          }
        }
        // The signed sum is centred, so 0 lands at 127.5, while magnitudes start at 0. Sums that
        // overshoot are clamped when turned into bytes.
        value[ch] = p.fractal ? (sum * 255 + 255) / 2 : sum * 255;
      }
      auto byte = [](double v) { return static_cast<uint32_t>(std::clamp(v, 0.0, 255.0)); };
      uint32_t r = byte(value[0]), g = byte(value[1]), b = byte(value[2]);
      if (p.gray) g = b = r;
      // The noise is stored as the premultiplied pixel itself: colours no higher than
      // the alpha.
      const uint32_t a = alpha ? byte(value[3]) : 255;
      row[x] = a << 24 | std::min(r, a) << 16 | std::min(g, a) << 8 | std::min(b, a);
    }
  }
}

}  // namespace lumadex::swf
