#pragma once
// Fingerprints of display trees: everything about an object and its children that
// decides its picture. Equal fingerprints let the renderer reuse the last frame or an
// object's layer picture.
#include <cstddef>
#include <cstdint>

#include "player/swf/display/Runtime.h"

namespace lumadex::swf {

struct Hasher {
  uint64_t h = 1469598103934665603ull;
  void Bytes(const void* p, size_t n) {
    auto* b = static_cast<const uint8_t*>(p);
    for (size_t i = 0; i < n; ++i) h = (h ^ b[i]) * 1099511628211ull;
  }
  template <class T>
  void Add(const T& v) { Bytes(&v, sizeof v); }
};

void HashEffects(Hasher& hs, const DisplayEffects& fx);
// An object with its placement, its state and its children.
void HashTree(Hasher& hs, const Instance& i);
// The same without the object's own matrix and colour transform: what it looks like
// wherever it is placed.
void HashContent(Hasher& hs, const Instance& i);

}  // namespace lumadex::swf
