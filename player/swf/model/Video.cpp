/*
 * Maps raw codec ids to display names and to a yes or no on decoding. Both functions cast the byte
 * to VideoCodec and let any id without a case fall to default, so JPEG and H.264 get a name yet
 * count as unsupported.
 */
#include "player/swf/model/Video.h"

namespace lumadex::swf {

const char* VideoCodecName(uint8_t codec) {
  switch (static_cast<VideoCodec>(codec)) {
    case VideoCodec::kJpeg: return "JPEG";
    case VideoCodec::kSorensonH263: return "Sorenson H.263";
    case VideoCodec::kScreenVideo: return "Screen Video";
    case VideoCodec::kVp6: return "On2 VP6";
    case VideoCodec::kVp6Alpha: return "On2 VP6 with alpha";
    case VideoCodec::kScreenVideo2: return "Screen Video 2";
    case VideoCodec::kAvc: return "H.264";
    default: return "unknown codec";
  }
}

bool VideoCodecSupported(uint8_t codec) {
  switch (static_cast<VideoCodec>(codec)) {
    case VideoCodec::kSorensonH263:
    case VideoCodec::kScreenVideo:
    case VideoCodec::kVp6:
    case VideoCodec::kVp6Alpha:
    case VideoCodec::kScreenVideo2: return true;
    default: return false;
  }
}

}  // namespace lumadex::swf
