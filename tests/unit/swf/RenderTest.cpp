// Drawing: fills, bitmaps, strokes, text, morphs, colour transforms and masks, each
// checked at pixels where a wrong implementation would differ.
#include <gtest/gtest.h>

#include <cmath>
#include <functional>

#include "player/swf/render/Paint.h"
#include "tests/unit/swf/SwfTestUtil.h"

namespace lumadex::swf::test {
namespace {

constexpr int kW = 200, kH = 100;  // stage pixels; frames are drawn at stage size

// One frame of a movie whose first frame is built by `build`.
template <class F>
Frame One(F build, int version = 8, Rgba bg = kWhite, int w = kW, int h = kH) {
  MovieWriter mw(version, w, h, 12);
  mw.SetBackground(bg);
  build(mw);
  mw.ShowFrame();
  auto swf = mw.Finish();
  Player p;
  EXPECT_TRUE(p.LoadBytes(swf.data(), swf.size())) << p.Status().reason;
  return Draw(p, w, h);
}

uint16_t PlaceShape(MovieWriter& w, const ShapeBuilder& s, uint16_t depth, const Matrix& m = {}, int version = 4) {
  uint16_t id = w.DefineShape(s, version);
  w.Place(depth, id, m);
  return id;
}

ShapeBuilder FilledRect(const FillStyle& f, int x, int y, int wpx, int hpx) {
  ShapeBuilder s;
  s.SetFill1(s.AddFill(f)).Rect(x * 20, y * 20, wpx * 20, hpx * 20);
  return s;
}

Rgba Mix(Rgba a, Rgba b, double t) {
  auto m = [&](uint8_t x, uint8_t y) { return static_cast<uint8_t>(std::lround(x + (y - x) * t)); };
  return {m(a.r, b.r), m(a.g, b.g), m(a.b, b.b), 255};
}

// ------------------------------------------------------------------ gradients

TEST(SwfRender, LinearGradientSpreadModes) {
  // The gradient square spans x 50..150 of a 200 px wide rectangle: outside it the
  // spread mode decides. Sample points: t = -0.25 (x 25) and t = 1.25 (x 175).
  struct Case {
    uint8_t spread;
    double tLeft, tRight;  // where the colour ramp is read at those points
  };
  const Case cases[] = {{0, 0, 1}, {1, 0.25, 0.75}, {2, 0.75, 0.25}};
  for (const auto& c : cases) {
    SCOPED_TRACE(static_cast<int>(c.spread));
    Frame f = One([&](MovieWriter& w) {
      auto fill = LinearGradient(GradientBox(50 * 20, 0, 100 * 20, 100 * 20), {{0, kRed}, {255, kBlue}}, c.spread);
      PlaceShape(w, FilledRect(fill, 0, 0, 200, 100), 1);
    });
    EXPECT_COLOR(f, 25, 50, Mix(kRed, kBlue, c.tLeft), 6);
    EXPECT_COLOR(f, 175, 50, Mix(kRed, kBlue, c.tRight), 6);
    EXPECT_COLOR(f, 100, 50, Mix(kRed, kBlue, 0.5), 6);
  }
}

TEST(SwfRender, GradientInterpolationModes) {
  for (uint8_t interp : {0, 1}) {
    Frame f = One([&](MovieWriter& w) {
      auto fill = LinearGradient(GradientBox(0, 0, 200 * 20, 100 * 20), {{0, kRed}, {255, kBlue}}, 0, interp);
      PlaceShape(w, FilledRect(fill, 0, 0, 200, 100), 1);
    });
    // Halfway: 128 per channel in RGB, 188 (sRGB of linear 0.5) in linear RGB.
    uint8_t half = interp ? 188 : 128;
    EXPECT_COLOR(f, 100, 50, (Rgba{half, 0, half, 255}), 6) << "interpolation " << int(interp);
  }
}

TEST(SwfRender, FifteenStopsAndRadialAndFocalGradients) {
  std::vector<GradientStop> stops;
  for (int i = 0; i < 15; ++i)
    stops.push_back({static_cast<uint8_t>(i * 255 / 14), i % 2 ? kBlack : Rgba{0, static_cast<uint8_t>(i * 18), 0, 255}});
  Frame lin = One([&](MovieWriter& w) {
    PlaceShape(w, FilledRect(LinearGradient(GradientBox(0, 0, 4000, 2000), stops), 0, 0, 200, 100), 1);
  });
  // Stop 14 (green 252) at the right end, stop 13 (black) just before it, stop 12 at 12/14.
  EXPECT_COLOR(lin, 199, 50, (Rgba{0, 252, 0, 255}), 8);
  EXPECT_COLOR(lin, static_cast<int>(200 * 12 / 14.0), 50, (Rgba{0, 216, 0, 255}), 12);
  EXPECT_COLOR(lin, static_cast<int>(200 * 13 / 14.0), 50, kBlack, 16);

  // Radial: centre red, rim blue, padded outside.
  Frame rad = One([&](MovieWriter& w) {
    PlaceShape(w, FilledRect(RadialGradient(GradientBox(50 * 20, 0, 100 * 20, 100 * 20), {{0, kRed}, {255, kBlue}}), 0, 0, 200, 100), 1);
  });
  EXPECT_COLOR(rad, 100, 50, kRed, 8);
  EXPECT_COLOR(rad, 125, 50, Mix(kRed, kBlue, 0.5), 8);
  EXPECT_COLOR(rad, 190, 50, kBlue, 0);

  // Focal: the start colour sits at the focal point (x = 100 + 0.75 * 50), not the centre.
  Frame foc = One([&](MovieWriter& w) {
    PlaceShape(w, FilledRect(FocalGradient(GradientBox(50 * 20, 0, 100 * 20, 100 * 20), {{0, kRed}, {255, kBlue}}, 0.75f), 0, 0, 200, 100), 1);
  });
  EXPECT_COLOR(foc, 137, 50, kRed, 12);
  EXPECT_GT(foc.At(100, 50).b, 60) << "the centre is no longer the start colour";
  EXPECT_COLOR(foc, 149, 50, Mix(kRed, kBlue, 0.9), 60);
}

// ------------------------------------------------------------------ bitmaps

// A 4 x 2 picture: red, green, blue, white / black, yellow, half-transparent cyan, grey.
std::vector<uint8_t> Picture() {
  return {255, 0, 0, 255, 0, 255, 0, 255, 0, 0, 255, 255, 255, 255, 255, 255,
          0, 0, 0, 255, 255, 255, 0, 255, 0, 255, 255, 128, 128, 128, 128, 255};
}

// Draws bitmap `id` with one bitmap pixel per 10 stage pixels, hard-edged, at (0, 0).
void PlaceBitmap(MovieWriter& w, uint16_t id, int wpx, int hpx, bool repeat = false, bool smooth = false,
                 uint16_t depth = 1) {
  ShapeBuilder s;
  s.SetFill1(s.AddFill(BitmapFill(id, Matrix::Scale(200, 200), repeat, smooth))).Rect(0, 0, wpx * 20, hpx * 20);
  PlaceShape(w, s, depth);
}

TEST(SwfRender, LosslessBitmapFormats) {
  struct Case {
    const char* name;
    bool alpha;
    int format;
    int tol;
  };
  const Case cases[] = {{"32-bit", false, 5, 0}, {"palette", false, 3, 0}, {"15-bit", false, 4, 8},
                        {"32-bit alpha", true, 5, 2}, {"palette alpha", true, 3, 2}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Frame f = One([&](MovieWriter& w) {
      uint16_t id = w.DefineBitsLossless(4, 2, Picture(), c.alpha, c.format);
      PlaceBitmap(w, id, 40, 20);
    });
    EXPECT_COLOR(f, 5, 5, kRed, c.tol);
    EXPECT_COLOR(f, 15, 5, kGreen, c.tol);
    EXPECT_COLOR(f, 25, 5, kBlue, c.tol);
    EXPECT_COLOR(f, 15, 15, (Rgba{255, 255, 0, 255}), c.tol);
    EXPECT_COLOR(f, 35, 15, (Rgba{128, 128, 128, 255}), c.tol + 1);
    // Half-transparent cyan over white: (127, 255, 255) with alpha; opaque cyan without.
    Rgba cyan = c.alpha ? Rgba{127, 255, 255, 255} : Rgba{0, 255, 255, 255};
    if (c.format != 4) EXPECT_COLOR(f, 25, 15, cyan, c.tol + 2);
  }
}

std::vector<uint8_t> HalfRedHalfBlue(int w, int h) {
  std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
      p[0] = x < w / 2 ? 255 : 0;
      p[2] = x < w / 2 ? 0 : 255;
      p[3] = 255;
    }
  return rgba;
}

// Splits a JPEG into a tables-only stream and an image stream, as DefineBits expects.
void SplitJpeg(const std::vector<uint8_t>& jpeg, std::vector<uint8_t>& tables, std::vector<uint8_t>& image) {
  tables = {0xff, 0xd8};
  image = {0xff, 0xd8};
  size_t i = 2;
  while (i + 4 <= jpeg.size() && jpeg[i] == 0xff) {
    uint8_t m = jpeg[i + 1];
    size_t len = (jpeg[i + 2] << 8) | jpeg[i + 3];
    auto& to = (m == 0xdb || m == 0xc4) ? tables : image;
    if (m == 0xda) {
      image.insert(image.end(), jpeg.begin() + static_cast<ptrdiff_t>(i), jpeg.end());
      break;
    }
    to.insert(to.end(), jpeg.begin() + static_cast<ptrdiff_t>(i), jpeg.begin() + static_cast<ptrdiff_t>(i + 2 + len));
    i += 2 + len;
  }
  tables.insert(tables.end(), {0xff, 0xd9});
}

TEST(SwfRender, JpegBitmapsWithTablesAlphaAndTheDoubledHeader) {
  const int bw = 16, bh = 8;
  auto jpeg = MovieWriter::EncodeJpeg(bw, bh, HalfRedHalfBlue(bw, bh), 95);
  std::vector<uint8_t> tables, image;
  SplitJpeg(jpeg, tables, image);
  // Old tools wrote an extra EOI/SOI pair right after the first SOI.
  std::vector<uint8_t> doubled = jpeg;
  doubled.insert(doubled.begin() + 2, {0xff, 0xd9, 0xff, 0xd8});
  std::vector<uint8_t> alpha(bw * bh, 255);
  for (int y = 0; y < bh; ++y)
    for (int x = 0; x < bw / 4; ++x) alpha[y * bw + x] = 0;  // the left quarter is clear

  struct Case {
    const char* name;
    std::function<uint16_t(MovieWriter&)> define;
    bool clearLeft;
  };
  std::vector<Case> cases = {
      {"DefineBits+JPEGTables", [&](MovieWriter& w) { w.JpegTables(tables); return w.DefineBits(image); }, false},
      {"DefineBitsJPEG2", [&](MovieWriter& w) { return w.DefineBitsJpeg2(jpeg); }, false},
      {"DefineBitsJPEG2 doubled header", [&](MovieWriter& w) { return w.DefineBitsJpeg2(doubled); }, false},
      {"DefineBitsJPEG2 tables and image in one", [&](MovieWriter& w) {
         std::vector<uint8_t> both = tables;
         both.insert(both.end(), image.begin(), image.end());
         return w.DefineBitsJpeg2(both);
       }, false},
      {"DefineBitsJPEG3 alpha", [&](MovieWriter& w) { return w.DefineBitsJpeg3(jpeg, alpha); }, true},
  };
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    Frame f = One([&](MovieWriter& w) {
      uint16_t id = c.define(w);
      ShapeBuilder s;
      s.SetFill1(s.AddFill(BitmapFill(id, Matrix::Scale(200, 200), false, false))).Rect(0, 0, 160 * 20, 80 * 20);
      PlaceShape(w, s, 1);
    }, 8, kGreen);
    EXPECT_COLOR(f, c.clearLeft ? 55 : 25, 40, kRed, 20);
    EXPECT_COLOR(f, 130, 40, kBlue, 20);
    if (c.clearLeft) EXPECT_COLOR(f, 15, 40, kGreen, 0);
  }
}

