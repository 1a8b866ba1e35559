// `lumadex run MOVIE --frames N --audio OUT.wav` as an author runs it: movies that carry
// tones as PCM, ADPCM and MP3 (event sounds on a later frame, and streams), played by the
// program; the WAV file it writes holds each tone at its pitch and level, starting within
// one frame of the frame that starts it.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <sys/wait.h>

#include "tests/unit/swf/SoundMovies.h"

namespace lumadex::swf::test {
namespace {

namespace fs = std::filesystem;

struct Wav {
  int channels = 0, rate = 0, bits = 0;
  std::vector<int16_t> samples;
};

uint32_t Le(const std::vector<uint8_t>& b, size_t at, int n) {
  uint32_t v = 0;
  for (int i = 0; i < n; ++i) v |= static_cast<uint32_t>(b[at + static_cast<size_t>(i)]) << (8 * i);
  return v;
}

// Reads a PCM WAV file chunk by chunk; an empty result when it is not one.
Wav ReadWav(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::vector<uint8_t> b((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  Wav w;
  if (b.size() < 12 || std::string(b.begin(), b.begin() + 4) != "RIFF" || std::string(b.begin() + 8, b.begin() + 12) != "WAVE")
    return w;
  for (size_t at = 12; at + 8 <= b.size();) {
    std::string id(b.begin() + static_cast<std::ptrdiff_t>(at), b.begin() + static_cast<std::ptrdiff_t>(at + 4));
    size_t size = Le(b, at + 4, 4);
    size_t body = at + 8;
    if (body + size > b.size()) break;
    if (id == "fmt ") {
      w.channels = static_cast<int>(Le(b, body + 2, 2));
      w.rate = static_cast<int>(Le(b, body + 4, 4));
      w.bits = static_cast<int>(Le(b, body + 14, 2));
    } else if (id == "data") {
      for (size_t i = 0; i + 1 < size; i += 2) w.samples.push_back(static_cast<int16_t>(Le(b, body + i, 2)));
    }
    at = body + size + (size & 1);
  }
  return w;
}

class SoundTool : public ::testing::Test {
 protected:
  void SetUp() override {
    dir = fs::temp_directory_path() / ("lumadex-sound-" + std::to_string(::getpid()));
    fs::create_directories(dir);
  }
  void TearDown() override { fs::remove_all(dir); }

  // Runs the tool on the movie and reads back the WAV it wrote.
  Wav Run(const std::vector<uint8_t>& swf, int frames) {
    const fs::path movie = dir / "movie.swf", wav = dir / "out.wav";
    std::ofstream(movie, std::ios::binary).write(reinterpret_cast<const char*>(swf.data()), static_cast<std::streamsize>(swf.size()));
    fs::remove(wav);
    std::string cmd = LUMADEX_TOOL_RUNNER;
    if (!cmd.empty()) cmd += ' ';
    cmd += std::string("'") + LUMADEX_TOOL + "' run '" + movie.string() + "' --frames " + std::to_string(frames) +
           " --audio '" + wav.string() + "' >/dev/null";
    const int status = std::system(cmd.c_str());
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << cmd;
    return ReadWav(wav);
  }

  fs::path dir;
};

TEST_F(SoundTool, EventSoundsInTheWavStartOnTheirFrameAtTheirPitchAndLevel) {
  const int startFrame = 5, frames = 24;
  for (const auto& t : Tones()) {
    SCOPED_TRACE(t.name);
    MovieWriter w(8, 100, 100, kFps);
    uint16_t id = w.DefineSound(t.format, t.sampleCount, t.data);
    for (int f = 0; f < frames; ++f) {
      if (f == startFrame) w.StartSound(id);
      w.ShowFrame();
    }
    Wav wav = Run(w.Finish(), frames);
    ASSERT_EQ(wav.channels, 2);
    ASSERT_EQ(wav.rate, 44100);
    ASSERT_EQ(wav.bits, 16);
    // One frame's time span per frame run.
    EXPECT_NEAR(static_cast<double>(wav.samples.size()) / 2, frames * 44100 / kFps, 1);
    Stereo s{wav.samples};
    const double frame44 = 44100 / kFps;
    const size_t start = static_cast<size_t>(startFrame * frame44);
    EXPECT_EQ(s.Peak(0, start), 0);
    const size_t onset = s.Onset(kOnsetThreshold);
    EXPECT_GE(onset, start);
    EXPECT_LT(onset, start + static_cast<size_t>(frame44));
    EXPECT_NEAR(s.Frequency(start + 4410, start + 20000), t.hz, t.hz * 0.01);
    EXPECT_NEAR(s.Rms(start + 4410, start + 20000, 0), t.level, 0.04);
    EXPECT_NEAR(s.Rms(start + 4410, start + 20000, 1), t.level, 0.04);
  }
}

TEST_F(SoundTool, StreamSoundsInTheWavFollowTheirTimeline) {
  const int frames = 14;
  for (const auto& t : Tones()) {
    if (!t.format.is16Bit) continue;
    SCOPED_TRACE(t.name);
    Wav wav = Run(StreamMovie(t, frames), frames);
    Stereo s{wav.samples};
    EXPECT_LT(s.Onset(kOnsetThreshold), static_cast<size_t>(44100 / kFps));
    EXPECT_NEAR(s.Frequency(4000, 20000), t.hz, t.hz * 0.01);
    EXPECT_NEAR(s.Rms(4000, 20000), t.level, 0.04);
  }
}

}  // namespace
}  // namespace lumadex::swf::test
