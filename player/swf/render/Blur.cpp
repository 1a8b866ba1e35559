#include "player/swf/render/Blur.h"

#include <algorithm>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lumadex::swf {

namespace {

// Boxes wider than this are as good as flat over anything drawn; it also keeps sums of
// bytes far inside int32 and float precision.
constexpr float kMaxSize = 4096;

// sum * full + ends * edge, rounded, at most 255: the one formula every path uses for
// wide boxes.
inline uint8_t BoxOut(int32_t sum, int32_t ends, float full, float edge) {
  const float v = static_cast<float>(sum) * full + static_cast<float>(ends) * edge + 0.5f;
  const int r = static_cast<int>(v);
  return static_cast<uint8_t>(r > 255 ? 255 : r);
}

// The same in whole numbers, for boxes up to kWholeReach.
inline uint8_t WholeOut(int32_t sum, int32_t ends, const BoxKernel& k) {
  const int32_t r = (sum * k.weight + ends * k.edgeWeight + (1 << (k.shift - 1))) >> k.shift;
  return static_cast<uint8_t>(r > 255 ? 255 : r);
}

// Columns: every byte of a row is its own column; `n` bytes per row. The running sums
// are 16-bit for whole boxes (`Sum` uint16_t), 32-bit otherwise.
template <class Sum>
void ColumnPassOf(const uint8_t* src, uint8_t* dst, size_t n, int h, const BoxKernel& k, uint8_t outside,
                  std::vector<uint8_t>& edgeRow, std::vector<Sum>& sums) {
  constexpr bool kWhole = sizeof(Sum) == 2;
  const int m = k.reach;
  edgeRow.assign(n, outside);
  auto row = [&](int y) { return y < 0 || y >= h ? edgeRow.data() : src + static_cast<size_t>(y) * n; };
  sums.assign(n, static_cast<Sum>(m * outside));
  for (int y = 0; y <= m; ++y) {
    const uint8_t* r = row(y);
    for (size_t j = 0; j < n; ++j) sums[j] = static_cast<Sum>(sums[j] + r[j]);
  }
  Sum* s = sums.data();
#if defined(__SSE2__)
  const __m128i zero = _mm_setzero_si128();
  const __m128 full = _mm_set1_ps(k.full), edge = _mm_set1_ps(k.edge), half = _mm_set1_ps(0.5f);
  // Whole boxes: pairs (sum, ends) times (weight, edgeWeight) by one multiply-add.
  const __m128i weights = _mm_set1_epi32(static_cast<int>((static_cast<uint32_t>(k.edgeWeight) << 16) |
                                                          static_cast<uint32_t>(k.weight)));
  const __m128i rounding = _mm_set1_epi32(kWhole ? 1 << (k.shift - 1) : 0);
  const __m128i shift = _mm_cvtsi32_si128(k.shift);
#endif
  for (int y = 0; y < h; ++y) {
    const uint8_t *e0 = row(y - m - 1), *e1 = row(y + m + 1), *add = row(y + m + 1), *sub = row(y - m);
    uint8_t* d = dst + static_cast<size_t>(y) * n;
    size_t j = 0;
#if defined(__SSE2__)
    for (; j + 16 <= n; j += 16) {
      const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(add + j));
      const __m128i vs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sub + j));
      const __m128i ve = _mm_loadu_si128(reinterpret_cast<const __m128i*>(e0 + j));
      // The far end is the row coming in.
      const __m128i add16[2] = {_mm_unpacklo_epi8(va, zero), _mm_unpackhi_epi8(va, zero)};
      const __m128i ends[2] = {_mm_add_epi16(_mm_unpacklo_epi8(ve, zero), add16[0]),
                               _mm_add_epi16(_mm_unpackhi_epi8(ve, zero), add16[1])};
      const __m128i diff[2] = {_mm_sub_epi16(add16[0], _mm_unpacklo_epi8(vs, zero)),
                               _mm_sub_epi16(add16[1], _mm_unpackhi_epi8(vs, zero))};
      __m128i out16[2];
      for (int half8 = 0; half8 < 2; ++half8) {
        __m128i r[2];
        if constexpr (kWhole) {
          __m128i* sp = reinterpret_cast<__m128i*>(s + j + half8 * 8);
          const __m128i sum = _mm_loadu_si128(sp);
          for (int q = 0; q < 2; ++q) {
            const __m128i pairs = q ? _mm_unpackhi_epi16(sum, ends[half8]) : _mm_unpacklo_epi16(sum, ends[half8]);
            r[q] = _mm_srl_epi32(_mm_add_epi32(_mm_madd_epi16(pairs, weights), rounding), shift);
          }
          _mm_storeu_si128(sp, _mm_add_epi16(sum, diff[half8]));
        } else {
          for (int q = 0; q < 2; ++q) {
            __m128i* sp = reinterpret_cast<__m128i*>(s + j + half8 * 8 + q * 4);
            const __m128i sum = _mm_loadu_si128(sp);
            const __m128i e = q ? _mm_unpackhi_epi16(ends[half8], zero) : _mm_unpacklo_epi16(ends[half8], zero);
            const __m128 v =
                _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(sum), full), _mm_mul_ps(_mm_cvtepi32_ps(e), edge)), half);
            r[q] = _mm_cvttps_epi32(v);
            const __m128i dv = diff[half8];
            const __m128i sign = _mm_srai_epi16(dv, 15);
            const __m128i d32 = q ? _mm_unpackhi_epi16(dv, sign) : _mm_unpacklo_epi16(dv, sign);
            _mm_storeu_si128(sp, _mm_add_epi32(sum, d32));
          }
        }
        out16[half8] = _mm_packs_epi32(r[0], r[1]);
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + j), _mm_packus_epi16(out16[0], out16[1]));
    }
