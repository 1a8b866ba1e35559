#pragma once
// Stroke outlines by flattened shape, line style and the linear part of the matrix. An
// outline does not depend on where its object stands, so copies of one object that
// differ only in place (the same clip placed many times, a sprite's parts moved together)
// are stroked once. Outlines not used in the frame before are dropped, and the cache
// keeps no more than a bounded number of points.
#include <cstddef>
#include <cstdint>
#include <unordered_map>

#include "player/swf/render/Stroker.h"

namespace lumadex::swf {

class StrokeCache {
 public:
  struct Key {
    uint64_t flat = 0;     // FlatShape::serial
    uint32_t style = 0;    // line style index
    double a = 1, b = 0, c = 0, d = 1;
    double width = 0;      // the style's width as stroked (device pixels for unscaled lines)
    bool operator==(const Key&) const = default;
  };

  // The outline for `key`, made by `build(Outline&)` when it is not kept.
  template <class Build>
  const Outline& Get(const Key& key, uint64_t frame, Build&& build) {
    auto it = map_.find(key);
    if (it != map_.end()) {
      it->second.lastUse = frame;
      return it->second.outline;
    }
    if (points_ >= kMaxPoints) {
      scratch_.Clear();
      build(scratch_);
      return scratch_;
    }
    Entry& e = map_[key];
    e.lastUse = frame;
    build(e.outline);
    points_ += e.outline.Points();
    return e.outline;
  }
  // Drops the outlines that neither `frame` nor the one before used.
  void Trim(uint64_t frame);
  size_t Points() const { return points_; }

 private:
  static constexpr size_t kMaxPoints = size_t{1} << 21;  // 32 MiB of points
  struct Hash {
    size_t operator()(const Key& k) const;
  };
  struct Entry {
    Outline outline;
    uint64_t lastUse = 0;
  };
  std::unordered_map<Key, Entry, Hash> map_;
  size_t points_ = 0;
  Outline scratch_;
};

}  // namespace lumadex::swf
