/*
 * Hashes outline keys for the map's lookup, and evicts outlines left unused while keeping the
 * running point total right.
 */
#include "player/swf/render/StrokeCache.h"

#include "player/swf/render/TreeHash.h"

namespace lumadex::swf {

size_t StrokeCache::Hash::operator()(const Key& k) const {
  Hasher hs;
  hs.Add(k.flat);
  hs.Add(k.style);
  for (double v : {k.a, k.b, k.c, k.d, k.width}) hs.Add(v);
  return static_cast<size_t>(hs.h);
}

void StrokeCache::Trim(uint64_t frame) {
  for (auto it = map_.begin(); it != map_.end();) {
    // With frame 10, an outline last used in 9 stays.
    if (it->second.lastUse + 1 >= frame) {
      ++it;
      continue;
    }
    points_ -= it->second.outline.Points();
    it = map_.erase(it);
  }
}

}  // namespace lumadex::swf
