#pragma once
// Decoding the two payload pictures into RGBA frames, and the clock that animates GIFs.
// Portable: the saver draws the frames itself and drives TAnimationClock from a timer on
// its GUI thread (nothing here starts a thread).
//
//   TPicture pic;
//   std::string why;
//   if (DecodePicture(CopyEntry(s, s.FImage1Index), s.FImage1IsJpeg, pic, why)) { ... }
//
// The decoder is chosen by the caller's flag alone (the payload entry kind): GIF bytes
// stored under a JPEG kind fail to decode, and the reverse.
#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace lumadex::payload {

// One full-canvas image: Width x Height pixels, 4 bytes each (R, G, B, A), rows top
// down without padding. Alpha is 255 except where a GIF leaves the canvas transparent.
struct TPictureFrame {
  std::vector<std::uint8_t> Rgba;
  int DelayMs = 0;  // how long the frame stays; 0 for a still picture
};

struct TPicture {
  int Width = 0;
  int Height = 0;
  std::vector<TPictureFrame> Frames;  // one for JPEG and still GIF
  // How many times an animation runs through: 0 = for ever (NETSCAPE2.0 loop count 0),
  // otherwise the NETSCAPE2.0 count + 1; 1 when the GIF has no loop extension.
  int Plays = 1;
  bool IsAnimated() const { return Frames.size() > 1; }
};

// Bounds that keep a hostile picture from taking all memory or time.
struct TDecodeLimits {
  std::uint32_t MaxWidth = 16384;
  std::uint32_t MaxHeight = 16384;
  std::uint64_t MaxTotalBytes = 256ull << 20;  // all frames together
  int MaxJpegScans = 1000;                     // progressive JPEGs
};

// Decodes JPEG (isJpeg, baseline or progressive, greyscale, YCbCr or CMYK) or GIF
// (GIF87a/GIF89a, animated or not). On failure returns false, `out` is empty and `error`
// says why in one line. Never throws.
bool DecodePicture(std::span<const std::uint8_t> bytes, bool isJpeg, TPicture& out,
                   std::string& error, const TDecodeLimits& limits = {});
bool DecodeJpeg(std::span<const std::uint8_t> bytes, TPicture& out, std::string& error,
                const TDecodeLimits& limits = {});
bool DecodeGif(std::span<const std::uint8_t> bytes, TPicture& out, std::string& error,
               const TDecodeLimits& limits = {});

// Format by the first bytes: what the authoring tool uses to type a picture entry.
enum class TPictureFormat { Unknown, Jpeg, Gif };
TPictureFormat SniffPictureFormat(std::span<const std::uint8_t> bytes);

// Frame delays shorter than this are shown this long, as browsers do: many GIFs say 0
// and mean "as fast as sensible".
inline constexpr int kMinFrameDelayMs = 20;
inline constexpr int kDefaultFrameDelayMs = 100;

// Which frame of an animation to show `elapsedMs` after it started. After the last play
// the last frame stays. A still picture is always frame 0.
class TAnimationClock {
 public:
  TAnimationClock() = default;
  explicit TAnimationClock(const TPicture& picture);

  std::size_t FrameAt(std::uint64_t elapsedMs) const;
  // Milliseconds from elapsedMs until the frame changes, or -1 when it never will: what
  // the saver sets its timer to.
  std::int64_t NextChangeIn(std::uint64_t elapsedMs) const;
  bool Finished(std::uint64_t elapsedMs) const;

 private:
  std::vector<std::uint64_t> ends_;  // end time of each frame within one play
  std::uint64_t period_ = 0;
  int plays_ = 1;
};

}  // namespace lumadex::payload
