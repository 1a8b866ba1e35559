#include "player/swf/render/Paint.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#include "player/swf/render/Compositor.h"

namespace lumadex::swf {

struct FillPainter::SpanCache {
  Matrix inv;
  uint64_t source = 0;        // the bitmap or ramp the pixels came from
  int x0 = 0, y0 = 0, w = 0, h = 0;
  bool built = false;
  bool opaque = false;        // every cached pixel is
  uint64_t lastUse = 0;
  std::vector<uint32_t> px;
};

struct FillPainter::Ramp {
  CxForm cx;
  std::vector<GradientStop> stops;
  uint8_t interpolation = 0;
  uint64_t lastUse = 0;
  uint64_t serial = 0;     // changes whenever the ramp is rebuilt
  GradientRamp ramp;
};

uint32_t Premul(Rgba c) {
  unsigned a = c.a;
  return PackPixel(static_cast<uint8_t>((c.r * a + 127) / 255), static_cast<uint8_t>((c.g * a + 127) / 255),
                   static_cast<uint8_t>((c.b * a + 127) / 255), static_cast<uint8_t>(a));
}

Rgba Unpremul(uint32_t px) {
  const unsigned a = px >> 24;
  Rgba c{0, 0, 0, static_cast<uint8_t>(a)};
  if (a) {
    c.r = static_cast<uint8_t>(std::min(255u, ((px >> 16) & 255) * 255 / a));
    c.g = static_cast<uint8_t>(std::min(255u, ((px >> 8) & 255) * 255 / a));
    c.b = static_cast<uint8_t>(std::min(255u, (px & 255) * 255 / a));
  }
  return c;
}

uint32_t CxPixel(const CxForm& cx, uint32_t px) { return Premul(cx.Apply(Unpremul(px))); }

namespace {

double ToLinear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double FromLinear(double c) { return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055; }

}  // namespace

void BuildRamp(const FillStyle& f, const CxForm& cx, GradientRamp& out) {
  const std::vector<GradientStop>& st = f.stops;
  if (st.empty()) {
    for (auto& c : out.lut) c = 0;
    return;
  }
  // In linear RGB Flash keeps linear light in bytes, which darkens the faintest channels,
  // and translucent colours come out darker by the square root of their opacity.
  const bool linear = f.interpolation == 1;
  auto toLinear = [](uint8_t x) { return std::floor(ToLinear(x / 255.0) * 255); };
  auto fromLinear = [](double l) {
    return static_cast<uint8_t>(std::clamp(FromLinear(std::floor(l) / 255) * 255 + 0.5, 0.0, 255.0));
  };
  auto finish = [&](Rgba c, bool mixed) {
    if (!linear) return c;
    if (!mixed) c = {fromLinear(toLinear(c.r)), fromLinear(toLinear(c.g)), fromLinear(toLinear(c.b)), c.a};
    if (c.a < 255) {
      const double k = std::sqrt(c.a / 255.0);
      c = {static_cast<uint8_t>(c.r * k + 0.5), static_cast<uint8_t>(c.g * k + 0.5), static_cast<uint8_t>(c.b * k + 0.5), c.a};
    }
    return c;
  };
  auto stopColor = [&](const GradientStop& s) { return Premul(cx.Apply(finish(s.color, false))); };
  for (int p = 0; p < 256; ++p) {
    Rgba c;
    bool mixed = false;
    if (p <= st.front().ratio) {
      c = st.front().color;
    } else if (p >= st.back().ratio) {
      c = st.back().color;
    } else {
      size_t i = 0;
      while (i + 1 < st.size() && !(st[i].ratio <= p && p < st[i + 1].ratio)) ++i;
      if (i + 1 >= st.size()) {
        c = st.back().color;
      } else {
        const Rgba a = st[i].color, b = st[i + 1].color;
        double t = (p - st[i].ratio) / static_cast<double>(st[i + 1].ratio - st[i].ratio);
        auto mix = [&](uint8_t x, uint8_t y) {
          if (linear) return fromLinear(toLinear(x) * (1 - t) + toLinear(y) * t);
          return static_cast<uint8_t>(x + (y - x) * t + 0.5);
        };
        c = {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), static_cast<uint8_t>(a.a + (b.a - a.a) * t + 0.5)};
        mixed = true;
      }
    }
    out.lut[p] = Premul(cx.Apply(finish(c, mixed)));
  }
  // Stops that share a ratio with the stop before them do not vanish: Flash shows each
  // as a band one ramp entry wide, laid after its group's first stop, which in a radial
  // gradient keeps two entries.
  const int lead = f.type == FillStyle::kLinear ? 1 : 2;
  for (size_t i = 1; i < st.size(); ++i) {
    if (st[i].ratio != st[i - 1].ratio) continue;
    size_t first = i - 1;
    while (first > 0 && st[first - 1].ratio == st[i].ratio) --first;
    int e = st[i].ratio + static_cast<int>(i - first) + lead - 1;
    if (i + 1 < st.size() && st[i + 1].ratio == st[i].ratio) {
      if (e <= 255) out.lut[e] = stopColor(st[i]);
    }
  }
  for (size_t i = 0; i + 1 < st.size(); ++i)
    if (st[i + 1].ratio == st[i].ratio && (i == 0 || st[i - 1].ratio != st[i].ratio))
      for (int k = 0; k < lead && st[i].ratio + k <= 255; ++k) out.lut[st[i].ratio + k] = stopColor(st[i]);
}


