#pragma once
// What a display object carries besides its matrix and colour transform: bitmap filters,
// the blend mode, bitmap caching, an opaque background, a scroll rectangle and a 9-slice
// grid. Plain data: PlaceObject3 and DefineButton2 records fill it from the file, scripts
// set the same fields, and the renderer reads them.
#include <array>
#include <cstdint>
#include <memory>
#include <string_view>
#include <vector>

#include "player/swf/model/Types.h"

namespace lumadex::swf {

struct Image;

enum class FilterType : uint8_t {
  kDropShadow = 0,
  kBlur = 1,
  kGlow = 2,
  kBevel = 3,
  kGradientGlow = 4,
  kConvolution = 5,
  kColorMatrix = 6,
  kGradientBevel = 7,
  kDisplacementMap = 8,  // scripts only: no file record
};

enum class BlendMode : uint8_t {
  kNormal = 1,
  kLayer = 2,
  kMultiply = 3,
  kScreen = 4,
  kLighten = 5,
  kDarken = 6,
  kDifference = 7,
  kAdd = 8,
  kSubtract = 9,
  kInvert = 10,
  kAlpha = 11,
  kErase = 12,
  kOverlay = 13,
  kHardLight = 14,
};

// A blend mode as the file or a script gives it: 0 and unknown values are normal.
BlendMode BlendModeFrom(int value);

// The quality by the name scripts give it ("LOW", "MEDIUM", "HIGH", "BEST", any case;
// anything else is high), and the name of a quality.
Quality QualityFromName(std::string_view name);
const char* QualityName(Quality q);

struct FilterStop {
  uint8_t ratio = 0;
  Rgba color;
  bool operator==(const FilterStop&) const = default;
};

struct Filter {
  FilterType type = FilterType::kBlur;
  // Blur, shadow, glow and bevel families. Sizes in pixels (of the stage, before the
  // view's scaling), the angle in radians.
  float blurX = 4, blurY = 4;
  uint8_t passes = 1;                 // "quality": box-blur passes, 0 draws no blur
  float angle = 0.785398f, distance = 4;
  float strength = 1;
  Rgba color{0, 0, 0, 255};           // shadow and glow; a bevel's shadow colour
  Rgba highlight{255, 255, 255, 255}; // a bevel's highlight colour
  bool inner = false, knockout = false;
  bool compositeSource = true;        // false: the object itself is hidden (hideObject)
  bool onTop = false;                 // bevels: inner, outer (false) or full (onTop)
  std::vector<FilterStop> stops;      // gradient glow and gradient bevel, at most 16
  // Colour matrix: 4 rows of 5 (r, g, b, a, offset) applied to straight colour.
  std::array<float, 20> matrix{1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0, 0, 0, 0, 0, 1, 0};
  // Convolution.
  uint8_t matrixX = 0, matrixY = 0;
  std::vector<float> kernel;          // matrixX * matrixY, row by row
  float divisor = 1, bias = 0;
  bool clamp = true, preserveAlpha = true;
  // Displacement map: the map's pixels and where its corner sits on the object.
  std::shared_ptr<const Image> map;
  float mapX = 0, mapY = 0;
  uint8_t componentX = 0, componentY = 0;  // 1 red, 2 green, 4 blue, 8 alpha
  float scaleX = 0, scaleY = 0;
  enum class Edge : uint8_t { kWrap, kClamp, kIgnore, kColor } edge = Edge::kWrap;
  // (the replacement colour of Edge::kColor is `color`)

  bool operator==(const Filter&) const = default;
};

struct DisplayEffects {
  std::vector<Filter> filters;
  BlendMode blend = BlendMode::kNormal;
  bool cacheAsBitmap = false;
  bool hasOpaqueBackground = false;
  Rgba opaqueBackground{0, 0, 0, 255};
  // In the object's own coordinates, twips.
  bool hasScrollRect = false;
  Rect scrollRect;
  bool hasScale9 = false;
  Rect scale9;

  // Whether the object must be drawn on a layer of its own (then composited).
  bool NeedsLayer() const {
    return !filters.empty() || (blend != BlendMode::kNormal) || cacheAsBitmap || hasOpaqueBackground;
  }
  bool operator==(const DisplayEffects&) const = default;
};

struct PlaceTag;
struct ButtonRecord;

// What a PlaceObject tag sets; the fields it does not carry keep their values.
void ApplyPlaceEffects(DisplayEffects& fx, const PlaceTag& p);
// The effects a button record gives the character it shows.
DisplayEffects ButtonRecordEffects(const ButtonRecord& r);

}  // namespace lumadex::swf
