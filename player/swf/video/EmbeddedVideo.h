#pragma once
// The frames of an embedded video stream on demand: frame n is decoded in order from the
// last key frame at or before it (or on from the frame decoded last, when that is on the
// way), and recent pictures are kept up to a byte budget so that a timeline looping over
// a short clip decodes each frame once.
#include <cstdint>
#include <list>
#include <map>
#include <memory>
#include <vector>

#include "player/swf/model/Video.h"
#include "player/swf/video/VideoDecoder.h"

namespace lumadex::swf::video {

class EmbeddedVideo {
 public:
  // `def` must outlive this object (the movie keeps it).
  EmbeddedVideo(const VideoDef& def, Deblocking deblocking);

  // The picture of frame `n`: the stream's last frame at or before n. Null when there is
  // none or nothing decodes.
  std::shared_ptr<const Image> FrameAt(int n);

  // Decoded pictures kept, in bytes, beyond the one shown.
  static constexpr size_t kCacheBytes = 24u << 20;

 private:
  std::shared_ptr<const Image> Cached(int n);
  void Keep(int n, std::shared_ptr<const Image> img);

  const VideoDef& def_;
  Deblocking deblocking_;
  std::unique_ptr<VideoDecoder> decoder_;
  bool decoderTried_ = false;
  std::vector<uint16_t> keys_;        // key frame numbers, ascending
  int decoded_ = -1;                  // the frame the decoder holds; -1: none
  std::shared_ptr<const Image> last_; // its picture
  // Recently decoded frames, most recent first.
  std::list<std::pair<int, std::shared_ptr<const Image>>> cache_;
  size_t cacheBytes_ = 0;
};

}  // namespace lumadex::swf::video
