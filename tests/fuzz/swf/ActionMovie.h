#pragma once
// Wraps action bytes in a minimal movie (no writer library: the fuzz targets link only the
// instrumented engine): an uncompressed header, then per frame one DoAction and a
// ShowFrame.
#include <cstdint>
#include <vector>

namespace lumadex::swf::fuzz {

inline void PutU16(std::vector<uint8_t>& b, uint32_t v) {
  b.push_back(static_cast<uint8_t>(v));
  b.push_back(static_cast<uint8_t>(v >> 8));
}

inline void PutU32(std::vector<uint8_t>& b, uint32_t v) {
  PutU16(b, v & 0xffff);
  PutU16(b, v >> 16);
}

// A movie of `version` with one frame per entry of `frames`, each running those actions.
inline std::vector<uint8_t> ActionMovie(uint8_t version, const std::vector<std::vector<uint8_t>>& frames) {
  std::vector<uint8_t> b = {'F', 'W', 'S', version, 0, 0, 0, 0};
  // Stage 0..100 x 0..100 pixels: 12-bit fields for 0 and 2000 twips.
  const uint32_t nbits = 12, vals[4] = {0, 2000, 0, 2000};
  uint64_t acc = nbits;
  int used = 5;
  for (uint32_t v : vals) {
    acc = (acc << nbits) | v;
    used += nbits;
  }
  acc <<= (8 - used % 8) % 8;
  used += (8 - used % 8) % 8;
  for (int i = used - 8; i >= 0; i -= 8) b.push_back(static_cast<uint8_t>(acc >> i));
  PutU16(b, 12 << 8);                                   // 12 frames per second
  PutU16(b, static_cast<uint32_t>(frames.size()));
  for (const auto& code : frames) {
    PutU16(b, (12u << 6) | 0x3f);                       // DoAction, long form
    PutU32(b, static_cast<uint32_t>(code.size()));
    b.insert(b.end(), code.begin(), code.end());
    PutU16(b, 1u << 6);                                 // ShowFrame
  }
  PutU16(b, 0);                                         // End
  const uint32_t size = static_cast<uint32_t>(b.size());
  for (int i = 0; i < 4; ++i) b[4 + i] = static_cast<uint8_t>(size >> (8 * i));
  return b;
}

}  // namespace lumadex::swf::fuzz
