/*
 * Picks the image a video object shows, an attached stream taking precedence over the embedded
 * video. The embedded decoder is made on first use. After Clear, nothing shows until the source
 * moves on: a new picture serial for a stream, a different ratio for embedded video.
 */
#include "player/swf/video/VideoDisplay.h"

namespace lumadex::swf::video {

VideoDisplay::VideoDisplay(const VideoDef* def) : def_(def) {
  if (def) {
    smoothing = def->smoothing;
    deblocking = static_cast<int>(def->deblocking);
  }
}

std::shared_ptr<const Image> VideoDisplay::Picture(uint16_t ratio) {
  if (stream_) {
    if (cleared_ && stream_->PictureSerial() == clearedAt_) return nullptr;
    cleared_ = false;
    shown_ = stream_->Picture();
    return shown_;
  }
  if (!def_) return nullptr;
  if (cleared_) {
    // Clear isn't told the ratio, so -2 marks it as unknown and the first call afterwards records
    // the one to hide.
    if (clearedRatio_ == -2) clearedRatio_ = ratio;
    if (clearedRatio_ == ratio) return nullptr;
    cleared_ = false;
  }
  if (!embedded_) {
    const int d = deblocking >= 0 && deblocking <= 5 ? deblocking : 0;
    embedded_ = std::make_unique<EmbeddedVideo>(*def_, static_cast<Deblocking>(d));
  }
  shown_ = embedded_->FrameAt(ratio);
  return shown_;
}

uint64_t VideoDisplay::Revision() const {
  uint64_t r = attachSerial_ * 0x9E3779B97F4A7C15ull + (cleared_ ? 1 : 0);
  if (stream_) r ^= stream_->PictureSerial() + 0x632BE59BD9B4E019ull;
  return r ^ (smoothing ? 2 : 0);
}

void VideoDisplay::Attach(std::shared_ptr<StreamPlayback> stream) {
  stream_ = std::move(stream);
  cleared_ = false;
  ++attachSerial_;
}

void VideoDisplay::Clear() {
  cleared_ = true;
  ++attachSerial_;
  if (stream_) clearedAt_ = stream_->PictureSerial();
  else clearedRatio_ = -2;  // set on the next Picture call
  shown_.reset();
}

}  // namespace lumadex::swf::video
