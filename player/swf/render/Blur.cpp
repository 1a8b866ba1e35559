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

// sum * full + ends * edge, rounded, at most 255: the one formula every path uses.
inline uint8_t BoxOut(int32_t sum, int32_t ends, float full, float edge) {
  const float v = static_cast<float>(sum) * full + static_cast<float>(ends) * edge + 0.5f;
  const int r = static_cast<int>(v);
  return static_cast<uint8_t>(r > 255 ? 255 : r);
}

// Rows: every sample of a row, `ch` interleaved channels, from `src` to `dst`. The row is
// first copied between borders of `outside` so the running sum needs no bounds checks.
void RowPass(const uint8_t* src, uint8_t* dst, int w, int h, int ch, const BoxKernel& k, uint8_t outside,
             std::vector<uint8_t>& line) {
  const int m = k.reach;
  const int pad = m + 2;
  const size_t rowBytes = static_cast<size_t>(w) * ch;
  line.assign((static_cast<size_t>(w) + 2 * pad) * ch, outside);
  uint8_t* body = line.data() + static_cast<size_t>(pad) * ch;
  for (int y = 0; y < h; ++y) {
    const uint8_t* s = src + y * rowBytes;
    uint8_t* d = dst + y * rowBytes;
    std::memcpy(body, s, rowBytes);
    if (ch == 4) {
#if defined(__SSE2__)
      const __m128i zero = _mm_setzero_si128();
      auto load = [&](int i) {
        int32_t v;
        std::memcpy(&v, body + static_cast<ptrdiff_t>(i) * 4, 4);
        return _mm_unpacklo_epi16(_mm_unpacklo_epi8(_mm_cvtsi32_si128(v), zero), zero);
      };
      __m128i sum = zero;
      for (int i = -m; i <= m; ++i) sum = _mm_add_epi32(sum, load(i));
      const __m128 full = _mm_set1_ps(k.full), edge = _mm_set1_ps(k.edge), half = _mm_set1_ps(0.5f);
      for (int x = 0; x < w; ++x) {
        const __m128i ends = _mm_add_epi32(load(x - m - 1), load(x + m + 1));
        const __m128 v = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(sum), full), _mm_mul_ps(_mm_cvtepi32_ps(ends), edge)), half);
        __m128i r = _mm_cvttps_epi32(v);
        r = _mm_packus_epi16(_mm_packs_epi32(r, zero), zero);
        const int32_t out = _mm_cvtsi128_si32(r);
        std::memcpy(d + static_cast<size_t>(x) * 4, &out, 4);
        sum = _mm_add_epi32(sum, _mm_sub_epi32(load(x + m + 1), load(x - m)));
      }
      continue;
#endif
    }
    for (int c = 0; c < ch; ++c) {
      auto at = [&](int i) { return static_cast<int32_t>(body[static_cast<ptrdiff_t>(i) * ch + c]); };
      int32_t sum = 0;
      for (int i = -m; i <= m; ++i) sum += at(i);
      for (int x = 0; x < w; ++x) {
        d[static_cast<size_t>(x) * ch + c] = BoxOut(sum, at(x - m - 1) + at(x + m + 1), k.full, k.edge);
        sum += at(x + m + 1) - at(x - m);
      }
    }
  }
}

