#pragma once
// Objects drawn on layers of their own (filters, blend modes, bitmap caching, opaque
// backgrounds): the pictures kept from one frame to the next while the object does not
// change, and the compositing of a layer into what lies below it.
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <vector>

#include "player/swf/model/Effects.h"
#include "player/swf/model/Types.h"

namespace lumadex::swf {

struct Compositor;

// A layer's pixels (premultiplied, stride `w`) and where its corner lies relative to the
// object's own (pixel-snapped) position.
struct LayerPicture {
  uint64_t key = 0;
  int dx = 0, dy = 0, w = 0, h = 0;
  uint64_t lastUse = 0;
  std::vector<uint32_t> px;
};

// Pictures of layered objects by object, each valid for one key (what was drawn and how).
// At most a budget of pixels is kept; what was not used in the last frames is dropped.
class LayerCache {
 public:
  // The picture kept for `object` under `key`, or null.
  LayerPicture* Find(uint64_t object, uint64_t key, uint64_t frame);
  // A picture to fill for `object`; null when it would not fit the budget.
  LayerPicture* Store(uint64_t object, uint64_t key, int dx, int dy, int w, int h, uint64_t frame);
  void Trim(uint64_t frame);
  size_t Bytes() const { return bytes_; }

 private:
  std::unordered_map<uint64_t, std::unique_ptr<LayerPicture>> map_;
  size_t bytes_ = 0;
  static constexpr size_t kBudget = 96u << 20;
};

// Draws `w` x `h` layer pixels with their corner at (x0, y0) of the compositor's target,
// inside its clip box and active mask, after the colour transform, by the blend mode.
void CompositeLayer(Compositor& c, const uint32_t* px, int w, int h, int x0, int y0, const CxForm& cx, BlendMode mode);

}  // namespace lumadex::swf