TEST(SwfRender, BitmapFillsClipRepeatAndSmooth) {
  std::vector<uint8_t> bw = {0, 0, 0, 255, 255, 255, 255, 255};  // 2 x 1: black, white
  // Repeating: the pair repeats every 20 px; clipped: the last column extends.
  Frame rep = One([&](MovieWriter& w) { PlaceBitmap(w, w.DefineBitsLossless(2, 1, bw, false), 100, 40, true); });
  Frame clip = One([&](MovieWriter& w) { PlaceBitmap(w, w.DefineBitsLossless(2, 1, bw, false), 100, 40, false); });
  EXPECT_COLOR(rep, 25, 15, kBlack, 0);
  EXPECT_COLOR(rep, 35, 25, kWhite, 0);
  EXPECT_COLOR(clip, 25, 15, kWhite, 0);
  EXPECT_COLOR(clip, 95, 15, kWhite, 0);
  // Smoothed: between the two pixel centres (x 5 and x 15) the colours blend.
  Frame hard = One([&](MovieWriter& w) { PlaceBitmap(w, w.DefineBitsLossless(2, 1, bw, false), 20, 10, false, false); });
  Frame soft = One([&](MovieWriter& w) { PlaceBitmap(w, w.DefineBitsLossless(2, 1, bw, false), 20, 10, false, true); });
  EXPECT_COLOR(hard, 8, 5, kBlack, 0);
  EXPECT_COLOR(soft, 10, 5, (Rgba{128, 128, 128, 255}), 20);
  // Rotated by 90 degrees: columns become rows.
  Frame rot = One([&](MovieWriter& w) {
    ShapeBuilder s;
    s.SetFill1(s.AddFill(BitmapFill(w.DefineBitsLossless(2, 1, bw, false), Matrix{0, 200, -200, 0, 200, 0}, false, false)))
        .Rect(0, 0, 200, 400);
    PlaceShape(w, s, 1);
  });
  EXPECT_COLOR(rot, 5, 5, kBlack, 0);
  EXPECT_COLOR(rot, 5, 15, kWhite, 0);
  // Shrunk far below a pixel: 44 / 65536 twips a bitmap pixel, so one device pixel steps
  // 29789 bitmap pixels, and the top left sample, bitmap pixel 14894 of the repeated pair,
  // is black. (The stepping once overflowed past the last sample of such a span.)
  Frame tiny = One([&](MovieWriter& w) {
    const Matrix m = Matrix::Scale(44.0 / 65536, 44.0 / 65536);
    ShapeBuilder s;
    s.SetFill1(s.AddFill(BitmapFill(w.DefineBitsLossless(2, 1, bw, false), m, true, false))).Rect(0, 0, 20, 20);
    PlaceShape(w, s, 1);
  });
  EXPECT_COLOR(tiny, 0, 0, kBlack, 0);
}

