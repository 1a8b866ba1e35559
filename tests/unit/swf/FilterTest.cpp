// Filters, box blurs and blend modes on pixel buffers. This file also runs over the
// plain code (test_swf_plain): the blur and blend tests compare against direct formulas,
// so both builds give the same bytes.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <cstring>
#include <random>
#include <vector>

#include "player/swf/render/Blend.h"
#include "player/swf/render/BlendModes.h"
#include "player/swf/render/Blur.h"
#include "player/swf/render/Filters.h"
#include "player/swf/render/Paint.h"

namespace lumadex::swf {
namespace {

// ------------------------------------------------------------------ blur

// One pass of one direction, summed directly over the box for every sample.
std::vector<uint8_t> DirectPass(const std::vector<uint8_t>& in, int w, int h, int ch, bool rows, const BoxKernel& k,
                                uint8_t outside) {
  std::vector<uint8_t> out(in.size());
  auto at = [&](int x, int y, int c) -> int {
    return x < 0 || y < 0 || x >= w || y >= h ? outside : in[(static_cast<size_t>(y) * w + x) * ch + c];
  };
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x)
      for (int c = 0; c < ch; ++c) {
        int sum = 0;
        for (int d = -k.reach; d <= k.reach; ++d) sum += rows ? at(x + d, y, c) : at(x, y + d, c);
        const int ends = rows ? at(x - k.reach - 1, y, c) + at(x + k.reach + 1, y, c)
                              : at(x, y - k.reach - 1, c) + at(x, y + k.reach + 1, c);
        const float v = static_cast<float>(sum) * k.full + static_cast<float>(ends) * k.edge + 0.5f;
        const int whole = (sum * k.weight + ends * k.edgeWeight + (1 << k.shift >> 1)) >> k.shift;
        out[(static_cast<size_t>(y) * w + x) * ch + c] =
            static_cast<uint8_t>(std::min(255, k.whole ? whole : static_cast<int>(v)));
      }
  return out;
}

std::vector<uint8_t> DirectBlur(std::vector<uint8_t> img, int w, int h, int ch, float sx, float sy, int passes,
                                uint8_t outside) {
  const BoxKernel kx = BoxFor(sx), ky = BoxFor(sy);
  for (int p = 0; p < passes && kx.active; ++p) img = DirectPass(img, w, h, ch, true, kx, outside);
  for (int p = 0; p < passes && ky.active; ++p) img = DirectPass(img, w, h, ch, false, ky, outside);
  return img;
}

TEST(SwfBlur, RunningSumsGiveTheDirectBoxSums) {
  struct Case {
    int w, h;
    float sx, sy;
    int passes;
    uint8_t outside;
  } cases[] = {
      {37, 23, 5, 5, 1, 0},   {40, 19, 2.5f, 7.25f, 2, 0}, {16, 16, 30, 1, 3, 0},
      {9, 41, 1, 4, 1, 255},  {33, 17, 3, 3, 15, 0},       {5, 5, 60, 60, 1, 255},
      {61, 3, 1.01f, 2, 2, 0}, {1, 1, 9, 9, 1, 0},
      // Past the 16 x 16 and 32 x 32 blocks transposes move at once, ragged on both sides.
      {70, 45, 6.5f, 3, 2, 255}, {33, 64, 2, 9, 1, 0}, {64, 32, 3.5f, 1, 1, 0},
      // One direction only, an even number of passes.
      {20, 30, 1, 5, 2, 0}, {30, 20, 7, 1, 2, 255},
  };
  std::mt19937 rng(7);
  BlurScratch scratch;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " blur " << c.sx << "," << c.sy << " passes " << c.passes);
    // Premultiplied pixels: colour never above alpha.
    std::vector<uint32_t> px(static_cast<size_t>(c.w) * c.h);
    for (auto& p : px) {
      const uint32_t a = rng() % 256;
      p = (a << 24) | ((rng() % (a + 1)) << 16) | ((rng() % (a + 1)) << 8) | (rng() % (a + 1));
    }
    std::vector<uint8_t> bytes(px.size() * 4);
    std::memcpy(bytes.data(), px.data(), bytes.size());
    const auto want = DirectBlur(bytes, c.w, c.h, 4, c.sx, c.sy, c.passes, 0);
    BlurPixels(px.data(), c.w, c.h, c.sx, c.sy, c.passes, scratch);
    std::memcpy(bytes.data(), px.data(), bytes.size());
    EXPECT_EQ(bytes, want);
    for (uint32_t p : px) {
      ASSERT_LE((p >> 16) & 255, p >> 24);
      ASSERT_LE(p & 255, p >> 24);
    }

