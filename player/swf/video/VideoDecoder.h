#pragma once
// Decoding the video codecs of Flash 6 to 8 into pictures the renderer draws. One decoder
// per stream; packets go in in stream order, each giving the picture it completes. The
// codecs themselves come from FFmpeg's libavcodec (AvDecoder.cpp); this interface is all
// the rest of the engine sees of it.
#include <cstddef>
#include <cstdint>
#include <memory>

#include "player/swf/model/Video.h"
#include "player/swf/render/Bitmap.h"

namespace lumadex::swf::video {

// Pictures larger than this (in either direction, or in pixels) are not decoded: a
// corrupt header must not make the saver allocate a picture of gigabytes.
constexpr int kMaxVideoSide = 4096;
constexpr int64_t kMaxVideoPixels = 4096 * 2304;

class VideoDecoder {
 public:
  virtual ~VideoDecoder() = default;
  // Decodes one packet: the codec's data as a VideoFrame tag (or an FLV video tag after its
  // container bytes) carries it. On success `out` holds the picture, premultiplied BGRA,
  // `cropRight`/`cropBottom` pixels cut off its right and bottom (FLV's VP6 adjustment).
  // False when the packet does not decode; `out` is then left as it was.
  virtual bool Decode(const uint8_t* data, size_t size, Image& out, int cropRight = 0, int cropBottom = 0) = 0;
  // Forgets every reference picture, before decoding again from a key frame.
  virtual void Reset() = 0;
};

// A decoder for `codec`, or null for a codec this player does not decode. `deblocking`
// as the stream or the Video object asks (Sorenson H.263 honours it; VP6 filters as its
// own bitstream says).
std::unique_ptr<VideoDecoder> CreateVideoDecoder(VideoCodec codec, Deblocking deblocking = Deblocking::kPerFrame);

// Whether a packet starts a picture that needs no earlier one, read from the codec's own
// header (a VideoFrame tag says nothing about it). Unreadable packets are not key frames.
bool IsKeyFrame(VideoCodec codec, const uint8_t* data, size_t size);

}  // namespace lumadex::swf::video
