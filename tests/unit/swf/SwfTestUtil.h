/*
 * Renders a player's picture into memory and compares single pixels with expected colors. A test
 * loads its movie first, has Draw fill a Frame, and checks it with EXPECT_COLOR, which reports the
 * position and both colors on failure.
 */
#pragma once
// Helpers for the engine's tests: play a movie built with the writer and look at pixels.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/swf/Player.h"
#include "player/swfwriter/SwfWriter.h"

namespace lumadex::swf::test {

using namespace lumadex::swfwriter;

// A frame buffer with straight RGBA reads.
struct Frame {
  int w = 0, h = 0;
  std::vector<uint8_t> bgra;
  Rgba At(int x, int y) const {
    // Rows are packed, four bytes a pixel: with w = 100, pixel (5, 2) starts at byte 820. The
    // coordinates must lie inside the frame.
    const uint8_t* p = &bgra[(static_cast<size_t>(y) * w + x) * 4];
    return {p[2], p[1], p[0], p[3]};
  }
};

inline Frame Draw(Player& p, int w, int h) {
  Frame f;
  f.w = w;
  f.h = h;
  // Pixels that Render leaves untouched read as transparent black.
  f.bgra.assign(static_cast<size_t>(w) * h * 4, 0);
  p.Render(f.bgra.data(), w, h, w * 4);
  return f;
}

// Alpha takes no part in the comparison.
inline bool Near(Rgba a, Rgba b, int tol = 3) {
  return std::abs(a.r - b.r) <= tol && std::abs(a.g - b.g) <= tol && std::abs(a.b - b.b) <= tol;
}

inline std::string Str(Rgba c) {
  char buf[32];
  std::snprintf(buf, sizeof buf, "#%02X%02X%02X", c.r, c.g, c.b);
  return buf;
}

#define EXPECT_COLOR(frame, x, y, color, tol)                                                        \
  EXPECT_PRED3(::lumadex::swf::test::Near, (frame).At(x, y), color, tol)                            \
      << "at (" << (x) << ", " << (y) << ") got " << ::lumadex::swf::test::Str((frame).At(x, y))    \
      << " want " << ::lumadex::swf::test::Str(color)

// A failed load returns from this helper only; the calling test runs on.
inline void LoadInto(Player& p, const std::vector<uint8_t>& swf) {
  ASSERT_TRUE(p.LoadBytes(swf.data(), swf.size())) << p.Status().reason;
}

// A filled rectangle shape, in twips.
inline ShapeBuilder RectShape(int32_t x, int32_t y, int32_t w, int32_t h, Rgba c) {
  ShapeBuilder s;
  s.SetFill1(s.AddFill(SolidFill(c))).Rect(x, y, w, h);
  return s;
}

constexpr Rgba kWhite{255, 255, 255, 255};
constexpr Rgba kBlack{0, 0, 0, 255};
constexpr Rgba kRed{255, 0, 0, 255};
constexpr Rgba kGreen{0, 255, 0, 255};
constexpr Rgba kBlue{0, 0, 255, 255};

}  // namespace lumadex::swf::test