namespace {

struct GradientGen {
  Matrix inv;  // device pixel -> gradient square (-16384..16384)
  const GradientRamp* ramp;
  uint8_t type, spread;
  double focal;

  // Ramp index for a position u along the ramp (256 per ramp length), by spread mode.
  template <int kSpread>
  static int Index(double u) {
    if (kSpread == 0) return u > 0 ? (u < 255 ? static_cast<int>(u) : 255) : 0;  // pad, and NaN to 0
    // Floor without a library call; positions a billion ramps away wrap meaninglessly anyway.
    constexpr double kFar = 1073741824.0;
    u = u > -kFar ? (u < kFar ? u : kFar) : -kFar;
    int f = static_cast<int>(u);
    f -= f > u;
    if (kSpread == 2) return f & 255;  // repeat
    f &= 511;                          // reflect
    return f < 256 ? f : 511 - f;
  }

#if defined(__SSE2__)
  // Index() for four positions at once.
  template <int kSpread>
  static __m128i Index4(__m128 u) {
    if (kSpread == 0) {
      // (max returns its second operand for a NaN: NaN goes to 0.)
      return _mm_cvttps_epi32(_mm_min_ps(_mm_max_ps(u, _mm_setzero_ps()), _mm_set1_ps(255.0f)));
    }
    u = _mm_min_ps(_mm_max_ps(u, _mm_set1_ps(-1073741824.0f)), _mm_set1_ps(1073741824.0f));
    __m128i f = _mm_cvttps_epi32(u);
    f = _mm_add_epi32(f, _mm_castps_si128(_mm_cmpgt_ps(_mm_cvtepi32_ps(f), u)));  // floor
    if (kSpread == 2) return _mm_and_si128(f, _mm_set1_epi32(255));
    f = _mm_and_si128(f, _mm_set1_epi32(511));
    return _mm_min_epi16(f, _mm_sub_epi32(_mm_set1_epi32(511), f));  // (lanes below 512)
  }

  // The ramp's colours at four indices (0..255) into out[0..3]: the indices packed to 16
  // bits come out in one 64-bit register move.
  static void Put4(uint32_t* out, const uint32_t* lut, __m128i idx) {
#if defined(__x86_64__) || defined(_M_X64)
    const uint64_t four = static_cast<uint64_t>(_mm_cvtsi128_si64(_mm_packs_epi32(idx, idx)));
    out[0] = lut[four & 0xffff];
    out[1] = lut[(four >> 16) & 0xffff];
    out[2] = lut[(four >> 32) & 0xffff];
    out[3] = lut[four >> 48];
#else
    alignas(16) int32_t at[4];
    _mm_store_si128(reinterpret_cast<__m128i*>(at), idx);
    for (int k = 0; k < 4; ++k) out[k] = lut[at[k]];
#endif
  }