#endif
    for (; j < n; ++j) {
      const int32_t sum = s[j], ends = e0[j] + e1[j];
      d[j] = kWhole ? WholeOut(sum, ends, k) : BoxOut(sum, ends, k.full, k.edge);
      s[j] = static_cast<Sum>(sum + add[j] - sub[j]);
    }
  }
}

void ColumnPass(const uint8_t* src, uint8_t* dst, size_t n, int h, const BoxKernel& k, uint8_t outside,
                BlurScratch& sc) {
  if (k.whole) ColumnPassOf(src, dst, n, h, k, outside, sc.bytes, sc.smallSums);
  else ColumnPassOf(src, dst, n, h, k, outside, sc.bytes, sc.sums);
}

#if defined(__SSE2__)
// Interleaving register k with register k + n/2, low halves into 2k and high halves into
// 2k + 1, rotates the bits of (row, column) by one: as many rounds as the block has row
// bits transpose it.
template <int kRounds, int kRows, class Unpack>
inline void Rotate(__m128i (&r)[kRows], Unpack unpack) {
  for (int round = 0; round < kRounds; ++round) {
    __m128i t[kRows];
    for (int k = 0; k < kRows / 2; ++k) unpack(r[k], r[k + kRows / 2], t[2 * k], t[2 * k + 1]);
    for (int k = 0; k < kRows; ++k) r[k] = t[k];
  }
}

// A 16 x 16 block of bytes, rows `sw` and `dw` bytes apart.
inline void Transpose16x16(const uint8_t* s, size_t sw, uint8_t* d, size_t dw) {
  __m128i r[16];
  for (int k = 0; k < 16; ++k) r[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k * sw));
  Rotate<4>(r, [](__m128i a, __m128i b, __m128i& lo, __m128i& hi) {
    lo = _mm_unpacklo_epi8(a, b);
    hi = _mm_unpackhi_epi8(a, b);
  });
  for (int k = 0; k < 16; ++k) _mm_storeu_si128(reinterpret_cast<__m128i*>(d + k * dw), r[k]);
}

// A 4 x 4 block of 32-bit elements, rows `sw` and `dw` elements apart.
inline void Transpose4x4(const uint32_t* s, size_t sw, uint32_t* d, size_t dw) {
  __m128i r[4];
  for (int k = 0; k < 4; ++k) r[k] = _mm_loadu_si128(reinterpret_cast<const __m128i*>(s + k * sw));
  Rotate<2>(r, [](__m128i a, __m128i b, __m128i& lo, __m128i& hi) {
    lo = _mm_unpacklo_epi32(a, b);
    hi = _mm_unpackhi_epi32(a, b);
  });
  for (int k = 0; k < 4; ++k) _mm_storeu_si128(reinterpret_cast<__m128i*>(d + k * dw), r[k]);
}
#endif

// Transposes `h` rows of `w` elements of type T from `src` into `dst`, which gets `w`
// rows of `h` elements. With SSE2, blocks of kStep x kStep go through registers; the last
// block of a row or column is moved back to end at the edge, overlapping the one before
// (which only writes the same values twice). Pictures narrower than a block, and the
// plain code, go by blocks of 32 x 32 that keep both sides in cache.
template <class T>
void TransposeOf(const T* src, T* dst, int w, int h) {
  const size_t sw = static_cast<size_t>(w), dw = static_cast<size_t>(h);
#if defined(__SSE2__)
  constexpr int kStep = sizeof(T) == 1 ? 16 : 4;
  if (w >= kStep && h >= kStep) {
    for (int by = 0; by < h; by += kStep) {
      const int y = std::min(by, h - kStep);
      for (int bx = 0; bx < w; bx += kStep) {
        const int x = std::min(bx, w - kStep);
        const T* s = src + static_cast<size_t>(y) * sw + x;
        T* d = dst + static_cast<size_t>(x) * dw + y;
        if constexpr (sizeof(T) == 1) Transpose16x16(s, sw, d, dw);
        else Transpose4x4(s, sw, d, dw);
      }
    }
    return;
  }
#endif
  constexpr int kBlock = 32;
  for (int by = 0; by < h; by += kBlock)
    for (int bx = 0; bx < w; bx += kBlock) {
      const int ye = std::min(h, by + kBlock), xe = std::min(w, bx + kBlock);
      for (int y = by; y < ye; ++y)
        for (int x = bx; x < xe; ++x) dst[static_cast<size_t>(x) * dw + y] = src[static_cast<size_t>(y) * sw + x];
    }
}

