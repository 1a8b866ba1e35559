#pragma once
// Coverage kept from one frame to the next: the spans one style of a shape produced,
// replayed instead of rasterised again when the shape is drawn exactly where it was
// (text and anything else that stands still).
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <vector>

#include "player/swf/model/Movie.h"

namespace lumadex::swf {

// The coverage one style of a shape produced.
struct CoverageRecord {
  struct Span {
    int32_t y, x, len;
    int32_t cov;  // offset into covers, or -1 - coverage for a run of one coverage
  };
  std::vector<Span> spans;
  std::vector<uint8_t> covers;
  bool complete = false;  // the whole sweep went into it
};

// Coverage records by shape, style, matrix and clip: those used in this frame, and those
// of the frame before (dropped unless used again). Two open-addressed tables that trade
// places every frame; a table is emptied by moving on its generation, and the records'
// storage stays in its slots for the next ones.
struct CoverCache {
  struct Key {
    const Shape* shape = nullptr;
    int style = 0;  // fill k, or -1 - k for line style k
    Matrix m;
    int cx1 = 0, cy1 = 0, cx2 = 0, cy2 = 0;
    double viewScale = 0;  // non-scaling strokes depend on it
    bool operator==(const Key&) const = default;
  };
  struct Slot {
    Key key;
    CoverageRecord rec;
  };
  // What a probe looks at, kept apart from the slots so that probing stays in cache.
  struct Tag {
    uint64_t gen = 0;  // the slot is in use when it matches its table's
    uint64_t hash = 0;
  };
  struct Table {
    std::vector<Tag> tags = std::vector<Tag>(64);  // a power of two, at most half in use
    std::vector<Slot> slots = std::vector<Slot>(64);
    uint64_t gen = 1;
    size_t count = 0;
    // The index of the slot holding `key`, or of the free one where it would go.
    size_t Find(const Key& key, uint64_t hash) const {
      const size_t mask = tags.size() - 1;
      for (size_t i = hash & mask;; i = (i + 1) & mask) {
        const Tag& t = tags[i];
        if (t.gen != gen || (t.hash == hash && slots[i].key == key)) return i;
      }
    }
    bool Holds(size_t i) const { return tags[i].gen == gen; }
    void Take(size_t i, uint64_t hash) {
      tags[i] = {gen, hash};
      ++count;
    }
    void Grow() {
      std::vector<Tag> oldTags(tags.size() * 2);
      std::vector<Slot> oldSlots(slots.size() * 2);
      oldTags.swap(tags);
      oldSlots.swap(slots);
      for (size_t i = 0; i < oldTags.size(); ++i) {
        if (oldTags[i].gen != gen) continue;
        const size_t d = Find(oldSlots[i].key, oldTags[i].hash);
        tags[d] = oldTags[i];
        slots[d] = std::move(oldSlots[i]);
      }
    }
  };
  static uint64_t HashOf(const Key& k) {
    uint64_t h = reinterpret_cast<uintptr_t>(k.shape) * 0x9e3779b97f4a7c15ull ^ static_cast<uint64_t>(k.style);
    for (double v : {k.m.a, k.m.b, k.m.c, k.m.d, k.m.tx, k.m.ty, k.viewScale}) {
      uint64_t b;
      std::memcpy(&b, &v, 8);
      h = (h ^ b) * 0x100000001b3ull;
    }
    for (int v : {k.cx1, k.cy1, k.cx2, k.cy2}) h = (h ^ static_cast<uint32_t>(v)) * 0x100000001b3ull;
    // Whole-number matrices leave the low bits alike: mix everything into them.
    h ^= h >> 33;
    h *= 0xff51afd7ed558ccdull;
    h ^= h >> 33;
    h *= 0xc4ceb9fe1a85ec53ull;
    return h ^ (h >> 33);
  }
  Table now, prev;
  size_t bytes = 0;  // held by the records of `now`
  static constexpr size_t kBudget = 32u << 20;
  static constexpr size_t kSpare = 64u << 10;  // record storage kept in a slot for reuse

  void NextFrame() {
    std::swap(now, prev);
    ++now.gen;
    now.count = 0;
    bytes = 0;
    while (now.tags.size() < 2 * prev.count + 64) now.Grow();  // (empty: only resized)
  }

  // For one drawing of `key`: either a complete record of the same drawing in this frame
  // or the one before to replay, or a record to fill while sweeping (when the key was
  // also drawn in the frame before and the budget allows), or neither. End() after it.
  void Use(const Key& key, const CoverageRecord*& replay, CoverageRecord*& record);
  void End(CoverageRecord* record);
  // Drops every record of a shape whose outline changed under the same address.
  void Forget(const Shape* s);
};

}  // namespace lumadex::swf
