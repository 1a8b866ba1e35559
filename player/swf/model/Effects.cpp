/*
 * Converts the raw blend numbers, quality names and place or button records of a movie into effect
 * values. Both record functions pass their blend byte through BlendModeFrom, so a number outside 1
 * to 14 ends up as normal.
 */
#include "player/swf/model/Effects.h"

#include <cctype>

#include "player/swf/model/Movie.h"

namespace lumadex::swf {

BlendMode BlendModeFrom(int value) {
  return value >= 1 && value <= 14 ? static_cast<BlendMode>(value) : BlendMode::kNormal;
}

Quality QualityFromName(std::string_view name) {
  auto is = [&](std::string_view want) {
    // Only `name` is upper-cased, so `want` has to be given in capitals.
    if (name.size() != want.size()) return false;
    for (size_t i = 0; i < name.size(); ++i)
      if (std::toupper(static_cast<unsigned char>(name[i])) != want[i]) return false;
    return true;
  };
  if (is("LOW")) return Quality::kLow;
  if (is("MEDIUM")) return Quality::kMedium;
  if (is("BEST")) return Quality::kBest;
  return Quality::kHigh;
}

const char* QualityName(Quality q) {
  switch (q) {
    case Quality::kLow: return "LOW";
    case Quality::kMedium: return "MEDIUM";
    case Quality::kBest: return "BEST";
    default: return "HIGH";
  }
}

void ApplyPlaceEffects(DisplayEffects& fx, const PlaceTag& p) {
  // A tag that carries an empty filter list clears the filters already set; one without the flag
  // leaves them.
  if (p.hasFilters) fx.filters = p.filters;
  if (p.hasBlend) fx.blend = BlendModeFrom(p.blendMode);
  if (p.hasCache) fx.cacheAsBitmap = p.cacheAsBitmap;
  if (p.hasOpaqueBackground) {
    fx.hasOpaqueBackground = true;
    fx.opaqueBackground = p.opaqueBackground;
  }
}

DisplayEffects ButtonRecordEffects(const ButtonRecord& r) {
  DisplayEffects fx;
  fx.filters = r.filters;
  fx.blend = BlendModeFrom(r.blendMode);
  return fx;
}

}  // namespace lumadex::swf