    std::vector<uint8_t> plane(static_cast<size_t>(c.w) * c.h);
    for (auto& v : plane) v = static_cast<uint8_t>(rng() % 3 == 0 ? 0 : rng() % 256);
    const auto wantPlane = DirectBlur(plane, c.w, c.h, 1, c.sx, c.sy, c.passes, c.outside);
    BlurPlane(plane.data(), c.w, c.h, c.sx, c.sy, c.passes, c.outside, scratch);
    EXPECT_EQ(plane, wantPlane);
  }
}

TEST(SwfBlur, OnePassIsTheBoxAverageRounded) {
  // A row of random bytes between flat runs of 255 and 0, blurred once along its length:
  // every sample is the exact average over the box (the two end pixels weighted by what
  // the box covers of them), rounded, within a hair; flat runs stay flat. Sizes on both
  // sides of the widest box weighed in whole numbers.
  const float sizes[] = {1.01f, 1.5f, 2, 3, 4.75f, 6.4f, 20.8f, 33.3f, 126.9f, 128.5f, 131, 140.25f};
  std::mt19937 rng(5);
  BlurScratch scratch;
  for (float size : sizes) {
    SCOPED_TRACE(testing::Message() << "size " << size);
    // Runs of 0, 255, random bytes and 0 again; outside the line counts as 0.
    const int flat = 160, n = 3 * flat + 200;
    std::vector<uint8_t> line(n, 0);
    for (int i = flat; i < 2 * flat; ++i) line[static_cast<size_t>(i)] = 255;
    for (int i = 2 * flat; i < 2 * flat + 200; ++i) line[static_cast<size_t>(i)] = static_cast<uint8_t>(rng() % 256);
    const auto in = line;
    BlurPlane(line.data(), n, 1, size, 1, 1, 0, scratch);
    const int reach = static_cast<int>(std::floor((size - 1) / 2));
    const double frac = (size - (2 * reach + 1)) / 2.0;
    auto at = [&](int i) { return i < 0 || i >= n ? 0.0 : static_cast<double>(in[static_cast<size_t>(i)]); };
    for (int i = 0; i < n; ++i) {
      double sum = frac * (at(i - reach - 1) + at(i + reach + 1));
      for (int d = -reach; d <= reach; ++d) sum += at(i + d);
      ASSERT_NEAR(line[static_cast<size_t>(i)], sum / size, 0.51) << "at " << i;
    }
    for (int i = 0; i < flat - reach - 1; ++i) ASSERT_EQ(line[static_cast<size_t>(i)], 0) << "at " << i;
    for (int i = flat + reach + 1; i < 2 * flat - reach - 1; ++i) ASSERT_EQ(line[static_cast<size_t>(i)], 255) << "at " << i;
  }
}

TEST(SwfBlur, BoxesSpreadAPointAsFarAsTheirReach) {
  struct Case {
    float size;
    int passes, reach;
  } cases[] = {{1, 1, 0}, {0.5f, 3, 0}, {3, 1, 1}, {4, 1, 2}, {5, 1, 2}, {5, 3, 6}, {2.2f, 2, 2}};
  BlurScratch scratch;
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "size " << c.size << " passes " << c.passes);
    EXPECT_EQ(BlurReach(c.size, c.passes), c.reach);
    const int n = 41;
    std::vector<uint8_t> line(n, 0);
    line[20] = 255;
    BlurPlane(line.data(), n, 1, c.size, 1, c.passes, 0, scratch);
    int lo = n, hi = -1;
    for (int i = 0; i < n; ++i)
      if (line[i]) lo = std::min(lo, i), hi = std::max(hi, i);
    EXPECT_EQ(20 - lo, c.reach);
    EXPECT_EQ(hi - 20, c.reach);
  }
  // An odd whole size keeps a flat picture flat; every size blurs a flat middle to 255.
  std::vector<uint8_t> flat(30, 200);
  BlurPlane(flat.data(), 30, 1, 5, 1, 2, 200, scratch);
  EXPECT_EQ(flat, std::vector<uint8_t>(30, 200));
}

// ------------------------------------------------------------------ blend modes