  // Linear and radial ramps four pixels at a time; returns how many pixels it did.
  template <int kKind, int kSpread>
  unsigned Loop4(uint32_t* out, double gx, double gy, unsigned len) const {
    const uint32_t* lut = ramp->lut;
    const __m128 steps = _mm_set_ps(3, 2, 1, 0);
    unsigned i = 0;
    if (kKind == 0) {
      const __m128 u0 = _mm_set1_ps(static_cast<float>((gx + 16384) * (1.0 / 128)));
      const __m128 du = _mm_set1_ps(static_cast<float>(inv.a * (1.0 / 128)));
      for (; i + 4 <= len; i += 4) {
        const __m128 u = _mm_add_ps(u0, _mm_mul_ps(du, _mm_add_ps(_mm_set1_ps(static_cast<float>(i)), steps)));
        Put4(out + i, lut, Index4<kSpread>(u));
      }
    } else if (kKind == 2) {
      // As in Loop, with the root rearranged so nothing cancels: with f the focal point,
      // d = p - f and c = f.d, the rim lies 1 / q along d where
      // q = (sqrt(c^2 + |d|^2 r) - c) / |d|^2 = r / (sqrt(...) + c), r = 16384^2 - f^2 > 0.
      const float fx = static_cast<float>(focal * 16384);
      const float r = 16384.0f * 16384.0f - fx * fx;
      const __m128 x0 = _mm_set1_ps(static_cast<float>(gx) - fx), y0 = _mm_set1_ps(static_cast<float>(gy));
      const __m128 dx = _mm_set1_ps(static_cast<float>(inv.a)), dy = _mm_set1_ps(static_cast<float>(inv.b));
      const __m128 vf = _mm_set1_ps(fx), vr = _mm_set1_ps(r), k256 = _mm_set1_ps(256.0f), zero = _mm_setzero_ps();
      const __m128 byR = _mm_set1_ps(256.0f / r);
      for (; i + 4 <= len; i += 4) {
        const __m128 k = _mm_add_ps(_mm_set1_ps(static_cast<float>(i)), steps);
        const __m128 x = _mm_add_ps(x0, _mm_mul_ps(dx, k)), y = _mm_add_ps(y0, _mm_mul_ps(dy, k));
        const __m128 dd = _mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y));
        const __m128 c = _mm_mul_ps(vf, x);
        const __m128 root = _mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(c, c), _mm_mul_ps(dd, vr)));
        const __m128 ahead = _mm_mul_ps(_mm_add_ps(root, c), byR);               // c >= 0
        const __m128 behind = _mm_div_ps(_mm_mul_ps(dd, k256), _mm_sub_ps(root, c));  // c < 0
        const __m128 ge = _mm_cmpge_ps(c, zero);
        const __m128 u = _mm_or_ps(_mm_and_ps(ge, ahead), _mm_andnot_ps(ge, behind));
        Put4(out + i, lut, Index4<kSpread>(u));
      }
    } else {
      const __m128 x0 = _mm_set1_ps(static_cast<float>(gx)), y0 = _mm_set1_ps(static_cast<float>(gy));
      const __m128 dx = _mm_set1_ps(static_cast<float>(inv.a)), dy = _mm_set1_ps(static_cast<float>(inv.b));
      const __m128 scale = _mm_set1_ps(1.0f / 64), four = _mm_set1_ps(4);
      // (Pixel numbers stay whole in single precision, so stepping them by four gives the
      // same values as converting each.)
      __m128 k = steps;
      if (inv.b == 0) {
        // Unrotated: y is the same along the row, and so is its square.
        const __m128 yy = _mm_mul_ps(y0, y0);
        for (; i + 4 <= len; i += 4, k = _mm_add_ps(k, four)) {
          const __m128 x = _mm_add_ps(x0, _mm_mul_ps(dx, k));
          const __m128 u = _mm_mul_ps(_mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(x, x), yy)), scale);
          Put4(out + i, lut, Index4<kSpread>(u));
        }
      }
      for (; i + 4 <= len; i += 4, k = _mm_add_ps(k, four)) {
        const __m128 x = _mm_add_ps(x0, _mm_mul_ps(dx, k)), y = _mm_add_ps(y0, _mm_mul_ps(dy, k));
        const __m128 u = _mm_mul_ps(_mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y))), scale);
        Put4(out + i, lut, Index4<kSpread>(u));
      }
    }
    return i;
  }
