#include "player/swf/render/Raster.h"

#include <algorithm>
#include <bit>
#include <cmath>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace lumadex::swf {

namespace {

constexpr int kBlock = 16;        // pixels per bit of the row masks
// Columns past the last pixel that edges may write: a piece within one column writes the
// two after it (the second with nothing).
constexpr int kGuard = 3;
uint8_t Alpha(float s) {
  const float v = std::fabs(s);
  return v >= 1.0f ? 255 : static_cast<uint8_t>(v * 255.0f + 0.5f);
}

// Even-odd: the winding folded into [0, 1] (0 at even windings, 1 at odd ones, and the
// share in between where an edge crosses the pixel).
float Fold(float s) { return std::fabs(s - 2.0f * std::nearbyint(0.5f * s)); }

}  // namespace

void Raster::SetClip(int x1, int y1, int x2, int y2) {
  cx1_ = x1;
  cy1_ = y1;
  cx2_ = x2;
  cy2_ = y2;
}

void Raster::Reset() {
  pts_.clear();
  starts_.clear();
  active_ = false;
}

void Raster::MoveTo(double x, double y) {
  x = Pin(x);
  y = Pin(y);
  starts_.push_back(static_cast<uint32_t>(pts_.size()));
  if (pts_.empty()) {
    minX_ = maxX_ = x;
    minY_ = maxY_ = y;
  } else {
    minX_ = std::min(minX_, x);
    maxX_ = std::max(maxX_, x);
    minY_ = std::min(minY_, y);
    maxY_ = std::max(maxY_, y);
  }
  pts_.push_back({x, y});
}

void Raster::AddContours(const double* xy, size_t points, const uint32_t* starts, size_t contours, double dx,
                         double dy, double x0, double y0, double x1, double y1) {
  if (!points || !contours) return;
  x0 += dx;
  x1 += dx;
  y0 += dy;
  y1 += dy;
  // Points that might need pinning go one by one.
  if (!(x0 == Pin(x0) && x1 == Pin(x1) && y0 == Pin(y0) && y1 == Pin(y1))) {
    for (size_t c = 0; c < contours; ++c) {
      const size_t e = c + 1 < contours ? starts[c + 1] : points;
      for (size_t i = starts[c]; i < e; ++i) {
        if (i == starts[c]) MoveTo(xy[2 * i] + dx, xy[2 * i + 1] + dy);
        else LineTo(xy[2 * i] + dx, xy[2 * i + 1] + dy);
      }
    }
    return;
  }
  const size_t base = pts_.size();
  if (base == 0) {
    minX_ = x0;
    maxX_ = x1;
    minY_ = y0;
    maxY_ = y1;
  } else {
    minX_ = std::min(minX_, x0);
    maxX_ = std::max(maxX_, x1);
    minY_ = std::min(minY_, y0);
    maxY_ = std::max(maxY_, y1);
  }
  for (size_t c = 0; c < contours; ++c) starts_.push_back(static_cast<uint32_t>(base + starts[c]));
  pts_.resize(base + points);
  Point* out = pts_.data() + base;
  for (size_t i = 0; i < points; ++i) out[i] = {xy[2 * i] + dx, xy[2 * i + 1] + dy};
}