// ------------------------------------------------------------------ strokes

// Pixels darker than mid-grey along a column (or row) through a stroke.
int DarkRun(const Frame& f, int x0, int y0, int dx, int dy, int n) {
  int count = 0;
  for (int i = 0; i < n; ++i)
    if (f.At(x0 + i * dx, y0 + i * dy).r < 128) ++count;
  return count;
}

TEST(SwfRender, StrokeWidthsUnderScaling) {
  // A horizontal and a vertical line of `width` twips through a shape scaled by (sx, sy).
  struct Case {
    const char* name;
    uint16_t width;
    double sx, sy;
    bool noScale;
    int wantH, wantV;  // dark pixels across the horizontal / vertical line
  };
  const Case cases[] = {
      {"hairline scaled up stays one pixel", 0, 8, 8, false, 1, 1},
      {"thin line keeps one pixel", 4, 1, 1, false, 1, 1},
      {"one pixel scaled by 4", 20, 4, 4, false, 4, 4},
      {"squashed vertically", 40, 4, 1, false, 2, 8},
      {"no-scale flags", 40, 4, 4, true, 2, 2},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Frame f = One([&](MovieWriter& w) {
      ShapeBuilder s;
      LineStyle l = Line(c.width, kBlack);
      l.noHScale = l.noVScale = c.noScale;
      l.startCap = l.endCap = LineStyle::kNoCap;
      s.SetLine(s.AddLine(l));
      // Lines centred on pixel centres after scaling: y = 10.5 px / sy, x = 10.5 px / sx.
      int32_t yl = static_cast<int32_t>(std::lround(210 / c.sy)), xl = static_cast<int32_t>(std::lround(210 / c.sx));
      s.MoveTo(0, yl).LineTo(static_cast<int32_t>(3000 / c.sx), yl);
      s.MoveTo(xl, static_cast<int32_t>(400 / c.sy)).LineTo(xl, static_cast<int32_t>(1800 / c.sy));
      PlaceShape(w, s, 1, Matrix::Scale(c.sx, c.sy));
    });
    EXPECT_NEAR(DarkRun(f, 100, 0, 0, 1, 40), c.wantH, 1) << "horizontal";
    EXPECT_NEAR(DarkRun(f, 0, 60, 1, 0, 40), c.wantV, 1) << "vertical";
  }
}

