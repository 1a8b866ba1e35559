#pragma once
// Compositing into the frame buffer: the rasteriser's coverage (or a replayed record of
// it), cut by the active clip layers, blends a solid colour or the pixels of a paint
// source over the buffer. While a clip layer is drawn, covered pixels are marked in its
// mask instead. Holds the rasteriser, stroker and span buffers across frames, so drawing
// allocates nothing once warm.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "player/swf/model/Types.h"
#include "player/swf/render/Blend.h"
#include "player/swf/render/BlendModes.h"
#include "player/swf/render/CoverCache.h"
#include "player/swf/render/Raster.h"
#include "player/swf/render/Stroker.h"

namespace lumadex::swf {

struct Compositor {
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
  bool inLayer = false;                     // drawing into an object's layer, not the frame
  // Shapes of an object whose parts never overlap are blended straight into the target
  // by its blend mode, as its layer would be.
  BlendMode blend = BlendMode::kNormal;

  // `colors` scaled by the coverage, then blended over `d` by `blend`.
  void BlendCovered(uint32_t* d, const uint8_t* cov, uint8_t cover, unsigned len) {
    uint32_t* s = colors.data();
    if (cov) {
      for (unsigned k = 0; k < len; ++k) s[k] = ScalePixel(s[k], cov[k]);
    } else if (cover != 255) {
      for (unsigned k = 0; k < len; ++k) s[k] = ScalePixel(s[k], cover);
    }
    BlendSpan(blend, d, s, len);
  }
  Quality quality = Quality::kHigh;
  std::vector<uint8_t> quantized;           // coverage at low and medium quality

  // Where drawing goes: the frame buffer or an object's layer, with its clip box and masks.
  struct Target {
    uint8_t* buf;
    ptrdiff_t stride;
    int width, height;
    int cx1, cy1, cx2, cy2;
    std::vector<const uint8_t*> masks;
    bool inLayer;
  };
  Target Save() { return {buf, stride, width, height, cx1, cy1, cx2, cy2, std::move(masks), inLayer}; }
  void Restore(Target&& t) {
    buf = t.buf;
    stride = t.stride;
    width = t.width;
    height = t.height;
    masks = std::move(t.masks);
    inLayer = t.inLayer;
    SetClip(t.cx1, t.cy1, t.cx2, t.cy2);
  }
  // Draws into `w` x `h` premultiplied pixels (stride `w`), all of them open, no masks.
  void IntoLayer(uint32_t* px, int w, int h) {
    buf = reinterpret_cast<uint8_t*>(px);
    stride = static_cast<ptrdiff_t>(w) * 4;
    width = w;
    height = h;
    masks.clear();
    inLayer = true;
    SetClip(0, 0, w - 1, h - 1);
  }
  void SetClip(int x1, int y1, int x2, int y2) {
    cx1 = x1;
    cy1 = y1;
    cx2 = x2;
    cy2 = y2;
    ras.SetClip(x1, y1, x2, y2);
  }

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
      if (quality < Quality::kHigh) {
        // Low quality draws without anti-aliasing, medium with four samples a pixel.
        const bool low = quality == Quality::kLow;
        auto q = [low](unsigned v) {
          if (low) return static_cast<uint8_t>(v >= 128 ? 255 : 0);
          return static_cast<uint8_t>(((v * 4 + 127) / 255 * 255 + 2) / 4);
        };
        if (cov) {
          if (quantized.size() < len) quantized.resize(len);
          for (unsigned k = 0; k < len; ++k) quantized[k] = q(cov[k]);
          cov = quantized.data();
        } else {
          cover = q(cover);
        }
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
    if ((color >> 24) == 0 && !maskTarget && blend != BlendMode::kErase && blend != BlendMode::kAlpha) return;
    Sweep([&](int x, int y, unsigned len, const uint8_t* cov, uint8_t cover) {
      uint32_t* d = Row(y) + x;
      Prefetch(x, y, len);
      if (blend != BlendMode::kNormal) {
        if (colors.size() < len) colors.resize(len);
        std::fill_n(colors.data(), len, color);
        BlendCovered(d, cov, cover, len);
      } else if (cov) {
        BlendColorCovers(d, color, cov, len);
      } else {
        BlendColorRun(d, color, cover, len);
      }
    });
  }

  template <class Gen>
  void PaintSpans(const Gen& gen) {
    Sweep([&](int x, int y, unsigned len, const uint8_t* cov, uint8_t cover) {
      uint32_t* d = Row(y) + x;
      // Fully covered runs of an opaque cached span are plain copies.
      if constexpr (requires { gen.CopyOpaque(nullptr, x, y, len); }) {
        if (!cov && cover == 255 && blend == BlendMode::kNormal && gen.CopyOpaque(d, x, y, len)) return;
      }
      Prefetch(x, y, len);
      if (colors.size() < len) colors.resize(len);
      gen.Generate(colors.data(), x, y, len);
      if (blend != BlendMode::kNormal) BlendCovered(d, cov, cover, len);
      else BlendPixels(d, colors.data(), cov, cover, len);
    });
  }
};


}  // namespace lumadex::swf
