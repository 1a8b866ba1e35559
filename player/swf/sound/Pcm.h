#pragma once
// Decoded sound: 16-bit samples, interleaved when there are two channels, at the source's
// own rate (the mixer converts to its output rate).
#include <cstddef>
#include <cstdint>
#include <vector>

namespace lumadex::swf {

struct Pcm {
  double rate = 44100;
  int channels = 1;                  // 1 or 2
  std::vector<int16_t> samples;

  size_t Frames() const { return channels > 0 ? samples.size() / static_cast<size_t>(channels) : 0; }
  // Length in milliseconds.
  double DurationMs() const { return rate > 0 ? Frames() * 1000.0 / rate : 0; }
};

// The most sample frames one decoded sound may hold: about nine and a half minutes at
// 44.1 kHz, 96 MB in stereo (a corrupt header cannot make the player allocate more, and
// the 32-bit saver keeps room for its pictures).
constexpr size_t kMaxPcmFrames = size_t{24} << 20;

}  // namespace lumadex::swf
