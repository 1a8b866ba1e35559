#include "player/swf/render/Renderer.h"

#include <algorithm>
#include <cmath>
#include <climits>
#include <cstring>

#include "player/swf/render/Blend.h"
#include "player/swf/render/Raster.h"
#include "player/swf/render/Stroker.h"
#include "player/swf/text/TextField.h"
#include "player/swf/video/VideoDisplay.h"

namespace lumadex::swf {

// ------------------------------------------------------------------ flattened shapes

struct FlatContour {
  std::vector<float> pts;  // x, y pairs in the shape's twips
};

struct FlatShape {
  std::vector<std::vector<FlatContour>> fills;  // by fill style, 0-based
  std::vector<std::vector<Polyline>> lines;     // by line style, 0-based
};

struct Renderer::FlatEntry {
  int bucket;
  uint64_t lastUse;
  FlatShape flat;
};

struct Renderer::SpanCache {
  Matrix inv;
  uint64_t source = 0;        // the bitmap or ramp the pixels came from
  int x0 = 0, y0 = 0, w = 0, h = 0;
  bool built = false;
  bool opaque = false;        // every cached pixel is
  uint64_t lastUse = 0;
  std::vector<uint32_t> px;
};

struct GradientRamp {
  uint32_t lut[256];          // premultiplied, packed as the frame buffer
};

struct Renderer::Ramp {
  CxForm cx;
  std::vector<GradientStop> stops;
  uint8_t interpolation = 0;
  uint64_t lastUse = 0;
  uint64_t serial = 0;     // changes whenever the ramp is rebuilt
  GradientRamp ramp;
};

// The coverage one style of a shape produced, kept to be replayed when the shape is drawn
// again exactly where it was (text and anything else that stands still).
struct CoverageRecord {
  struct Span {
    int32_t y, x, len;
    int32_t cov;  // offset into covers, or -1 - coverage for a run of one coverage
  };
  std::vector<Span> spans;
  std::vector<uint8_t> covers;
  bool complete = false;  // the whole sweep went into it
};

// Coverage records by shape, style, matrix and clip: those used in this frame, and those
// of the frame before (dropped unless used again). Two open-addressed tables that trade
// places every frame; a table is emptied by moving on its generation, and the records'
// storage stays in its slots for the next ones.
struct Renderer::CoverCache {
  struct Key {
    const Shape* shape = nullptr;
    int style = 0;  // fill k, or -1 - k for line style k
    Matrix m;
    int cx1 = 0, cy1 = 0, cx2 = 0, cy2 = 0;
    double viewScale = 0;  // non-scaling strokes depend on it
    bool operator==(const Key&) const = default;
  };
  struct Slot {
    Key key;
    CoverageRecord rec;
  };
  // What a probe looks at, kept apart from the slots so that probing stays in cache.
  struct Tag {
    uint64_t gen = 0;  // the slot is in use when it matches its table's
    uint64_t hash = 0;
  };
  struct Table {
    std::vector<Tag> tags = std::vector<Tag>(64);  // a power of two, at most half in use
    std::vector<Slot> slots = std::vector<Slot>(64);
    uint64_t gen = 1;
    size_t count = 0;
    // The index of the slot holding `key`, or of the free one where it would go.
    size_t Find(const Key& key, uint64_t hash) const {
      const size_t mask = tags.size() - 1;
      for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Tag& t = tags[i];
        if (t.gen != gen || (t.hash == hash && slots[i].key == key)) return i;
      }
    }
    bool Holds(size_t i) const { return tags[i].gen == gen; }
    void Take(size_t i, uint64_t hash) {
      tags[i] = {gen, hash};
      ++count;
    }
    void Grow() {
      std::vector<Tag> oldTags(tags.size() * 2);
      std::vector<Slot> oldSlots(slots.size() * 2);
      oldTags.swap(tags);
      oldSlots.swap(slots);
      for (size_t i = 0; i < oldTags.size(); ++i) {
        if (oldTags[i].gen != gen) continue;
        const size_t d = Find(oldSlots[i].key, oldTags[i].hash);
        tags[d] = oldTags[i];
        slots[d] = std::move(oldSlots[i]);
      }
    }
  };
  static uint64_t HashOf(const Key& k) {
    uint64_t h = reinterpret_cast<uintptr_t>(k.shape) * 0x9e3779b97f4a7c15ull ^ static_cast<uint64_t>(k.style);
    for (double v : {k.m.a, k.m.b, k.m.c, k.m.d, k.m.tx, k.m.ty, k.viewScale}) {
      uint64_t b;
      std::memcpy(&b, &v, 8);
      h = (h ^ b) * 0x100000001b3ull;
    }
    for (int v : {k.cx1, k.cy1, k.cx2, k.cy2}) h = (h ^ static_cast<uint32_t>(v)) * 0x100000001b3ull;
    // Whole-number matrices leave the low bits alike: mix everything into them.
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    return h ^ (h >> 33);
  }
  Table now, prev;
  size_t bytes = 0;  // held by the records of `now`
  static constexpr size_t kBudget = 32u << 20;
  static constexpr size_t kSpare = 64u << 10;  // record storage kept in a slot for reuse

  void NextFrame() {
    std::swap(now, prev);
    ++now.gen;
    now.count = 0;
    bytes = 0;
    while (now.tags.size() < 2 * prev.count + 64) now.Grow();  // (empty: only resized)
  }
};


struct Renderer::MorphEntry {
  const MorphDef* def;
  uint16_t ratio;
  uint64_t lastUse;
  Shape shape;
};