void Transpose(const uint8_t* src, uint8_t* dst, int w, int h, int size) {
  if (size == 1) TransposeOf(src, dst, w, h);
  else TransposeOf(reinterpret_cast<const uint32_t*>(src), reinterpret_cast<uint32_t*>(dst), w, h);
}

// All passes along rows, then all along columns (box blurs commute). Rows are blurred as
// the columns of the transposed picture, so every pass runs sixteen bytes at a time.
void Blur(uint8_t* data, int w, int h, int ch, float sizeX, float sizeY, int passes, uint8_t outside, BlurScratch& sc) {
  if (w <= 0 || h <= 0 || passes <= 0) return;
  const BoxKernel kx = BoxFor(sizeX), ky = BoxFor(sizeY);
  if (!kx.active && !ky.active) return;
  const size_t bytes = static_cast<size_t>(w) * h * ch;
  sc.image.resize(bytes);
  sc.line.resize(bytes);
  uint8_t* const one = sc.image.data();
  uint8_t* const two = sc.line.data();
  // `passes` column passes over `rows` rows of `n` bytes from `a`, going back and forth
  // between `a` and `b`; returns the one the last pass wrote.
  auto columns = [&](uint8_t* a, uint8_t* b, size_t n, int rows, const BoxKernel& k) {
    for (int p = 0; p < passes; ++p) {
      ColumnPass(a, b, n, rows, k, outside, sc);
      std::swap(a, b);
    }
    return a;
  };
  // The passes down the columns start in `data` when there is an even number of them and
  // in scratch otherwise, so that the last one writes `data`.
  const bool oddY = ky.active && passes % 2;
  if (kx.active) {
    Transpose(data, one, w, h, ch);
    uint8_t* rows = columns(one, two, static_cast<size_t>(h) * ch, w, kx);
    uint8_t* start = oddY ? (rows == one ? two : one) : data;
    Transpose(rows, start, h, w, ch);
    if (ky.active) columns(start, oddY ? data : one, static_cast<size_t>(w) * ch, h, ky);
    return;
  }
  if (oddY) std::memcpy(one, data, bytes);
  columns(oddY ? one : data, oddY ? data : one, static_cast<size_t>(w) * ch, h, ky);
}

}  // namespace

BoxKernel BoxFor(float size) {
  BoxKernel k;
  if (!(size > 1)) return k;
  size = std::min(size, kMaxSize);
  k.active = true;
  k.reach = static_cast<int>(std::floor((size - 1) / 2));
  const float frac = (size - static_cast<float>(2 * k.reach + 1)) / 2;
  k.full = 1 / size;
  k.edge = frac / size;
  if (k.reach <= kWholeReach) {
    // As many bits as keep the weight within 15 (a sum times it stays below 2^31).
    k.whole = true;
    k.shift = 14;
    while (k.shift < 22 && std::lround(std::ldexp(1.0, k.shift + 1) / size) <= 32767) ++k.shift;
    const int32_t unit = int32_t{1} << k.shift;
    k.weight = static_cast<int>(std::lround(static_cast<double>(unit) / size));
    // The ends take what the full pixels leave of the unit.
    const int32_t rest = unit - (2 * k.reach + 1) * k.weight;
    k.edgeWeight = frac > 0 ? std::clamp((rest + 1) / 2, 0, 32767) : 0;  // (a signed 16-bit factor)
  }
  return k;
}

int BlurReach(float size, int passes) {
  const BoxKernel k = BoxFor(size);
  if (!k.active || passes <= 0) return 0;
  return passes * (k.reach + (k.edge > 0 ? 1 : 0));
}

void BlurPixels(uint32_t* px, int w, int h, float sizeX, float sizeY, int passes, BlurScratch& scratch) {
  Blur(reinterpret_cast<uint8_t*>(px), w, h, 4, sizeX, sizeY, passes, 0, scratch);
}

void BlurPlane(uint8_t* p, int w, int h, float sizeX, float sizeY, int passes, uint8_t outside, BlurScratch& scratch) {
  Blur(p, w, h, 1, sizeX, sizeY, passes, outside, scratch);
}

}  // namespace lumadex::swf
