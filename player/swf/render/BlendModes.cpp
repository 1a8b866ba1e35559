/*
 * Blends a span of premultiplied 32-bit pixels into the pixels below it, in place and with no
 * state kept between calls. BlendSpan hands plain drawing to BlendPixels; for five other modes
 * BlendSse takes groups of four pixels, and BlendSpanPlain finishes what is left, one BlendPixel
 * at a time. One span may thus be drawn partly by each path, so a formula changed in one has to
 * change in the other, or the seam shows.
 */
#include "player/swf/render/BlendModes.h"

#include <algorithm>

#include "player/swf/render/Blend.h"

namespace lumadex::swf {

namespace {

// a * b / 255 rounded to nearest, for a, b in 0..255 (the rounding Blend.h uses).
inline int Mul(int a, int b) {
  // Full times full stays full: 65025 + 128 = 65153, plus 254 is 65407, and shifted down that
  // gives 255.
  const int x = a * b + 128;
  return (x + (x >> 8)) >> 8;
}

inline int Channel(uint32_t p, int k) { return static_cast<int>((p >> (8 * k)) & 255); }

// Alpha is clamped first because it is then the ceiling for the colours: a premultiplied colour
// may not exceed its alpha, and separately rounded terms can overshoot. A colour of 130 with alpha
// 128 is stored as 128.
inline uint32_t Pack(const int c[4]) {
  const int a = std::clamp(c[3], 0, 255);
  uint32_t out = static_cast<uint32_t>(a) << 24;
  for (int k = 0; k < 3; ++k) out |= static_cast<uint32_t>(std::clamp(c[k], 0, a)) << (8 * k);
  return out;
}

// The loop runs the mode's formula over alpha too, as channel 3; the second switch then replaces
// it where that result is not the wanted alpha. Multiply with half-covering white (128, alpha 128)
// over an opaque 100 gives Mul(128, 100) = 50 plus a rest of 50, so the 100 below is unchanged.
uint32_t BlendPixel(BlendMode mode, uint32_t s, uint32_t d) {
  const int sa = Channel(s, 3), da = Channel(d, 3);
  const int overAlpha = sa + da - Mul(sa, da);
  int c[4];
  for (int k = 0; k < 4; ++k) {
    const int sc = Channel(s, k), dc = Channel(d, k);
    const int rest = Mul(sc, 255 - da) + Mul(dc, 255 - sa);  // where only one side shows
    switch (mode) {
      case BlendMode::kMultiply: c[k] = Mul(sc, dc) + rest; break;
      case BlendMode::kScreen: c[k] = sc + dc - Mul(sc, dc); break;
      case BlendMode::kLighten: c[k] = std::max(Mul(sc, da), Mul(dc, sa)) + rest; break;
      case BlendMode::kDarken: c[k] = std::min(Mul(sc, da), Mul(dc, sa)) + rest; break;
      // The shared part is taken off both sides, which leaves the distance between them: opaque
      // 200 and 50 give 250 - 100 = 150.
      case BlendMode::kDifference: c[k] = sc + dc - 2 * std::min(Mul(sc, da), Mul(dc, sa)); break;
      case BlendMode::kAdd: c[k] = std::min(255, sc + dc); break;
      case BlendMode::kSubtract: c[k] = std::max(0, dc - sc); break;
      // On the alpha channel da - dc is zero, so this would fade the alpha below; the second
      // switch puts da back.
      case BlendMode::kInvert: c[k] = Mul(da - dc, sa) + Mul(dc, 255 - sa); break;
      case BlendMode::kAlpha: c[k] = Mul(dc, sa); break;
      case BlendMode::kErase: c[k] = Mul(dc, 255 - sa); break;
      // Overlay picks its branch by the colour below, hard light by the layer's. With both sides
      // opaque, a layer of 100 over 200 gives 255 - 2 * 33 = 189 here and 2 * 78 = 156 there.
      case BlendMode::kOverlay:
        c[k] = rest + (2 * dc <= da ? 2 * Mul(sc, dc) : Mul(sa, da) - 2 * Mul(da - dc, sa - sc));
        break;
      case BlendMode::kHardLight:
        c[k] = rest + (2 * sc <= sa ? 2 * Mul(sc, dc) : Mul(sa, da) - 2 * Mul(da - dc, sa - sc));
        break;
      // Leaves on the first channel with the whole pixel done, so c is never packed half filled.
      default: return OverPixel(d, s, 255);
    }
  }
  switch (mode) {
    case BlendMode::kMultiply:
    case BlendMode::kScreen:
    case BlendMode::kLighten:
    case BlendMode::kDarken:
    case BlendMode::kAdd:
    case BlendMode::kAlpha:
    case BlendMode::kErase: break;  // the formula holds for alpha as well
    case BlendMode::kInvert: c[3] = da; break;
    default: c[3] = overAlpha; break;
  }
  return Pack(c);
}

#if defined(__SSE2__)
// Two pixels' alpha repeated over their four 16-bit lanes each.
inline __m128i Alphas(__m128i p16) { return _mm_shufflehi_epi16(_mm_shufflelo_epi16(p16, 0xff), 0xff); }

// The product of two bytes is at most 65025, so the low 16 bits hold it whole as an unsigned
// number.
inline __m128i Mul16(__m128i a, __m128i b) { return blend_detail::Div255(_mm_mullo_epi16(a, b)); }

// Clamps colour lanes to 0..alpha and alpha lanes to 0..255 (signed 16-bit lanes).
inline __m128i Clamp16(__m128i c) {
  // As in Pack, alpha has to be in range before it is copied out as the colours' ceiling; against
  // itself the alpha lane stays as it is.
  const __m128i c255 = _mm_set1_epi16(255);
  c = _mm_max_epi16(_mm_min_epi16(c, c255), _mm_setzero_si128());
  return _mm_min_epi16(c, Alphas(c));
}

// Two pixels of one of the modes whose formula holds for all four channels.
template <BlendMode kMode>
inline __m128i Blend2(__m128i s, __m128i d) {
  const __m128i c255 = _mm_set1_epi16(255);
  if constexpr (kMode == BlendMode::kScreen) {
    return Clamp16(_mm_sub_epi16(_mm_add_epi16(s, d), Mul16(s, d)));
  } else if constexpr (kMode == BlendMode::kAdd) {
    return Clamp16(_mm_add_epi16(s, d));
  } else {
    // From here on each side is weighted by the other's alpha, as in BlendPixel; the last branch
    // below is darken.
    const __m128i sa = Alphas(s), da = Alphas(d);
    const __m128i rest = _mm_add_epi16(Mul16(s, _mm_sub_epi16(c255, da)), Mul16(d, _mm_sub_epi16(c255, sa)));
    __m128i m;
    if constexpr (kMode == BlendMode::kMultiply) m = Mul16(s, d);
    else if constexpr (kMode == BlendMode::kLighten) m = _mm_max_epi16(Mul16(s, da), Mul16(d, sa));
    else m = _mm_min_epi16(Mul16(s, da), Mul16(d, sa));
    return Clamp16(_mm_add_epi16(m, rest));
  }
}

// Returns how many pixels were blended, a multiple of four, and leaves up to three for the caller:
// a length of 10 returns 8.
template <BlendMode kMode>
unsigned BlendSse(uint32_t* d, const uint32_t* s, unsigned len) {
  const __m128i zero = _mm_setzero_si128();
  unsigned i = 0;
  for (; i + 4 <= len; i += 4) {
    const __m128i vs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    __m128i* p = reinterpret_cast<__m128i*>(d + i);
    const __m128i vd = _mm_loadu_si128(p);
    if constexpr (kMode == BlendMode::kMultiply) {
      // Both sides opaque: what only one side shows is nothing, and the product is
      // already within range.
      const __m128i alpha = _mm_set1_epi32(static_cast<int>(0xff000000u));
      // The AND of both alphas is 255 only if each is 255, and all four pixels must pass; one
      // translucent pixel sends the group through Blend2.
      if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(_mm_and_si128(vs, vd), alpha), alpha)) == 0xffff) {
        const __m128i lo = Mul16(_mm_unpacklo_epi8(vs, zero), _mm_unpacklo_epi8(vd, zero));
        const __m128i hi = Mul16(_mm_unpackhi_epi8(vs, zero), _mm_unpackhi_epi8(vd, zero));
        _mm_storeu_si128(p, _mm_packus_epi16(lo, hi));
        continue;
      }
    }
    const __m128i lo = Blend2<kMode>(_mm_unpacklo_epi8(vs, zero), _mm_unpacklo_epi8(vd, zero));
    const __m128i hi = Blend2<kMode>(_mm_unpackhi_epi8(vs, zero), _mm_unpackhi_epi8(vd, zero));
    _mm_storeu_si128(p, _mm_packus_epi16(lo, hi));
  }
  return i;
}
#endif

}  // namespace

