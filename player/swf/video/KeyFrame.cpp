// Which packets are key frames, from each codec's picture header.
#include "player/swf/video/VideoDecoder.h"

namespace lumadex::swf::video {

namespace {

// Big-endian bits from a byte buffer; reading past the end gives zeros and sets `over`.
struct Bits {
  const uint8_t* p;
  size_t size;
  size_t bit = 0;
  bool over = false;
  uint32_t Read(int n) {
    uint32_t v = 0;
    for (int i = 0; i < n; ++i, ++bit) {
      size_t byte = bit >> 3;
      if (byte >= size) {
        over = true;
        v <<= 1;
        continue;
      }
      v = (v << 1) | ((p[byte] >> (7 - (bit & 7))) & 1);
    }
    return v;
  }
};

bool H263KeyFrame(const uint8_t* data, size_t size) {
  Bits b{data, size};
  if (b.Read(17) != 1) return false;        // picture start code
  b.Read(5);                                // version
  b.Read(8);                                // temporal reference
  uint32_t format = b.Read(3);
  if (format == 0) b.Read(16);              // 8-bit width and height
  else if (format == 1) b.Read(32);         // 16-bit width and height
  return !b.over && b.Read(2) == 0;         // picture type 0: intra
}

// Screen Video: a frame whose every block carries data repaints the whole picture; in
// version 2 none of them may build on an earlier frame (rows kept from the key frame, or
// compression primed with its data).
bool ScreenKeyFrame(const uint8_t* data, size_t size, bool v2) {
  if (size < 4) return false;
  const uint32_t blockW = ((data[0] >> 4) + 1) * 16, width = ((data[0] & 15) << 8) | data[1];
  const uint32_t blockH = ((data[2] >> 4) + 1) * 16, height = ((data[2] & 15) << 8) | data[3];
  if (!width || !height) return false;
  size_t at = 4;
  if (v2) {
    if (at >= size) return false;
    if (data[at] & 1) return true;  // palette data follows: its layout is not read here
    ++at;
  }
  const uint32_t blocks = ((width + blockW - 1) / blockW) * ((height + blockH - 1) / blockH);
  for (uint32_t i = 0; i < blocks; ++i) {
    if (at + 2 > size) return false;
    const size_t n = (static_cast<size_t>(data[at]) << 8) | data[at + 1];
    if (n == 0) return false;
    if (v2 && (at + 2 >= size || (data[at + 2] & 0x07))) return false;  // a diff or a primed block
    at += 2 + n;
  }
  return true;
}

}  // namespace

bool IsKeyFrame(VideoCodec codec, const uint8_t* data, size_t size) {
  if (!data) return false;
  switch (codec) {
    case VideoCodec::kSorensonH263: return H263KeyFrame(data, size);
    case VideoCodec::kVp6: return size >= 1 && !(data[0] & 0x80);
    case VideoCodec::kVp6Alpha: return size >= 4 && !(data[3] & 0x80);  // after the alpha offset
    case VideoCodec::kScreenVideo: return ScreenKeyFrame(data, size, false);
    case VideoCodec::kScreenVideo2: return ScreenKeyFrame(data, size, true);
    default: return false;
  }
}

}  // namespace lumadex::swf::video