namespace {

uint32_t Premul(Rgba c) {
  unsigned a = c.a;
  return PackPixel(static_cast<uint8_t>((c.r * a + 127) / 255), static_cast<uint8_t>((c.g * a + 127) / 255),
                   static_cast<uint8_t>((c.b * a + 127) / 255), static_cast<uint8_t>(a));
}

// Quarter-octave steps of scale: outlines are re-flattened only when the scale leaves its step.
int ScaleBucket(double scale) {
  scale = std::clamp(scale, 1e-6, 1e6);
  return static_cast<int>(std::floor(std::log2(scale) * 4));
}

double BucketTolerance(int bucket) {
  // The largest scale of the step, so that the error stays under a quarter pixel in it.
  return 0.25 / std::pow(2.0, (bucket + 1) / 4.0);
}

void FlattenEdge(const Edge& e, bool reverse, double tol, std::vector<float>& pts) {
  double x0 = reverse ? e.x1 : e.x0, y0 = reverse ? e.y1 : e.y0;
  double x1 = reverse ? e.x0 : e.x1, y1 = reverse ? e.y0 : e.y1;
  if (e.curve) {
    double ddx = x0 - 2.0 * e.cx + x1, ddy = y0 - 2.0 * e.cy + y1;
    double dd = std::sqrt(ddx * ddx + ddy * ddy);
    int n = static_cast<int>(std::clamp(std::ceil(std::sqrt(dd / (4 * tol))), 1.0, 256.0));
    for (int k = 1; k < n; ++k) {
      double t = static_cast<double>(k) / n, u = 1 - t;
      pts.push_back(static_cast<float>(u * u * x0 + 2 * u * t * e.cx + t * t * x1));
      pts.push_back(static_cast<float>(u * u * y0 + 2 * u * t * e.cy + t * t * y1));
    }
  }
  pts.push_back(static_cast<float>(x1));
  pts.push_back(static_cast<float>(y1));
}

struct Chain {
  const ShapePath* path;
  bool reverse;
  int32_t sx, sy, ex, ey;
};

void BuildFills(const Shape& s, double tol, FlatShape& out) {
  out.fills.assign(s.fills.size(), {});
  std::vector<std::vector<Chain>> chains(s.fills.size());
  for (const auto& p : s.paths) {
    const Edge& first = p.edges.front();
    const Edge& last = p.edges.back();
    if (p.fill0 == p.fill1) continue;  // same fill both sides: no boundary
    if (p.fill1) chains[p.fill1 - 1].push_back({&p, false, first.x0, first.y0, last.x1, last.y1});
    if (p.fill0) chains[p.fill0 - 1].push_back({&p, true, last.x1, last.y1, first.x0, first.y0});
  }
  for (size_t k = 0; k < chains.size(); ++k) {
    auto& cs = chains[k];
    if (cs.empty()) continue;
    // Link runs end to start into closed loops; whatever does not close is closed by the
    // rasteriser, so a broken outline never leaks fill across the scanline.
    std::unordered_multimap<uint64_t, size_t> byStart;
    auto key = [](int32_t x, int32_t y) {
      return (static_cast<uint64_t>(static_cast<uint32_t>(x)) << 32) | static_cast<uint32_t>(y);
    };
    for (size_t i = 0; i < cs.size(); ++i) byStart.emplace(key(cs[i].sx, cs[i].sy), i);
    std::vector<bool> used(cs.size(), false);
    for (size_t i = 0; i < cs.size(); ++i) {
      if (used[i]) continue;
      FlatContour c;
      c.pts.push_back(static_cast<float>(cs[i].sx));
      c.pts.push_back(static_cast<float>(cs[i].sy));
      size_t cur = i;
      int32_t ox = cs[i].sx, oy = cs[i].sy;
      while (true) {
        used[cur] = true;
        const Chain& ch = cs[cur];
        const auto& edges = ch.path->edges;
        if (!ch.reverse) {
          for (const auto& e : edges) FlattenEdge(e, false, tol, c.pts);
        } else {
          for (auto it = edges.rbegin(); it != edges.rend(); ++it) FlattenEdge(*it, true, tol, c.pts);
        }
        if (ch.ex == ox && ch.ey == oy) break;
        auto range = byStart.equal_range(key(ch.ex, ch.ey));
        size_t nextChain = cs.size();
        for (auto it = range.first; it != range.second; ++it)
          if (!used[it->second]) { nextChain = it->second; break; }
        if (nextChain == cs.size()) break;
        cur = nextChain;
      }
      out.fills[k].push_back(std::move(c));
    }
  }
}

void BuildLines(const Shape& s, double tol, FlatShape& out) {
  out.lines.assign(s.lines.size(), {});
  Polyline* open = nullptr;
  uint32_t openStyle = 0;
  for (const auto& p : s.paths) {
    if (!p.line) {
      open = nullptr;
      continue;
    }
    const Edge& first = p.edges.front();
    auto& list = out.lines[p.line - 1];
    bool joins = open && openStyle == p.line && open->pts.size() >= 2 &&
                 open->pts[open->pts.size() - 2] == static_cast<float>(first.x0) &&
                 open->pts.back() == static_cast<float>(first.y0);
    if (!joins) {
      list.push_back({});
      open = &list.back();
      openStyle = p.line;
      open->pts.push_back(static_cast<float>(first.x0));
      open->pts.push_back(static_cast<float>(first.y0));
    }
    for (const auto& e : p.edges) FlattenEdge(e, false, tol, open->pts);
  }
  for (auto& list : out.lines)
    for (auto& pl : list) {
      size_t n = pl.pts.size();
      pl.closed = n >= 6 && pl.pts[0] == pl.pts[n - 2] && pl.pts[1] == pl.pts[n - 1];
    }
}

// ------------------------------------------------------------------ span generators


double ToLinear(double c) { return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4); }
double FromLinear(double c) { return c <= 0.0031308 ? c * 12.92 : 1.055 * std::pow(c, 1 / 2.4) - 0.055; }

