#pragma once
// Tones for the sound tests, and measures of what the mixer produced: where sound starts,
// its frequency and its level.
#include <cmath>
#include <cstdint>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace lumadex::swf::test {

constexpr double kPi = 3.14159265358979323846;

// A sine of `hz` at `amp` (of full scale) for `seconds`, `channels` identical channels.
inline std::vector<int16_t> Tone(double rate, int channels, double hz, double seconds, double amp) {
  std::vector<int16_t> s;
  const size_t n = static_cast<size_t>(rate * seconds);
  for (size_t i = 0; i < n; ++i) {
    auto v = static_cast<int16_t>(std::lround(amp * 32767 * std::sin(2 * kPi * hz * static_cast<double>(i) / rate)));
    for (int c = 0; c < channels; ++c) s.push_back(v);
  }
  return s;
}

// Interleaved stereo output at 44.1 kHz.
struct Stereo {
  const std::vector<int16_t>& s;
  size_t Frames() const { return s.size() / 2; }
  int16_t At(size_t frame, int ch) const { return s[2 * frame + static_cast<size_t>(ch)]; }

  // First frame from `from` on where either channel's magnitude reaches `threshold`;
  // Frames() when none does.
  size_t Onset(int threshold, size_t from = 0) const {
    for (size_t i = from; i < Frames(); ++i)
      if (std::abs(At(i, 0)) >= threshold || std::abs(At(i, 1)) >= threshold) return i;
    return Frames();
  }
  // Root mean square of one channel over [a, b), as a fraction of full scale.
  double Rms(size_t a, size_t b, int ch = 0) const {
    double sum = 0;
    b = std::min(b, Frames());
    if (b <= a) return 0;
    for (size_t i = a; i < b; ++i) sum += static_cast<double>(At(i, ch)) * At(i, ch);
    return std::sqrt(sum / static_cast<double>(b - a)) / 32768.0;
  }
  int Peak(size_t a, size_t b, int ch = 0) const {
    int p = 0;
    for (size_t i = a; i < std::min(b, Frames()); ++i) p = std::max(p, std::abs(static_cast<int>(At(i, ch))));
    return p;
  }
  // Frequency of one channel over [a, b) from the rising zero crossings, in Hz.
  double Frequency(size_t a, size_t b, int ch = 0) const {
    b = std::min(b, Frames());
    size_t first = 0, last = 0, count = 0;
    for (size_t i = a + 1; i < b; ++i) {
      if (At(i - 1, ch) < 0 && At(i, ch) >= 0) {
        if (count == 0) first = i;
        last = i;
        ++count;
      }
    }
    if (count < 2) return 0;
    return static_cast<double>(count - 1) * 44100.0 / static_cast<double>(last - first);
  }
};

inline std::vector<uint8_t> ReadFixture(const std::string& name) {
  std::ifstream f(std::string(LUMADEX_SOUND_DATA) + "/" + name, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

}  // namespace lumadex::swf::test
