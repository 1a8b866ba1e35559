#include "player/swf/sound/Mp3.h"

#include <mpg123.h>

#include <algorithm>

namespace lumadex::swf {

Mp3Decoder::Mp3Decoder() {
  int err = 0;
  h_ = mpg123_new(nullptr, &err);
  if (!h_) return;
  // Quiet (a movie's damaged frames are not the console's business), always stereo, and
  // keep searching for the next frame however much junk lies between frames.
  mpg123_param(h_, MPG123_FLAGS, MPG123_QUIET | MPG123_FORCE_STEREO, 0);
  mpg123_param(h_, MPG123_RESYNC_LIMIT, -1, 0);
  mpg123_format_none(h_);
  const long* rates = nullptr;
  size_t n = 0;
  mpg123_rates(&rates, &n);
  for (size_t i = 0; i < n; ++i) mpg123_format(h_, rates[i], MPG123_STEREO, MPG123_ENC_SIGNED_16);
  if (mpg123_open_feed(h_) != MPG123_OK) {
    mpg123_delete(h_);
    h_ = nullptr;
  }
}

Mp3Decoder::~Mp3Decoder() {
  if (h_) mpg123_delete(h_);
}

void Mp3Decoder::Feed(const uint8_t* data, size_t size, Pcm& out, size_t maxFrames) {
  if (!h_) return;
  out.channels = 2;
  if (rate_) out.rate = static_cast<double>(rate_);
  if (size && mpg123_feed(h_, data, size) != MPG123_OK) return;
  int16_t buf[4608];
  // Every call ends on "need more"; a decoder error ends it too (the data is damaged past
  // what resyncing recovers). The step count bounds the loop whatever the library says.
  for (int steps = 0; steps < 1 << 20; ++steps) {
    size_t done = 0;
    int rc = mpg123_read(h_, buf, sizeof buf, &done);
    if (rc == MPG123_NEW_FORMAT) {
      long rate = 0;
      int ch = 0, enc = 0;
      mpg123_getformat(h_, &rate, &ch, &enc);
      if (!rate_ && rate > 0) {
        rate_ = rate;
        out.rate = static_cast<double>(rate);
      }
    }
    size_t frames = done / (2 * sizeof(int16_t));
    if (frames && rate_) {
      size_t room = out.Frames() < maxFrames ? maxFrames - out.Frames() : 0;
      frames = std::min(frames, room);
      out.samples.insert(out.samples.end(), buf, buf + 2 * frames);
    }
    if (rc != MPG123_OK && rc != MPG123_NEW_FORMAT) break;
  }
}

}  // namespace lumadex::swf