void Raster::Begin() {
  active_ = false;
  lines_.clear();
  if (Empty() || cx2_ < cx1_ || cy2_ < cy1_) {
    Reset();
    return;
  }
  // The outline's pixels inside the clip.
  const int bx0 = static_cast<int>(std::max<double>(cx1_, std::floor(minX_)));
  const int bx1 = static_cast<int>(std::min<double>(cx2_, std::floor(maxX_)));
  const int by0 = static_cast<int>(std::max<double>(cy1_, std::floor(minY_)));
  const int by1 = static_cast<int>(std::min<double>(cy2_, std::floor(maxY_)));
  if (bx1 < bx0 || by1 < by0) {
    Reset();
    return;
  }
  x0_ = bx0;
  y0_ = by0;
  w_ = bx1 - bx0 + 1;
  h_ = by1 - by0 + 1;
  // Guard columns take what edges leave right of the last pixel; whole blocks so a block
  // never reads past the row.
  stride_ = (static_cast<size_t>(w_) + kGuard + kBlock - 1) / kBlock * kBlock;
  words_ = (stride_ / kBlock + 63) / 64;
  bandRows_ = std::min(h_, std::max(16, static_cast<int>(65536 / stride_)));
  const size_t rows = static_cast<size_t>(bandRows_);
  if (acc_.size() < rows * stride_) acc_.resize(rows * stride_, 0.0f);
  if (bits_.size() < rows * words_) bits_.resize(rows * words_, 0);
  if (covers_.size() < stride_) covers_.resize(stride_);
  // An outline in one band goes straight into the buffer; taller ones keep their edges
  // for the bands to come.
  direct_ = h_ <= bandRows_;
  bandTop_ = 0;
  const bool inside = minX_ >= x0_ && maxX_ <= x0_ + w_ && minY_ >= y0_ && maxY_ <= y0_ + h_;
  const double ox = x0_, oy = y0_;
  for (size_t c = 0; c < starts_.size(); ++c) {
    const size_t s = starts_[c], e = c + 1 < starts_.size() ? starts_[c + 1] : pts_.size();
    if (e - s < 2) continue;
    for (size_t i = s; i < e; ++i) {
      const Point& a = pts_[i];
      const Point& b = pts_[i + 1 < e ? i + 1 : s];
      if (inside) {
        Piece(static_cast<float>(a.x - ox), static_cast<float>(a.y - oy), static_cast<float>(b.x - ox),
              static_cast<float>(b.y - oy));
      } else {
        AddClipped(a.x - ox, a.y - oy, b.x - ox, b.y - oy);
      }
    }
  }
  pts_.clear();
  starts_.clear();
  row_ = 0;
  if (!direct_) {
    if (lines_.empty()) return;
    // Bands take their edges from the top down: each edge joins the band where it starts
    // and leaves after the band where it ends, so no band looks at all of them.
    std::sort(lines_.begin(), lines_.end(),
              [](const Line& a, const Line& b) { return std::min(a.y0, a.y1) < std::min(b.y0, b.y1); });
    nextLine_ = 0;
    activeLines_.clear();
    bandTop_ = -bandRows_;
    row_ = bandRows_;
  }
  active_ = true;
}

// An edge in box coordinates: cut to the rows of the box, and to its columns: whatever
// lies left of the box counts as a vertical edge on its left side (it covers every pixel
// right of it), whatever lies right of it as one on the right guard column.
void Raster::AddClipped(double x0, double y0, double x1, double y1) {
  if (y0 == y1) return;
  const double h = h_;
  if ((y0 <= 0 && y1 <= 0) || (y0 >= h && y1 >= h)) return;
  auto atY = [&](double y) { return x0 + (x1 - x0) * ((y - y0) / (y1 - y0)); };
  if (y0 < 0 || y0 > h) {
    double yc = y0 < 0 ? 0 : h;
    x0 = atY(yc);
    y0 = yc;
  }
  if (y1 < 0 || y1 > h) {
    double yc = y1 < 0 ? 0 : h;
    x1 = x0 + (x1 - x0) * ((yc - y0) / (y1 - y0));
    y1 = yc;
  }
  if (y0 == y1) return;
  const double w = w_;
  // Split where the edge crosses x = 0 and x = w, then pin each piece into [0, w].
  double ys[4] = {y0, 0, 0, y1};
  int n = 1;
  double cuts[2];
  int nc = 0;
  for (double xc : {0.0, w}) {
    if ((x0 < xc && x1 > xc) || (x0 > xc && x1 < xc)) cuts[nc++] = y0 + (y1 - y0) * ((xc - x0) / (x1 - x0));
  }
  if (nc == 2 && (cuts[0] - cuts[1]) * (y1 - y0) > 0) std::swap(cuts[0], cuts[1]);
  for (int k = 0; k < nc; ++k) ys[n++] = cuts[k];
  ys[n] = y1;
  double px = x0, py = y0;
  for (int k = 1; k <= n; ++k) {
    const double qy = ys[k];
    const double qx = k == n ? x1 : x0 + (x1 - x0) * ((qy - y0) / (y1 - y0));
    Piece(static_cast<float>(std::clamp(px, 0.0, w)), static_cast<float>(py),
          static_cast<float>(std::clamp(qx, 0.0, w)), static_cast<float>(qy));
    px = qx;
    py = qy;
  }
}