void BuildRamp(const FillStyle& f, const CxForm& cx, GradientRamp& out) {
  const std::vector<GradientStop>& st = f.stops;
  if (st.empty()) {
    for (auto& c : out.lut) c = 0;
    return;
  }
  for (int p = 0; p < 256; ++p) {
    Rgba c;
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
          if (f.interpolation == 1) {
            double v = FromLinear(ToLinear(x / 255.0) * (1 - t) + ToLinear(y / 255.0) * t);
            return static_cast<uint8_t>(std::clamp(v * 255 + 0.5, 0.0, 255.0));
          }
          return static_cast<uint8_t>(x + (y - x) * t + 0.5);
        };
        c = {mix(a.r, b.r), mix(a.g, b.g), mix(a.b, b.b), static_cast<uint8_t>(a.a + (b.a - a.a) * t + 0.5)};
      }
    }
    out.lut[p] = Premul(cx.Apply(c));
  }
  // Stops that share a ratio with the stop before them do not vanish: Flash shows each
  // as a band one ramp entry wide, laid after its group's first stop.
  for (size_t i = 1; i < st.size(); ++i) {
    if (st[i].ratio != st[i - 1].ratio) continue;
    size_t first = i - 1;
    while (first > 0 && st[first - 1].ratio == st[i].ratio) --first;
    int e = st[i].ratio + static_cast<int>(i - first);
    if (i + 1 < st.size() && st[i + 1].ratio == st[i].ratio) {
      if (e <= 255) out.lut[e] = Premul(cx.Apply(st[i].color));
    }
  }
  for (size_t i = 0; i + 1 < st.size(); ++i)
    if (st[i + 1].ratio == st[i].ratio && (i == 0 || st[i - 1].ratio != st[i].ratio))
      out.lut[st[i].ratio] = Premul(cx.Apply(st[i].color));
}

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

  // Linear and radial ramps four pixels at a time; returns how many pixels it did.
  template <int kKind, int kSpread>
  unsigned Loop4(uint32_t* out, double gx, double gy, unsigned len) const {
    const uint32_t* lut = ramp->lut;
    const __m128 steps = _mm_set_ps(3, 2, 1, 0);
    unsigned i = 0;
    alignas(16) int32_t idx[4];
    if (kKind == 0) {
      const __m128 u0 = _mm_set1_ps(static_cast<float>((gx + 16384) * (1.0 / 128)));
      const __m128 du = _mm_set1_ps(static_cast<float>(inv.a * (1.0 / 128)));
      for (; i + 4 <= len; i += 4) {
        const __m128 u = _mm_add_ps(u0, _mm_mul_ps(du, _mm_add_ps(_mm_set1_ps(static_cast<float>(i)), steps)));
        _mm_store_si128(reinterpret_cast<__m128i*>(idx), Index4<kSpread>(u));
        out[i] = lut[idx[0]];
        out[i + 1] = lut[idx[1]];
        out[i + 2] = lut[idx[2]];
        out[i + 3] = lut[idx[3]];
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
        _mm_store_si128(reinterpret_cast<__m128i*>(idx), Index4<kSpread>(u));
        out[i] = lut[idx[0]];
        out[i + 1] = lut[idx[1]];
        out[i + 2] = lut[idx[2]];
        out[i + 3] = lut[idx[3]];
      }
    } else {
      const __m128 x0 = _mm_set1_ps(static_cast<float>(gx)), y0 = _mm_set1_ps(static_cast<float>(gy));
      const __m128 dx = _mm_set1_ps(static_cast<float>(inv.a)), dy = _mm_set1_ps(static_cast<float>(inv.b));
      const __m128 scale = _mm_set1_ps(1.0f / 64);
      for (; i + 4 <= len; i += 4) {
        const __m128 k = _mm_add_ps(_mm_set1_ps(static_cast<float>(i)), steps);
        const __m128 x = _mm_add_ps(x0, _mm_mul_ps(dx, k)), y = _mm_add_ps(y0, _mm_mul_ps(dy, k));
        const __m128 u = _mm_mul_ps(_mm_sqrt_ps(_mm_add_ps(_mm_mul_ps(x, x), _mm_mul_ps(y, y))), scale);
        _mm_store_si128(reinterpret_cast<__m128i*>(idx), Index4<kSpread>(u));
        out[i] = lut[idx[0]];
        out[i + 1] = lut[idx[1]];
        out[i + 2] = lut[idx[2]];
        out[i + 3] = lut[idx[3]];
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
    double px = x + 0.5, py = y + 0.5;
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
    for (unsigned i = 0; i < len; ++i) {
      // Colour transforms work on straight colour.
      const uint32_t o = out[i];
      const unsigned a = o >> 24;
      Rgba c{0, 0, 0, static_cast<uint8_t>(a)};
      if (a) {
        c.r = static_cast<uint8_t>(std::min(255u, ((o >> 16) & 255) * 255 / a));
        c.g = static_cast<uint8_t>(std::min(255u, ((o >> 8) & 255) * 255 / a));
        c.b = static_cast<uint8_t>(std::min(255u, (o & 255) * 255 / a));
      }
      out[i] = Premul(cx.Apply(c));
    }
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

// ------------------------------------------------------------------ drawing context

struct Renderer::Ctx {
  uint8_t* buf = nullptr;                   // the frame buffer
  ptrdiff_t stride = 0;
  Raster ras;
  Stroker stroker;
  int width = 0, height = 0;
  int cx1 = 0, cy1 = 0, cx2 = 0, cy2 = 0;   // clip box, inclusive
  double viewScale = 1;                     // buffer pixels per stage pixel
  std::vector<const uint8_t*> masks;        // active masks, innermost last
  uint8_t* maskTarget = nullptr;            // drawing a mask's coverage
  int mx0 = 0, my0 = 0, mx1 = -1, my1 = -1; // the marks made into maskTarget
  const Rgba* colorOverride = nullptr;      // glyphs take the text's colour
  std::vector<uint32_t> colors;
  CoverageRecord* record = nullptr;         // the sweep is written into it as well
  const CoverageRecord* replay = nullptr;   // the sweep comes from it, not the rasteriser

  uint32_t* Row(int y) const { return reinterpret_cast<uint32_t*>(buf + y * stride); }

  // Shapes are swept row by row, each row a buffer stride further on, which the hardware
  // does not guess: the pixels two rows down are asked for ahead of their turn.
  void Prefetch(int x, int y, unsigned len) const {
#if defined(__GNUC__)
    if (y + 4 >= height) return;
    const uint32_t* p = Row(y + 4) + x;
    for (unsigned i = 0; i < len; i += 16) __builtin_prefetch(p + i, 1);
    __builtin_prefetch(p + len - 1, 1);
#else
    (void)x, (void)y, (void)len;
#endif
  }
  const uint8_t* Mask() const { return masks.empty() ? nullptr : masks.back(); }

  // The first index from k on where m differs from v, eight bytes at a time.
  static unsigned SkipWhile(const uint8_t* m, unsigned k, unsigned len, uint8_t v) {
    const uint64_t word = v ? ~uint64_t{0} : 0;
    while (k + 8 <= len) {
      uint64_t w;
      std::memcpy(&w, m + k, 8);
      if (w != word) break;
      k += 8;
    }
    while (k < len && m[k] == v) ++k;
    return k;
  }

  // Sweeps the rasteriser and hands each span to `blend` as (x, y, len, covers, cover):
  // `covers` per pixel, or null for a run of the single coverage `cover`. Masks are
  // binary (clip layers have hard edges), so a mask splits runs rather than scaling them.
  // When drawing a mask, the covered pixels are marked instead.
  template <class Blend>
  void Sweep(Blend&& blend) {
    const uint8_t* mask = Mask();
    auto span = [&](int y, int x, unsigned len, const uint8_t* cov, uint8_t cover) {
      const uint8_t* mrow = mask ? mask + static_cast<size_t>(y) * width : nullptr;
      if (maskTarget) {
        // Clip layers cut with a hard edge, as Flash draws them: a pixel is inside when
        // the mask (and any mask around it) covers at least half of it.
        uint8_t* d = maskTarget + static_cast<size_t>(y) * width + x;
        const uint8_t* m = mrow ? mrow + x : nullptr;
        if (!cov) {
          if (cover < 128) return;
          if (!m) std::memset(d, 255, len);
          else for (unsigned k = 0; k < len; ++k) d[k] |= m[k];
        } else {
          for (unsigned k = 0; k < len; ++k)
            if (cov[k] >= 128 && (!m || m[k])) d[k] = 255;
        }
        mx0 = std::min(mx0, x);
        mx1 = std::max(mx1, x + static_cast<int>(len) - 1);
        my0 = std::min(my0, y);
        my1 = std::max(my1, y);
        return;
      }
      if (!mrow) {
        blend(x, y, len, cov, cover);
        return;
      }
      const uint8_t* m = mrow + x;
      for (unsigned k = 0; k < len;) {
        k = SkipWhile(m, k, len, 0x00);
        unsigned start = k;
        k = SkipWhile(m, k, len, 0xff);
        if (k > start) blend(x + static_cast<int>(start), y, k - start, cov ? cov + start : nullptr, cover);
      }
    };
    if (replay) {
      const uint8_t* covers = replay->covers.data();
      for (const auto& sp : replay->spans) {
        if (sp.cov >= 0) span(sp.y, sp.x, static_cast<unsigned>(sp.len), covers + sp.cov, 0);
        else span(sp.y, sp.x, static_cast<unsigned>(sp.len), nullptr, static_cast<uint8_t>(-1 - sp.cov));
      }
      return;
    }
    ras.Begin();
    int y;
    const RasterSpan* row;
    size_t n;
    while (ras.NextRow(y, row, n)) {
      for (; n; --n, ++row) {
        if (record) {
          int32_t at = -1 - row->cover;
          if (row->covers) {
            at = static_cast<int32_t>(record->covers.size());
            record->covers.insert(record->covers.end(), row->covers, row->covers + row->len);
          }
          record->spans.push_back({y, row->x, row->len, at});
        }
        span(y, row->x, static_cast<unsigned>(row->len), row->covers, row->cover);
      }
    }
    if (record) record->complete = true;
  }

  // One premultiplied colour.
  void PaintSolid(uint32_t color) {
    if ((color >> 24) == 0 && !maskTarget) return;
    Sweep([&](int x, int y, unsigned len, const uint8_t* cov, uint8_t cover) {
      uint32_t* d = Row(y) + x;
      Prefetch(x, y, len);
      if (cov) BlendColorCovers(d, color, cov, len);
      else BlendColorRun(d, color, cover, len);
    });
  }

  template <class Gen>
  void PaintSpans(const Gen& gen) {
    Sweep([&](int x, int y, unsigned len, const uint8_t* cov, uint8_t cover) {
      uint32_t* d = Row(y) + x;
      // Fully covered runs of an opaque cached span are plain copies.
      if constexpr (requires { gen.CopyOpaque(nullptr, x, y, len); }) {
        if (!cov && cover == 255 && gen.CopyOpaque(d, x, y, len)) return;
      }
      Prefetch(x, y, len);
      if (colors.size() < len) colors.resize(len);
      gen.Generate(colors.data(), x, y, len);
      BlendPixels(d, colors.data(), cov, cover, len);
    });
  }
};

// ------------------------------------------------------------------ renderer

Renderer::Renderer(std::shared_ptr<const Movie> movie) : movie_(std::move(movie)) {}
Renderer::~Renderer() = default;

Matrix Renderer::ShowAll(const Rect& stage, int width, int height) {
  double sw = stage.Width() / 20.0, sh = stage.Height() / 20.0;
  if (sw <= 0 || sh <= 0) return Matrix::Scale(0.05, 0.05);
  double s = std::min(width / sw, height / sh);
  double ox = (width - sw * s) / 2, oy = (height - sh * s) / 2;
  return {s / 20, 0, 0, s / 20, ox - stage.xmin / 20.0 * s, oy - stage.ymin / 20.0 * s};
}

void Renderer::Clear(uint8_t* bgra, int width, int height, int stride, Rgba c) {
  if (!bgra || width <= 0 || height <= 0) return;
  uint32_t px = c.b | (c.g << 8) | (c.r << 16) | (0xffu << 24);
  for (int y = 0; y < height; ++y) {
    uint32_t* row = reinterpret_cast<uint32_t*>(bgra + static_cast<ptrdiff_t>(y) * stride);
    std::fill(row, row + width, px);
  }
}

namespace {

struct Hasher {
  uint64_t h = 1469598103934665603ull;
  void Bytes(const void* p, size_t n) {
    auto* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  }
  template <class T>
  void Add(const T& v) { Bytes(&v, sizeof v); }
};

void HashTree(Hasher& hs, const Instance& i) {
  hs.Add(i.serial);
  hs.Add(i.place.matrix);
  hs.Add(i.place.cx);
  hs.Add(i.place.ratio);
  hs.Add(i.place.clipDepth);
  hs.Add(i.place.visible);
  hs.Add(i.frame);
  hs.Add(i.buttonState);
  hs.Add(i.children.size());
  hs.Bytes(i.text.data(), i.text.size());
  if (i.field) hs.Add(i.field->Revision());
  if (i.video) hs.Add(i.video->Revision());
  for (const auto& [d, c] : i.children) {
    hs.Add(d);
    HashTree(hs, *c);
  }
}

}  // namespace

// Everything that decides the picture: the display tree with its placements and frames,
// the background and the buffer size.
uint64_t Renderer::Signature(const Runtime& rt, int width, int height) const {
  Hasher hs;
  hs.Add(width);
  hs.Add(height);
  hs.Add(rt.background);
  HashTree(hs, rt.root());
  return hs.h;
}

void Renderer::Render(Runtime& rt, uint8_t* bgra, int width, int height, int stride) {
  if (!bgra || width <= 0 || height <= 0) return;
  const size_t row = static_cast<size_t>(width) * 4;
  uint64_t sig = reuse_ ? Signature(rt, width, height) : 0;
  const bool same = sig == lastSignature_ && width == lastW_ && height == lastH_;
  if (reuse_ && kept_ && same) {
    for (int y = 0; y < height; ++y) std::memcpy(bgra + static_cast<ptrdiff_t>(y) * stride, &lastFrame_[y * row], row);
    return;
  }
  RenderFrame(rt, bgra, width, height, stride);
  if (!reuse_) {
    kept_ = false;
    lastFrame_.clear();
    return;
  }
  // A copy of the picture costs a read and a write of the whole buffer every frame: it
  // is kept only once a frame repeats the one before, i.e. the picture stands still.
  lastSignature_ = sig;
  lastW_ = width;
  lastH_ = height;
  kept_ = same;
  if (!kept_) return;
  lastFrame_.resize(row * height);
  for (int y = 0; y < height; ++y) std::memcpy(&lastFrame_[y * row], bgra + static_cast<ptrdiff_t>(y) * stride, row);
}

void Renderer::RenderFrame(Runtime& rt, uint8_t* bgra, int width, int height, int stride) {
  ++frame_;
  if (!cover_) cover_ = std::make_unique<CoverCache>();
  cover_->NextFrame();
  Clear(bgra, width, height, stride, rt.background);
  if (!ctx_) ctx_ = std::make_unique<Ctx>();
  Ctx& c = *ctx_;
  c.masks.clear();
  c.maskTarget = nullptr;
  c.colorOverride = nullptr;
  c.ras.Reset();
  c.buf = bgra;
  c.stride = stride;
  c.width = width;
  c.height = height;
  Matrix view = ShowAll(movie_->stage, width, height);
  c.viewScale = view.a * 20;
  // The stage's area in the buffer; the margins keep the background colour.
  double x1 = movie_->stage.xmin, y1 = movie_->stage.ymin, x2 = movie_->stage.xmax, y2 = movie_->stage.ymax;
  view.Apply(x1, y1);
  view.Apply(x2, y2);
  c.cx1 = std::clamp(static_cast<int>(std::floor(x1 + 0.5)), 0, width - 1);
  c.cy1 = std::clamp(static_cast<int>(std::floor(y1 + 0.5)), 0, height - 1);
  c.cx2 = std::clamp(static_cast<int>(std::floor(x2 + 0.5)) - 1, 0, width - 1);
  c.cy2 = std::clamp(static_cast<int>(std::floor(y2 + 0.5)) - 1, 0, height - 1);
  if (c.cx2 < c.cx1 || c.cy2 < c.cy1) return;
  c.ras.SetClip(c.cx1, c.cy1, c.cx2, c.cy2);
  DrawList(c, rt.root(), view, CxForm{});
  if (frame_ % 64 == 0) Trim();
}

void Renderer::Trim() {
  for (auto it = flat_.begin(); it != flat_.end();) {
    auto& v = it->second;
    v.erase(std::remove_if(v.begin(), v.end(), [&](const auto& e) { return e->lastUse + 128 < frame_; }), v.end());
    it = v.empty() ? flat_.erase(it) : std::next(it);
  }
  for (auto it = ramps_.begin(); it != ramps_.end();)
    it = it->second->lastUse + 128 < frame_ ? ramps_.erase(it) : std::next(it);
  for (auto it = spanCache_.begin(); it != spanCache_.end();)
    it = it->second->lastUse + 2 < frame_ ? spanCache_.erase(it) : std::next(it);
  for (auto it = morphs_.begin(); it != morphs_.end();)
    it = it->second->lastUse + 128 < frame_ ? morphs_.erase(it) : std::next(it);
  UnpinGlyphs();
}

void Renderer::DrawList(Ctx& c, const Instance& clip, const Matrix& m, const CxForm& cx) {
  struct Active {
    int clipDepth;
    std::vector<uint8_t> buf;
    int x0, y0, x1, y1;          // what the mask marked
    int cx1, cy1, cx2, cy2;      // the clip box before it
  };
  std::vector<Active> active;
  auto setClip = [&](int x1, int y1, int x2, int y2) {
    c.cx1 = x1;
    c.cy1 = y1;
    c.cx2 = x2;
    c.cy2 = y2;
    c.ras.SetClip(x1, y1, x2, y2);
  };
  auto pop = [&]() {
    Active& a = active.back();
    c.masks.pop_back();
    setClip(a.cx1, a.cy1, a.cx2, a.cy2);
    // Pool buffers are kept all zero: only what this mask marked needs clearing.
    for (int y = a.y0; y <= a.y1; ++y)
      std::memset(a.buf.data() + static_cast<size_t>(y) * c.width + a.x0, 0, static_cast<size_t>(a.x1 - a.x0 + 1));
    maskPool_.push_back(std::move(a.buf));
    active.pop_back();
  };
  for (const auto& [depth, child] : clip.children) {
    while (!active.empty() && depth > active.back().clipDepth) pop();
    if (child->place.clipDepth) {
      if (c.maskTarget) continue;  // a mask inside a mask's own content adds nothing drawable
      Active a;
      a.clipDepth = child->place.clipDepth;
      if (!maskPool_.empty()) {
        a.buf = std::move(maskPool_.back());
        maskPool_.pop_back();
      }
      if (a.buf.size() != static_cast<size_t>(c.width) * c.height) a.buf.assign(static_cast<size_t>(c.width) * c.height, 0);
      c.maskTarget = a.buf.data();
      c.mx0 = c.my0 = INT32_MAX;
      c.mx1 = c.my1 = -1;
      DrawInstance(c, *child, m, cx);
      c.maskTarget = nullptr;
      a.cx1 = c.cx1;
      a.cy1 = c.cy1;
      a.cx2 = c.cx2;
      a.cy2 = c.cy2;
      if (c.mx1 < 0) {
        a.x0 = a.y0 = 0;
        a.x1 = a.y1 = -1;
      } else {
        a.x0 = c.mx0;
        a.y0 = c.my0;
        a.x1 = c.mx1;
        a.y1 = c.my1;
      }
      active.push_back(std::move(a));
      c.masks.push_back(active.back().buf.data());
      // What the mask hides is not even rasterised: the clip box shrinks to its marks.
      const Active& b = active.back();
      setClip(std::max(b.cx1, b.x0), std::max(b.cy1, b.y0), std::min(b.cx2, b.x1), std::min(b.cy2, b.y1));
      continue;
    }
    DrawInstance(c, *child, m, cx);
  }
  while (!active.empty()) pop();
}

void Renderer::DrawInstance(Ctx& c, const Instance& i, const Matrix& parent, const CxForm& pcx) {
  if (!i.place.visible && !c.maskTarget) return;
  Matrix m = parent * i.place.matrix;
  CxForm cx = pcx * i.place.cx;
  if (!i.def) return;
  switch (i.def->kind) {
    case CharKind::kShape: DrawShape(c, static_cast<const ShapeDef*>(i.def)->shape, m, cx); break;
    case CharKind::kMorph: DrawShape(c, MorphAt(*static_cast<const MorphDef*>(i.def), i.place.ratio), m, cx); break;
    case CharKind::kSprite:
    case CharKind::kButton: DrawList(c, i, m, cx); break;
    case CharKind::kText: DrawText(c, *static_cast<const TextDef*>(i.def), m, cx); break;
    case CharKind::kEditText: DrawEditText(c, i, m, cx); break;
    case CharKind::kVideo: DrawVideo(c, i, m, cx); break;
    default: break;
  }
}

const FlatShape& Renderer::Flatten(const Shape& s, double scale) {
  int bucket = ScaleBucket(scale);
  auto& list = flat_[&s];
  for (auto& e : list) {
    if (e->bucket == bucket) {
      e->lastUse = frame_;
      return e->flat;
    }
  }
  auto e = std::make_unique<FlatEntry>();
  e->bucket = bucket;
  e->lastUse = frame_;
  double tol = BucketTolerance(bucket);
  BuildFills(s, tol, e->flat);
  BuildLines(s, tol, e->flat);
  list.push_back(std::move(e));
  return list.back()->flat;
}

void Renderer::DrawShape(Ctx& c, const Shape& s, const Matrix& m, const CxForm& cx) {
  if (s.paths.empty()) return;
  double scale = std::sqrt(std::fabs(m.Det()));
  if (!(scale > 1e-9) || !std::isfinite(scale)) return;
  // Skip what lies outside the clip box (bounds grown by the widest stroke).
  double grow = 0;
  for (const auto& l : s.lines) grow = std::max(grow, l.width / 2.0 + 20 / scale);
  double bx[4] = {s.bounds.xmin - grow, s.bounds.xmax + grow, s.bounds.xmax + grow, s.bounds.xmin - grow};
  double by[4] = {s.bounds.ymin - grow, s.bounds.ymin - grow, s.bounds.ymax + grow, s.bounds.ymax + grow};
  double minx = 1e300, miny = 1e300, maxx = -1e300, maxy = -1e300;
  for (int k = 0; k < 4; ++k) {
    m.Apply(bx[k], by[k]);
    minx = std::min(minx, bx[k]); maxx = std::max(maxx, bx[k]);
    miny = std::min(miny, by[k]); maxy = std::max(maxy, by[k]);
  }
  if (c.cx2 < c.cx1 || c.cy2 < c.cy1) return;  // everything is masked away
  if (maxx < c.cx1 || minx > c.cx2 + 1 || maxy < c.cy1 || miny > c.cy2 + 1) return;
  if (!std::isfinite(minx) || !std::isfinite(maxx) || !std::isfinite(miny) || !std::isfinite(maxy)) return;

  const FlatShape& f = Flatten(s, scale);
  const FillStyle* current = nullptr;
  // Gradient and bitmap fills that are drawn with the same transform as in the frame
  // before are computed once into device pixels over the shape's area and copied from
  // then on; fills that move are computed afresh every frame.
  auto paintCached = [&](const auto& g, uint64_t source) {
    // (Clamped as doubles first: a shape far off screen has coordinates beyond int.)
    int bx0 = static_cast<int>(std::max<double>(c.cx1, std::floor(minx)));
    int by0 = static_cast<int>(std::max<double>(c.cy1, std::floor(miny)));
    int bx1 = static_cast<int>(std::min<double>(c.cx2, std::ceil(maxx)));
    int by1 = static_cast<int>(std::min<double>(c.cy2, std::ceil(maxy)));
    int bw = bx1 - bx0 + 1, bh = by1 - by0 + 1;
    if (c.maskTarget || bw <= 0 || bh <= 0 || static_cast<int64_t>(bw) * bh > (8 << 20) || c.colorOverride) {
      c.PaintSpans(g);
      return;
    }
    auto& sc = spanCache_[current];
    if (!sc) sc = std::make_unique<SpanCache>();
    sc->lastUse = frame_;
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
  auto paint = [&](const FillStyle& fs) {
    current = &fs;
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
      slot->lastUse = frame_;
      GradientGen g{(m * fs.matrix).Inverse(), &slot->ramp, fs.type, fs.spread, fs.focal};
      paintCached(g, slot->serial);
    } else if (fs.IsBitmap()) {
      auto img = BitmapFor(fs.bitmapId);
      if (!img) {
        // A missing bitmap fills nothing, as in the players of the time.
        return;
      }
      bool repeat = fs.type == FillStyle::kBitmapRepeat || fs.type == FillStyle::kBitmapRepeatHard;
      bool smooth = fs.type == FillStyle::kBitmapRepeat || fs.type == FillStyle::kBitmapClip;
      BitmapGen g{(m * fs.matrix).Inverse(), img.get(), repeat, smooth, cx, cx.IsIdentity()};
      paintCached(g, reinterpret_cast<uintptr_t>(img.get()));
    }
  };

  for (size_t k = 0; k < f.fills.size(); ++k) {
    if (f.fills[k].empty()) continue;
    UseCoverage(c, s, static_cast<int>(k), m);
    if (!c.replay) {
      c.ras.Reset();
      for (const auto& contour : f.fills[k]) {
        const auto& p = contour.pts;
        for (size_t j = 0; j + 1 < p.size(); j += 2) {
          double x = p[j], y = p[j + 1];
          m.Apply(x, y);
          if (j == 0) c.ras.MoveTo(x, y); else c.ras.LineTo(x, y);
        }
      }
    }
    paint(s.fills[k]);
    EndCoverage(c);
  }
  for (size_t k = 0; k < f.lines.size(); ++k) {
    if (f.lines[k].empty()) continue;
    const LineStyle& ls = s.lines[k];
    StrokeStyle st;
    double w = ls.width;
    // Strokes that do not scale keep their width under the object's matrix; the stage's
    // own scaling still applies.
    if (ls.noHScale && ls.noVScale) {
      st.width = w / 20.0 * c.viewScale;
    } else {
      st.scaled = true;
      st.localWidth = w;
    }
    st.startCap = ls.startCap;
    st.endCap = ls.endCap;
    st.join = ls.join;
    st.miterLimit = std::max(1.0f, ls.miterLimit);
    UseCoverage(c, s, -1 - static_cast<int>(k), m);
    if (!c.replay) {
      c.ras.Reset();
      for (const auto& pl : f.lines[k]) c.stroker.Stroke(pl, m, st, c.ras);
    }
    if (ls.hasFill) paint(ls.fill);
    else {
      FillStyle solid;
      solid.color = ls.color;
      paint(solid);
    }
    EndCoverage(c);
  }
}

void Renderer::UseCoverage(Ctx& c, const Shape& s, int style, const Matrix& m) {
  c.record = nullptr;
  c.replay = nullptr;
  CoverCache& cc = *cover_;
  const CoverCache::Key key{&s, style, m, c.cx1, c.cy1, c.cx2, c.cy2, c.viewScale};
  const uint64_t hash = CoverCache::HashOf(key);
  if (2 * (cc.now.count + 1) > cc.now.tags.size()) cc.now.Grow();
  const size_t at = cc.now.Find(key, hash);
  CoverCache::Slot& slot = cc.now.slots[at];
  if (!cc.now.Holds(at)) {
    const size_t was = cc.prev.Find(key, hash);
    CoverCache::Slot& old = cc.prev.slots[was];
    cc.now.Take(at, hash);
    slot.key = key;
    if (cc.prev.Holds(was)) {
      // (The old slot keeps whatever was here: the key is found in this table from now on.)
      std::swap(slot.rec, old.rec);
      if (slot.rec.complete) cc.bytes += slot.rec.covers.size() + slot.rec.spans.size() * sizeof(CoverageRecord::Span);
    } else {
      // First seen here: most things that move never come back to the same place, so
      // only a second sighting in a row is worth recording.
      slot.rec.complete = false;
      if (slot.rec.covers.capacity() > CoverCache::kSpare) slot.rec.covers = {};
      if (slot.rec.spans.capacity() * sizeof(CoverageRecord::Span) > CoverCache::kSpare) slot.rec.spans = {};
      return;
    }
  }
  CoverageRecord& r = slot.rec;
  if (r.complete) {
    c.replay = &r;
    return;
  }
  if (cc.bytes > CoverCache::kBudget) return;
  r.spans.clear();
  r.covers.clear();
  c.record = &r;
}

void Renderer::EndCoverage(Ctx& c) {
  if (c.record && c.record->complete)
    cover_->bytes += c.record->covers.size() + c.record->spans.size() * sizeof(CoverageRecord::Span);
  c.record = nullptr;
  c.replay = nullptr;
}

void Renderer::ForgetCoverage(const Shape* s) {
  if (!cover_) return;
  for (auto* t : {&cover_->now, &cover_->prev})
    for (size_t i = 0; i < t->slots.size(); ++i) {
      auto& slot = t->slots[i];
      if (t->Holds(i) && slot.key.shape == s) {
        slot.rec.complete = false;
        slot.rec.spans.clear();
        slot.rec.covers.clear();
      }
    }
}

const Shape& Renderer::MorphAt(const MorphDef& d, uint16_t ratio) {
  uint64_t key = (static_cast<uint64_t>(d.id) << 16) | ratio;
  auto& e = morphs_[key];
  if (e && e->def == &d && e->ratio == ratio) {
    e->lastUse = frame_;
    return e->shape;
  }
  e = std::make_unique<MorphEntry>();
  e->def = &d;
  e->ratio = ratio;
  e->lastUse = frame_;
  double t = ratio / 65535.0;
  auto li = [t](double a, double b) { return a + (b - a) * t; };
  auto lc = [&](Rgba a, Rgba b) {
    return Rgba{static_cast<uint8_t>(li(a.r, b.r) + 0.5), static_cast<uint8_t>(li(a.g, b.g) + 0.5),
                static_cast<uint8_t>(li(a.b, b.b) + 0.5), static_cast<uint8_t>(li(a.a, b.a) + 0.5)};
  };
  auto lm = [&](const Matrix& a, const Matrix& b) {
    return Matrix{li(a.a, b.a), li(a.b, b.b), li(a.c, b.c), li(a.d, b.d), li(a.tx, b.tx), li(a.ty, b.ty)};
  };
  auto lf = [&](const FillStyle& a, const FillStyle& b) {
    FillStyle f = a;
    f.color = lc(a.color, b.color);
    f.matrix = lm(a.matrix, b.matrix);
    f.focal = static_cast<float>(li(a.focal, b.focal));
    for (size_t i = 0; i < f.stops.size() && i < b.stops.size(); ++i) {
      f.stops[i].ratio = static_cast<uint8_t>(li(a.stops[i].ratio, b.stops[i].ratio) + 0.5);
      f.stops[i].color = lc(a.stops[i].color, b.stops[i].color);
    }
    return f;
  };
  Shape& s = e->shape;
  const Shape &a = d.start, &b = d.end;
  s.bounds = {static_cast<int32_t>(li(a.bounds.xmin, b.bounds.xmin)), static_cast<int32_t>(li(a.bounds.xmax, b.bounds.xmax)),
              static_cast<int32_t>(li(a.bounds.ymin, b.bounds.ymin)), static_cast<int32_t>(li(a.bounds.ymax, b.bounds.ymax))};
  // The bounds of the two ends may not contain the intermediate outline exactly.
  s.bounds.xmin = std::min(a.bounds.xmin, b.bounds.xmin);
  s.bounds.ymin = std::min(a.bounds.ymin, b.bounds.ymin);
  s.bounds.xmax = std::max(a.bounds.xmax, b.bounds.xmax);
  s.bounds.ymax = std::max(a.bounds.ymax, b.bounds.ymax);
  for (size_t i = 0; i < a.fills.size(); ++i) s.fills.push_back(i < b.fills.size() ? lf(a.fills[i], b.fills[i]) : a.fills[i]);
  for (size_t i = 0; i < a.lines.size(); ++i) {
    LineStyle l = a.lines[i];
    if (i < b.lines.size()) {
      l.width = static_cast<uint16_t>(li(a.lines[i].width, b.lines[i].width) + 0.5);
      l.color = lc(a.lines[i].color, b.lines[i].color);
      if (l.hasFill) l.fill = lf(a.lines[i].fill, b.lines[i].fill);
    }
    s.lines.push_back(l);
  }
  s.paths = a.paths;
  for (size_t i = 0; i < s.paths.size() && i < b.paths.size(); ++i) {
    auto& ea = s.paths[i].edges;
    const auto& eb = b.paths[i].edges;
    for (size_t j = 0; j < ea.size() && j < eb.size(); ++j) {
      Edge& x = ea[j];
      const Edge& y = eb[j];
      x.x0 = static_cast<int32_t>(std::lround(li(x.x0, y.x0)));
      x.y0 = static_cast<int32_t>(std::lround(li(x.y0, y.y0)));
      x.cx = static_cast<int32_t>(std::lround(li(x.cx, y.cx)));
      x.cy = static_cast<int32_t>(std::lround(li(x.cy, y.cy)));
      x.x1 = static_cast<int32_t>(std::lround(li(x.x1, y.x1)));
      x.y1 = static_cast<int32_t>(std::lround(li(x.y1, y.y1)));
    }
  }
  // Flattened outlines and coverage of the replaced shape must not be found for the new one.
  flat_.erase(&s);
  ForgetCoverage(&s);
  return s;
}

std::shared_ptr<Image> Renderer::BitmapFor(uint16_t id) {
  auto it = bitmaps_.find(id);
  if (it != bitmaps_.end()) return it->second;
  std::shared_ptr<Image> img;
  const Character* ch = movie_->Find(id);
  if (ch && ch->kind == CharKind::kBitmap)
    img = DecodeBitmap(*static_cast<const BitmapDef*>(ch), movie_->jpegTables);
  bitmaps_[id] = img;
  return img;
}

// ------------------------------------------------------------------ text primitives
// (the text itself is drawn in TextDraw.cpp)

void Renderer::DrawGlyph(Ctx& c, const Shape& glyph, const Matrix& m, Rgba color, const CxForm& cx) {
  const Rgba* saved = c.colorOverride;
  c.colorOverride = &color;
  DrawShape(c, glyph, m, cx);
  c.colorOverride = saved;
}

void Renderer::FillPolygon(Ctx& c, const double* xy, int points, const Matrix& m, Rgba color, const CxForm& cx) {
  if (points < 3 || c.cx2 < c.cx1 || c.cy2 < c.cy1) return;
  c.ras.Reset();
  for (int k = 0; k < points; ++k) {
    double x = xy[2 * k], y = xy[2 * k + 1];
    m.Apply(x, y);
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    if (k == 0) c.ras.MoveTo(x, y); else c.ras.LineTo(x, y);
  }
  c.PaintSolid(c.maskTarget ? 0xffffffffu : Premul(cx.Apply(color)));
}

void Renderer::PaintImage(Ctx& c, const Image& img, const Matrix& m, bool smooth, const CxForm& cx) {
  if (img.width <= 0 || img.height <= 0 || c.cx2 < c.cx1 || c.cy2 < c.cy1) return;
  c.ras.Reset();
  const double w = img.width, h = img.height;
  const double xy[8] = {0, 0, w, 0, w, h, 0, h};
  for (int k = 0; k < 4; ++k) {
    double x = xy[2 * k], y = xy[2 * k + 1];
    m.Apply(x, y);
    if (!std::isfinite(x) || !std::isfinite(y)) return;
    if (k == 0) c.ras.MoveTo(x, y); else c.ras.LineTo(x, y);
  }
  if (c.maskTarget) {
    c.PaintSolid(0xffffffffu);
    return;
  }
  BitmapGen g{m.Inverse(), &img, false, smooth, cx, cx.IsIdentity()};
  c.PaintSpans(g);
}

bool Renderer::Masking(const Ctx& c) { return c.maskTarget != nullptr; }

void Renderer::GetClip(const Ctx& c, int box[4]) const {
  box[0] = c.cx1;
  box[1] = c.cy1;
  box[2] = c.cx2;
  box[3] = c.cy2;
}

void Renderer::SetClip(Ctx& c, const int box[4]) {
  c.cx1 = box[0];
  c.cy1 = box[1];
  c.cx2 = box[2];
  c.cy2 = box[3];
  c.ras.SetClip(c.cx1, c.cy1, c.cx2, c.cy2);
}

void Renderer::PinGlyph(const Shape* s, std::shared_ptr<const void> keep) {
  Pin& p = pinned_[s];
  if (!p.keep) p.keep = std::move(keep);
  p.lastUse = frame_;
}

void Renderer::UnpinGlyphs() {
  for (auto it = pinned_.begin(); it != pinned_.end();) {
    if (it->second.lastUse + 128 >= frame_) {
      ++it;
      continue;
    }
    flat_.erase(it->first);
    ForgetCoverage(it->first);
    it = pinned_.erase(it);
  }
}

}  // namespace lumadex::swf
