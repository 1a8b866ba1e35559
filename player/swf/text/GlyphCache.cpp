/*
 * Looks a glyph up by face, code point and size, has the face make it on a miss, and drops the
 * least recently used entries once the byte count passes the budget.
 */
#include "player/swf/text/GlyphCache.h"

namespace lumadex::swf {

size_t GlyphCache::SizeOf(const GlyphOutline& g) {
  size_t n = sizeof(Entry) + sizeof(GlyphOutline) + 64;  // the map node and the block around it
  for (const auto& p : g.shape.paths) n += sizeof(ShapePath) + p.edges.capacity() * sizeof(Edge);
  n += g.shape.fills.capacity() * sizeof(FillStyle);
  return n;
}

std::shared_ptr<const GlyphOutline> GlyphCache::Get(FontFace& face, uint64_t faceId, char32_t cp, int32_t sizeTwips) {
  Key key{faceId, cp, sizeTwips};
  if (auto it = map_.find(key); it != map_.end()) {
    lru_.splice(lru_.begin(), lru_, it->second);
    return it->second->glyph;
  }
  auto g = std::make_shared<GlyphOutline>();
  if (!face.Glyph(cp, sizeTwips, *g)) *g = GlyphOutline{};
  size_t bytes = SizeOf(*g);
  lru_.push_front({key, g, bytes});
  map_[key] = lru_.begin();
  bytes_ += bytes;
  // Keep at least the glyph just made, however large.
  while (bytes_ > budget_ && lru_.size() > 1) {
    Entry& old = lru_.back();
    bytes_ -= old.bytes;
    // The key lives in the list entry, so the map has to let go of it before the entry is removed.
    map_.erase(old.key);
    lru_.pop_back();
  }
  return g;
}

}  // namespace lumadex::swf
