/*
 * Collects mixer output while a movie is stepped without a clock, and turns it into WAV bytes.
 * FrameRan takes both ends of its span from FrameStart, appends room for exactly that many stereo
 * sample frames and has the player mix into it. WriteWav puts a header before the whole buffer.
 * The number of FrameRan calls is the only clock, so it must be called once per frame run.
 */
#include "player/swf/AudioRecorder.h"

#include <cmath>
#include <fstream>

#include "player/swf/Player.h"

namespace lumadex::swf {

AudioRecorder::AudioRecorder(Player& player) : player_(player) { player_.EnableSound(true); }

uint64_t AudioRecorder::FrameStart(int index) const {
  double rate = frameRate_;
  if (rate == 0) {
    // A movie without a usable rate plays at the interval a host would tick at.
    double r = player_.FrameRate();
    rate = r >= 0.01 && r <= 1000 ? r : 1000.0 / player_.FrameIntervalMs();
  }
  // Rounding the absolute position keeps errors from adding up: at 44100 samples and 24 frames a
  // second, frames start at 0, 1838, 3675.
  return static_cast<uint64_t>(std::llround(index * Player::kAudioRate / rate));
}

void AudioRecorder::FrameRan() {
  // Fixed on the first call, so later spans join without gaps.
  if (frameRate_ == 0) {
    double r = player_.FrameRate();
    frameRate_ = r >= 0.01 && r <= 1000 ? r : 1000.0 / player_.FrameIntervalMs();
  }
  const uint64_t from = FrameStart(frames_), to = FrameStart(frames_ + 1);
  ++frames_;
  const size_t n = static_cast<size_t>(to - from);
  const size_t at = samples_.size();
  samples_.resize(at + 2 * n);
  player_.MixAudio(samples_.data() + at, static_cast<int>(n));
}

std::vector<uint8_t> WavBytes(const std::vector<int16_t>& samples, int channels, int rate) {
  std::vector<uint8_t> b;
  auto u32 = [&](uint32_t v) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i))); };
  auto u16 = [&](uint32_t v) { for (int i = 0; i < 2; ++i) b.push_back(static_cast<uint8_t>(v >> (8 * i))); };
  auto tag = [&](const char* t) { for (int i = 0; i < 4; ++i) b.push_back(static_cast<uint8_t>(t[i])); };
  const uint32_t data = static_cast<uint32_t>(samples.size() * 2);
  tag("RIFF");
  // Counts what follows this field: 4 + 24 + 8 header bytes, then the samples.
  u32(36 + data);
  tag("WAVE");
  tag("fmt ");
  u32(16);
  u16(1);  // integer PCM
  u16(static_cast<uint32_t>(channels));
  u32(static_cast<uint32_t>(rate));
  u32(static_cast<uint32_t>(rate * channels * 2));
  u16(static_cast<uint32_t>(channels * 2));
  u16(16);
  tag("data");
  u32(data);
  for (int16_t s : samples) u16(static_cast<uint16_t>(s));
  return b;
}

bool AudioRecorder::WriteWav(const std::filesystem::path& path) const {
  std::ofstream f(path, std::ios::binary);
  if (!f) return false;
  auto bytes = WavBytes(samples_, 2, Player::kAudioRate);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f);
}

}  // namespace lumadex::swf