TEST(SwfRender, CapsAndJoins) {
  // An L of 10 px wide strokes: from (40, 80) up to (40, 30), then right to (120, 30).
  auto draw = [&](uint8_t cap, uint8_t join, bool oldStyle) {
    return One([&](MovieWriter& w) {
      ShapeBuilder s;
      LineStyle l = Line(200, kBlack);
      l.startCap = l.endCap = cap;
      l.join = join;
      l.miterLimit = 3;
      s.SetLine(s.AddLine(l)).MoveTo(800, 1600).LineTo(800, 600).LineTo(2400, 600);
      PlaceShape(w, s, 1, {}, oldStyle ? 3 : 4);
    });
  };
  Frame round = draw(LineStyle::kRoundCap, LineStyle::kRoundJoin, false);
  Frame butt = draw(LineStyle::kNoCap, LineStyle::kBevelJoin, false);
  Frame square = draw(LineStyle::kSquareCap, LineStyle::kMiterJoin, false);
  Frame old = draw(LineStyle::kNoCap, LineStyle::kMiterJoin, true);  // DefineShape3: always round
  // Past the end of the line, on its axis (the end is at x 120; caps reach 5 px further).
  EXPECT_COLOR(round, 123, 30, kBlack, 40);
  EXPECT_COLOR(butt, 123, 30, kWhite, 10);
  EXPECT_COLOR(square, 123, 33, kBlack, 10);
  EXPECT_COLOR(old, 123, 30, kBlack, 40);
  // The outer corner at (35, 25): filled by a miter, cut by a bevel, rounded off by round.
  EXPECT_COLOR(square, 35, 25, kBlack, 10);
  EXPECT_COLOR(butt, 35, 25, kWhite, 10);
  EXPECT_COLOR(round, 35, 25, kWhite, 10);
}