[[gnu::always_inline]] inline void Raster::Piece(float x0, float y0, float x1, float y1) {
  if (y0 == y1) return;
  if (direct_) Deposit(x0, y0, x1, y1);
  else lines_.push_back({x0, y0, x1, y1});
}

void Raster::FillBand() {
  const float bandBot = static_cast<float>(std::min(bandTop_ + bandRows_, h_));
  while (nextLine_ < lines_.size() && std::min(lines_[nextLine_].y0, lines_[nextLine_].y1) < bandBot)
    activeLines_.push_back(static_cast<uint32_t>(nextLine_++));
  size_t keep = 0;
  for (uint32_t i : activeLines_) {
    const Line& l = lines_[i];
    Deposit(l.x0, l.y0, l.x1, l.y1);
    if (std::max(l.y0, l.y1) > bandBot) activeLines_[keep++] = i;
  }
  activeLines_.resize(keep);
}

namespace {

// Marks the blocks of columns c0..c1 as holding something.
inline void MarkBlocks(uint64_t* w, unsigned c0, unsigned c1) {
  const unsigned b0 = c0 / kBlock, b1 = c1 / kBlock;
  w[b0 >> 6] |= uint64_t{1} << (b0 & 63);
  for (unsigned b = b0 + 1; b <= b1; ++b) w[b >> 6] |= uint64_t{1} << (b & 63);
}

// The part of an edge inside one row, from x = xa to x = xb, `d` rows high (signed by
// direction). The running sum at pixel i must come out as d times the share of the
// pixel right of the edge, averaged over the piece; the row `a` holds its differences.
// The x lie in [0, width] (a rounding hair aside).
//
// Most pieces of small shapes and thin strokes lie within one column or cross into the
// next, and which of the two they do is as good as random: both are worked out and the
// right one picked without a branch. A piece within one column (or too steep to tell)
// gives its column the share right of its middle and the next column the rest. A piece
// across one boundary covers a triangle of its first column and all but a triangle of
// its second. Longer pieces grow quadratically in the first column, linearly in the
// middle ones, and reach d in the last. Scalar code on purpose: four-wide vectors cost
// more than they save for pieces this short.
[[gnu::always_inline]] inline void AddCells(float* a, uint64_t* w, float xa, float xb, float d) {
  const float lo = xa < xb ? xa : xb, hi = xa < xb ? xb : xa;
  const int i0 = static_cast<int>(lo), i1 = static_cast<int>(hi);
  const float len = hi - lo;
  if (i1 - i0 > 1) [[unlikely]] {
    const float inv = d / len;
    const float t = static_cast<float>(i0 + 1) - lo;
    float prev = 0.5f * inv * t * t;
    a[i0] += prev;
    for (int i = i0 + 1; i < i1; ++i) {
      const float cur = inv * (static_cast<float>(i) + 0.5f - lo);
      a[i] += cur - prev;
      prev = cur;
    }
    const float u = static_cast<float>(i1 + 1) - hi;
    const float last = inv * ((static_cast<float>(i1) + 0.5f - lo) - 0.5f * u * u);
    a[i1] += last - prev;
    a[i1 + 1] += d - last;
    MarkBlocks(w, static_cast<unsigned>(i0), static_cast<unsigned>(i1 + 1));
    return;
  }
  const int one = (i0 == i1) | (len < 1e-4f);
  const float sel = static_cast<float>(one);
  const float xm = 0.5f * (lo + hi);
  const int c = static_cast<int>(xm);
  const float f = xm - static_cast<float>(c);
  const float inv = d / std::max(len, 1e-4f);
  const float t = static_cast<float>(i0 + 1) - lo;
  const float u = static_cast<float>(i1 + 1) - hi;
  const float first = 0.5f * inv * t * t;
  const float upTo = inv * ((t + 0.5f) - 0.5f * u * u);  // the sum at the second column
  // Blended by a factor of 0 or 1, so that no branch is taken.
  const float v0 = first + sel * ((d - d * f) - first);
  const float v1 = (upTo - first) + sel * (d * f - (upTo - first));
  const float v2 = (d - upTo) - sel * (d - upTo);
  const unsigned base = static_cast<unsigned>(i0 + one * (c - i0));
  a[base] += v0;
  a[base + 1] += v1;
  a[base + 2] += v2;
  const unsigned b0 = base / kBlock, b1 = (base + 2 - one) / kBlock;
  w[b0 >> 6] |= uint64_t{1} << (b0 & 63);
  w[b1 >> 6] |= uint64_t{1} << (b1 & 63);
}

}  // namespace

