// Display effects from the file to the picture: filter lists, blend modes, bitmap
// caching and opaque backgrounds of PlaceObject3 and DefineButton2, scaling grids, and
// the rendering quality.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <set>

#include "player/swf/model/Movie.h"
#include "tests/unit/swf/SwfTestUtil.h"

namespace lumadex::swf::test {
namespace {

// Each test writes a small SWF in memory with MovieWriter, then either parses it and compares the
// fields of its tags or loads it into a Player and compares drawn pixels. The writer is used in
// file order: a character is defined before it is placed, ShowFrame closes a frame, and Finish
// hands over the bytes. Shapes and translations are in twips, 20 to a pixel, while the stage size
// below and the sampled points are in pixels, so a 400 twip square moved by 400 twips covers
// pixels 20 to 39. Square() carries the one-object cases; tests that need clips, several frames or
// other shapes build their own movie.
constexpr int kW = 100, kH = 100;

// Filters with values the file's fixed-point fields hold exactly.
std::vector<Filter> OneOfEach() {
  // The order of the entries matters: the reading test takes entry 2, the glow, for its button
  // record.
  std::vector<Filter> out;
  Filter f;
  f.type = FilterType::kDropShadow;
  f.color = {10, 20, 30, 40};
  f.blurX = 4.5f;
  f.blurY = 2.25f;
  f.angle = 1.5f;
  f.distance = 7.75f;
  f.strength = 1.5f;
  f.passes = 3;
  f.inner = true;
  f.knockout = true;
  f.compositeSource = false;
  out.push_back(f);
  // Starting again from a default Filter keeps the shadow's inner, knockout and compositeSource
  // settings out of the next kind, where they would make the comparison after reading fail.
  f = {};
  f.type = FilterType::kBlur;
  f.blurX = 16;
  f.blurY = 0.5f;
  f.passes = 15;
  out.push_back(f);
  f = {};
  f.type = FilterType::kGlow;
  f.color = {255, 0, 255, 128};
  f.blurX = f.blurY = 6;
  f.strength = 2;
  out.push_back(f);
  f = {};
  f.type = FilterType::kBevel;
  f.color = {1, 2, 3, 4};
  f.highlight = {5, 6, 7, 8};
  f.angle = 0.5f;
  f.onTop = true;
  f.passes = 2;
  out.push_back(f);
  // Both gradient kinds carry the same stops, whose ratios run from 0 to 255 in ascending order.
  for (FilterType t : {FilterType::kGradientGlow, FilterType::kGradientBevel}) {
    f = {};
    f.type = t;
    f.stops = {{0, {255, 0, 0, 0}}, {100, {0, 255, 0, 128}}, {255, {0, 0, 255, 255}}};
    f.distance = 3;
    f.angle = -2.25f;
    f.inner = true;
    out.push_back(f);
  }
  f = {};
  f.type = FilterType::kConvolution;
  f.matrixX = 3;
  f.matrixY = 2;
  // The kernel holds matrixX * matrixY = 6 entries.
  f.kernel = {1, -1, 0.5f, 2, 0, -0.25f};
  f.divisor = 3;
  f.bias = 10;
  f.color = {9, 8, 7, 6};
  f.clamp = false;
  out.push_back(f);
  f = {};
  f.type = FilterType::kColorMatrix;
  // The 20 entries climb in half steps from -3 to 6.5, so each one differs and a swapped or
  // shifted entry shows up.
  for (size_t i = 0; i < f.matrix.size(); ++i) f.matrix[i] = static_cast<float>(i) * 0.5f - 3;
  out.push_back(f);
  return out;
}

TEST(SwfEffects, FilterListsBlendModesAndCachingReadFromTheFile) {
  MovieWriter w(8, kW, kH, 12);
  const uint16_t rect = w.DefineShape(RectShape(0, 0, 400, 400, kRed));
  PlaceSpec p;
  p.depth = 1;
  p.charId = rect;
  // One placement carries the whole list together with blend mode, caching and background, so a
  // filter read with the wrong length would also spoil the fields that follow it.
  p.filters = OneOfEach();
  p.blendMode = 3;
  p.cacheAsBitmap = true;
  p.opaqueBackground = Rgba{0, 128, 255, 255};
  w.Place(p);
  // The glow goes into the record's filter list, and 13 is the blend mode expected back as
  // overlay.
  ButtonRecordSpec rec{0x0f, rect, 1, {}, {}, {OneOfEach()[2]}, 13};
  const uint16_t button = w.DefineButton2({rec}, {});
  w.DefineScalingGrid(button, {100, 300, 50, 350});
  w.ShowFrame();
  auto swf = w.Finish();
  auto movie = Movie::Parse(swf.data(), swf.size());
  // Definitions do not appear among a frame's tags, so the first tag of the first frame is the
  // placement although the shape was written before it.
  const PlaceTag& tag = movie->root.frames.at(0).tags.at(0).place;
  ASSERT_TRUE(tag.hasFilters);
  // Filters are compared for exact equality, which works because the values survive fixed point:
  // 2.25 is 0x00024000 in 16.16 and 1.5 is 0x0180 in 8.8.
  EXPECT_EQ(tag.filters, OneOfEach());
  EXPECT_EQ(tag.blendMode, 3);
  EXPECT_TRUE(tag.hasCache && tag.cacheAsBitmap);
  ASSERT_TRUE(tag.hasOpaqueBackground);
  EXPECT_EQ(tag.opaqueBackground, (Rgba{0, 128, 255, 255}));
  DisplayEffects fx;
  // Parsing and applying are checked apart: the tag keeps the raw mode number 3, and the effects
  // built from it hold the named mode.
  ApplyPlaceEffects(fx, tag);
  EXPECT_EQ(fx.blend, BlendMode::kMultiply);
  EXPECT_TRUE(fx.NeedsLayer());
  const auto* b = static_cast<const ButtonDef*>(movie->Find(button));
  ASSERT_EQ(b->records.size(), 1u);
  EXPECT_EQ(b->records[0].filters, std::vector<Filter>{OneOfEach()[2]});
  EXPECT_EQ(ButtonRecordEffects(b->records[0]).blend, BlendMode::kOverlay);
  ASSERT_EQ(movie->scalingGrids.count(button), 1u);
  EXPECT_EQ(movie->scalingGrids.at(button), (Rect{100, 300, 50, 350}));

  // A list cut short keeps the filters before the fault; an unknown filter ends it.
  for (size_t cut = 1; cut < 40; cut += 3) {
    std::vector<uint8_t> body = {0x00, 0x01, 0x01, 0x00};  // PlaceObject3 flags, depth 1
    body.push_back(3);                                     // three filters
    // Ten bytes: the filter's type, two little-endian 16.16 sizes of 4.0, and a byte with the pass
    // count in its upper five bits, here 1.
    body.insert(body.end(), {1, 0, 0, 4, 0, 0, 0, 4, 0, 1 << 3});  // a blur
    body.insert(body.end(), {9, 1, 2, 3});                          // unknown
    // The first 5 bytes (flags, depth, count) always stay, and `cut` is how much of the list
    // follows. With cut 7 the blur is incomplete and no filter is kept; with cut 10 it is just
    // complete. From cut 14 on the whole 19 byte body is there, and the unknown filter is what
    // stops the list.
    body.resize(std::min(body.size(), 5 + cut));
    MovieWriter bad(8, kW, kH, 12);
    bad.Tag(70, body);
    bad.ShowFrame();
    auto data = bad.Finish();
    auto m = Movie::Parse(data.data(), data.size());
    const auto& filters = m->root.frames.at(0).tags.at(0).place.filters;
    EXPECT_EQ(filters.size(), cut >= 10 ? 1u : 0u) << cut;
  }
}

// One frame with a red 20 px square at (20, 20) placed with `spec` (depth 1) over what
// `below` places.
Frame Square(PlaceSpec spec, const std::function<void(MovieWriter&)>& below = {}, Quality q = Quality::kHigh) {
  MovieWriter w(8, kW, kH, 12);
  w.SetBackground(kWhite);
  // An empty std::function throws when called, so the default argument has to be tested for first.
  if (below) below(w);
  // The caller's depth, character and matrix are overwritten. Depth 10 leaves the lower depths to
  // `below`, which must stay under it.
  spec.depth = 10;
  spec.charId = w.DefineShape(RectShape(0, 0, 400, 400, kRed));
  spec.matrix = Matrix::Translate(400, 400);
  w.Place(spec);
  w.ShowFrame();
  auto swf = w.Finish();
  Player p;
  LoadInto(p, swf);
  p.SetQuality(q);
  return Draw(p, kW, kH);
}

TEST(SwfEffects, ShadowsAndGlowsAreDrawnAroundTheObject) {
  Filter glow;
  glow.type = FilterType::kGlow;
  glow.color = kBlue;
  // A 9 pixel box reaches 4 pixels past the square, to 16 on the left and 43 on the right. At x =
  // 19 it covers 4 of 9 columns of the square; 4/9 times strength 2 is about 0.89, so some 28
  // levels of white remain, hence the tolerance of 30.
  glow.blurX = glow.blurY = 9;
  glow.strength = 2;
  PlaceSpec g;
  g.filters = std::vector<Filter>{glow};
  Frame f = Square(g);
  EXPECT_COLOR(f, 30, 30, kRed, 0);
  EXPECT_COLOR(f, 19, 30, kBlue, 30);  // inside the glow, near the edge
  EXPECT_COLOR(f, 40, 30, kBlue, 30);
  EXPECT_COLOR(f, 10, 30, kWhite, 0);   // past its reach

  Filter shadow;
  shadow.type = FilterType::kDropShadow;
  shadow.color = kBlack;
  // Without blur the shadow has hard edges and the colours can be compared exactly. Moved down by
  // 10, it covers x 20 to 39 and y 30 to 49, so (30, 45) lies below the object but still in the
  // shadow.
  shadow.blurX = shadow.blurY = 0;
  shadow.distance = 10;
  shadow.angle = static_cast<float>(std::atan2(1.0, 0.0));  // straight down
  PlaceSpec s;
  s.filters = std::vector<Filter>{shadow};
  f = Square(s);
  EXPECT_COLOR(f, 30, 30, kRed, 0);
  EXPECT_COLOR(f, 30, 45, kBlack, 0);
  EXPECT_COLOR(f, 30, 15, kWhite, 0);
  EXPECT_COLOR(f, 45, 45, kWhite, 0);
}

TEST(SwfEffects, BlendModesMixWithWhatIsBelow) {
  // The cyan square covers pixels 0 to 49: it lies under the whole red square, and (70, 70) stays
  // bare stage.
  auto cyanBelow = [](MovieWriter& w) { w.Place(1, w.DefineShape(RectShape(0, 0, 1000, 1000, {0, 255, 255, 255}))); };
  PlaceSpec multiply;
  multiply.blendMode = 3;
  Frame f = Square(multiply, cyanBelow);
  EXPECT_COLOR(f, 30, 30, kBlack, 0);          // red times cyan
  EXPECT_COLOR(f, 10, 10, (Rgba{0, 255, 255, 255}), 0);
  EXPECT_COLOR(f, 70, 70, kWhite, 0);
  PlaceSpec screen;
  screen.blendMode = 4;
  f = Square(screen, cyanBelow);
  EXPECT_COLOR(f, 30, 30, kWhite, 0);
  PlaceSpec difference;
  difference.blendMode = 7;
  f = Square(difference, cyanBelow);
  EXPECT_COLOR(f, 30, 30, kWhite, 0);
  // Per channel, |255 - 255| = 0 for red and |0 - 255| = 255 for green and blue.
  f = Square(difference);                      // over white: cyan
  EXPECT_COLOR(f, 30, 30, (Rgba{0, 255, 255, 255}), 0);
  // Alpha and erase over the frame itself draw nothing.
  for (uint8_t mode : {11, 12}) {
    // These two modes change the alpha of what they are drawn onto, so with no layer around them
    // the cyan stays as it was. The next test gives them a layer.
    PlaceSpec p;
    p.blendMode = mode;
    f = Square(p, cyanBelow);
    EXPECT_COLOR(f, 30, 30, (Rgba{0, 255, 255, 255}), 0);
  }
}

TEST(SwfEffects, EraseAndAlphaCutTheLayerTheyAreDrawnIn) {
  // A clip with blend mode "layer": a green 40 px square and, over its middle, a square
  // drawn with erase (opaque) or alpha (half transparent); the clip lies over blue.
  for (uint8_t mode : {12, 11}) {
    SCOPED_TRACE(static_cast<int>(mode));
    MovieWriter w(8, kW, kH, 12);
    w.SetBackground(kBlue);
    const uint16_t green = w.DefineShape(RectShape(0, 0, 800, 800, kGreen));
    const uint16_t cut = w.DefineShape(RectShape(0, 0, 400, 400, {0, 0, 0, static_cast<uint8_t>(mode == 12 ? 255 : 128)}));
    const uint16_t clip = w.BeginSprite();
    w.Place(1, green);
    PlaceSpec c;
    c.depth = 2;
    c.charId = cut;
    // Inside the clip the cut starts at 10 pixels, which puts it at 30 to 49 on the stage within
    // the green at 20 to 59. So (40, 40) is in the cut and (24, 24) is in green alone.
    c.matrix = Matrix::Translate(200, 200);
    c.blendMode = mode;
    w.Place(c);
    w.ShowFrame();
    w.EndSprite();
    PlaceSpec p;
    p.depth = 1;
    p.charId = clip;
    p.matrix = Matrix::Translate(400, 400);
    // Mode 2 draws the clip into a layer of its own first. Without it the child's erase or alpha
    // would have nothing to cut, as in the test above. With alpha 128 about half the green stays
    // and half the blue shows through: (0, 128, 127).
    p.blendMode = 2;
    w.Place(p);
    w.ShowFrame();
    auto swf = w.Finish();
    Player pl;
    LoadInto(pl, swf);
    Frame f = Draw(pl, kW, kH);
    // Erase leaves a hole where the square is; alpha fades the layer by the square's.
    EXPECT_COLOR(f, 40, 40, mode == 12 ? kBlue : (Rgba{0, 128, 127, 255}), 2);
    EXPECT_COLOR(f, 24, 24, kGreen, 0);
  }
}

TEST(SwfEffects, OpaqueBackgroundsFillTheObjectsBox) {
  ShapeBuilder ring;  // an outline-only square: inside it, the background colour
  // The shape has a line and no fill, so green at its middle can come only from the opaque
  // background.
  ring.SetLine(ring.AddLine(Line(20, kRed))).Rect(0, 0, 400, 400);
  MovieWriter w(8, kW, kH, 12);
  w.SetBackground(kWhite);
  PlaceSpec p;
  p.depth = 1;
  p.charId = w.DefineShape(ring);
  p.matrix = Matrix::Translate(400, 400);
  p.opaqueBackground = Rgba{0, 255, 0, 255};
  w.Place(p);
  w.ShowFrame();
  auto swf = w.Finish();
  Player pl;
  LoadInto(pl, swf);
  Frame f = Draw(pl, kW, kH);
  EXPECT_COLOR(f, 30, 30, kGreen, 0);
  EXPECT_COLOR(f, 10, 10, kWhite, 0);
  EXPECT_COLOR(f, 50, 30, kWhite, 0);
}

TEST(SwfEffects, KeptPicturesMatchFreshDrawingsWhileObjectsMoveAndChange) {
  // A glowing clip that moves by whole and by fractional pixels, then has its child's
  // colour changed; a cached clip that turns; a multiply clip that moves.
  constexpr int kFrames = 7;
  MovieWriter w(8, kW, kH, 12);
  w.SetBackground(kWhite);
  const uint16_t rect = w.DefineShape(RectShape(0, 0, 300, 200, kRed));
  const uint16_t clip = w.BeginSprite();
  w.Place(1, rect);
  w.ShowFrame();
  w.EndSprite();
  Filter glow;
  glow.type = FilterType::kGlow;
  glow.color = kBlue;
  glow.blurX = glow.blurY = 5;
  // In pixels: 10, 11, 11, 11.55, 11.55, 11.55, 12. This gives a whole-pixel move, a fractional
  // one, frames without a move, and frame 5, where the colour changes while the position does not.
  const double xs[kFrames] = {200, 220, 220, 231, 231, 231, 240};
  for (int f = 0; f < kFrames; ++f) {
    PlaceSpec a;
    a.depth = 1;
    if (f == 0) {
      a.charId = clip;
      a.filters = std::vector<Filter>{glow};
    } else {
      // A move without a character changes the object already at that depth, so the glow set in
      // frame 0 stays. The other two objects keep their caching and blend mode the same way.
      a.move = true;
    }
    a.matrix = Matrix::Translate(xs[f], 300);
    if (f >= 5) a.cx = CxForm{0.5f, 1, 1, 1, 0, 100, 0, 0};
    w.Place(a);
    PlaceSpec b;
    b.depth = 2;
    if (f == 0) {
      b.charId = clip;
      b.cacheAsBitmap = true;
    } else {
      b.move = true;
    }
    const double t = f < 3 ? 0 : 0.3 * f;
    b.matrix = Matrix{std::cos(t), std::sin(t), -std::sin(t), std::cos(t), 1200, 1000};
    w.Place(b);
    PlaceSpec c;
    c.depth = 3;
    if (f == 0) {
      c.charId = rect;
      c.blendMode = 3;
    } else {
      c.move = true;
    }
    c.matrix = Matrix::Translate(300 + f * 7, 1500);
    w.Place(c);
    w.ShowFrame();
  }
  auto swf = w.Finish();
  Player played;
  LoadInto(played, swf);
  played.SetFrameReuse(false);
  played.Stop();
  for (int f = 0; f < kFrames; ++f) {
    SCOPED_TRACE(f);
    played.GotoFrame(f, false);
    Frame got = Draw(played, kW, kH);
    // A new player has drawn no earlier frame and so has no picture to keep. Wherever the played
    // one reuses a picture that no longer fits, the bytes differ.
    Player fresh;
    LoadInto(fresh, swf);
    fresh.GotoFrame(f, false);
    Frame want = Draw(fresh, kW, kH);
    EXPECT_EQ(got.bgra, want.bgra);
  }
}

TEST(SwfEffects, LowQualityDrawsWithoutAntiAliasing) {
  ShapeBuilder tri;
  tri.SetFill1(tri.AddFill(SolidFill(kBlack))).MoveTo(100, 100).LineTo(1900, 700).LineTo(500, 1900).LineTo(100, 100);
  for (Quality q : {Quality::kLow, Quality::kMedium, Quality::kHigh}) {
    MovieWriter w(8, kW, kH, 12);
    w.SetBackground(kWhite);
    w.Place(1, w.DefineShape(tri));
    w.ShowFrame();
    auto swf = w.Finish();
    Player p;
    LoadInto(p, swf);
    p.SetQuality(q);
    Frame f = Draw(p, kW, kH);
    // With black on white, the red channel tells how much of a pixel is left uncovered. Four
    // samples allow five results, 0 to 4 hits, and therefore exactly the five levels expected for
    // medium quality.
    std::set<int> levels;
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x) levels.insert(f.At(x, y).r);
    // Low: black or white; medium: four samples a pixel; high: many shades.
    if (q == Quality::kLow) EXPECT_EQ(levels, (std::set<int>{0, 255}));
    else if (q == Quality::kMedium) EXPECT_EQ(levels, (std::set<int>{0, 64, 127, 191, 255}));
    else EXPECT_GT(levels.size(), 20u);
  }
}

TEST(SwfEffects, FiltersOnHugeEmptyAndDegenerateObjectsStayBounded) {
  Filter wide;
  wide.type = FilterType::kBlur;
  wide.blurX = wide.blurY = 1e6f;  // Flash takes at most 255
  // At 255 and 15 passes one blur reaches 15 * 127 = 1905 pixels to each side. Even the 20 pixel
  // square of the last case becomes too wide to filter, and so plain red is expected at its
  // middle.
  wide.passes = 15;
  Filter glow;
  glow.type = FilterType::kGlow;
  glow.blurX = glow.blurY = 255;
  glow.passes = 15;
  glow.strength = 255;
  // Pictures wider than Flash filters are drawn without their filters.
  struct Case {
    Matrix m;
    bool red;  // the stage's middle
  } cases[] = {
      {Matrix::Scale(1000, 1000), true},       // far larger than the frame
      {Matrix::Scale(0, 0), false},            // nothing left to draw
      {Matrix{1, 0, 0, 0, 400, 400}, false},   // flat
      {Matrix::Translate(2e8, -2e8), false},   // far away
      {Matrix{1, 0, 0, 1, 800, 800}, true},
  };
  for (const auto& [m, red] : cases) {
    MovieWriter w(8, kW, kH, 12);
    w.SetBackground(kWhite);
    const uint16_t empty = w.BeginSprite();
    w.ShowFrame();
    w.EndSprite();
    PlaceSpec a;
    a.depth = 1;
    a.charId = w.DefineShape(RectShape(0, 0, 400, 400, kRed));
    a.matrix = m;
    a.filters = std::vector<Filter>{wide, glow};
    w.Place(a);
    PlaceSpec b;
    b.depth = 2;
    // A clip without content has no box to filter or cache, and it must leave the pixels of the
    // other object untouched.
    b.charId = empty;
    b.filters = std::vector<Filter>{glow};
    b.cacheAsBitmap = true;
    w.Place(b);
    w.ShowFrame();
    auto swf = w.Finish();
    Player p;
    LoadInto(p, swf);
    Frame f = Draw(p, kW, kH);
    EXPECT_COLOR(f, 50, 50, red ? kRed : kWhite, 0);
    // The corner tells the enlarged square, which covers the whole frame, from the others; a scale
    // of 1000 in m.a picks out that case.
    EXPECT_COLOR(f, 0, 99, m.a == 1000 ? kRed : kWhite, 0);
  }
}

}  // namespace
}  // namespace lumadex::swf::test