TEST(SwfRender, OverlappingStrokesOfOneStyleNeverCancel) {
  // A closed square outline and an open line crossing its left side and its inside, in
  // one line style; also a mirrored copy (the matrix flips the winding).
  for (double sx : {1.0, -1.0}) {
    Frame f = One([&](MovieWriter& w) {
      ShapeBuilder s;
      s.SetLine(s.AddLine(Line(200, kBlack))).Rect(400, 400, 1200, 1200);
      s.MoveTo(0, 1000).LineTo(1200, 1000);
      PlaceShape(w, s, 1, sx > 0 ? Matrix{} : Matrix{-1, 0, 0, 1, 2000, 0});
    });
    int cross = sx > 0 ? 20 : 80;  // where the line crosses the square's left / right side
    EXPECT_COLOR(f, cross, 50, kBlack, 10) << "sx " << sx;
    EXPECT_COLOR(f, 50, 50, kBlack, 10);   // the line inside the square
    EXPECT_COLOR(f, 50, 35, kWhite, 10);   // the square's hole stays empty
  }
}

TEST(SwfRender, FillsGoByTheShapesWindingRule) {
  // One fill style over two overlapping squares, with a stroke along both: the overlap is
  // a hole by the even-odd rule shapes use unless they ask for non-zero; the strokes
  // stay whole either way.
  for (bool nonZero : {false, true}) {
    SCOPED_TRACE(nonZero ? "non-zero" : "even-odd");
    Frame f = One([&](MovieWriter& w) {
      ShapeBuilder s;
      s.nonZeroWinding = nonZero;
      s.SetFill1(s.AddFill(SolidFill(kRed))).SetLine(s.AddLine(Line(40, kBlack)));
      s.Rect(200, 200, 1200, 1200).Rect(800, 800, 1200, 1000);
      PlaceShape(w, s, 1, {}, 4);
    });
    EXPECT_COLOR(f, 20, 20, kRed, 10);                     // the first square only
    EXPECT_COLOR(f, 90, 85, kRed, 10);                     // the second only
    EXPECT_COLOR(f, 50, 50, nonZero ? kRed : kWhite, 10);  // both
    EXPECT_COLOR(f, 40, 60, kBlack, 40);                   // the second's left side, inside the first
  }
}

TEST(SwfRender, StrokeWithAGradientFill) {
  Frame f = One([&](MovieWriter& w) {
    ShapeBuilder s;
    LineStyle l = Line(200, kBlack);
    l.hasFill = true;
    l.fill = LinearGradient(GradientBox(0, 0, 4000, 2000), {{0, kRed}, {255, kBlue}});
    s.SetLine(s.AddLine(l)).MoveTo(200, 1000).LineTo(3800, 1000);
    PlaceShape(w, s, 1);
  });
  EXPECT_COLOR(f, 15, 50, Mix(kRed, kBlue, 15 / 200.0), 8);
  EXPECT_COLOR(f, 185, 50, Mix(kRed, kBlue, 185 / 200.0), 8);
  EXPECT_COLOR(f, 100, 40, kWhite, 0);
}

// ------------------------------------------------------------------ text

// A square glyph 'A' (600 x 700 EM units above the baseline) and an 'I' bar, in units of
// 1024 to the EM (scaled by 20 for DefineFont3).
std::vector<GlyphSpec> Glyphs(int scale) {
  std::vector<GlyphSpec> g(2);
  g[0].code = 'A';
  g[0].advance = static_cast<int16_t>(800);
  g[0].shape.SetFill1(1).Rect(0, -700 * scale, 600 * scale, 700 * scale);
  g[1].code = 'I';
  g[1].advance = static_cast<int16_t>(400);
  g[1].shape.SetFill1(1).Rect(0, -700 * scale, 200 * scale, 700 * scale);
  return g;
}