// One edge's share of the rows of the current band.
void Raster::Deposit(float x0, float y0, float x1, float y1) {
  float dir = 1;
  if (y0 > y1) {
    std::swap(x0, x1);
    std::swap(y0, y1);
    dir = -1;
  }
  float top = y0, bot = y1;
  if (!direct_) {
    const float bandTop = static_cast<float>(bandTop_);
    const float bandBot = static_cast<float>(std::min(bandTop_ + bandRows_, h_));
    if (y1 <= bandTop || y0 >= bandBot) return;
    top = std::max(y0, bandTop);
    bot = std::min(y1, bandBot);
  }
  // Rows r0..r1, with top < bot inside the band.
  const int r0 = static_cast<int>(top);
  int r1 = static_cast<int>(bot);
  if (static_cast<float>(r1) == bot) --r1;
  float* a = acc_.data() + static_cast<size_t>(r0 - bandTop_) * stride_;
  uint64_t* w = bits_.data() + static_cast<size_t>(r0 - bandTop_) * words_;
  if (r0 >= r1) {
    // Within one row: the common case for the short edges of flattened curves.
    const float xa = top == y0 ? x0 : x0 + (top - y0) * ((x1 - x0) / (y1 - y0));
    const float xb = bot == y1 ? x1 : x0 + (bot - y0) * ((x1 - x0) / (y1 - y0));
    AddCells(a, w, xa, xb, (bot - top) * dir);
    return;
  }
  const float dxdy = (x1 - x0) / (y1 - y0);
  float xa = top == y0 ? x0 : x0 + (top - y0) * dxdy;
  float xb = x0 + (static_cast<float>(r0 + 1) - y0) * dxdy;
  AddCells(a, w, xa, xb, (static_cast<float>(r0 + 1) - top) * dir);
  for (int r = r0 + 1; r < r1; ++r) {
    a += stride_;
    w += words_;
    xa = xb;
    xb = x0 + (static_cast<float>(r + 1) - y0) * dxdy;
    AddCells(a, w, xa, xb, dir);
  }
  a += stride_;
  w += words_;
  xa = xb;
  xb = bot == y1 ? x1 : x0 + (bot - y0) * dxdy;
  AddCells(a, w, xa, xb, (bot - static_cast<float>(r1)) * dir);
}

