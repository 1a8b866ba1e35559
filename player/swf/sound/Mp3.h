#pragma once
// MP3 through libmpg123 in feed mode: data goes in as it arrives, PCM comes out. Output
// is always 16-bit stereo at the stream's own rate.
#include <cstddef>
#include <cstdint>

#include "player/swf/sound/Pcm.h"

struct mpg123_handle_struct;

namespace lumadex::swf {

class Mp3Decoder {
 public:
  Mp3Decoder();
  ~Mp3Decoder();
  Mp3Decoder(const Mp3Decoder&) = delete;
  Mp3Decoder& operator=(const Mp3Decoder&) = delete;

  bool Ok() const { return h_ != nullptr; }
  // Feeds `size` bytes and appends every frame they complete to `out` (stereo; out.rate is
  // set by the first frame). At most `maxFrames` frames are appended in all.
  void Feed(const uint8_t* data, size_t size, Pcm& out, size_t maxFrames = kMaxPcmFrames);

 private:
  mpg123_handle_struct* h_ = nullptr;
  long rate_ = 0;
};

}  // namespace lumadex::swf