TEST(SwfRender, StaticTextInEveryFontVersion) {
  // "AIA" at 1024 twips (51.2 px) high from (10, 80): the A spans 30 px, the advances
  // (in twips) put the I at x 50 and the second A at x 70.
  for (int version : {1, 2, 3}) {
    SCOPED_TRACE(version);
    Frame f = One([&](MovieWriter& w) {
      uint16_t font = w.DefineFont("T", Glyphs(version == 3 ? 20 : 1), version);
      TextRecordSpec r;
      r.fontId = font;
      r.color = {0, 0, 200, 255};
      r.x = 0;
      r.y = 0;
      r.height = 1024;
      r.glyphs = {{0, 800}, {1, 400}, {0, 800}};
      uint16_t t = w.DefineText({0, 2000, -720, 0}, {}, {r}, version != 1);
      w.Place(1, t, Matrix::Translate(200, 1600));  // origin at (10, 80)
    });
    Rgba ink{0, 0, 200, 255};
    EXPECT_COLOR(f, 25, 60, ink, 0);    // inside the first A (x 10..40, y 45..80)
    EXPECT_COLOR(f, 45, 60, kWhite, 0);  // advance 800 twips: a gap before the I
    EXPECT_COLOR(f, 55, 60, ink, 0);    // the I (x 50..60)
    EXPECT_COLOR(f, 65, 60, kWhite, 0);  // gap after the I
    EXPECT_COLOR(f, 75, 60, ink, 0);    // second A starts at 70
    EXPECT_COLOR(f, 25, 40, kWhite, 0);  // above the glyphs
    EXPECT_COLOR(f, 25, 85, kWhite, 0);  // below the baseline
  }
}

int Ink(const Frame& f, int x0, int y0, int x1, int y1) {
  int n = 0;
  for (int y = y0; y < y1; ++y)
    for (int x = x0; x < x1; ++x)
      if (f.At(x, y).g < 100) ++n;
  return n;
}

TEST(SwfRender, EditTextWithEmbeddedAndFallbackFonts) {
  Frame embedded = One([&](MovieWriter& w) {
    uint16_t font = w.DefineFont("T", Glyphs(1), 2);
    EditTextSpec e;
    e.bounds = {0, 3000, 0, 1600};
    e.fontId = font;
    e.height = 600;
    e.text = "AI";
    e.color = {0, 0, 0, 255};
    w.Place(1, w.DefineEditText(e), Matrix::Translate(200, 200));
  });
  // Field at (10, 10), 2 px gutter, ascent 800/1024 of 30 px: glyphs from y ~12 to ~35.
  EXPECT_COLOR(embedded, 20, 30, kBlack, 0);
  EXPECT_EQ(Ink(embedded, 60, 0, 200, 100), 0) << "only two glyphs";

  Frame fallback = One([&](MovieWriter& w) {
    EditTextSpec e;
    e.bounds = {0, 1600, 0, 1600};
    e.height = 400;
    e.text = "Hi there";
    e.wordWrap = true;
    e.multiline = true;
    w.Place(1, w.DefineEditText(e), Matrix::Translate(200, 200));
  });
  EXPECT_GT(Ink(fallback, 10, 10, 190, 45), 40) << "the fallback font draws something";
  EXPECT_EQ(Ink(fallback, 0, 60, 200, 100), 0) << "nothing outside the field's lines";
  // The narrow field wraps the second word onto a second line.
  EXPECT_GT(Ink(fallback, 10, 32, 190, 55), 10);
}

// ------------------------------------------------------------------ morphs

TEST(SwfRender, MorphShapesFollowTheRatio) {
  struct Case {
    uint16_t ratio;
    int edgeX;      // right edge of the red area
    Rgba color;
  };
  const Case cases[] = {{0, 50, kRed}, {65535, 150, kBlue}, {32768, 100, Mix(kRed, kBlue, 0.5)}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.ratio);
    for (int version : {1, 2}) {
      Frame f = One([&](MovieWriter& w) {
        ShapeBuilder a, b;
        a.SetFill1(a.AddFill(SolidFill(kRed))).SetLine(a.AddLine(Line(40, kBlack))).Rect(0, 0, 1000, 1000);
        b.SetFill1(b.AddFill(SolidFill(kBlue))).SetLine(b.AddLine(Line(40, kBlack))).Rect(0, 0, 3000, 1000);
        PlaceSpec p;
        p.depth = 1;
        p.charId = w.DefineMorphShape(a, b, version);
        p.ratio = c.ratio;
        w.Place(p);
      });
      EXPECT_COLOR(f, c.edgeX - 5, 25, c.color, 3);
      EXPECT_COLOR(f, c.edgeX + 3, 25, kWhite, 0);
      EXPECT_COLOR(f, c.edgeX, 25, kBlack, 60);  // the outline moved with the edge
    }
  }
}

// ------------------------------------------------------------------ compositing

