// Display effects in the file: the filter lists of PlaceObject3 and DefineButton2
// records, and DefineScalingGrid.
#include <cmath>

#include "player/swf/format/Parser.h"
#include "player/swf/format/Reader.h"

namespace lumadex::swf {

namespace {

float Finite(double v) { return std::isfinite(v) ? static_cast<float>(v) : 0.0f; }

// The flags byte that ends the shadow, glow and bevel records: inner, knockout, composite
// source, then (bevels and gradient filters) on-top and four bits of passes, or five
// bits of passes.
void ReadFlags(Reader& r, Filter& f, bool hasOnTop) {
  const uint8_t b = r.U8();
  f.inner = b & 0x80;
  f.knockout = b & 0x40;
  f.compositeSource = b & 0x20;
  if (hasOnTop) {
    f.onTop = b & 0x10;
    f.passes = b & 0x0f;
  } else {
    f.passes = b & 0x1f;
  }
}

void ReadBlur(Reader& r, Filter& f) {
  f.blurX = Finite(r.Fixed16());
  f.blurY = Finite(r.Fixed16());
}

void ReadGradient(Reader& r, Filter& f) {
  const unsigned n = r.U8();
  f.stops.resize(n);
  for (auto& s : f.stops) s.color = r.ReadRgba();
  for (auto& s : f.stops) s.ratio = r.U8();
  ReadBlur(r, f);
  f.angle = Finite(r.Fixed16());
  f.distance = Finite(r.Fixed16());
  f.strength = r.Fixed8();
  ReadFlags(r, f, true);
}

}  // namespace

bool Parser::ReadFilterList(Reader& r, std::vector<Filter>& out) {
  const unsigned n = r.U8();
  out.clear();
  for (unsigned i = 0; i < n && !r.Overrun(); ++i) {
    Filter f;
    const uint8_t id = r.U8();
    if (id > static_cast<uint8_t>(FilterType::kGradientBevel)) {
      // An unknown filter: its size is unknown, so nothing after it can be read.
      r.Skip(r.Left());
      return false;
    }
    f.type = static_cast<FilterType>(id);
    switch (f.type) {
      case FilterType::kDropShadow:
        f.color = r.ReadRgba();
        ReadBlur(r, f);
        f.angle = Finite(r.Fixed16());
        f.distance = Finite(r.Fixed16());
        f.strength = r.Fixed8();
        ReadFlags(r, f, false);
        break;
      case FilterType::kBlur:
        ReadBlur(r, f);
        f.passes = r.U8() >> 3;
        break;
      case FilterType::kGlow:
        f.color = r.ReadRgba();
        ReadBlur(r, f);
        f.strength = r.Fixed8();
        ReadFlags(r, f, false);
        break;
      case FilterType::kBevel:
        // Flash writes the highlight colour first, though the field order documented for
        // the record says the shadow comes first.
        f.highlight = r.ReadRgba();
        f.color = r.ReadRgba();
        ReadBlur(r, f);
        f.angle = Finite(r.Fixed16());
        f.distance = Finite(r.Fixed16());
        f.strength = r.Fixed8();
        ReadFlags(r, f, true);
        break;
      case FilterType::kGradientGlow:
      case FilterType::kGradientBevel:
        ReadGradient(r, f);
        break;
      case FilterType::kConvolution: {
        f.matrixX = r.U8();
        f.matrixY = r.U8();
        f.divisor = Finite(r.F32());
        f.bias = Finite(r.F32());
        const size_t count = static_cast<size_t>(f.matrixX) * f.matrixY;
        if (count * 4 > r.Left()) {
          r.Skip(r.Left());
          return false;
        }
        f.kernel.resize(count);
        for (auto& k : f.kernel) k = Finite(r.F32());
        f.color = r.ReadRgba();
        const uint8_t b = r.U8();
        f.clamp = b & 0x02;
        f.preserveAlpha = b & 0x01;
        break;
      }
      case FilterType::kColorMatrix:
        for (auto& k : f.matrix) k = Finite(r.F32());
        break;
      default: break;
    }
    if (r.Overrun()) return false;
    out.push_back(std::move(f));
  }
  return !r.Overrun();
}

void Parser::ParseScalingGrid(Reader& t) {
  const uint16_t id = t.U16();
  const Rect grid = t.ReadRect();
  if (!t.Overrun()) m_.scalingGrids[id] = grid;
}

}  // namespace lumadex::swf
