// The pixel operations behind BitmapData's scroll, threshold, merge, compare, dissolve,
// noise and hit tests, where the movies' cases do not reach: real moves, overlapping sources and
// destinations, and regions cut by both images.
#include <gtest/gtest.h>

#include <cstdlib>

#include "player/swf/render/BitmapOps.h"
#include "player/swf/render/Turbulence.h"

namespace lumadex::swf {
namespace {

Image Make(int w, int h, bool transparent, uint32_t fill) {
  Image img;
  img.width = w;
  img.height = h;
  img.opaque = !transparent;
  img.bgra.resize(static_cast<size_t>(w) * h * 4);
  FillPixels(img, {0, 0, w, h}, fill, transparent);
  return img;
}

// Each pixel numbered by its place: 0xFF0000yx.
Image Numbered(int w, int h) {
  Image img = Make(w, h, false, 0);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) SetPixel32(img, x, y, 0xFF000000u | (y << 4) | x, false);
  return img;
}

TEST(BitmapOps, ScrollMovesPixelsAndLeavesTheUncoveredPart) {
  struct Case {
    int dx, dy;
    int x, y;       // a pixel to read after the move
    uint32_t want;  // its colour
  } cases[] = {
      {1, 0, 0, 0, 0xFF000000},  // nothing moved onto column 0: it keeps its pixel
      {1, 0, 1, 0, 0xFF000000},  // column 0 moved right
      {1, 0, 3, 2, 0xFF000022},
      {-2, -1, 0, 0, 0xFF000012},
      {-2, -1, 3, 2, 0xFF000023},  // left behind
      {0, 5, 2, 2, 0xFF000022},    // moved off entirely: unchanged
  };
  for (const Case& c : cases) {
    Image img = Numbered(4, 3);
    ScrollPixels(img, c.dx, c.dy);
    EXPECT_EQ(GetPixel32(img, c.x, c.y), c.want) << c.dx << "," << c.dy << " at " << c.x << "," << c.y;
  }
}

TEST(BitmapOps, DissolveTouchesEachPixelOnceInAnOrderTheSeedSets) {
  struct Case {
    const char* what;
    PixelRect r;
    int dx, dy;
    int64_t count;
    int want;  // pixels of the 9 x 7 destination changed
  } cases[] = {
      {"some", {0, 0, 9, 7}, 0, 0, 20, 20},
      {"all but one", {0, 0, 9, 7}, 0, 0, 62, 62},
      {"more than there are", {0, 0, 9, 7}, 0, 0, 1000, 63},
      {"none", {0, 0, 9, 7}, 0, 0, 0, 0},
      {"a rectangle cut by the destination", {2, 1, 5, 5}, 6, 4, 1000, 9},
      {"a rectangle past the source", {-3, 0, 5, 2}, 0, 0, 1000, 4},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    for (uint32_t seed : {0u, 1u, 12345u}) {
      Image dst = Make(9, 7, true, 0x00000000);
      const Image src = Numbered(9, 7);
      const uint32_t next = DissolvePixels(dst, src, c.r, c.dx, c.dy, seed, c.count, false, 0, true);
      int changed = 0;
      for (int y = 0; y < 7; ++y)
        for (int x = 0; x < 9; ++x) {
          const uint32_t p = GetPixel32(dst, x, y);
          if (!p) continue;
          ++changed;
          // Each one from its own place in the rectangle.
          const int sx = static_cast<int>(p & 15), sy = static_cast<int>(p >> 4 & 15);
          EXPECT_EQ(sx - c.r.x + c.dx, x);
          EXPECT_EQ(sy - c.r.y + c.dy, y);
        }
      EXPECT_EQ(changed, c.want) << "seed " << seed;
      // Going on from the seed returned picks the pixels not yet taken first.
      if (c.want == 20) {
        DissolvePixels(dst, src, c.r, c.dx, c.dy, next, 43, false, 0, true);
        for (int y = 0; y < 7; ++y)
          for (int x = 0; x < 9; ++x) EXPECT_NE(GetPixel32(dst, x, y), 0u) << x << "," << y;
      }
    }
  }
  // From itself, the pixels take the fill colour; an opaque image keeps alpha 255.
  Image own = Make(4, 4, false, 0xFF112233);
  DissolvePixels(own, own, {0, 0, 4, 4}, 0, 0, 7, 16, true, 0x80445566, false);
  EXPECT_EQ(GetPixel32(own, 3, 3), 0xFF445566u);
  EXPECT_EQ(GetPixel32(own, 0, 0), 0xFF445566u);
}

TEST(BitmapOps, NoiseFillsTheChannelsChosenAndTilesWhenStitched) {
  struct Case {
    int channels;
    bool gray, transparent;
    bool red, green, blue, alpha;  // which channels vary (the rest: colour 0, alpha 255)
  } cases[] = {
      {7, false, true, true, true, true, false},   {2, false, true, false, true, false, false},
      {1 | 4 | 8, false, true, true, false, true, true}, {8, false, true, false, false, false, true},
      {8, false, false, false, false, false, false},  // an opaque image has no alpha to fill
      {0, true, true, true, true, true, false},    // grey ignores the colours chosen
      {15, true, true, true, true, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "channels " << c.channels << (c.gray ? " grey" : "") << (c.transparent ? "" : " opaque"));
    NoiseParams p;
    p.baseX = 20;
    p.baseY = 30;
    p.octaves = 3;
    p.seed = 42;
    p.channels = c.channels;
    p.gray = c.gray;
    Image img = Make(32, 24, c.transparent, 0);
    PerlinNoise(img, c.transparent, p);
    bool varies[4] = {false, false, false, false};
    for (int y = 0; y < 24; ++y)
      for (int x = 0; x < 32; ++x) {
        const uint32_t px = reinterpret_cast<const uint32_t*>(img.bgra.data())[y * 32 + x];
        const uint32_t a = px >> 24;
        for (int k = 0; k < 3; ++k) {
          const uint32_t v = px >> (16 - 8 * k) & 255;
          EXPECT_LE(v, a);  // premultiplied
          varies[k] = varies[k] || v != 0;
        }
        varies[3] = varies[3] || a != 255;
        if (c.gray) EXPECT_TRUE((px >> 16 & 255) == (px >> 8 & 255) && (px >> 8 & 255) == (px & 255));
      }
    EXPECT_EQ(varies[0], c.red);
    EXPECT_EQ(varies[1], c.green);
    EXPECT_EQ(varies[2], c.blue);
    EXPECT_EQ(varies[3], c.alpha);
  }

  // The seed decides the picture; stitched, the right edge runs on into the left one as
  // smoothly as neighbouring pixels do.
  NoiseParams p;
  p.baseX = p.baseY = 9;
  p.octaves = 2;
  p.seed = 7;
  p.stitch = true;
  auto make = [&](int32_t seed) {
    p.seed = seed;
    Image img = Make(40, 40, false, 0);
    PerlinNoise(img, false, p);
    return img;
  };
  const Image a = make(7), b = make(7), other = make(8);
  EXPECT_EQ(a.bgra, b.bgra);
  EXPECT_NE(a.bgra, other.bgra);
  auto red = [&](int x, int y) { return static_cast<int>(GetPixel32(a, x, y) >> 16 & 255); };
  int inner = 0, across = 0;
  for (int y = 0; y < 40; ++y) {
    for (int x = 1; x < 40; ++x) inner = std::max(inner, std::abs(red(x, y) - red(x - 1, y)));
    across = std::max(across, std::abs(red(0, y) - red(39, y)));
  }
  EXPECT_LE(across, inner + 2);
}

TEST(BitmapOps, ThresholdCountsPassesAndReadsTheSourceBeforeWriting) {
  Image img = Numbered(4, 1);
  // Within the same image, one step right: every pixel tested is an original one.
  const int passed = ThresholdPixels(img, img, {0, 0, 4, 1}, 1, 0, ThresholdOp::kGreaterEqual, 0x01, 0xFFFF0000,
                                     0xFF, true);
  EXPECT_EQ(passed, 2);  // the source pixels 1 and 2 land on the image (3 falls off)
  EXPECT_EQ(GetPixel32(img, 0, 0), 0xFF000000u);
  EXPECT_EQ(GetPixel32(img, 1, 0), 0xFF000000u);  // source 0 failed and was copied
  EXPECT_EQ(GetPixel32(img, 2, 0), 0xFFFF0000u);
  EXPECT_EQ(GetPixel32(img, 3, 0), 0xFFFF0000u);
}

TEST(BitmapOps, MergeWeighsEachChannelOnItsOwn) {
  Image dst = Make(2, 2, false, 0xFF000000);
  const Image src = Make(2, 2, false, 0xFFFFFFFF);
  const int mult[4] = {256, 128, 0, 256};
  MergePixels(dst, src, {0, 0, 2, 2}, 1, 1, mult, false);
  EXPECT_EQ(GetPixel32(dst, 0, 0), 0xFF000000u);  // outside the destination region
  EXPECT_EQ(GetPixel32(dst, 1, 1), 0xFFFF7F00u);
}

TEST(BitmapOps, CompareNamesColourDifferencesBeforeAlphaOnes) {
  Image a = Make(3, 1, true, 0xFF102030), b = Make(3, 1, true, 0xFF102030), out = Make(3, 1, true, 0);
  SetPixel32(a, 1, 0, 0xFF203040, true);
  SetPixel32(b, 2, 0, 0x80102030, true);
  SetPixel32(a, 2, 0, 0xFF102030, true);
  EXPECT_TRUE(ComparePixels(a, b, out));
  EXPECT_EQ(GetPixel32(out, 0, 0), 0u);
  EXPECT_EQ(GetPixel32(out, 1, 0), 0xFF101010u);
  EXPECT_EQ(GetPixel32(out, 2, 0) >> 24, 0x7Fu);
  EXPECT_FALSE(ComparePixels(a, a, out));
}

TEST(BitmapOps, HitTestsNeedOverlapAndAlpha) {
  Image a = Make(4, 4, true, 0), b = Make(2, 2, true, 0xFFFFFFFF);
  SetPixel32(a, 3, 3, 0x80FFFFFF, true);
  EXPECT_TRUE(BitmapsHit(a, 0, 0, 0x80, b, 3, 3, 1));
  EXPECT_FALSE(BitmapsHit(a, 0, 0, 0x81, b, 3, 3, 1));  // not solid enough
  EXPECT_FALSE(BitmapsHit(a, 0, 0, 1, b, 4, 4, 1));     // no overlap
  EXPECT_FALSE(BitmapsHit(a, 10, 10, 1, b, -100, -100, 1));
  EXPECT_FALSE(PixelHit(a, 0, 0, 0));  // transparent pixels never hit
  EXPECT_TRUE(PixelHit(a, 3, 3, 0));
  EXPECT_FALSE(PixelHit(a, 4, 3, 0));
}

TEST(BitmapOps, ColorBoundsEncloseWhatMatches) {
  Image img = Make(5, 4, false, 0xFF000000);
  SetPixel32(img, 1, 2, 0xFFFF0000, false);
  SetPixel32(img, 3, 1, 0xFFFF0000, false);
  const PixelRect found = ColorBounds(img, 0x00FF0000, 0x00FF0000, true);
  EXPECT_EQ(found.x, 1);
  EXPECT_EQ(found.y, 1);
  EXPECT_EQ(found.w, 3);
  EXPECT_EQ(found.h, 2);
  EXPECT_TRUE(ColorBounds(img, 0xFFFFFFFF, 0x12345678, true).Empty());
  EXPECT_EQ(ColorBounds(img, 0x00FF0000, 0x00FF0000, false).w, 5);
}

}  // namespace
}  // namespace lumadex::swf
