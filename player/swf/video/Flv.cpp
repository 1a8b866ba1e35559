/*
 * Walks the tags after the header, noting where each unfiltered audio, video or script payload
 * lies without copying it, and stops at the end of the data or at the first tag that overruns it.
 */
#include "player/swf/video/Flv.h"

namespace lumadex::swf::video {

namespace {
uint32_t Be(const uint8_t* p, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v = (v << 8) | p[i];
  return v;
}
}  // namespace

bool ParseFlv(const uint8_t* data, size_t size, FlvFile& out) {
  out = FlvFile();
  if (!data || size < 9 || data[0] != 'F' || data[1] != 'L' || data[2] != 'V') return false;
  out.hasAudio = data[4] & 4;
  out.hasVideo = data[4] & 1;
  size_t at = Be(data + 5, 4);
  if (at < 9 || at > size) at = 9;
  at += 4;  // the size of the (absent) tag before the first
  while (at < size) {
    if (size - at < 11) {
      out.truncated = true;
      break;
    }
    const uint8_t* h = data + at;
    const uint8_t type = h[0] & 0x1f;  // bit 5 marks filtered (encrypted) data
    const size_t len = Be(h + 1, 3);
    // The fourth byte is the high one: 00 00 10 then 01 gives 0x01000010 ms.
    const uint32_t time = Be(h + 4, 3) | (static_cast<uint32_t>(h[7]) << 24);
    if (size - at - 11 < len) {
      out.truncated = true;
      break;
    }
    if ((type == 8 || type == 9 || type == 18) && !(h[0] & 0x20)) {
      FlvTag t;
      t.type = static_cast<FlvTagType>(type);
      t.timeMs = time;
      t.offset = at + 11;
      t.size = len;
      out.tags.push_back(t);
    }
    // Header, data and trailing size; a last tag lacking only that size still counts as whole.
    at += 11 + len + 4;
  }
  return true;
}

}  // namespace lumadex::swf::video