#endif

  // One loop per gradient kind and spread mode, so the per-pixel work has no branches on
  // either.
  template <int kKind, int kSpread>
  void Loop(uint32_t* out, double gx, double gy, unsigned len) const {
    const uint32_t* lut = ramp->lut;
    const double ax = inv.a, bx = inv.b;
#if defined(__SSE2__)
    // Single precision is plenty for a 256-entry ramp, as long as the coordinates stay
    // well inside its range.
    const bool inRange =
        std::fabs(gx) < 1e6 && std::fabs(gy) < 1e6 && std::fabs(ax) * len < 1e6 && std::fabs(bx) * len < 1e6;
    if (inRange && (kKind != 2 || std::fabs(focal) < 0.99)) {
      const unsigned done = Loop4<kKind, kSpread>(out, gx, gy, len);
      out += done;
      len -= done;
      gx += ax * done;
      gy += bx * done;
    }
#endif
    if (kKind == 0) {
      // Linear: the ramp runs along x of the square, -16384..16384.
      double u = (gx + 16384) * (1.0 / 128);
      const double du = ax * (1.0 / 128);
      for (unsigned i = 0; i < len; ++i, u += du) out[i] = lut[Index<kSpread>(u)];
    } else if (kKind == 1) {
      // Radial: the distance from the centre, 16384 to the rim.
      for (unsigned i = 0; i < len; ++i, gx += ax, gy += bx)
        out[i] = lut[Index<kSpread>(std::sqrt(gx * gx + gy * gy) * (1.0 / 64))];
    } else {
      const double fx = focal * 16384;
      const double fr = fx * fx - 16384.0 * 16384.0;
      for (unsigned i = 0; i < len; ++i, gx += ax, gy += bx) {
        // Distance along the ray from the focal point to the circle of radius 16384.
        double dx = gx - fx, dy = gy;
        double dd = dx * dx + dy * dy;
        double u;
        if (dd < 1e-9) {
          u = 0;
        } else {
          double fd = fx * dx;
          double q = (-fd + std::sqrt(std::max(0.0, fd * fd - dd * fr))) / dd;
          u = q > 1e-12 ? 256 / q : 256;
        }
        out[i] = lut[Index<kSpread>(u)];
      }
    }
  }

  template <int kKind>
  void BySpread(uint32_t* out, double gx, double gy, unsigned len) const {
    if (spread == 1) Loop<kKind, 1>(out, gx, gy, len);
    else if (spread == 2) Loop<kKind, 2>(out, gx, gy, len);
    else Loop<kKind, 0>(out, gx, gy, len);
  }

  void Generate(uint32_t* out, int x, int y, unsigned len) const {
    // Linear ramps are read at pixel centres, radial ones just inside the pixels' top
    // left corners (not on them: positions on whole pixels would let the four-at-a-time
    // and the one-at-a-time paths round a ring's edge apart).
    const double at = type == FillStyle::kLinear ? 0.5 : 1.0 / 64;
    double px = x + at, py = y + at;
    double gx = inv.a * px + inv.c * py + inv.tx, gy = inv.b * px + inv.d * py + inv.ty;
    if (type == FillStyle::kLinear) BySpread<0>(out, gx, gy, len);
    else if (type == FillStyle::kRadial || focal == 0) BySpread<1>(out, gx, gy, len);
    else BySpread<2>(out, gx, gy, len);
  }
};

