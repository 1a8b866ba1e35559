/*
 * Keeps one finished picture per object between frames and blends layer pixels into a compositor's
 * target. Find answers only when the key still matches; after a miss, Store hands out a cleared
 * buffer for the caller to fill, and Trim later drops idle entries. Both Store and Trim keep the
 * running byte total in step with the buffers held.
 */
#include "player/swf/render/Layers.h"

#include <algorithm>

#include "player/swf/render/BlendModes.h"
#include "player/swf/render/Compositor.h"
#include "player/swf/render/Paint.h"

namespace lumadex::swf {

LayerPicture* LayerCache::Find(uint64_t object, uint64_t key, uint64_t frame) {
  auto it = map_.find(object);
  if (it == map_.end() || it->second->key != key) return nullptr;
  it->second->lastUse = frame;
  return it->second.get();
}

// The cache owns the returned picture; a later Store for the same object overwrites or erases it,
// and Trim may free it.
LayerPicture* LayerCache::Store(uint64_t object, uint64_t key, int dx, int dy, int w, int h, uint64_t frame) {
  auto& slot = map_[object];
  if (slot) {
    // Subtract capacity, not size, because assign keeps a larger old buffer and capacity is what
    // was added.
    bytes_ -= slot->px.capacity() * 4;
  } else {
    slot = std::make_unique<LayerPicture>();
  }
  const size_t need = static_cast<size_t>(w) * h;
  // Other entries are not evicted to make room; a refusal also discards this object's old picture.
  if (bytes_ + need * 4 > kBudget) {
    map_.erase(object);
    return nullptr;
  }
  slot->key = key;
  slot->dx = dx;
  slot->dy = dy;
  slot->w = w;
  slot->h = h;
  slot->lastUse = frame;
  slot->px.assign(need, 0);
  bytes_ += slot->px.capacity() * 4;
  return slot.get();
}

void LayerCache::Trim(uint64_t frame) {
  for (auto it = map_.begin(); it != map_.end();) {
    // A picture last used in frame 10 survives Trim(12) and goes at Trim(13).
    if (it->second->lastUse + 2 < frame) {
      bytes_ -= it->second->px.capacity() * 4;
      it = map_.erase(it);
    } else {
      ++it;
    }
  }
}

void CompositeLayer(Compositor& c, const uint32_t* px, int w, int h, int x0, int y0, const CxForm& cx, BlendMode mode) {
  // Both ends are inclusive: x0 = -10, w = 50 and cx1 = 0 give columns 0 to 39, read from source
  // column 10.
  const int xa = std::max(x0, c.cx1), xb = std::min(x0 + w - 1, c.cx2);
  const int ya = std::max(y0, c.cy1), yb = std::min(y0 + h - 1, c.cy2);
  if (xa > xb || ya > yb) return;
  const unsigned len = static_cast<unsigned>(xb - xa + 1);
  const bool plain = cx.IsIdentity();
  // A fade only (the usual case) scales the premultiplied pixels.
  const bool fade = cx.rm == 1 && cx.gm == 1 && cx.bm == 1 && cx.ra == 0 && cx.ga == 0 && cx.ba == 0 && cx.aa == 0 &&
                    cx.am >= 0 && cx.am <= 1;
  const uint32_t fadeBy = static_cast<uint32_t>(cx.am * 255 + 0.5f);
  if (!plain && c.colors.size() < len) c.colors.resize(len);
  const uint8_t* mask = c.Mask();
  for (int y = ya; y <= yb; ++y) {
    const uint32_t* src = px + static_cast<size_t>(y - y0) * w + (xa - x0);
    if (!plain) {
      if (fade) {
        for (unsigned k = 0; k < len; ++k) c.colors[k] = ScalePixel(src[k], fadeBy);
      } else {
        for (unsigned k = 0; k < len; ++k) c.colors[k] = CxPixel(cx, src[k]);
      }
      src = c.colors.data();
    }
    uint32_t* dst = c.Row(y) + xa;
    c.Prefetch(xa, y, len);  // short rows far apart: the hardware does not see them coming
    if (!mask) {
      BlendSpan(mode, dst, src, len);
      continue;
    }
    // Clip layers are binary: draw the runs they leave open.
    const uint8_t* m = mask + static_cast<size_t>(y) * c.width + xa;
    // Mask bytes 00 00 ff ff ff 00 draw three pixels from offset 2. Any other byte value would
    // stop both skips, and k would never advance.
    for (unsigned k = 0; k < len;) {
      k = Compositor::SkipWhile(m, k, len, 0x00);
      const unsigned start = k;
      k = Compositor::SkipWhile(m, k, len, 0xff);
      if (k > start) BlendSpan(mode, dst + start, src + start, k - start);
    }
  }
}

}  // namespace lumadex::swf
