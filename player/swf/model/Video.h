#pragma once
// Video in a movie: the codecs of SWF 6 to 8 and FLV files, how a stream asks to be
// deblocked and smoothed, and an embedded stream (DefineVideoStream) with its frames
// (VideoFrame tags), kept encoded; the video layer (player/swf/video) decodes them.
#include <cstdint>
#include <map>
#include <vector>

#include "player/swf/model/Movie.h"

namespace lumadex::swf {

// Codec ids as DefineVideoStream and FLV video tags give them.
enum class VideoCodec : uint8_t {
  kNone = 0,
  kJpeg = 1,             // FLV only, never used by Flash Player
  kSorensonH263 = 2,
  kScreenVideo = 3,
  kVp6 = 4,
  kVp6Alpha = 5,
  kScreenVideo2 = 6,
  kAvc = 7,              // H.264 (Flash Player 9.0.115 and later)
};
// "Sorenson H.263", "VP6 with alpha", ...; "codec N" for ids no player of the time knew.
const char* VideoCodecName(uint8_t codec);
// Whether this player decodes the codec.
bool VideoCodecSupported(uint8_t codec);

// DefineVideoStream's deblocking field (and Video.deblocking): 0 leaves it to each
// frame's own flag, 1 turns it off, 2 and up ask for a filter of that strength.
enum class Deblocking : uint8_t {
  kPerFrame = 0,
  kOff = 1,
  kLevel1 = 2,           // the fast filter (Sorenson H.263)
  kLevel2 = 3,           // the better filter (VP6)
  kLevel3 = 4,           // better filter and fast deringing
  kLevel4 = 5,           // better filter and strong deringing
};

struct VideoDef : Character {
  VideoDef() : Character(CharKind::kVideo) {}
  uint16_t frameCount = 0;               // as the header declares it
  uint16_t width = 0, height = 0;        // pixels; the picture is drawn into this box
  Deblocking deblocking = Deblocking::kPerFrame;
  bool smoothing = false;                // bilinear scaling instead of nearest pixels
  uint8_t codec = 0;                     // a VideoCodec, or what the file said
  // Encoded frames by frame number (the place's ratio selects one).
  std::map<uint16_t, std::vector<uint8_t>> frames;
};

}  // namespace lumadex::swf
