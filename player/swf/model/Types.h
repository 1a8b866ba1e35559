#pragma once
// Value types shared by the parser, the timeline and the renderer. Geometry is kept in
// twips (1/20 pixel) as the file stores it; only the renderer maps to device pixels.
#include <cmath>
#include <cstdint>

namespace lumadex::swf {

// Flash's rendering quality: low draws without anti-aliasing and smooths no bitmap,
// medium anti-aliases with four samples a pixel, high and best fully (and smooth bitmaps).
enum class Quality : uint8_t { kLow, kMedium, kHigh, kBest };

struct Rgba {
  uint8_t r = 0, g = 0, b = 0, a = 255;
  bool operator==(const Rgba&) const = default;
};

struct Rect {
  int32_t xmin = 0, xmax = 0, ymin = 0, ymax = 0;
  // 64-bit: a corrupt rectangle may span more than int32 holds.
  int64_t Width() const { return static_cast<int64_t>(xmax) - xmin; }
  int64_t Height() const { return static_cast<int64_t>(ymax) - ymin; }
  bool operator==(const Rect&) const = default;
};

// x' = a*x + c*y + tx, y' = b*x + d*y + ty (a = ScaleX, b = RotateSkew0, c = RotateSkew1).
struct Matrix {
  double a = 1, b = 0, c = 0, d = 1, tx = 0, ty = 0;

  static Matrix Translate(double x, double y) { return {1, 0, 0, 1, x, y}; }
  static Matrix Scale(double sx, double sy) { return {sx, 0, 0, sy, 0, 0}; }

  // this * m: apply m first, then this.
  Matrix operator*(const Matrix& m) const {
    return {a * m.a + c * m.b,        b * m.a + d * m.b,        a * m.c + c * m.d,
            b * m.c + d * m.d,        a * m.tx + c * m.ty + tx, b * m.tx + d * m.ty + ty};
  }
  void Apply(double& x, double& y) const {
    double nx = a * x + c * y + tx;
    y = b * x + d * y + ty;
    x = nx;
  }
  double Det() const { return a * d - b * c; }
  // Inverse; a singular matrix inverts to one that maps everything far away, so that
  // nothing is drawn rather than something wrong.
  Matrix Inverse() const {
    double det = Det();
    if (std::fabs(det) < 1e-12) return {0, 0, 0, 0, -1e9, -1e9};
    double id = 1.0 / det;
    Matrix r{d * id, -b * id, -c * id, a * id, 0, 0};
    r.tx = -(r.a * tx + r.c * ty);
    r.ty = -(r.b * tx + r.d * ty);
    return r;
  }
  // Mean linear scale, used to size flattening tolerances and stroke widths.
  double MeanScale() const { return std::sqrt(std::fabs(Det())); }
  bool operator==(const Matrix&) const = default;
};

// Colour transform: channel' = channel * mult + add, each term per channel, alpha too.
struct CxForm {
  float rm = 1, gm = 1, bm = 1, am = 1;
  float ra = 0, ga = 0, ba = 0, aa = 0;

  bool IsIdentity() const {
    return rm == 1 && gm == 1 && bm == 1 && am == 1 && ra == 0 && ga == 0 && ba == 0 && aa == 0;
  }
  // this ∘ inner: inner applies first (a child's transform inside its parent's).
  CxForm operator*(const CxForm& in) const {
    return {rm * in.rm, gm * in.gm, bm * in.bm, am * in.am,
            ra + rm * in.ra, ga + gm * in.ga, ba + bm * in.ba, aa + am * in.aa};
  }
  static uint8_t Clamp(float v) { return v <= 0 ? 0 : v >= 255 ? 255 : static_cast<uint8_t>(v + 0.5f); }
  Rgba Apply(Rgba c) const {
    return {Clamp(c.r * rm + ra), Clamp(c.g * gm + ga), Clamp(c.b * bm + ba), Clamp(c.a * am + aa)};
  }
  bool operator==(const CxForm&) const = default;
};

}  // namespace lumadex::swf
