#pragma once
// System glyphs kept once made, per face, size and code point, within a byte budget:
// the least recently used go first, so a movie that shows thousands of different
// Chinese characters over a night uses no more memory than one that shows a few.
// A glyph handed out stays valid while its holder keeps the pointer.
#include <cstddef>
#include <cstdint>
#include <list>
#include <memory>
#include <unordered_map>

#include "player/swf/text/FontProvider.h"

namespace lumadex::swf {

class GlyphCache {
 public:
  explicit GlyphCache(size_t budgetBytes = size_t{8} << 20) : budget_(budgetBytes) {}

  // `faceId` names the face for the cache (faces are told apart by it, not by address).
  // Never null: a glyph the face cannot make comes back empty with no advance.
  std::shared_ptr<const GlyphOutline> Get(FontFace& face, uint64_t faceId, char32_t cp, int32_t sizeTwips);

  size_t Bytes() const { return bytes_; }
  size_t Count() const { return map_.size(); }

 private:
  struct Key {
    uint64_t face;
    char32_t cp;
    int32_t size;
    bool operator==(const Key&) const = default;
  };
  struct KeyHash {
    size_t operator()(const Key& k) const {
      uint64_t h = k.face * 0x9E3779B97F4A7C15ull ^ (static_cast<uint64_t>(k.cp) << 20) ^ static_cast<uint32_t>(k.size);
      return static_cast<size_t>(h ^ (h >> 29));
    }
  };
  struct Entry {
    Key key;
    std::shared_ptr<const GlyphOutline> glyph;
    size_t bytes;
  };
  static size_t SizeOf(const GlyphOutline& g);
  size_t budget_;
  size_t bytes_ = 0;
  std::list<Entry> lru_;  // most recent first
  std::unordered_map<Key, std::list<Entry>::iterator, KeyHash> map_;
};

}  // namespace lumadex::swf