uint32_t Px(int r, int g, int b, int a = 255) {
  return PackPixel(static_cast<uint8_t>(r), static_cast<uint8_t>(g), static_cast<uint8_t>(b), static_cast<uint8_t>(a));
}

TEST(SwfBlendModes, OpaqueColoursBlendAsFlashDrawsThem) {
  const uint32_t s = Px(255, 128, 0), d = Px(64, 128, 255);
  struct Case {
    BlendMode mode;
    uint32_t src, dst, want;
  } cases[] = {
      {BlendMode::kNormal, s, d, s},
      {BlendMode::kLayer, Px(0, 0, 128, 128), d, Px(32, 64, 255)},
      {BlendMode::kMultiply, s, d, Px(64, 64, 0)},
      {BlendMode::kScreen, s, d, Px(255, 192, 255)},
      {BlendMode::kLighten, s, d, Px(255, 128, 255)},
      {BlendMode::kDarken, s, d, Px(64, 128, 0)},
      {BlendMode::kDifference, s, d, Px(191, 0, 255)},
      {BlendMode::kAdd, s, d, Px(255, 255, 255)},
      {BlendMode::kSubtract, s, d, Px(0, 0, 255)},
      {BlendMode::kInvert, s, d, Px(191, 127, 0)},
      {BlendMode::kOverlay, s, d, Px(128, 129, 255)},
      {BlendMode::kHardLight, s, d, Px(255, 129, 0)},
      // Alpha and erase keep or cut what is below by the source's alpha.
      {BlendMode::kAlpha, Px(0, 0, 0, 102), d, Px(26, 51, 102, 102)},
      {BlendMode::kErase, Px(0, 0, 0, 102), d, Px(38, 77, 153, 153)},
      // Transparent sources leave the destination alone in every mode that draws.
      {BlendMode::kMultiply, 0, d, d},
      {BlendMode::kDifference, 0, d, d},
      {BlendMode::kHardLight, 0, d, d},
      // Over nothing, a source shows as itself.
      {BlendMode::kMultiply, s, 0, s},
      {BlendMode::kOverlay, s, 0, s},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "mode " << static_cast<int>(c.mode));
    uint32_t got = c.dst;
    BlendSpan(c.mode, &got, &c.src, 1);
    EXPECT_EQ(got, c.want) << std::hex << got << " want " << c.want;
  }
}

TEST(SwfBlendModes, FastPathsGiveThePlainCodesBytes) {
  std::mt19937 rng(3);
  auto random = [&] {
    const uint32_t a = rng() % 4 == 0 ? 255 : rng() % 256;
    return (a << 24) | ((rng() % (a + 1)) << 16) | ((rng() % (a + 1)) << 8) | (rng() % (a + 1));
  };
  for (int mode = 1; mode <= 14; ++mode) {
    SCOPED_TRACE(mode);
    std::vector<uint32_t> s(1003), d(1003);
    for (auto& p : s) p = random();
    for (auto& p : d) p = random();
    auto fast = d, plain = d;
    BlendSpan(static_cast<BlendMode>(mode), fast.data(), s.data(), static_cast<unsigned>(s.size()));
    BlendSpanPlain(static_cast<BlendMode>(mode), plain.data(), s.data(), static_cast<unsigned>(s.size()));
    EXPECT_EQ(fast, plain);
    for (uint32_t p : fast) {
      ASSERT_LE((p >> 16) & 255, p >> 24);
      ASSERT_LE((p >> 8) & 255, p >> 24);
      ASSERT_LE(p & 255, p >> 24);
    }
  }
}

// ------------------------------------------------------------------ filters

constexpr int kS = 32;  // a 32 x 32 picture with an opaque green 8 x 8 square at 12..19

struct Picture {
  std::vector<uint32_t> px = std::vector<uint32_t>(kS * kS, 0);
  Picture() {
    for (int y = 12; y < 20; ++y)
      for (int x = 12; x < 20; ++x) px[y * kS + x] = Px(0, 255, 0);
  }
  uint32_t At(int x, int y) const { return px[static_cast<size_t>(y) * kS + x]; }
  void Apply(const Filter& f, double viewScale = 1) {
    FilterScratch sc;
    ApplyFilters({f}, viewScale, px.data(), kS, kS, sc);
  }
};

Filter Shadow(FilterType type, float blur, float distance, float angle = 0) {
  Filter f;
  f.type = type;
  f.blurX = f.blurY = blur;
  f.distance = distance;
  f.angle = angle;
  f.color = {255, 0, 0, 255};
  return f;
}

