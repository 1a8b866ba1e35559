// The engine's own font for system text when the host gave the player no font provider:
// a plain sans-serif drawn with straight strokes on a small grid, printable ASCII only.
// A field with some legible text is better than an empty one.
#include <algorithm>
#include <cmath>

#include "player/swf/text/Fonts.h"

namespace lumadex::swf {

namespace {

// Each glyph is a set of polylines separated by '|'; a point is two characters: x as a
// digit (0..6) and y as a letter, 'a' the cap line, 'e' the x-height, 'i' the baseline
// and 'l' the descender.
const char* const kGlyphs[95] = {
    "",                                          // space
    "2a2f|2h2i",                                 // !
    "1a1c|4a4c",                                 // "
    "2b1h|5b4h|0d6d|0f6f",                       // #
    "5b1b0c0d1e4e5f5g4h0h|3a3i",                 // $
    "0i6a|0a1a1b0b0a|5h6h6i5i5h",                // %
    "6i1c2a3a4b0g1i3i6e",                        // &
    "2a2c",                                      // '
    "3a1c1g3i",                                  // (
    "1a3c3g1i",                                  // )
    "3b3f|1c5e|5c1e",                            // *
    "3c3g|1e5e",                                 // +
    "2h1j",                                      // ,
    "1e5e",                                      // -
    "2h2i",                                      // .
    "5a1i",                                      // /
    "1a5a6b6h5i1i0h0b1a|5b1h",                   // 0
    "1c3a3i|1i5i",                               // 1
    "0b1a5a6b6d0i6i",                            // 2
    "0a6a3d5d6e6h5i1i0h",                        // 3
    "5i5a0f6f",                                  // 4
    "6a0a0d5d6e6h5i0i",                          // 5
    "5a2a0c0h1i5i6h6f5e0e",                      // 6
    "0a6a2i",                                    // 7
    "1a5a6b6c5d1d0e0h1i5i6h6e5d|1d0c0b1a",       // 8
    "6d1d0c0b1a5a6b6g4i1i",                      // 9
    "2c2d|2h2i",                                 // :
    "2c2d|2h1j",                                 // ;
    "5b1e5h",                                    // <
    "1d5d|1f5f",                                 // =
    "1b5e1h",                                    // >
    "0b1a5a6b6c3e3f|3h3i",                       // ?
    "5f4d2d2f4f5d5g6g6c5b1b0c0g1i5i",            // @
    "0i3a6i|1f5f",                               // A
    "0i0a5a6b6c5d0d|5d6e6h5i0i",                 // B
    "6b5a1a0b0h1i5i6h",                          // C
    "0a4a6c6g4i0i0a",                            // D
    "6a0a0i6i|0e4e",                             // E
    "6a0a0i|0e4e",                               // F
    "6b5a1a0b0h1i5i6h6e3e",                      // G
    "0a0i|6a6i|0e6e",                            // H
    "1a5a|3a3i|1i5i",                            // I
    "2a6a|5a5h4i1i0h",                           // J
    "0a0i|6a0f|2e6i",                            // K
    "0a0i6i",                                    // L
    "0i0a3e6a6i",                                // M
    "0i0a6i6a",                                  // N
    "1a5a6b6h5i1i0h0b1a",                        // O
    "0i0a5a6b6d5e0e",                            // P
    "1a5a6b6h5i1i0h0b1a|4g6j",                   // Q
    "0i0a5a6b6d5e0e|3e6i",                       // R
    "6b5a1a0b0d1e5e6f6h5i1i0h",                  // S
    "0a6a|3a3i",                                 // T
    "0a0h1i5i6h6a",                              // U
    "0a3i6a",                                    // V
    "0a1i3e5i6a",                                // W
    "0a6i|6a0i",                                 // X
    "0a3e6a|3e3i",                               // Y
    "0a6a0i6i",                                  // Z
    "3a1a1i3i",                                  // [
    "1a5i",                                      // backslash
    "1a3a3i1i",                                  // ]
    "1c3a5c",                                    // ^
    "0j6j",                                      // _
    "1a2b",                                      // `
    "1e4e5f5i|5g1g0h1i4i5h",                     // a
    "0a0i|0f1e4e5f5h4i1i0h",                     // b
    "5f4e1e0f0h1i4i5h",                          // c
    "5a5i|5f4e1e0f0h1i4i5h",                     // d
    "0g5g5f4e1e0f0h1i5i",                        // e
    "4a3a2b2i|0e4e",                             // f
    "5e5k4l1l|5f4e1e0f0g1h4h5g",                 // g
    "0a0i|0f1e4e5f5i",                           // h
    "2e2i|2b2c",                                 // i
    "3e3k2l1l|3b3c",                             // j
    "0a0i|4e0g|1f4i",                            // k
    "2a2h3i",                                    // l
    "0e0i|0f1e2e3f3i|3f4e5e6f6i",                // m
    "0e0i|0f1e4e5f5i",                           // n
    "1e4e5f5h4i1i0h0f1e",                        // o
    "0e0l|0f1e4e5f5h4i1i0h",                     // p
    "5e5l|5f4e1e0f0h1i4i5h",                     // q
    "0e0i|0g2e4e",                               // r
    "5e1e0f1g4g5h4i0i",                          // s
    "2b2h3i4i|0e4e",                             // t
    "0e0h1i4i5h|5e5i",                           // u
    "0e3i6e",                                    // v
    "0e1i3f5i6e",                                // w
    "0e5i|5e0i",                                 // x
    "0e3i|6e2l1l",                               // y
    "0e5e0i5i",                                  // z
    "3a2a2d1e2f2i3i",                            // {
    "2a2l",                                      // |
    "1a2a2d3e2f2i1i",                            // }
    "0f1e2e3f4f5e",                              // ~
};

constexpr double kUnit = 90;       // grid step in EM units (1024 to the EM)
constexpr double kHalf = 46;       // half the stroke width
constexpr int32_t kBaseline = 8;   // grid row of the baseline

// Adds a closed outline, always wound the same way, so overlapping pieces merge under
// the non-zero rule instead of cancelling.
void AddQuad(Shape& s, double (*pts)[2], int n) {
  double area = 0;
  for (int i = 0; i < n; ++i) area += pts[i][0] * pts[(i + 1) % n][1] - pts[(i + 1) % n][0] * pts[i][1];
  ShapePath p;
  p.fill1 = 1;
  auto at = [&](int i) { return area >= 0 ? i : (n - i) % n; };
  for (int i = 0; i < n; ++i) {
    Edge e;
    e.x0 = static_cast<int32_t>(std::lround(pts[at(i)][0]));
    e.y0 = static_cast<int32_t>(std::lround(pts[at(i)][1]));
    e.x1 = static_cast<int32_t>(std::lround(pts[at((i + 1) % n)][0]));
    e.y1 = static_cast<int32_t>(std::lround(pts[at((i + 1) % n)][1]));
    p.edges.push_back(e);
  }
  s.paths.push_back(std::move(p));
}

Glyph MakeGlyph(const char* spec, uint16_t code) {
  Glyph g;
  g.code = code;
  FillStyle fs;
  g.shape.fills.push_back(fs);
  g.shape.nonZeroWinding = true;  // its strokes overlap where they meet
  int maxX = 2;
  double px = 0, py = 0;
  bool have = false;
  for (const char* c = spec; *c;) {
    if (*c == '|') {
      have = false;
      ++c;
      continue;
    }
    if (!c[1]) break;
    int gx = c[0] - '0', gy = c[1] - 'a';
    c += 2;
    maxX = std::max(maxX, gx);
    double x = gx * kUnit + kUnit / 2, y = (gy - kBaseline) * kUnit;
    // A square at every point joins the segments (and makes single points dots).
    double sq[4][2] = {{x - kHalf, y - kHalf}, {x + kHalf, y - kHalf}, {x + kHalf, y + kHalf}, {x - kHalf, y + kHalf}};
    AddQuad(g.shape, sq, 4);
    if (have) {
      double dx = x - px, dy = y - py, len = std::sqrt(dx * dx + dy * dy);
      if (len > 0) {
        double nx = -dy / len * kHalf, ny = dx / len * kHalf;
        double q[4][2] = {{px + nx, py + ny}, {x + nx, y + ny}, {x - nx, y - ny}, {px - nx, py - ny}};
        AddQuad(g.shape, q, 4);
      }
    }
    px = x;
    py = y;
    have = true;
  }
  g.advance = static_cast<int16_t>((code == ' ' ? 4 : maxX + 2) * kUnit);
  g.shape.bounds = {0, static_cast<int32_t>((maxX + 1) * kUnit), static_cast<int32_t>(-kBaseline * kUnit - kUnit),
                    static_cast<int32_t>(4 * kUnit)};
  return g;
}

}  // namespace

const FontDef& BuiltinFont() {
  static const FontDef font = [] {
    FontDef f;
    f.name = "_fallback";
    f.hasLayout = true;
    f.ascent = 820;
    f.descent = 280;
    f.unitsPerEm = 1024;
    for (int i = 0; i < 95; ++i) f.glyphs.push_back(MakeGlyph(kGlyphs[i], static_cast<uint16_t>(32 + i)));
    // Anything else shows as a box, so that missing characters remain visible.
    f.glyphs.push_back(MakeGlyph("0a5a5i0i0a", 0xfffd));
    return f;
  }();
  return font;
}

}  // namespace lumadex::swf
