// libFuzzer: the video decoders and the FLV reader on arbitrary bytes. The first byte
// picks what the rest is: 0 an FLV file (played with seeks and pauses), 1 to 5 packets of
// one codec (Sorenson H.263, Screen Video, VP6, VP6 with alpha, Screen Video 2), each
// packet preceded by its 16-bit length, decoded in order and then as an embedded stream
// shown out of order.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "player/swf/model/Video.h"
#include "player/swf/video/EmbeddedVideo.h"
#include "player/swf/video/StreamPlayback.h"
#include "player/swf/video/VideoDecoder.h"

using namespace lumadex::swf;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t mode = data[0] % 6;
  ++data;
  --size;
  if (mode == 0) {
    video::StreamPlayback p;
    p.Play(std::make_shared<const std::vector<uint8_t>>(data, data + size));
    for (int i = 0; i < 12; ++i) {
      p.Advance(90);
      if (i == 4) p.Seek(0.3);
      if (i == 6) p.Pause(-1);
      if (i == 7) p.Pause(0);
      p.TakeEvents();
    }
    return 0;
  }
  static const VideoCodec kCodecs[] = {VideoCodec::kSorensonH263, VideoCodec::kScreenVideo, VideoCodec::kVp6,
                                       VideoCodec::kVp6Alpha, VideoCodec::kScreenVideo2};
  const VideoCodec codec = kCodecs[mode - 1];
  VideoDef def;
  def.codec = static_cast<uint8_t>(codec);
  uint16_t n = 0;
  for (size_t at = 0; at + 2 <= size && n < 64;) {
    size_t len = (static_cast<size_t>(data[at]) << 8) | data[at + 1];
    at += 2;
    if (len > size - at) len = size - at;
    def.frames[n++].assign(data + at, data + at + len);
    at += len;
  }
  auto dec = video::CreateVideoDecoder(codec);
  if (!dec) return 0;
  Image img;
  for (const auto& [k, f] : def.frames) {
    video::IsKeyFrame(codec, f.data(), f.size());
    dec->Decode(f.data(), f.size(), img, k & 15, (k >> 4) & 15);
  }
  video::EmbeddedVideo e(def, Deblocking::kPerFrame);
  for (int k : {n - 1, 0, n / 2, n / 2 + 1, 1}) e.FrameAt(k);
  return 0;
}