TEST(SwfFilters, DropShadowsLieBehindInsideOrInsteadOfTheObject) {
  const uint32_t kRedPx = Px(255, 0, 0), kGreenPx = Px(0, 255, 0);
  {
    Picture p;  // a hard shadow 4 px to the right, behind the object
    p.Apply(Shadow(FilterType::kDropShadow, 0, 4));
    EXPECT_EQ(p.At(15, 15), kGreenPx);
    EXPECT_EQ(p.At(21, 15), kRedPx);
    EXPECT_EQ(p.At(23, 15), kRedPx);
    EXPECT_EQ(p.At(24, 15), 0u);
    EXPECT_EQ(p.At(11, 15), 0u);
  }
  {
    Picture p;  // knockout: the object's own pixels cut out of the shadow
    Filter f = Shadow(FilterType::kDropShadow, 0, 4);
    f.knockout = true;
    p.Apply(f);
    EXPECT_EQ(p.At(14, 15), 0u);
    EXPECT_EQ(p.At(17, 15), 0u);
    EXPECT_EQ(p.At(21, 15), kRedPx);
  }
  {
    Picture p;  // a hidden object leaves the whole shadow
    Filter f = Shadow(FilterType::kDropShadow, 0, 4);
    f.compositeSource = false;
    p.Apply(f);
    EXPECT_EQ(p.At(14, 15), 0u);
    EXPECT_EQ(p.At(17, 15), kRedPx);
    EXPECT_EQ(p.At(21, 15), kRedPx);
  }
  {
    Picture p;  // inner: the shadow of the outside falls inside, along the left edge
    Filter f = Shadow(FilterType::kDropShadow, 0, 3);
    f.inner = true;
    p.Apply(f);
    EXPECT_EQ(p.At(12, 15), kRedPx);
    EXPECT_EQ(p.At(14, 15), kRedPx);
    EXPECT_EQ(p.At(15, 15), kGreenPx);
    EXPECT_EQ(p.At(19, 15), kGreenPx);
    EXPECT_EQ(p.At(10, 15), 0u);
  }
  {
    Picture p;  // strength scales the shadow's alpha; a half-transparent colour halves it
    Filter f = Shadow(FilterType::kDropShadow, 0, 4);
    f.color.a = 128;
    f.strength = 0.5f;
    p.Apply(f);
    EXPECT_EQ(p.At(22, 15) >> 24, 64u);
  }
}

TEST(SwfFilters, GlowsSpreadByTheirBlurAndStrength) {
  Picture soft, strong, scaled;
  Filter g = Shadow(FilterType::kGlow, 5, 4);  // (a glow has no offset)
  soft.Apply(g);
  g.strength = 2;
  strong.Apply(g);
  Filter small = Shadow(FilterType::kGlow, 3, 0);
  scaled.Apply(small, 2.0);  // a 3 px glow on a view twice the stage: a 5 px box
  for (int x : {10, 11, 20, 21}) {
    SCOPED_TRACE(x);
    const uint32_t a = soft.At(x, 15) >> 24;
    EXPECT_GT(a, 0u);
    EXPECT_LT(a, 255u);
    EXPECT_EQ(strong.At(x, 15) >> 24, std::min(255u, 2 * a));  // strength 2 doubles it
    EXPECT_EQ(scaled.At(x, 15) >> 24, a);
  }
  EXPECT_EQ(soft.At(9, 15), 0u);
  EXPECT_EQ(soft.At(22, 15), 0u);
  EXPECT_EQ(soft.At(15, 15), Px(0, 255, 0));
  const Margins m = FilterMargins({Shadow(FilterType::kGlow, 5, 4)}, 1);
  EXPECT_EQ(m.left, 2);
  EXPECT_EQ(m.right, 2);
}

