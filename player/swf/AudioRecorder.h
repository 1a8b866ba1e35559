#pragma once
// Headless sound: what the mixer produces while a movie plays frame by frame without a
// clock, kept for a WAV file (`lumadex run --audio`) and for tests. Each frame that runs
// adds the samples of its own time span (1 / frame rate), so a sound a frame starts
// begins in the output where that frame's span begins.
//
//   Player p;
//   AudioRecorder rec(p);        // turns the player's sound on, before the movie loads
//   p.LoadFile(path);
//   rec.FrameRan();              // loading ran the first frame
//   for (...) { p.Tick(); rec.FrameRan(); }
//   rec.WriteWav("out.wav");
#include <cstdint>
#include <filesystem>
#include <vector>

namespace lumadex::swf {

class Player;

class AudioRecorder {
 public:
  explicit AudioRecorder(Player& player);

  // Mixes the time span of the frame that has just run.
  void FrameRan();
  // Interleaved stereo samples at Player::kAudioRate, from the first frame on.
  const std::vector<int16_t>& Samples() const { return samples_; }
  // Where frame `index` (0 = the first) begins in Samples(), in sample frames.
  uint64_t FrameStart(int index) const;
  // A 16-bit stereo PCM WAV file; false when it cannot be written.
  bool WriteWav(const std::filesystem::path& path) const;

 private:
  Player& player_;
  double frameRate_ = 0;      // taken from the movie at the first frame
  int frames_ = 0;
  std::vector<int16_t> samples_;
};

// A WAV file's bytes for interleaved 16-bit samples.
std::vector<uint8_t> WavBytes(const std::vector<int16_t>& samples, int channels, int rate);

}  // namespace lumadex::swf
