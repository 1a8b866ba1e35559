#include "player/swf/render/StrokeCache.h"

#include <cstring>

namespace lumadex::swf {

size_t StrokeCache::Hash::operator()(const Key& k) const {
  uint64_t h = 1469598103934665603ull;
  auto mix = [&](uint64_t v) {
    h ^= v;
    h *= 1099511628211ull;
    h ^= h >> 29;
  };
  auto bits = [](double v) {
    uint64_t u;
    std::memcpy(&u, &v, sizeof u);
    return u;
  };
  mix(k.flat);
  mix(k.style);
  mix(bits(k.a));
  mix(bits(k.b));
  mix(bits(k.c));
  mix(bits(k.d));
  mix(bits(k.width));
  return static_cast<size_t>(h);
}

void StrokeCache::Trim(uint64_t frame) {
  for (auto it = map_.begin(); it != map_.end();) {
    if (it->second.lastUse + 1 >= frame) {
      ++it;
      continue;
    }
    points_ -= it->second.outline.Points();
    it = map_.erase(it);
  }
}

}  // namespace lumadex::swf