// Columns: every byte of a row is its own column; `n` bytes per row.
void ColumnPass(const uint8_t* src, uint8_t* dst, size_t n, int h, const BoxKernel& k, uint8_t outside,
                std::vector<uint8_t>& edgeRow, std::vector<int32_t>& sums) {
  const int m = k.reach;
  edgeRow.assign(n, outside);
  auto row = [&](int y) { return y < 0 || y >= h ? edgeRow.data() : src + static_cast<size_t>(y) * n; };
  sums.assign(n, static_cast<int32_t>(m) * outside);
  for (int y = 0; y <= m; ++y) {
    const uint8_t* r = row(y);
    for (size_t j = 0; j < n; ++j) sums[j] += r[j];
  }
  int32_t* s = sums.data();
  for (int y = 0; y < h; ++y) {
    const uint8_t *e0 = row(y - m - 1), *e1 = row(y + m + 1), *add = row(y + m + 1), *sub = row(y - m);
    uint8_t* d = dst + static_cast<size_t>(y) * n;
    size_t j = 0;
#if defined(__SSE2__)
    const __m128i zero = _mm_setzero_si128();
    const __m128 full = _mm_set1_ps(k.full), edge = _mm_set1_ps(k.edge), half = _mm_set1_ps(0.5f);
    for (; j + 16 <= n; j += 16) {
      const __m128i va = _mm_loadu_si128(reinterpret_cast<const __m128i*>(add + j));
      const __m128i vs = _mm_loadu_si128(reinterpret_cast<const __m128i*>(sub + j));
      const __m128i ve0 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(e0 + j));
      const __m128i ve1 = _mm_loadu_si128(reinterpret_cast<const __m128i*>(e1 + j));
      const __m128i ends[2] = {_mm_add_epi16(_mm_unpacklo_epi8(ve0, zero), _mm_unpacklo_epi8(ve1, zero)),
                               _mm_add_epi16(_mm_unpackhi_epi8(ve0, zero), _mm_unpackhi_epi8(ve1, zero))};
      const __m128i diff[2] = {_mm_sub_epi16(_mm_unpacklo_epi8(va, zero), _mm_unpacklo_epi8(vs, zero)),
                               _mm_sub_epi16(_mm_unpackhi_epi8(va, zero), _mm_unpackhi_epi8(vs, zero))};
      __m128i out16[2];
      for (int half8 = 0; half8 < 2; ++half8) {
        __m128i r[2];
        for (int q = 0; q < 2; ++q) {
          __m128i* sp = reinterpret_cast<__m128i*>(s + j + half8 * 8 + q * 4);
          const __m128i sum = _mm_loadu_si128(sp);
          const __m128i e = q ? _mm_unpackhi_epi16(ends[half8], zero) : _mm_unpacklo_epi16(ends[half8], zero);
          const __m128 v = _mm_add_ps(_mm_add_ps(_mm_mul_ps(_mm_cvtepi32_ps(sum), full), _mm_mul_ps(_mm_cvtepi32_ps(e), edge)), half);
          r[q] = _mm_cvttps_epi32(v);
          const __m128i dv = diff[half8];
          const __m128i sign = _mm_srai_epi16(dv, 15);
          const __m128i d32 = q ? _mm_unpackhi_epi16(dv, sign) : _mm_unpacklo_epi16(dv, sign);
          _mm_storeu_si128(sp, _mm_add_epi32(sum, d32));
        }
        out16[half8] = _mm_packs_epi32(r[0], r[1]);
      }
      _mm_storeu_si128(reinterpret_cast<__m128i*>(d + j), _mm_packus_epi16(out16[0], out16[1]));
    }
#endif
    for (; j < n; ++j) {
      d[j] = BoxOut(s[j], e0[j] + e1[j], k.full, k.edge);
      s[j] += add[j] - sub[j];
    }
  }
}

void Blur(uint8_t* data, int w, int h, int ch, float sizeX, float sizeY, int passes, uint8_t outside, BlurScratch& sc) {
  if (w <= 0 || h <= 0 || passes <= 0) return;
  const BoxKernel kx = BoxFor(sizeX), ky = BoxFor(sizeY);
  if (!kx.active && !ky.active) return;
  const size_t n = static_cast<size_t>(w) * ch;
  sc.image.resize(n * static_cast<size_t>(h));
  uint8_t* tmp = sc.image.data();
  for (int p = 0; p < passes; ++p) {
    if (kx.active) RowPass(data, tmp, w, h, ch, kx, outside, sc.line);
    if (ky.active) ColumnPass(kx.active ? tmp : data, kx.active ? data : tmp, n, h, ky, outside, sc.bytes, sc.sums);
    if (kx.active != ky.active) std::memcpy(data, tmp, n * static_cast<size_t>(h));
  }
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
