#include "player/swf/model/Effects.h"

#include "player/swf/model/Movie.h"

namespace lumadex::swf {

BlendMode BlendModeFrom(int value) {
  return value >= 1 && value <= 14 ? static_cast<BlendMode>(value) : BlendMode::kNormal;
}

void ApplyPlaceEffects(DisplayEffects& fx, const PlaceTag& p) {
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
