// The picture decoders on arbitrary bytes. The first byte chooses the decoder (odd:
// JPEG, even: GIF), as the entry kind does in the saver.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>

#include "payload/Picture.h"

namespace payload = lumadex::payload;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const bool jpeg = data[0] & 1;
  payload::TDecodeLimits limits;
  limits.MaxWidth = limits.MaxHeight = 1024;
  limits.MaxTotalBytes = 16 << 20;
  limits.MaxJpegScans = 100;
  payload::TPicture pic;
  std::string error;
  if (!payload::DecodePicture(std::span(data + 1, size - 1), jpeg, pic, error, limits)) {
    if (error.empty() || !pic.Frames.empty()) std::abort();
    return 0;
  }
  const std::size_t frameBytes = std::size_t(pic.Width) * std::size_t(pic.Height) * 4;
  if (pic.Width <= 0 || pic.Height <= 0 || pic.Frames.empty()) std::abort();
  for (const auto& f : pic.Frames)
    if (f.Rgba.size() != frameBytes || (pic.IsAnimated() && f.DelayMs < payload::kMinFrameDelayMs)) std::abort();
  const payload::TAnimationClock clock(pic);
  for (std::uint64_t t : {0ull, 1ull, 999ull, 123456789ull})
    if (clock.FrameAt(t) >= pic.Frames.size()) std::abort();
  return 0;
}