TEST(SwfRender, ColourTransformsMultiplyAddAndAlpha) {
  struct Case {
    CxForm cx;
    Rgba want;  // a red square over white
  };
  CxForm halfRed;
  halfRed.rm = 0.5f;
  CxForm addGreen;
  addGreen.ga = 100;
  CxForm halfAlpha;
  halfAlpha.am = 0.5f;
  CxForm all;
  all.rm = 0.5f;
  all.ba = 60;
  all.am = 0.5f;
  all.aa = 64;
  const Case cases[] = {{halfRed, {128, 0, 0, 255}},
                        {addGreen, {255, 100, 0, 255}},
                        {halfAlpha, {255, 127, 127, 255}},
                        // alpha = 255 * 0.5 + 64 = 191.5; colour (128, 0, 60) over white
                        {all, {(128 * 192 + 255 * 63) / 255, 63, (60 * 192 + 255 * 63) / 255, 255}}};
  for (const auto& c : cases) {
    Frame f = One([&](MovieWriter& w) {
      PlaceSpec p;
      p.depth = 1;
      p.charId = w.DefineShape(RectShape(0, 0, 2000, 2000, kRed));
      p.cx = c.cx;
      w.Place(p);
    });
    EXPECT_COLOR(f, 50, 50, c.want, 3);
  }
  // Transforms multiply down nested sprites.
  Frame nested = One([&](MovieWriter& w) {
    uint16_t shape = w.DefineShape(RectShape(0, 0, 2000, 2000, {200, 200, 200, 255}));
    uint16_t sprite = w.BeginSprite();
    PlaceSpec in;
    in.depth = 1;
    in.charId = shape;
    in.cx = halfRed;
    w.Place(in);
    w.ShowFrame();
    w.EndSprite();
    PlaceSpec out;
    out.depth = 1;
    out.charId = sprite;
    out.cx = halfRed;
    w.Place(out);
  });
  EXPECT_COLOR(nested, 50, 50, (Rgba{50, 200, 200, 255}), 3);
}

// Whatever stands still from one frame to the next has its coverage replayed rather than
// rasterised again; every frame must still come out as a fresh player draws it.
// Stops that share a ratio show one ramp entry each after the group's first stop, which
// keeps one entry in a linear gradient and two in a radial one.
TEST(SwfRender, StopsSharingARatioBecomeBandsOfTheRamp) {
  const Rgba cyan{0, 255, 255, 255}, yellow{255, 255, 0, 255};
  struct Case {
    uint8_t type;
    std::vector<Rgba> from100;  // entries 100 on
  } cases[] = {
      {FillStyle::kLinear, {cyan, kRed, kBlue, yellow, yellow}},
      {FillStyle::kRadial, {cyan, cyan, kRed, kBlue, yellow}},
  };
  for (const Case& c : cases) {
    FillStyle f;
    f.type = c.type;
    f.stops = {{0, kGreen}, {100, cyan}, {100, kRed}, {100, kBlue}, {100, yellow}};
    GradientRamp ramp;
    BuildRamp(f, CxForm{}, ramp);
    for (size_t k = 0; k < c.from100.size(); ++k)
      EXPECT_EQ(ramp.lut[100 + k], Premul(c.from100[k])) << "type " << int(c.type) << " entry " << 100 + k;
    EXPECT_EQ(ramp.lut[0], Premul(kGreen));
    EXPECT_EQ(ramp.lut[255], Premul(yellow));
  }
}

