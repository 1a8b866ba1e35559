#pragma once
// Compositing premultiplied pixels over the frame buffer. A pixel is one 32-bit value
// holding the buffer's B, G, R, A bytes (B lowest), premultiplied by alpha. Source pixels
// are first scaled by their coverage (0..255); then d = s + d * (255 - s.a) / 255, every
// product rounded to nearest. Four pixels at a time with SSE2 where the compiler has it;
// the plain code gives the same results bit for bit.
#include <algorithm>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lumadex::swf {

// The buffer's packing of a premultiplied colour.
inline uint32_t PackPixel(uint8_t r, uint8_t g, uint8_t b, uint8_t a) {
  return b | (g << 8) | (static_cast<uint32_t>(r) << 16) | (static_cast<uint32_t>(a) << 24);
}

// All four channels times k / 255, rounded, two channels per multiply.
inline uint32_t ScalePixel(uint32_t px, uint32_t k) {
  uint32_t rb = (px & 0x00ff00ffu) * k + 0x00800080u;
  rb = ((rb + ((rb >> 8) & 0x00ff00ffu)) >> 8) & 0x00ff00ffu;
  uint32_t ag = ((px >> 8) & 0x00ff00ffu) * k + 0x00800080u;
  ag = (ag + ((ag >> 8) & 0x00ff00ffu)) & 0xff00ff00u;
  return rb | ag;
}

// One source pixel with coverage k over one destination pixel.
inline uint32_t OverPixel(uint32_t d, uint32_t s, uint32_t k) {
  if (k != 255) s = ScalePixel(s, k);
  const uint32_t inv = 255 - (s >> 24);
  return inv ? ScalePixel(d, inv) + s : s;
}

namespace blend_detail {

#if defined(__SSE2__)
// x / 255 rounded, for x = a * b with a, b <= 255, in 16-bit lanes. With t = x + 128,
// (t + (t >> 8)) >> 8 is t * 257 >> 16: the fraction t / 256 leaves out never carries.
inline __m128i Div255(__m128i x) {
  return _mm_mulhi_epu16(_mm_add_epi16(x, _mm_set1_epi16(128)), _mm_set1_epi16(257));
}

// Four pixels `s` with per-pixel coverage (each coverage byte repeated over its pixel's
// four bytes in `k`) over four pixels `d`.
inline __m128i Over4(__m128i d, __m128i s, __m128i k) {
  const __m128i zero = _mm_setzero_si128();
  __m128i slo = Div255(_mm_mullo_epi16(_mm_unpacklo_epi8(s, zero), _mm_unpacklo_epi8(k, zero)));
  __m128i shi = Div255(_mm_mullo_epi16(_mm_unpackhi_epi8(s, zero), _mm_unpackhi_epi8(k, zero)));
  const __m128i c255 = _mm_set1_epi16(255);
  __m128i alo = _mm_sub_epi16(c255, _mm_shufflehi_epi16(_mm_shufflelo_epi16(slo, 0xff), 0xff));
  __m128i ahi = _mm_sub_epi16(c255, _mm_shufflehi_epi16(_mm_shufflelo_epi16(shi, 0xff), 0xff));
  __m128i dlo = _mm_add_epi16(Div255(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), alo)), slo);
  __m128i dhi = _mm_add_epi16(Div255(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), ahi)), shi);
  return _mm_packus_epi16(dlo, dhi);
}

// Four fully covered pixels `s` over four pixels `d`.
inline __m128i OverFull4(__m128i d, __m128i s) {
  const __m128i zero = _mm_setzero_si128();
  const __m128i slo = _mm_unpacklo_epi8(s, zero), shi = _mm_unpackhi_epi8(s, zero);
  const __m128i c255 = _mm_set1_epi16(255);
  const __m128i alo = _mm_sub_epi16(c255, _mm_shufflehi_epi16(_mm_shufflelo_epi16(slo, 0xff), 0xff));
  const __m128i ahi = _mm_sub_epi16(c255, _mm_shufflehi_epi16(_mm_shufflelo_epi16(shi, 0xff), 0xff));
  const __m128i dlo = _mm_add_epi16(Div255(_mm_mullo_epi16(_mm_unpacklo_epi8(d, zero), alo)), slo);
  const __m128i dhi = _mm_add_epi16(Div255(_mm_mullo_epi16(_mm_unpackhi_epi8(d, zero), ahi)), shi);
  return _mm_packus_epi16(dlo, dhi);
}