struct BitmapGen {
  Matrix inv;  // device pixel -> bitmap pixel
  const Image* img;
  bool repeat, smooth;
  CxForm cx;
  bool plainCx;

  const uint8_t* At(int u, int v) const {
    int w = img->width, h = img->height;
    if (repeat) {
      u %= w; if (u < 0) u += w;
      v %= h; if (v < 0) v += h;
    } else {
      u = std::clamp(u, 0, w - 1);
      v = std::clamp(v, 0, h - 1);
    }
    return &img->bgra[(static_cast<size_t>(v) * w + u) * 4];
  }

  static int Floor(double d) {
    if (!(d > -1e9)) return -1000000000;
    if (!(d < 1e9)) return 1000000000;
    return static_cast<int>(std::floor(d));
  }

  void Generate(uint32_t* out, int x, int y, unsigned len) const {
    double px = x + 0.5, py = y + 0.5;
    double u = inv.a * px + inv.c * py + inv.tx, v = inv.b * px + inv.d * py + inv.ty;
    if (smooth) {
      u -= 0.5;
      v -= 0.5;
    }
    // Fixed point 16.16 stepping; samples whose neighbourhood lies inside the bitmap read
    // it directly, the others (edges, wrapping) go through At().
    const double ue = u + inv.a * (len - 1), ve = v + inv.b * (len - 1);
    const bool fixedOk = std::fabs(u) < 30000 && std::fabs(v) < 30000 && std::fabs(ue) < 30000 && std::fabs(ve) < 30000 &&
                         std::fabs(inv.a) < 30000 && std::fabs(inv.b) < 30000;
    const int w = img->width, h = img->height;
    const uint8_t* base = img->bgra.data();
    const size_t stride = static_cast<size_t>(w) * 4;
    if (fixedOk) {
      // (Unsigned: the step past the last sample may leave the int range.)
      uint32_t fu = static_cast<uint32_t>(static_cast<int32_t>(std::floor(u * 65536)));
      uint32_t fv = static_cast<uint32_t>(static_cast<int32_t>(std::floor(v * 65536)));
      const uint32_t du = static_cast<uint32_t>(static_cast<int32_t>(inv.a * 65536));
      const uint32_t dv = static_cast<uint32_t>(static_cast<int32_t>(inv.b * 65536));
      const unsigned lastU = static_cast<unsigned>(w - (smooth ? 1 : 0)), lastV = static_cast<unsigned>(h - (smooth ? 1 : 0));
      for (unsigned i = 0; i < len; ++i, fu += du, fv += dv) {
        const int iu = static_cast<int32_t>(fu) >> 16, iv = static_cast<int32_t>(fv) >> 16;
        const unsigned ax = (fu >> 8) & 255, ay = (fv >> 8) & 255;
        if (!smooth) {
          const uint8_t* p = static_cast<unsigned>(iu) < lastU && static_cast<unsigned>(iv) < lastV
                                 ? base + static_cast<size_t>(iv) * stride + static_cast<size_t>(iu) * 4
                                 : At(iu, iv);
          std::memcpy(&out[i], p, 4);  // the image is already in the buffer's byte order
          continue;
        }
        const uint8_t *p00, *p10, *p01, *p11;
        if (static_cast<unsigned>(iu) < lastU && static_cast<unsigned>(iv) < lastV) {
          p00 = base + static_cast<size_t>(iv) * stride + static_cast<size_t>(iu) * 4;
          p10 = p00 + 4;
          p01 = p00 + stride;
          p11 = p01 + 4;
        } else {
          p00 = At(iu, iv);
          p10 = At(iu + 1, iv);
          p01 = At(iu, iv + 1);
          p11 = At(iu + 1, iv + 1);
        }
        unsigned w00 = (256 - ax) * (256 - ay), w10 = ax * (256 - ay), w01 = (256 - ax) * ay, w11 = ax * ay;
        auto mix = [&](int k) { return (p00[k] * w00 + p10[k] * w10 + p01[k] * w01 + p11[k] * w11 + 32768) >> 16; };
        out[i] = mix(0) | (mix(1) << 8) | (mix(2) << 16) | (static_cast<uint32_t>(mix(3)) << 24);
      }
    } else {
      for (unsigned i = 0; i < len; ++i, u += inv.a, v += inv.b) {
        if (smooth) {
          int iu = Floor(u), iv = Floor(v);
          unsigned ax = static_cast<unsigned>(std::clamp((u - iu) * 256, 0.0, 255.0));
          unsigned ay = static_cast<unsigned>(std::clamp((v - iv) * 256, 0.0, 255.0));
          const uint8_t* p00 = At(iu, iv);
          const uint8_t* p10 = At(iu + 1, iv);
          const uint8_t* p01 = At(iu, iv + 1);
          const uint8_t* p11 = At(iu + 1, iv + 1);
          unsigned w00 = (256 - ax) * (256 - ay), w10 = ax * (256 - ay), w01 = (256 - ax) * ay, w11 = ax * ay;
          auto mix = [&](int k) { return (p00[k] * w00 + p10[k] * w10 + p01[k] * w01 + p11[k] * w11 + 32768) >> 16; };
          out[i] = mix(0) | (mix(1) << 8) | (mix(2) << 16) | (static_cast<uint32_t>(mix(3)) << 24);
        } else {
          std::memcpy(&out[i], At(Floor(u), Floor(v)), 4);
        }
      }
    }
    if (plainCx) return;
    for (unsigned i = 0; i < len; ++i) out[i] = CxPixel(cx, out[i]);
  }
};