TEST(SwfFilters, AnObjectLiesOverItsOwnOuterEffect) {
  // Objects of every kind of pixel (empty, opaque, translucent, and runs of each longer
  // than four) on widths that leave ragged ends: the composite is the hidden object's
  // effect with the object blended over it pixel by pixel. Offsets put part of the
  // effect, or all of it (-40), off the blurred plane, where a gradient glow still has
  // its ramp's first colour.
  struct Case {
    int w, h;
    FilterType type;
    float distance;
  } cases[] = {{1, 1, FilterType::kGlow, 0},           {3, 5, FilterType::kGlow, 0},
               {17, 9, FilterType::kDropShadow, 3},      {36, 20, FilterType::kGlow, 0},
               {45, 31, FilterType::kDropShadow, -6},    {23, 14, FilterType::kGradientGlow, 4},
               {29, 16, FilterType::kGradientGlow, -5},  {40, 9, FilterType::kGradientGlow, -40}};
  std::mt19937 rng(11);
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << c.w << "x" << c.h);
    std::vector<uint32_t> object(static_cast<size_t>(c.w) * c.h);
    for (size_t i = 0; i < object.size();) {
      const uint32_t kind = rng() % 3, run = 1 + rng() % 9;
      for (uint32_t k = 0; k < run && i < object.size(); ++k, ++i) {
        const uint32_t a = kind == 0 ? 0 : kind == 1 ? 255 : 1 + rng() % 254;
        object[i] = (a << 24) | ((rng() % (a + 1)) << 16) | ((rng() % (a + 1)) << 8) | (rng() % (a + 1));
      }
    }
    Filter f = Shadow(c.type, 4, c.distance, 0.5f);
    f.color = {40, 200, 90, 200};
    f.strength = 1.5f;
    // A gradient glow's ramp colours even where the blurred alpha is 0.
    f.stops = {{0, {200, 40, 40, 255}}, {255, {20, 20, 220, 128}}};
    FilterScratch sc;
    auto shown = object, hidden = object;
    ApplyFilters({f}, 1, shown.data(), c.w, c.h, sc);
    f.compositeSource = false;
    ApplyFilters({f}, 1, hidden.data(), c.w, c.h, sc);
    for (size_t i = 0; i < object.size(); ++i)
      ASSERT_EQ(shown[i], OverPixel(hidden[i], object[i], 255)) << "pixel " << i << std::hex << " object " << object[i];
  }
}

TEST(SwfFilters, BevelsLightTheSideTowardsTheLight) {
  // The light comes from the left (angle 0 puts the shadow to the right).
  Filter b = Shadow(FilterType::kBevel, 0, 2);
  b.highlight = {255, 255, 255, 255};
  b.color = {0, 0, 0, 255};
  b.inner = true;
  Picture inner;
  inner.Apply(b);
  EXPECT_EQ(inner.At(12, 15), Px(255, 255, 255));  // highlight inside the left edge
  EXPECT_EQ(inner.At(19, 15), Px(0, 0, 0));        // shadow inside the right edge
  EXPECT_EQ(inner.At(15, 15), Px(0, 255, 0));
  EXPECT_EQ(inner.At(21, 15), 0u);
  b.inner = false;
  Picture outer;
  outer.Apply(b);
  EXPECT_EQ(outer.At(11, 15), Px(255, 255, 255));  // highlight outside the left edge
  EXPECT_EQ(outer.At(20, 15), Px(0, 0, 0));
  EXPECT_EQ(outer.At(12, 15), Px(0, 255, 0));
  EXPECT_EQ(outer.At(19, 15), Px(0, 255, 0));
  // A gradient bevel looks the difference up in its ramp: 0 the highlight, 255 the shadow.
  Filter gb = Shadow(FilterType::kGradientBevel, 0, 2);
  gb.onTop = true;
  gb.stops = {{0, {0, 0, 255, 255}}, {128, {0, 0, 0, 0}}, {255, {255, 0, 0, 255}}};
  Picture full;
  full.Apply(gb);
  EXPECT_EQ(full.At(11, 15), Px(0, 0, 255));
  EXPECT_EQ(full.At(12, 15), Px(0, 0, 255));
  EXPECT_EQ(full.At(19, 15), Px(255, 0, 0));
  EXPECT_EQ(full.At(15, 15), Px(0, 255, 0));
}

TEST(SwfFilters, GradientGlowsColourTheirStrengthThroughTheRamp) {
  Filter g = Shadow(FilterType::kGradientGlow, 0, 0);
  g.stops = {{0, {0, 0, 0, 0}}, {255, {0, 0, 255, 255}}};
  Picture p;
  p.Apply(g);
  // A hard glow is the object's own outline in the ramp's last colour, behind it.
  EXPECT_EQ(p.At(15, 15), Px(0, 255, 0));
  EXPECT_EQ(p.At(11, 15), 0u);
  g.compositeSource = false;
  Picture hidden;
  hidden.Apply(g);
  EXPECT_EQ(hidden.At(15, 15), Px(0, 0, 255));
}