namespace {

// The running sum over one block: coverages out, the buffer zeroed behind it, and a bit
// per pixel of the block whose coverage is not zero.
template <bool kEvenOdd>
inline float SweepBlock(float* a, uint8_t* cov, float s, unsigned& inked) {
#if defined(__SSE2__)
  static_assert(kBlock == 16, "four vectors of four");
  const __m128 absMask = _mm_castsi128_ps(_mm_set1_epi32(0x7fffffff));
  const __m128 one = _mm_set1_ps(1.0f), k255 = _mm_set1_ps(255.0f), half = _mm_set1_ps(0.5f);
  const __m128 zero = _mm_setzero_ps();
  __m128 run = _mm_set1_ps(s);
  __m128 v[4];
  for (int k = 0; k < 4; ++k) {
    v[k] = _mm_loadu_ps(a + 4 * k);
    _mm_storeu_ps(a + 4 * k, zero);
    v[k] = _mm_add_ps(v[k], _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(v[k]), 4)));
    v[k] = _mm_add_ps(v[k], _mm_castsi128_ps(_mm_slli_si128(_mm_castps_si128(v[k]), 8)));
    v[k] = _mm_add_ps(v[k], run);
    run = _mm_shuffle_ps(v[k], v[k], _MM_SHUFFLE(3, 3, 3, 3));
  }
  if constexpr (kEvenOdd) {
    // Windings within [-1, 1] fold onto themselves, and up to 1.001 (a sum's rounding
    // hair) into the same byte; only a block that goes beyond (where contours overlap) is
    // folded: v - 2 * round(v / 2), rounded to nearest as Fold does.
    const __m128 most = _mm_max_ps(_mm_max_ps(_mm_and_ps(v[0], absMask), _mm_and_ps(v[1], absMask)),
                                   _mm_max_ps(_mm_and_ps(v[2], absMask), _mm_and_ps(v[3], absMask)));
    if (_mm_movemask_ps(_mm_cmpgt_ps(most, _mm_set1_ps(1.001f)))) {
      for (int k = 0; k < 4; ++k) {
        const __m128 r = _mm_cvtepi32_ps(_mm_cvtps_epi32(_mm_mul_ps(v[k], half)));
        v[k] = _mm_sub_ps(v[k], _mm_add_ps(r, r));
      }
    }
  }
  __m128i q[4];
  for (int k = 0; k < 4; ++k)
    q[k] = _mm_cvttps_epi32(_mm_add_ps(_mm_mul_ps(_mm_min_ps(_mm_and_ps(v[k], absMask), one), k255), half));
  const __m128i bytes = _mm_packus_epi16(_mm_packs_epi32(q[0], q[1]), _mm_packs_epi32(q[2], q[3]));
  _mm_storeu_si128(reinterpret_cast<__m128i*>(cov), bytes);
  inked = ~static_cast<unsigned>(_mm_movemask_epi8(_mm_cmpeq_epi8(bytes, _mm_setzero_si128()))) & 0xffffu;
  return _mm_cvtss_f32(run);
#else
  inked = 0;
  for (int i = 0; i < kBlock; ++i) {
    s += a[i];
    a[i] = 0;
    cov[i] = Alpha(kEvenOdd ? Fold(s) : s);
    if (cov[i]) inked |= 1u << i;
  }
  return s;
#endif
}

}  // namespace

bool Raster::NextRow(int& y, const RasterSpan*& spans, size_t& count) {
  while (active_) {
    if (row_ >= bandRows_ || bandTop_ + row_ >= h_) {
      bandTop_ += bandRows_;
      if (bandTop_ >= h_) {
        active_ = false;
        lines_.clear();
        break;
      }
      FillBand();
      row_ = 0;
    }
    const int r = row_++;
    if (SweepRow(r)) {
      y = y0_ + bandTop_ + r;
      spans = spans_.data();
      count = spans_.size();
      return true;
    }
  }
  return false;
}

// Turns one buffer row into spans and leaves it zeroed.
bool Raster::SweepRow(int row) {
  spans_.clear();
  float* a = acc_.data() + static_cast<size_t>(row) * stride_;
  uint64_t* bits = bits_.data() + static_cast<size_t>(row) * words_;
  uint8_t* cov = covers_.data();
  float s = 0;
  int next = 0;    // first column not yet handed out
  int first = -1;  // the per-pixel span being gathered: its first and past its last
  int last = 0;    // pixel with coverage
  auto closeOpen = [&]() {
    if (first < 0) return;
    const int e = std::min(last, w_);
    if (first < e) spans_.push_back({x0_ + first, e - first, cov + first, 0});
    first = -1;
  };
  for (size_t wi = 0; wi < words_; ++wi) {
    uint64_t m = bits[wi];
    if (!m) continue;
    bits[wi] = 0;
    while (m) {
      const int x = (static_cast<int>(wi) * 64 + std::countr_zero(m)) * kBlock;
      m &= m - 1;
      if (x > next) {
        // Between edge blocks the coverage stays what the last block left.
        closeOpen();
        const uint8_t c = Alpha(evenOdd_ ? Fold(s) : s);
        const int e = std::min(x, w_);
        if (c && e > next) spans_.push_back({x0_ + next, e - next, nullptr, c});
      }
      unsigned inked;
      s = evenOdd_ ? SweepBlock<true>(a + x, cov + x, s, inked) : SweepBlock<false>(a + x, cov + x, s, inked);
      if (inked) {
        if (first < 0) first = x + std::countr_zero(inked);
        last = x + 32 - std::countl_zero(inked);
      }
      next = x + kBlock;
    }
  }
  closeOpen();
  return !spans_.empty();
}

}  // namespace lumadex::swf
