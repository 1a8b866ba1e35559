#pragma once
// What a video object on the display list shows: its embedded stream's frame for the
// place's ratio, or the picture of the NetStream attached to it (Video.attachVideo), with
// the smoothing and deblocking that the stream or scripts ask for.
#include <cstdint>
#include <memory>

#include "player/swf/model/Video.h"
#include "player/swf/video/EmbeddedVideo.h"
#include "player/swf/video/StreamPlayback.h"

namespace lumadex::swf::video {

class VideoDisplay {
 public:
  // `def`: the stream it was placed from (it must outlive this object).
  explicit VideoDisplay(const VideoDef* def);

  // The picture to draw now (null: nothing), for the place's ratio.
  std::shared_ptr<const Image> Picture(uint16_t ratio);
  // Changes whenever what Picture gives may change other than by the ratio.
  uint64_t Revision() const;

  void Attach(std::shared_ptr<StreamPlayback> stream);
  // Video.clear(): nothing shows until the next picture arrives.
  void Clear();
  // The pixel size of the picture on show (Video.width/height); 0 without one.
  int Width() const { return shown_ ? shown_->width : 0; }
  int Height() const { return shown_ ? shown_->height : 0; }

  const VideoDef* def() const { return def_; }
  bool smoothing = false;
  int deblocking = 0;

 private:
  const VideoDef* def_;
  std::unique_ptr<EmbeddedVideo> embedded_;
  std::shared_ptr<StreamPlayback> stream_;
  std::shared_ptr<const Image> shown_;
  uint64_t attachSerial_ = 0;   // bumped by Attach and Clear
  uint64_t clearedAt_ = 0;      // the stream's picture serial a Clear hid
  bool cleared_ = false;
  int clearedRatio_ = -1;
};

}  // namespace lumadex::swf::video