// Four coverage bytes, each repeated over the four bytes of its pixel.
inline __m128i Spread4(const uint8_t* cov) {
  uint32_t c4;
  std::memcpy(&c4, cov, 4);
  __m128i k = _mm_cvtsi32_si128(static_cast<int>(c4));
  k = _mm_unpacklo_epi8(k, k);
  return _mm_unpacklo_epi16(k, k);
}
#endif

}  // namespace blend_detail

// One colour with per-pixel coverage.
inline void BlendColorCovers(uint32_t* d, uint32_t color, const uint8_t* cov, unsigned len) {
  unsigned i = 0;
  const bool opaque = (color >> 24) == 255;
#if defined(__SSE2__)
  const __m128i s = _mm_set1_epi32(static_cast<int>(color));
  for (; i + 4 <= len; i += 4) {
    uint32_t c4;
    std::memcpy(&c4, cov + i, 4);
    if (c4 == 0) continue;
    __m128i* p = reinterpret_cast<__m128i*>(d + i);
    if (c4 == 0xffffffffu && opaque) {
      _mm_storeu_si128(p, s);
      continue;
    }
    _mm_storeu_si128(p, blend_detail::Over4(_mm_loadu_si128(p), s, blend_detail::Spread4(cov + i)));
  }
#endif
  for (; i < len; ++i) {
    const unsigned k = cov[i];
    if (!k) continue;
    d[i] = k == 255 && opaque ? color : OverPixel(d[i], color, k);
  }
}

// One colour over a run with one coverage.
inline void BlendColorRun(uint32_t* d, uint32_t color, unsigned cover, unsigned len) {
  if (!cover) return;
  if (cover == 255 && (color >> 24) == 255) {
    std::fill_n(d, len, color);
    return;
  }
  const uint32_t s = cover == 255 ? color : ScalePixel(color, cover);
  const uint32_t inv = 255 - (s >> 24);
  unsigned i = 0;
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128i s16 = _mm_unpacklo_epi8(_mm_set1_epi32(static_cast<int>(s)), zero);
  const __m128i inv16 = _mm_set1_epi16(static_cast<int16_t>(inv));
  for (; i + 4 <= len; i += 4) {
    __m128i* p = reinterpret_cast<__m128i*>(d + i);
    const __m128i v = _mm_loadu_si128(p);
    __m128i lo = _mm_add_epi16(blend_detail::Div255(_mm_mullo_epi16(_mm_unpacklo_epi8(v, zero), inv16)), s16);
    __m128i hi = _mm_add_epi16(blend_detail::Div255(_mm_mullo_epi16(_mm_unpackhi_epi8(v, zero), inv16)), s16);
    _mm_storeu_si128(p, _mm_packus_epi16(lo, hi));
  }
#endif
  for (; i < len; ++i) d[i] = ScalePixel(d[i], inv) + s;
}

// Source pixels with per-pixel coverage, or (covers null) with the one coverage `cover`.
inline void BlendPixels(uint32_t* d, const uint32_t* s, const uint8_t* cov, unsigned cover, unsigned len) {
  if (!cov && !cover) return;
  unsigned i = 0;
#if defined(__SSE2__)
  const __m128i kRun = _mm_set1_epi8(static_cast<char>(cover));
  const __m128i alphaMask = _mm_set1_epi32(static_cast<int>(0xff000000u));
  for (; i + 4 <= len; i += 4) {
    uint32_t c4 = 0xffffffffu;
    if (cov) {
      std::memcpy(&c4, cov + i, 4);
      if (c4 == 0) continue;
    } else if (cover != 255) {
      c4 = 0;
    }
    __m128i* p = reinterpret_cast<__m128i*>(d + i);
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + i));
    if (c4 == 0xffffffffu) {
      // Fully covered: opaque sources are plain stores, empty ones leave `d`, others
      // need no scaling by their coverage.
      if (_mm_movemask_epi8(_mm_cmpeq_epi32(_mm_and_si128(v, alphaMask), alphaMask)) == 0xffff) {
        _mm_storeu_si128(p, v);
        continue;
      }
      if (_mm_movemask_epi8(_mm_cmpeq_epi32(v, _mm_setzero_si128())) == 0xffff) continue;
      _mm_storeu_si128(p, blend_detail::OverFull4(_mm_loadu_si128(p), v));
      continue;
    }
    const __m128i k = cov ? blend_detail::Spread4(cov + i) : kRun;
    _mm_storeu_si128(p, blend_detail::Over4(_mm_loadu_si128(p), v, k));
  }
#endif
  for (; i < len; ++i) {
    const unsigned k = cov ? cov[i] : cover;
    if (!k) continue;
    const uint32_t px = s[i];
    d[i] = k == 255 && (px >> 24) == 255 ? px : OverPixel(d[i], px, k);
  }
}

}  // namespace lumadex::swf