TEST(SwfFilters, ColourMatricesAndConvolutions) {
  Filter swap;
  swap.type = FilterType::kColorMatrix;
  swap.matrix = {0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 1, 0, 0, 0, 0, 0, 0, 0, 0.5f, 0};  // red <-> blue, half alpha
  std::vector<uint32_t> px = {Px(255, 0, 0), Px(10, 20, 30), 0};
  FilterScratch sc;
  ApplyFilters({swap}, 1, px.data(), 3, 1, sc);
  EXPECT_EQ(px[0], Px(0, 0, 128, 128));
  EXPECT_EQ(px[1], Premul({30, 20, 10, 128}));
  EXPECT_EQ(px[2], 0u);

  Filter offset;  // offsets are in colour units, applied to straight colour
  offset.type = FilterType::kColorMatrix;
  offset.matrix = {1, 0, 0, 0, 100, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
  px = {Px(200, 0, 0)};
  ApplyFilters({offset}, 1, px.data(), 1, 1, sc);
  EXPECT_EQ(px[0], Px(255, 0, 0));

  // A 3 x 3 kernel picking the left neighbour shifts the picture right; outside the
  // picture it reads the default colour, or the edge pixel when clamping.
  Filter conv;
  conv.type = FilterType::kConvolution;
  conv.matrixX = conv.matrixY = 3;
  conv.kernel = {0, 0, 0, 1, 0, 0, 0, 0, 0};
  conv.color = {0, 0, 255, 255};
  conv.clamp = false;
  conv.preserveAlpha = false;
  px = {Px(255, 0, 0), Px(0, 255, 0), Px(0, 0, 0)};
  ApplyFilters({conv}, 1, px.data(), 3, 1, sc);
  EXPECT_EQ(px[0], Px(0, 0, 255));
  EXPECT_EQ(px[1], Px(255, 0, 0));
  EXPECT_EQ(px[2], Px(0, 255, 0));
  conv.clamp = true;
  px = {Px(255, 0, 0), Px(0, 255, 0), Px(0, 0, 0)};
  ApplyFilters({conv}, 1, px.data(), 3, 1, sc);
  EXPECT_EQ(px[0], Px(255, 0, 0));
  // A kernel larger than 15 x 15 is not applied.
  conv.matrixX = conv.matrixY = 16;
  conv.kernel.assign(256, 1);
  px = {Px(1, 2, 3)};
  ApplyFilters({conv}, 1, px.data(), 1, 1, sc);
  EXPECT_EQ(px[0], Px(1, 2, 3));
}

TEST(SwfFilters, MarginsCoverWhatTheFiltersReach) {
  struct Case {
    std::vector<Filter> filters;
    double scale;
    Margins want;
  };
  Filter blur;
  blur.type = FilterType::kBlur;
  blur.blurX = 9;
  blur.blurY = 3;
  blur.passes = 2;
  Filter inner = Shadow(FilterType::kDropShadow, 5, 6);
  inner.inner = true;
  Filter huge = blur;
  huge.blurX = huge.blurY = 1e9f;  // clamped to 255
  huge.passes = 200;               // and 15 passes
  Case cases[] = {
      {{blur}, 1, {8, 2, 8, 2}},
      {{Shadow(FilterType::kDropShadow, 5, 6)}, 1, {2, 2, 8, 2}},
      {{Shadow(FilterType::kDropShadow, 5, 6, 3.14159265f / 2)}, 1, {2, 2, 2, 8}},
      {{inner}, 1, {0, 0, 0, 0}},
      {{Shadow(FilterType::kBevel, 1, 3)}, 1, {3, 0, 3, 0}},
      {{blur, Shadow(FilterType::kGlow, 5, 0)}, 2, {16 + 4, 4 + 4, 16 + 4, 4 + 4}},
      {{huge}, 1, {15 * 127, 15 * 127, 15 * 127, 15 * 127}},
  };
  for (const auto& c : cases) {
    const Margins m = FilterMargins(c.filters, c.scale);
    EXPECT_EQ(m.left, c.want.left);
    EXPECT_EQ(m.top, c.want.top);
    EXPECT_EQ(m.right, c.want.right);
    EXPECT_EQ(m.bottom, c.want.bottom);
  }
}

}  // namespace
}  // namespace lumadex::swf