// Copies rows of a bitmap fill resampled earlier; falls back to sampling outside them.
template <class Live>
struct CachedGen {
  const Live* live;
  const uint32_t* px;
  int x0, y0, w, h;
  bool opaque;           // every cached pixel is

  bool Inside(int x, int y, unsigned len) const {
    return y >= y0 && y < y0 + h && x >= x0 && x + static_cast<int>(len) <= x0 + w;
  }

  bool CopyOpaque(uint32_t* dst, int x, int y, unsigned len) const {
    if (!opaque || !Inside(x, y, len)) return false;
    std::memcpy(dst, px + static_cast<size_t>(y - y0) * w + (x - x0), len * 4);
    return true;
  }

  void Generate(uint32_t* out, int x, int y, unsigned len) const {
    if (!Inside(x, y, len)) {
      live->Generate(out, x, y, len);
      return;
    }
    std::memcpy(out, px + static_cast<size_t>(y - y0) * w + (x - x0), len * 4);
  }
};

}  // namespace

FillPainter::FillPainter() = default;
FillPainter::~FillPainter() = default;

void FillPainter::Paint(Compositor& c, const FillStyle& fs, const Matrix& m, const CxForm& cx, const DeviceBox& box,
                        const Image* bitmap, uint64_t frame) {
  // Gradient and bitmap fills that are drawn with the same transform as in the frame
  // before are computed once into device pixels over the shape's area and copied from
  // then on; fills that move are computed afresh every frame.
  auto paintCached = [&](const auto& g, uint64_t source) {
    // (Clamped as doubles first: a shape far off screen has coordinates beyond int.)
    int bx0 = static_cast<int>(std::max<double>(c.cx1, std::floor(box.minx)));
    int by0 = static_cast<int>(std::max<double>(c.cy1, std::floor(box.miny)));
    int bx1 = static_cast<int>(std::min<double>(c.cx2, std::ceil(box.maxx)));
    int by1 = static_cast<int>(std::min<double>(c.cy2, std::ceil(box.maxy)));
    int bw = bx1 - bx0 + 1, bh = by1 - by0 + 1;
    if (c.maskTarget || bw <= 0 || bh <= 0 || static_cast<int64_t>(bw) * bh > (8 << 20) || c.colorOverride) {
      c.PaintSpans(g);
      return;
    }
    auto& sc = spanCache_[&fs];
    if (!sc) sc = std::make_unique<SpanCache>();
    sc->lastUse = frame;
    bool same = sc->source == source && sc->inv == g.inv && sc->x0 == bx0 && sc->y0 == by0 && sc->w == bw && sc->h == bh;
    if (!same) {
      sc->inv = g.inv;
      sc->source = source;
      sc->x0 = bx0;
      sc->y0 = by0;
      sc->w = bw;
      sc->h = bh;
      sc->built = false;
      sc->px.clear();
      sc->px.shrink_to_fit();
      sc->opaque = false;
      c.PaintSpans(g);
      return;
    }
    if (!sc->built) {
      sc->px.resize(static_cast<size_t>(bw) * bh);
      for (int y = 0; y < bh; ++y) g.Generate(&sc->px[static_cast<size_t>(y) * bw], bx0, by0 + y, static_cast<unsigned>(bw));
      sc->built = true;
      sc->opaque = std::all_of(sc->px.begin(), sc->px.end(), [](uint32_t p) { return (p >> 24) == 255; });
    }
    CachedGen<std::decay_t<decltype(g)>> cg{&g, sc->px.data(), bx0, by0, bw, bh, sc->opaque};
    c.PaintSpans(cg);
  };
  if (c.maskTarget) {
    c.PaintSolid(0xffffffffu);
    return;
  }
  if (fs.type == FillStyle::kSolid) {
    c.PaintSolid(Premul(cx.Apply(c.colorOverride ? *c.colorOverride : fs.color)));
  } else if (fs.IsGradient()) {
    // Ramps are kept per fill; a fill whose colours or transform changed gets a new one
    // (morph shapes reuse addresses, so the stops are compared too).
    auto& slot = ramps_[&fs];
    if (!slot || !(slot->cx == cx) || slot->interpolation != fs.interpolation || slot->stops.size() != fs.stops.size() ||
        !std::equal(fs.stops.begin(), fs.stops.end(), slot->stops.begin(), [](const GradientStop& a, const GradientStop& b) {
          return a.ratio == b.ratio && a.color == b.color;
        })) {
      if (!slot) slot = std::make_unique<Ramp>();
      slot->cx = cx;
      slot->stops = fs.stops;
      slot->interpolation = fs.interpolation;
      slot->serial = ++rampSerial_;
      BuildRamp(fs, cx, slot->ramp);
    }
    slot->lastUse = frame;
    GradientGen g{(m * fs.matrix).Inverse(), &slot->ramp, fs.type, fs.spread, fs.focal};
    paintCached(g, slot->serial);
  } else if (fs.IsBitmap()) {
    // A missing bitmap fills nothing, as in the players of the time.
    if (!bitmap) return;
    bool repeat = fs.type == FillStyle::kBitmapRepeat || fs.type == FillStyle::kBitmapRepeatHard;
    bool smooth = (fs.type == FillStyle::kBitmapRepeat || fs.type == FillStyle::kBitmapClip) && c.quality >= Quality::kHigh;
    BitmapGen g{(m * fs.matrix).Inverse(), bitmap, repeat, smooth, cx, cx.IsIdentity()};
    paintCached(g, bitmap->serial * 2 + (smooth ? 1 : 0));
  }
}

void FillPainter::Trim(uint64_t frame) {
  for (auto it = ramps_.begin(); it != ramps_.end();)
    it = it->second->lastUse + 128 < frame ? ramps_.erase(it) : std::next(it);
  for (auto it = spanCache_.begin(); it != spanCache_.end();)
    it = it->second->lastUse + 2 < frame ? spanCache_.erase(it) : std::next(it);
}

}  // namespace lumadex::swf
