// Pixel operations of script bitmaps: colours in and out, rectangles cut to the image,
// colour transforms and copies.
#include <gtest/gtest.h>

#include "player/swf/render/PixelOps.h"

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

TEST(PixelOps, TranslucentColoursLoseAStepOnTheWayBack) {
  struct Case {
    uint32_t in, out;
    bool transparent;
  } cases[] = {
      {0xAABBCCDD, 0xAABBCCDC, true},   // premultiplied rounding, a half dropped on the way back
      {0x12345678, 0x12395571, true},   // small alphas: the way back rounds up past a half
      {0xFF123456, 0xFF123456, true},   // opaque colours are exact
      {0x00FFFFFF, 0x00000000, true},   // nothing of a transparent colour is kept
      {0x12345678, 0xFF345678, false},  // opaque images ignore alpha
  };
  for (const Case& c : cases) {
    Image img = Make(2, 2, c.transparent, 0);
    SetPixel32(img, 1, 1, c.in, c.transparent);
    EXPECT_EQ(GetPixel32(img, 1, 1), c.out) << std::hex << c.in;
  }
}

TEST(PixelOps, RectanglesAreCutToTheImage) {
  Image img = Make(4, 3, true, 0);
  const uint64_t before = img.serial;
  FillPixels(img, {-2, 1, 4, 100}, 0xFF00FF00, true);
  EXPECT_NE(img.serial, before);
  for (int y = 0; y < 3; ++y)
    for (int x = 0; x < 4; ++x) EXPECT_EQ(GetPixel32(img, x, y), (x < 2 && y >= 1) ? 0xFF00FF00u : 0u) << x << "," << y;
  EXPECT_EQ(GetPixel32(img, -1, 0), 0u);
  EXPECT_EQ(GetPixel32(img, 4, 0), 0u);
  EXPECT_TRUE(ClipToImage(img, {5, 0, 10, 10}).Empty());
  EXPECT_TRUE(ClipToImage(img, {0, 0, -3, 2}).Empty());
  // Huge sizes do not overflow.
  PixelRect all = ClipToImage(img, {-2147483647, -2147483647, 2147483647, 2147483647});
  EXPECT_TRUE(all.Empty());
  all = ClipToImage(img, {0, 0, 2147483647, 2147483647});
  EXPECT_EQ(all.w, 4);
  EXPECT_EQ(all.h, 3);
}

TEST(PixelOps, ColorTransformsWorkOnStraightColourAndSaturateAtTheEnd) {
  struct Case {
    CxForm cx;
    uint32_t in, out;
  } cases[] = {
      {{2, 1, 1, 1, 0, 0, 0, 0}, 0xFF402010, 0xFF802010},
      {{1, 1, 1, 2, 0, 0, 0, 0}, 0x80402010, 0x80402010},          // only alpha times 2: nothing
      {{2, 1, 1, 2, 0, 0, 0, 0}, 0x80402010, 0xFF802010},          // with another change: it counts
      {{1, 1, 1, 1, 0, 0, 0, 50}, 0x00000000, 0x00000000},         // transparent pixels stay
      {{1, 1, 1, 1, 32764, -32764, 0, 0}, 0xFF402010, 0xFFFF0010},  // saturation
      {{127.99609375f, 1, 1, 1, -16255, 0, 0, 0}, 0xFF808080, 0xFF808080},  // no clamping in between
  };
  for (const Case& c : cases) {
    Image img = Make(1, 1, true, c.in);
    const uint32_t start = GetPixel32(img, 0, 0);
    TransformPixels(img, {0, 0, 1, 1}, c.cx);
    EXPECT_EQ(GetPixel32(img, 0, 0), c.out) << std::hex << start;
  }
}

TEST(PixelOps, CopiesClipToBothImagesAndHandleOverlap) {
  Image img = Make(4, 1, true, 0);
  for (int x = 0; x < 4; ++x) SetPixel32(img, x, 0, 0xFF000000u | static_cast<uint32_t>(x + 1), true);
  // Within one image, to the right by one: reads what was there before the copy.
  CopyPixelRect(img, img, {0, 0, 4, 1}, 1, 0, false, true);
  EXPECT_EQ(GetPixel32(img, 0, 0), 0xFF000001u);
  EXPECT_EQ(GetPixel32(img, 1, 0), 0xFF000001u);
  EXPECT_EQ(GetPixel32(img, 2, 0), 0xFF000002u);
  EXPECT_EQ(GetPixel32(img, 3, 0), 0xFF000003u);
  // Source partly outside: only the part inside lands, shifted as it was.
  Image dst = Make(3, 3, true, 0);
  Image src = Make(2, 2, true, 0xFFFF0000);
  CopyPixelRect(dst, src, {-1, -1, 3, 3}, 0, 0, false, true);
  EXPECT_EQ(GetPixel32(dst, 0, 0), 0u);
  EXPECT_EQ(GetPixel32(dst, 1, 1), 0xFFFF0000u);
  EXPECT_EQ(GetPixel32(dst, 2, 2), 0xFFFF0000u);
  // Merged alpha draws half-transparent red over blue.
  Image under = Make(1, 1, true, 0xFF0000FF);
  Image over = Make(1, 1, true, 0x80FF0000);
  CopyPixelRect(under, over, {0, 0, 1, 1}, 0, 0, true, true);
  const uint32_t p = GetPixel32(under, 0, 0);
  EXPECT_EQ(p >> 24, 0xFFu);
  EXPECT_NEAR(static_cast<int>((p >> 16) & 0xff), 128, 1);
  EXPECT_NEAR(static_cast<int>(p & 0xff), 127, 1);
}

}  // namespace
}  // namespace lumadex::swf