TEST(SwfRender, FramesDrawnInARowMatchFreshDrawings) {
  constexpr int kFrames = 6;
  MovieWriter w(8, kW, kH, 12);
  w.SetBackground(kWhite);
  uint16_t font = w.DefineFont("T", Glyphs(1), 2);
  TextRecordSpec r;
  r.fontId = font;
  r.color = {0, 0, 200, 255};
  r.height = 400;
  r.glyphs = {{0, 800}, {1, 400}, {0, 800}};
  w.Place(1, w.DefineText({0, 2000, -720, 0}, {}, {r}, true), Matrix::Translate(100, 1900));
  ShapeBuilder ring;
  ring.SetFill1(ring.AddFill(RadialGradient(GradientBox(0, 0, 800, 800), {{0, kRed}, {255, {0, 0, 255, 120}}})))
      .SetLine(ring.AddLine(Line(60, kBlack)))
      .Circle(400, 400, 400);
  w.Place(2, w.DefineShape(ring, 4), Matrix::Translate(200, 200));
  uint16_t rect = w.DefineShape(RectShape(0, 0, 600, 600, kRed));
  ShapeBuilder a, b;
  a.SetFill1(a.AddFill(SolidFill(kGreen))).Rect(0, 0, 400, 400);
  b.SetFill1(b.AddFill(SolidFill(kBlue))).Rect(0, 0, 1200, 600);
  uint16_t morph = w.DefineMorphShape(a, b, 1);
  uint16_t mask = w.DefineShape(RectShape(0, 0, 800, 1400, kGreen));
  uint16_t under = w.DefineShape(RectShape(0, 0, 4000, 2000, {255, 200, 0, 255}));
  for (int f = 0; f < kFrames; ++f) {
    PlaceSpec p;
    // A still shape whose colour changes: invisible for two frames, then red, then darker.
    p.depth = 3;
    if (f == 0) p.charId = rect;
    else p.move = true;
    p.matrix = Matrix::Translate(1800, 200);
    CxForm cx;
    cx.am = f < 2 ? 0.0f : 1.0f;
    cx.rm = 1.0f - 0.15f * f;
    p.cx = cx;
    w.Place(p);
    // A morph that stands still while its ratio changes.
    PlaceSpec m;
    m.depth = 4;
    if (f == 0) m.charId = morph;
    else m.move = true;
    m.matrix = Matrix::Translate(2600, 200);
    m.ratio = static_cast<uint16_t>(f * 13000);
    w.Place(m);
    // A mask that moves over still content below it.
    PlaceSpec k;
    k.depth = 5;
    if (f == 0) {
      k.charId = mask;
      k.clipDepth = 6;
    } else {
      k.move = true;
    }
    k.matrix = Matrix::Translate(200 + f * 300, 200);
    w.Place(k);
    if (f == 0) w.Place(6, under);
    // A shape that leaves its place and comes back to it.
    PlaceSpec back;
    back.depth = 7;
    if (f == 0) back.charId = w.DefineShape(RectShape(0, 0, 300, 300, kBlack));
    else back.move = true;
    back.matrix = Matrix::Translate(f == 2 || f == 3 ? 3400 : 3000, 1200);
    w.Place(back);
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
    Player fresh;
    LoadInto(fresh, swf);
    fresh.GotoFrame(f, false);
    Frame want = Draw(fresh, kW, kH);
    int differ = 0;
    for (size_t i = 0; i < got.bgra.size(); ++i) differ += got.bgra[i] != want.bgra[i];
    EXPECT_EQ(differ, 0);
  }
}

TEST(SwfRender, MasksByClipDepthNestedAndInsideSprites) {
  // Mask: left half (x < 100). Content: a full-stage blue rectangle at depth 2; a red one
  // at depth 4, above the mask's reach (clip depth 3).
  auto masked = [&](MovieWriter& w, uint16_t base) {
    PlaceSpec m;
    m.depth = static_cast<uint16_t>(base);
    m.charId = w.DefineShape(RectShape(0, 0, 2000, 2000, kGreen));
    m.clipDepth = static_cast<uint16_t>(base + 2);
    w.Place(m);
    w.Place(static_cast<uint16_t>(base + 1), w.DefineShape(RectShape(0, 0, 4000, 2000, kBlue)));
  };
  Frame simple = One([&](MovieWriter& w) {
    masked(w, 1);
    w.Place(4, w.DefineShape(RectShape(3000, 1000, 1000, 1000, kRed)));
  });
  EXPECT_COLOR(simple, 50, 25, kBlue, 0);
  EXPECT_COLOR(simple, 150, 25, kWhite, 0);   // masked away
  EXPECT_COLOR(simple, 175, 75, kRed, 0);     // beyond the clip depth: not masked
  EXPECT_COLOR(simple, 50, 75, kBlue, 0);

  // The same inside a sprite placed 50 px to the right.
  Frame inSprite = One([&](MovieWriter& w) {
    uint16_t s = w.BeginSprite();
    masked(w, 1);
    w.ShowFrame();
    w.EndSprite();
    w.Place(1, s, Matrix::Translate(1000, 0));
  });
  EXPECT_COLOR(inSprite, 25, 25, kWhite, 0);
  EXPECT_COLOR(inSprite, 75, 25, kBlue, 0);
  EXPECT_COLOR(inSprite, 175, 25, kWhite, 0);

  // Nested: a sprite masked to the top half contains a mask to the left half; only the
  // top-left quarter shows.
  Frame nested = One([&](MovieWriter& w) {
    uint16_t s = w.BeginSprite();
    masked(w, 1);
    w.ShowFrame();
    w.EndSprite();
    PlaceSpec m;
    m.depth = 1;
    m.charId = w.DefineShape(RectShape(0, 0, 4000, 1000, kGreen));
    m.clipDepth = 2;
    w.Place(m);
    w.Place(2, s);
  });
  EXPECT_COLOR(nested, 50, 25, kBlue, 0);
  EXPECT_COLOR(nested, 50, 75, kWhite, 0);
  EXPECT_COLOR(nested, 150, 25, kWhite, 0);
  // Masks cut with a hard edge.
  EXPECT_COLOR(simple, 99, 25, kBlue, 0);
  EXPECT_COLOR(simple, 100, 25, kWhite, 0);
}

}  // namespace
}  // namespace lumadex::swf::test
