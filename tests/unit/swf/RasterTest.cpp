// The renderer's building blocks on their own: the coverage rasteriser against exact
// areas, the stroker against the areas its outlines must enclose, and the compositing
// routines against the plain per-pixel formula.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <random>
#include <vector>

#include "player/swf/render/Blend.h"
#include "player/swf/render/Raster.h"
#include "player/swf/render/Stroker.h"

namespace lumadex::swf {
namespace {

struct Pt {
  double x, y;
};
using Poly = std::vector<Pt>;

// Coverage of a clip box, gathered from the rasteriser's rows. Checks on the way that the
// spans come inside the clip, left to right without overlap, rows top to bottom.
struct Coverage {
  int x1, y1, w, h;
  std::vector<int> px;  // -1 where nothing was handed out
  int runs = 0;         // spans of one coverage longer than 64 pixels

  Coverage(int cx1, int cy1, int cx2, int cy2) : x1(cx1), y1(cy1), w(cx2 - cx1 + 1), h(cy2 - cy1 + 1) {
    px.assign(static_cast<size_t>(w) * h, -1);
  }
  int At(int x, int y) const {
    int v = px[static_cast<size_t>(y - y1) * w + (x - x1)];
    return v < 0 ? 0 : v;
  }
  double Sum() const {
    double s = 0;
    for (int v : px) s += v > 0 ? v : 0;
    return s / 255;
  }
};

Coverage Rasterise(const std::vector<Poly>& contours, int cx1, int cy1, int cx2, int cy2, bool evenOdd = false) {
  Raster r;
  r.SetClip(cx1, cy1, cx2, cy2);
  r.SetEvenOdd(evenOdd);
  for (const Poly& p : contours)
    for (size_t i = 0; i < p.size(); ++i) {
      if (i == 0) r.MoveTo(p[i].x, p[i].y);
      else r.LineTo(p[i].x, p[i].y);
    }
  Coverage c(cx1, cy1, cx2, cy2);
  r.Begin();
  int y, lastY = cy1 - 1;
  const RasterSpan* s;
  size_t n;
  while (r.NextRow(y, s, n)) {
    EXPECT_GT(y, lastY) << "rows go down";
    EXPECT_LE(y, cy2);
    lastY = y;
    int right = cx1;
    for (size_t k = 0; k < n; ++k) {
      EXPECT_GE(s[k].x, right) << "row " << y;
      EXPECT_GT(s[k].len, 0);
      EXPECT_LE(s[k].x + s[k].len - 1, cx2);
      right = s[k].x + s[k].len;
      if (!s[k].covers && s[k].len > 64) ++c.runs;
      for (int i = 0; i < s[k].len && s[k].x + i <= cx2; ++i)
        c.px[static_cast<size_t>(y - cy1) * c.w + (s[k].x + i - cx1)] = s[k].covers ? s[k].covers[i] : s[k].cover;
    }
  }
  return c;
}

// Exact area of a simple polygon inside one pixel: clipped to the square, then measured.
double AreaInPixel(const Poly& p, int px, int py) {
  Poly cur = p;
  auto clip = [&](auto inside, auto cross) {
    Poly out;
    for (size_t i = 0; i < cur.size(); ++i) {
      const Pt a = cur[i], b = cur[(i + 1) % cur.size()];
      const bool ia = inside(a), ib = inside(b);
      if (ia) out.push_back(a);
      if (ia != ib) out.push_back(cross(a, b));
    }
    cur = out;
  };
  auto atX = [](double x) {
    return [x](Pt a, Pt b) { return Pt{x, a.y + (b.y - a.y) * (x - a.x) / (b.x - a.x)}; };
  };
  auto atY = [](double y) {
    return [y](Pt a, Pt b) { return Pt{a.x + (b.x - a.x) * (y - a.y) / (b.y - a.y), y}; };
  };
  clip([&](Pt a) { return a.x >= px; }, atX(px));
  clip([&](Pt a) { return a.x <= px + 1; }, atX(px + 1));
  clip([&](Pt a) { return a.y >= py; }, atY(py));
  clip([&](Pt a) { return a.y <= py + 1; }, atY(py + 1));
  double a = 0;
  for (size_t i = 0; i < cur.size(); ++i) {
    const Pt u = cur[i], v = cur[(i + 1) % cur.size()];
    a += u.x * v.y - v.x * u.y;
  }
  return std::fabs(a) / 2;
}

Poly Reversed(Poly p) { return Poly(p.rbegin(), p.rend()); }

Poly Star(double cx, double cy, double r1, double r2, int points) {
  Poly p;
  for (int i = 0; i < points * 2; ++i) {
    double a = i * 3.14159265358979 / points, r = i % 2 ? r2 : r1;
    p.push_back({cx + r * std::cos(a), cy + r * std::sin(a)});
  }
  return p;
}

TEST(SwfRaster, CoverageIsTheExactAreaInEveryPixel) {
  struct Case {
    const char* name;
    Poly poly;
    int cx2, cy2;  // the clip runs from (0, 0)
  };
  const Poly triangle{{3.3, 60.2}, {60.7, 50.9}, {20.1, 2.4}};
  const Case cases[] = {
      {"fractional rectangle", {{10.25, 5.5}, {40.75, 5.5}, {40.75, 30.125}, {10.25, 30.125}}, 63, 63},
      {"triangle", triangle, 63, 63},
      {"triangle wound the other way", Reversed(triangle), 63, 63},
      {"sliver across many columns", {{5, 5}, {58.5, 7.25}, {58.5, 7.5}}, 63, 63},
      {"nearly vertical edge", {{30.0, 1.0}, {30.00001, 62.0}, {45.5, 62.0}}, 63, 63},
      {"nearly vertical edge across a column boundary", {{29.99999, 1.0}, {30.00001, 62.0}, {45.5, 62.0}}, 63, 63},
      {"short chords of a circle", Star(31.6, 32.3, 27.4, 27.4, 90), 63, 63},
      // Pinned onto the column past the clip, in a box whose rows have no slack after it.
      {"right edge beyond the clip", {{40.5, 3.0}, {70.0, 3.0}, {70.0, 60.0}, {40.5, 60.0}}, 61, 63},
      {"concave star", Star(32.2, 31.7, 28, 11, 7), 63, 63},
      {"beyond the clip on every side", {{32, -20}, {90, 32}, {32, 90}, {-25, 32}}, 63, 63},
      {"edges on pixel boundaries", {{8, 8}, {24, 8}, {24, 40}, {8, 40}}, 63, 63},
      {"taller than a band of rows", {{1.5, 0.3}, {39.2, 1500.7}, {10.1, 2999.5}}, 40, 2999},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Coverage got = Rasterise({c.poly}, 0, 0, c.cx2, c.cy2);
    int bad = 0;
    for (int y = 0; y <= c.cy2; ++y)
      for (int x = 0; x <= c.cx2; ++x) {
        const int want = static_cast<int>(std::lround(AreaInPixel(c.poly, x, y) * 255));
        if (std::abs(got.At(x, y) - want) > 1 && bad++ < 5)
          ADD_FAILURE() << "pixel (" << x << ", " << y << ") " << got.At(x, y) << ", want " << want;
      }
  }
}

TEST(SwfRaster, WindingRulesAcrossContours) {
  const Poly a{{10, 10}, {40, 10}, {40, 40}, {10, 40}};
  const Poly b{{25, 25}, {55, 25}, {55, 55}, {25, 55}};
  // The second square's left edge halfway across column 25, inside the first square.
  const Poly half{{25.5, 25}, {55, 25}, {55, 55}, {25.5, 55}};
  struct Case {
    const char* name;
    std::vector<Poly> contours;
    bool evenOdd;
    int overlap;     // coverage where both squares lie
    int firstOnly;   // where only the first one does
    int secondOnly;  // and where only the second one does
  };
  const Case cases[] = {
      {"non-zero, same direction: covered once", {a, b}, false, 255, 255, 255},
      {"non-zero, opposite directions: a hole", {a, Reversed(b)}, false, 0, 255, 255},
      {"non-zero, the same contour twice: covered once", {a, a}, false, 255, 255, 0},
      {"even-odd, same direction: a hole", {a, b}, true, 0, 255, 255},
      {"even-odd, opposite directions: a hole", {a, Reversed(b)}, true, 0, 255, 255},
      {"even-odd, the same contour twice: nothing", {a, a}, true, 0, 0, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Coverage got = Rasterise(c.contours, 0, 0, 63, 63, c.evenOdd);
    EXPECT_EQ(got.At(32, 32), c.overlap);
    EXPECT_EQ(got.At(15, 15), c.firstOnly);
    EXPECT_EQ(got.At(50, 50), c.secondOnly);
    EXPECT_EQ(got.At(5, 50), 0);
  }
  // A pixel inside the first square that the second covers by half: even-odd leaves the
  // half covered once.
  EXPECT_EQ(Rasterise({a, half}, 0, 0, 63, 63, false).At(25, 30), 255);
  EXPECT_NEAR(Rasterise({a, half}, 0, 0, 63, 63, true).At(25, 30), 128, 1);
  // A figure eight crossing itself: both loops covered, the outside not, by either rule.
  for (bool evenOdd : {false, true}) {
    Coverage bow = Rasterise({{{10, 10}, {50, 50}, {50, 10}, {10, 50}}}, 0, 0, 63, 63, evenOdd);
    EXPECT_EQ(bow.At(15, 30), 255);
    EXPECT_EQ(bow.At(45, 30), 255);
    EXPECT_EQ(bow.At(30, 15), 0);
  }
  // A star drawn in one stroke of five lines winds twice round its middle: filled there
  // by non-zero, a hole by even-odd.
  Poly star;
  for (int k = 0; k < 5; ++k) {
    const double t = -1.5707963 + k * 2.5132741;  // every second point of a pentagon
    star.push_back({32 + 28 * std::cos(t), 32 + 28 * std::sin(t)});
  }
  EXPECT_EQ(Rasterise({star}, 0, 0, 63, 63, false).At(32, 34), 255);
  EXPECT_EQ(Rasterise({star}, 0, 0, 63, 63, true).At(32, 34), 0);
}

TEST(SwfRaster, WideInteriorsComeAsRuns) {
  // Opaque fills are copied run by run: a wide shape's inside must not come pixel by pixel.
  const Poly wide{{0.5, 10.5}, {1900.5, 10.5}, {1900.5, 12.5}, {0.5, 12.5}};
  Coverage got = Rasterise({wide}, 0, 0, 1919, 20);
  EXPECT_EQ(got.runs, 3);
  EXPECT_EQ(got.At(0, 11), 128);
  EXPECT_EQ(got.At(1000, 11), 255);
  EXPECT_EQ(got.At(1000, 10), 128);
  EXPECT_EQ(got.At(1900, 12), 64);
  EXPECT_EQ(got.At(1901, 11), 0);
}

TEST(SwfRaster, OutsideInputStaysInsideTheClip) {
  const double nan = std::nan("");
  struct Case {
    const char* name;
    Poly poly;
    int covered;  // coverage at the clip's centre
  };
  const Case cases[] = {
      {"huge square", {{-1e300, -1e300}, {1e300, -1e300}, {1e300, 1e300}, {-1e300, 1e300}}, 255},
      {"not numbers", {{nan, 10}, {30, nan}, {nan, nan}}, -1},
      {"a line, no area", {{5, 5}, {60, 60}}, 0},
      {"one point", {{20, 20}}, 0},
      {"far away", {{1e7, 1e7}, {1e7 + 5, 1e7}, {1e7, 1e7 + 5}}, 0},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    Coverage got = Rasterise({c.poly}, 10, 10, 49, 49);  // checks every span is inside
    if (c.covered >= 0) EXPECT_EQ(got.At(30, 30), c.covered);
  }
  // An empty clip hands out nothing at all.
  Coverage none = Rasterise({{{0, 0}, {60, 0}, {60, 60}}}, 30, 30, 29, 40);
  EXPECT_EQ(none.Sum(), 0);
}

// ------------------------------------------------------------------ stroker

double StrokeArea(const std::vector<float>& pts, bool closed, const StrokeStyle& st, const Matrix& m = {}) {
  Raster r;
  r.SetClip(0, 0, 199, 199);
  Stroker s;
  Polyline pl;
  pl.pts = pts;
  pl.closed = closed;
  s.Stroke(pl, m, st, r);
  Coverage c(0, 0, 199, 199);
  r.Begin();
  int y;
  const RasterSpan* sp;
  size_t n;
  double sum = 0;
  while (r.NextRow(y, sp, n))
    for (size_t k = 0; k < n; ++k)
      for (int i = 0; i < sp[k].len; ++i) sum += sp[k].covers ? sp[k].covers[i] : sp[k].cover;
  return sum / 255;
}

TEST(SwfStroker, OutlinesEncloseTheirArea) {
  constexpr double kPi = 3.14159265358979;
  auto style = [](double width, uint8_t cap, uint8_t join) {
    StrokeStyle st;
    st.width = width;
    st.startCap = st.endCap = cap;
    st.join = join;
    return st;
  };
  const std::vector<float> segment{20, 50, 120, 50};
  const std::vector<float> ell{20, 20, 20, 80, 80, 80};  // down, then right: the corner's outside is bottom left
  const std::vector<float> square{30, 30, 70, 30, 70, 70, 30, 70, 30, 30};
  struct Case {
    const char* name;
    std::vector<float> pts;
    bool closed;
    StrokeStyle st;
    double area;
    double tol;  // arcs are chords within an eighth of a pixel of the circle
  };
  const Case cases[] = {
      {"no caps", segment, false, style(10, 1, 0), 1000, 1},
      {"square caps", segment, false, style(10, 2, 0), 1100, 1},
      {"round caps", segment, false, style(10, 0, 0), 1000 + 25 * kPi, 4},
      {"miter corner", ell, false, style(10, 1, 2), 1200, 1},
      {"bevel corner", ell, false, style(10, 1, 1), 1187.5, 1},
      {"round corner", ell, false, style(10, 1, 0), 1175 + 25 * kPi / 4, 1},
      {"closed square, mitered", square, true, style(4, 1, 2), 44 * 44 - 36 * 36, 1},
      {"closed square, rounded", square, true, style(4, 1, 0), 44 * 44 - 36 * 36 - 4 * (4 - kPi), 1},
      {"a dot with round caps", {50, 50, 50, 50}, false, style(10, 0, 0), 25 * kPi, 4},
      {"a dot without caps", {50, 50, 50, 50}, false, style(10, 1, 0), 0, 0.01},
      {"thin lines stay a pixel wide", segment, false, style(0.2, 1, 0), 100, 1},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    EXPECT_NEAR(StrokeArea(c.pts, c.closed, c.st), c.area, c.tol);
  }
  // A stroke that scales with its shape is squashed with it: 200 twips wide under a
  // matrix that halves y against x draws 5 pixels wide along 100 pixels.
  StrokeStyle scaled = style(1, 1, 0);
  scaled.scaled = true;
  scaled.localWidth = 200;
  EXPECT_NEAR(StrokeArea({400, 2000, 2400, 2000}, false, scaled, Matrix::Scale(0.05, 0.025)), 500, 5);
  // The outline is built without the matrix's move and moved whole after: far points
  // brought into view keep their shape, and a line moved millions of pixels away (pinned
  // point by point) draws nothing.
  EXPECT_NEAR(StrokeArea({1e7f + 20, 50, 1e7f + 120, 50}, false, style(10, 2, 0), Matrix::Translate(-1e7, 0)), 1100, 1);
  EXPECT_NEAR(StrokeArea(segment, false, style(10, 2, 0), Matrix::Translate(1e9, 0)), 0, 0.01);
}

// ------------------------------------------------------------------ compositing

TEST(SwfBlend, ScalingRoundsToNearest) {
  for (uint32_t c = 0; c < 256; ++c)
    for (uint32_t k = 0; k < 256; ++k) {
      const uint32_t want = static_cast<uint32_t>(std::lround(c * k / 255.0));
      const uint32_t got = ScalePixel(c | (c << 8) | (c << 16) | (c << 24), k);
      ASSERT_EQ(got, want | (want << 8) | (want << 16) | (want << 24)) << c << " * " << k;
    }
}

TEST(SwfBlend, FourAtATimeMatchesOnePixelAtATime) {
  std::mt19937 rng(7);
  auto pixel = [&](bool opaque) {
    uint32_t a = opaque ? 255 : rng() % 256;
    auto ch = [&]() { return a ? rng() % (a + 1) : 0; };  // premultiplied: no channel above alpha
    return PackPixel(static_cast<uint8_t>(ch()), static_cast<uint8_t>(ch()), static_cast<uint8_t>(ch()),
                     static_cast<uint8_t>(a));
  };
  auto coverage = [&]() {
    uint32_t r = rng() % 4;
    return static_cast<uint8_t>(r == 0 ? 0 : r == 1 ? 255 : rng() % 256);
  };
  for (int round = 0; round < 300; ++round) {
    const unsigned len = 1 + rng() % 37;
    const bool opaque = round % 3 == 0;
    std::vector<uint32_t> dst(len), src(len);
    std::vector<uint8_t> cov(len);
    for (unsigned i = 0; i < len; ++i) {
      dst[i] = pixel(true);
      src[i] = pixel(opaque);
      cov[i] = coverage();
    }
    if (round % 5 == 0) std::fill(cov.begin(), cov.end(), 255);  // whole quads fully covered
    if (round % 4 == 1) std::fill(src.begin(), src.begin() + len / 2, 0u);  // and quads of nothing
    const uint32_t color = pixel(opaque);
    const uint8_t cover = coverage();
    auto expect = [&](const std::vector<uint32_t>& got, auto one, const char* what) {
      for (unsigned i = 0; i < len; ++i) {
        const uint32_t want = one(i);
        ASSERT_EQ(got[i], want) << what << " pixel " << i << " of " << len;
      }
    };
    std::vector<uint32_t> d = dst;
    BlendColorCovers(d.data(), color, cov.data(), len);
    expect(d, [&](unsigned i) { return cov[i] ? OverPixel(dst[i], color, cov[i]) : dst[i]; }, "colour, covers");
    d = dst;
    BlendColorRun(d.data(), color, cover, len);
    expect(d, [&](unsigned i) { return cover ? OverPixel(dst[i], color, cover) : dst[i]; }, "colour, run");
    d = dst;
    BlendPixels(d.data(), src.data(), cov.data(), 0, len);
    expect(d, [&](unsigned i) { return cov[i] ? OverPixel(dst[i], src[i], cov[i]) : dst[i]; }, "pixels, covers");
    d = dst;
    BlendPixels(d.data(), src.data(), nullptr, cover, len);
    expect(d, [&](unsigned i) { return cover ? OverPixel(dst[i], src[i], cover) : dst[i]; }, "pixels, run");
  }
  // Half-transparent black over white comes out mid-grey; opaque sources replace.
  uint32_t white = 0xffffffffu;
  BlendColorRun(&white, PackPixel(0, 0, 0, 128), 255, 1);
  EXPECT_EQ(white, PackPixel(127, 127, 127, 255));
  EXPECT_EQ(OverPixel(0xffffffffu, PackPixel(10, 20, 30, 255), 255), PackPixel(10, 20, 30, 255));
}

}  // namespace
}  // namespace lumadex::swf
