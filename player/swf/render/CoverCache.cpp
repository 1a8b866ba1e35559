#include "player/swf/render/CoverCache.h"

namespace lumadex::swf {

void CoverCache::Use(const Key& key, const CoverageRecord*& replay, CoverageRecord*& record) {
  record = nullptr;
  replay = nullptr;
  const uint64_t hash = HashOf(key);
  if (2 * (now.count + 1) > now.tags.size()) now.Grow();
  const size_t at = now.Find(key, hash);
  Slot& slot = now.slots[at];
  if (!now.Holds(at)) {
    const size_t was = prev.Find(key, hash);
    Slot& old = prev.slots[was];
    now.Take(at, hash);
    slot.key = key;
    if (prev.Holds(was)) {
      // (The old slot keeps whatever was here: the key is found in this table from now on.)
      std::swap(slot.rec, old.rec);
      if (slot.rec.complete) bytes += slot.rec.covers.size() + slot.rec.spans.size() * sizeof(CoverageRecord::Span);
    } else {
      // First seen here: most things that move never come back to the same place, so
      // only a second sighting in a row is worth recording.
      slot.rec.complete = false;
      if (slot.rec.covers.capacity() > kSpare) slot.rec.covers = {};
      if (slot.rec.spans.capacity() * sizeof(CoverageRecord::Span) > kSpare) slot.rec.spans = {};
      return;
    }
  }
  CoverageRecord& r = slot.rec;
  if (r.complete) {
    replay = &r;
    return;
  }
  if (bytes > kBudget) return;
  r.spans.clear();
  r.covers.clear();
  record = &r;
}

void CoverCache::End(CoverageRecord* record) {
  if (record && record->complete) bytes += record->covers.size() + record->spans.size() * sizeof(CoverageRecord::Span);
}

void CoverCache::Forget(const Shape* s) {
  for (auto* t : {&now, &prev})
    for (size_t i = 0; i < t->slots.size(); ++i) {
      auto& slot = t->slots[i];
      if (t->Holds(i) && slot.key.shape == s) {
        slot.rec.complete = false;
        slot.rec.spans.clear();
        slot.rec.covers.clear();
      }
    }
}

}  // namespace lumadex::swf
