// What the renderer keeps from one drawing for the next never shows in a picture: not
// the leftovers of the buffer a frame is drawn into, nor the outline of a stroke shared by
// copies of one object.
#include <gtest/gtest.h>

#include <cstring>
#include <functional>

#include "tests/unit/swf/SwfTestUtil.h"

namespace lumadex::swf::test {
namespace {

constexpr int kW = 200, kH = 100;  // stage pixels

std::vector<uint8_t> Pixels(int w, int h, uint8_t alpha) {
  std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
  for (size_t i = 0; i < rgba.size(); i += 4) {
    rgba[i] = static_cast<uint8_t>(i * 7);
    rgba[i + 1] = static_cast<uint8_t>(i / 5);
    rgba[i + 2] = 90;
    rgba[i + 3] = alpha;
  }
  return rgba;
}

// A full-stage rectangle of `fill`, placed by `m` (inside a sprite when `nested`).
void Backdrop(MovieWriter& w, const FillStyle& fill, const Matrix& m, bool nested, const CxForm* cx = nullptr) {
  ShapeBuilder s;
  s.SetFill1(s.AddFill(fill)).Rect(0, 0, kW * 20, kH * 20);
  const uint16_t shape = w.DefineShape(s, 4);
  PlaceSpec p;
  p.depth = 1;
  p.matrix = m;
  if (cx) p.cx = *cx;
  if (nested) {
    const uint16_t clip = w.BeginSprite();
    w.Place(1, shape);
    w.ShowFrame();
    w.EndSprite();
    p.charId = clip;
  } else {
    p.charId = shape;
  }
  w.Place(p);
}

// The background colour is not laid under a first drawing that covers the stage
// opaquely, so every kind of first drawing that only seems to (see-through, turned,
// masked, with a hole, smaller than the stage, drawn at a fraction of a pixel) must still
// give the picture a clean buffer gives.
TEST(SwfRenderReuse, LeftoversInTheBufferNeverShow) {
  struct Case {
    const char* name;
    std::function<void(MovieWriter&)> build;
  };
  const Matrix half = Matrix::Translate(7, 9);  // a third and a half of a pixel
  const Case cases[] = {
      {"opaque colour", [&](MovieWriter& w) { Backdrop(w, SolidFill(kRed), half, false); }},
      {"opaque colour in a sprite", [&](MovieWriter& w) { Backdrop(w, SolidFill(kRed), half, true); }},
      {"see-through colour", [&](MovieWriter& w) { Backdrop(w, SolidFill({255, 0, 0, 200}), {}, false); }},
      {"faded by its colour transform",
       [&](MovieWriter& w) {
         CxForm cx;
         cx.am = 0.5f;
         Backdrop(w, SolidFill(kRed), {}, true, &cx);
       }},
      {"smaller than the stage",
       [&](MovieWriter& w) { Backdrop(w, SolidFill(kRed), Matrix::Translate(410, 230) * Matrix::Scale(0.7, 0.6), false); }},
      {"turned", [&](MovieWriter& w) { Backdrop(w, SolidFill(kRed), Matrix{0.996, 0.087, -0.087, 0.996, 0, 0}, false); }},
      {"opaque bitmap",
       [&](MovieWriter& w) {
         const uint16_t b = w.DefineBitsLossless(16, 8, Pixels(16, 8, 255), false);
         Backdrop(w, BitmapFill(b, Matrix::Scale(20.0 * kW / 16, 20.0 * kH / 8), false, true), half, false);
       }},
      {"bitmap with alpha",
       [&](MovieWriter& w) {
         const uint16_t b = w.DefineBitsLossless(16, 8, Pixels(16, 8, 128), true);
         Backdrop(w, BitmapFill(b, Matrix::Scale(20.0 * kW / 16, 20.0 * kH / 8), false, true), {}, false);
       }},
      {"gradient with a see-through stop",
       [&](MovieWriter& w) {
         Backdrop(w, LinearGradient(GradientBox(0, 0, kW * 20, kH * 20), {{0, kRed}, {255, {0, 0, 255, 100}}}), {}, false);
       }},
      {"with a hole",
       [&](MovieWriter& w) {
         ShapeBuilder s;
         s.SetFill1(s.AddFill(SolidFill(kRed))).Rect(0, 0, kW * 20, kH * 20).Rect(400, 400, 800, 800);
         w.Place(1, w.DefineShape(s, 4));
       }},
      {"under a mask",
       [&](MovieWriter& w) {
         PlaceSpec m;
         m.depth = 1;
         m.charId = w.DefineShape(RectShape(0, 0, 1000, 1000, kGreen));
         m.clipDepth = 3;
         w.Place(m);
         ShapeBuilder s;
         s.SetFill1(s.AddFill(SolidFill(kRed))).Rect(0, 0, kW * 20, kH * 20);
         w.Place(2, w.DefineShape(s, 4));
       }},
      {"hidden by its clip",
       [&](MovieWriter& w) {
         CxForm cx;
         cx.am = 0;
         Backdrop(w, SolidFill(kRed), {}, true, &cx);
       }},
  };
  // The stage size, and a wider buffer whose margins keep the background colour.
  const std::pair<int, int> sizes[] = {{kW, kH}, {kW + 37, kH}, {kW, kH + 21}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    MovieWriter w(8, kW, kH, 12);
    w.SetBackground({20, 40, 60, 255});
    c.build(w);
    // Something drawn over it, as a movie would.
    w.Place(5, w.DefineShape(RectShape(600, 600, 900, 500, kBlue)));
    w.ShowFrame();
    const std::vector<uint8_t> swf = w.Finish();
    for (const auto& [bw, bh] : sizes) {
      SCOPED_TRACE(testing::Message() << bw << "x" << bh);
      Player clean, used;
      LoadInto(clean, swf);
      LoadInto(used, swf);
      const Frame want = Draw(clean, bw, bh);
      std::vector<uint8_t> got(want.bgra.size());
      for (size_t i = 0; i < got.size(); ++i) got[i] = static_cast<uint8_t>(i * 131 + 17);
      used.Render(got.data(), bw, bh, bw * 4);
      size_t differ = 0;
      for (size_t i = 0; i < got.size(); ++i) differ += got[i] != want.bgra[i];
      EXPECT_EQ(differ, 0u);
    }
  }
}

// Copies of one stroked shape in one frame, each in its own cell of the stage: moved by
// whole and by fractions of pixels, turned, scaled, squashed. Each cell must show what
// the copy shows drawn alone.
TEST(SwfRenderReuse, CopiesOfAStrokedShapeEachDrawAsAlone) {
  constexpr int kCells = 6, kCell = 80;
  ShapeBuilder s;
  LineStyle fixed = Line(100, kBlue);
  fixed.noHScale = fixed.noVScale = true;
  s.SetLine(s.AddLine(Line(140, kRed))).MoveTo(-400, -300).CurveTo(0, -500, 400, -300).LineTo(300, 300).LineTo(-200, 200);
  s.SetLine(s.AddLine(fixed)).MoveTo(-300, 0).CurveTo(0, 400, 300, 0);
  const Matrix copies[kCells] = {
      Matrix::Translate(800, 800),
      Matrix::Translate(800 + kCell * 20, 800),                          // a whole number of pixels on
      Matrix::Translate(800 + 2 * kCell * 20 + 7, 800 + 3),              // and a fraction
      Matrix::Translate(800 + 3 * kCell * 20, 800) * Matrix{0.8, 0.6, -0.6, 0.8, 0, 0},
      Matrix::Translate(800 + 4 * kCell * 20, 800) * Matrix::Scale(1.4, 1.4),
      Matrix::Translate(800 + 5 * kCell * 20, 800) * Matrix::Scale(1.3, 0.4),
  };
  auto movie = [&](int only) {
    MovieWriter w(8, kCells * kCell, kCell, 12);
    w.SetBackground(kWhite);
    const uint16_t id = w.DefineShape(s, 4);
    for (int k = 0; k < kCells; ++k)
      if (only < 0 || only == k) w.Place(static_cast<uint16_t>(k + 1), id, copies[k]);
    w.ShowFrame();
    return w.Finish();
  };
  Player all;
  LoadInto(all, movie(-1));
  // Twice: outlines kept from the frame before are used as well.
  for (int pass = 0; pass < 2; ++pass) {
    const Frame together = Draw(all, kCells * kCell, kCell);
    for (int k = 0; k < kCells; ++k) {
      SCOPED_TRACE(testing::Message() << "copy " << k << ", pass " << pass);
      Player alone;
      LoadInto(alone, movie(k));
      const Frame want = Draw(alone, kCells * kCell, kCell);
      int differ = 0, inked = 0;
      for (int y = 0; y < kCell; ++y)
        for (int x = k * kCell; x < (k + 1) * kCell; ++x) {
          differ += !(together.At(x, y) == want.At(x, y));
          inked += !(want.At(x, y) == kWhite);
        }
      EXPECT_EQ(differ, 0);
      EXPECT_GT(inked, 40);  // the copy lies inside its cell
    }
  }
}

}  // namespace
}  // namespace lumadex::swf::test