void BlendSpanPlain(BlendMode mode, uint32_t* d, const uint32_t* s, unsigned len) {
  if (mode == BlendMode::kNormal || mode == BlendMode::kLayer) {
    for (unsigned i = 0; i < len; ++i) d[i] = OverPixel(d[i], s[i], 255);
    return;
  }
  for (unsigned i = 0; i < len; ++i) d[i] = BlendPixel(mode, s[i], d[i]);
}

void BlendSpan(BlendMode mode, uint32_t* d, const uint32_t* s, unsigned len) {
  if (mode == BlendMode::kNormal || mode == BlendMode::kLayer) {
    // No per-pixel coverage and a constant 255: the layer counts in full.
    BlendPixels(d, s, nullptr, 255, len);
    return;
  }
  // Stays 0 for modes without a vector version and in builds without SSE2, so the plain code then
  // takes the whole span.
  unsigned done = 0;
#if defined(__SSE2__)
  switch (mode) {
    case BlendMode::kMultiply: done = BlendSse<BlendMode::kMultiply>(d, s, len); break;
    case BlendMode::kScreen: done = BlendSse<BlendMode::kScreen>(d, s, len); break;
    case BlendMode::kLighten: done = BlendSse<BlendMode::kLighten>(d, s, len); break;
    case BlendMode::kDarken: done = BlendSse<BlendMode::kDarken>(d, s, len); break;
    case BlendMode::kAdd: done = BlendSse<BlendMode::kAdd>(d, s, len); break;
    default: break;
  }
#endif
  BlendSpanPlain(mode, d + done, s + done, len - done);
}

}  // namespace lumadex::swf
