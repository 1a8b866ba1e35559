#include "player/swf/video/EmbeddedVideo.h"

#include <algorithm>

namespace lumadex::swf::video {

EmbeddedVideo::EmbeddedVideo(const VideoDef& def, Deblocking deblocking) : def_(def), deblocking_(deblocking) {
  const auto codec = static_cast<VideoCodec>(def.codec);
  for (const auto& [n, data] : def.frames)
    if (IsKeyFrame(codec, data.data(), data.size())) keys_.push_back(n);
}

std::shared_ptr<const Image> EmbeddedVideo::Cached(int n) {
  for (auto it = cache_.begin(); it != cache_.end(); ++it) {
    if (it->first != n) continue;
    cache_.splice(cache_.begin(), cache_, it);
    return it->second;
  }
  return nullptr;
}

void EmbeddedVideo::Keep(int n, std::shared_ptr<const Image> img) {
  if (!img) return;
  const size_t bytes = img->bgra.size();
  if (bytes > kCacheBytes) return;
  cache_.emplace_front(n, std::move(img));
  cacheBytes_ += bytes;
  while (cacheBytes_ > kCacheBytes && !cache_.empty()) {
    cacheBytes_ -= cache_.back().second->bgra.size();
    cache_.pop_back();
  }
}

std::shared_ptr<const Image> EmbeddedVideo::FrameAt(int n) {
  if (def_.frames.empty() || n < 0) return nullptr;
  // The frame shown: the last one the stream has at or before n.
  auto it = def_.frames.upper_bound(static_cast<uint16_t>(std::min(n, 65535)));
  if (it == def_.frames.begin()) return nullptr;
  --it;
  const int want = it->first;
  if (want == decoded_) return last_;
  if (auto hit = Cached(want)) return hit;
  if (!decoderTried_) {
    decoder_ = CreateVideoDecoder(static_cast<VideoCodec>(def_.codec), deblocking_);
    decoderTried_ = true;
  }
  if (!decoder_) return nullptr;
  // Where decoding starts: the last key frame at or before the one wanted (the first frame
  // when the stream has none), or straight on from the frame decoded last.
  auto k = std::upper_bound(keys_.begin(), keys_.end(), static_cast<uint16_t>(want));
  int start = k == keys_.begin() ? def_.frames.begin()->first : *(k - 1);
  auto from = def_.frames.find(static_cast<uint16_t>(start));
  if (decoded_ >= start && decoded_ < want) {
    from = def_.frames.upper_bound(static_cast<uint16_t>(decoded_));
  } else {
    decoder_->Reset();
    decoded_ = -1;
    last_.reset();
  }
  for (auto f = from; f != def_.frames.end() && f->first <= want; ++f) {
    auto img = std::make_shared<Image>();
    decoded_ = f->first;
    // A frame that does not decode leaves the one before it on show.
    if (!decoder_->Decode(f->second.data(), f->second.size(), *img)) continue;
    last_ = std::move(img);
    Keep(decoded_, last_);
  }
  return last_;
}

}  // namespace lumadex::swf::video
