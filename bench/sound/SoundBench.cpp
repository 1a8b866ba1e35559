// How fast the sound layer works: each decoder in times real time, and the mixer's time
// per second of output with every event voice and a stream playing (resampled sources).
#include <chrono>
#include <cmath>
#include <cstdio>
#include <fstream>
#include <iterator>
#include <memory>
#include <vector>

#include "player/swf/sound/Decode.h"
#include "player/swf/sound/Mixer.h"
#include "player/swfwriter/SwfWriter.h"

using namespace lumadex::swf;
using Clock = std::chrono::steady_clock;

namespace {

double Seconds(Clock::time_point a) { return std::chrono::duration<double>(Clock::now() - a).count(); }

// Makes interleaved samples of a sine that advances 0.05 radians per frame whatever the rate, so
// the pitch follows the rate: about 175 Hz at 22050. Each further channel is shifted by one
// radian.
std::vector<int16_t> Tone(double rate, int channels, double seconds) {
  std::vector<int16_t> s;
  for (size_t i = 0; i < static_cast<size_t>(rate * seconds); ++i)
    for (int c = 0; c < channels; ++c) s.push_back(static_cast<int16_t>(12000 * std::sin(i * 0.05 + c)));
  return s;
}

// Repeats the decode until a second has passed and averages over the runs. audioSeconds must be
// the playing time of data, since the speed is that time over the time per run: 2 s decoded in 4
// ms is 500 x.
void Decoder(const char* name, const SoundFormatInfo& f, const std::vector<uint8_t>& data, double audioSeconds) {
  int runs = 0;
  auto t0 = Clock::now();
  Pcm out;
  while (Seconds(t0) < 1.0) {
    DecodeSound(f, 0, data.data(), data.size(), out);
    ++runs;
  }
  double perRun = Seconds(t0) / runs;
  std::printf("decode %-22s %8.0f x real time (%zu frames, %.3f ms per decode)\n", name, audioSeconds / perRun,
              out.Frames(), perRun * 1000);
}

}  // namespace

int main() {
  std::ifstream f(std::string(LUMADEX_SOUND_DATA) + "/tone1000-22k-mono.mp3", std::ios::binary);
  std::vector<uint8_t> mp3((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  auto tone = Tone(22050, 2, 2.0);
  Decoder("MP3 22 kHz mono", {SoundFormat::kMp3, 2, true, false}, lumadex::swfwriter::Mp3SoundData(mp3), 1.0);
  Decoder("ADPCM 4-bit 22 kHz st", {SoundFormat::kAdpcm, 2, true, true}, lumadex::swfwriter::EncodeAdpcm(tone, 2, 4), 2.0);
  Decoder("PCM 16-bit 22 kHz st", {SoundFormat::kPcmLittle, 2, true, true}, lumadex::swfwriter::PcmBytes(tone), 2.0);

  // Every event voice busy (sources at 5.5, 11, 22 and 44 kHz, with envelopes on half of
  // them) and a stream: the time to mix one second of output.
  Mixer m;
  const double rates[4] = {5512.5, 11025, 22050, 44100};
  // The two remainders go together: even voices are mono at 5512.5 or 22050 Hz, odd ones stereo at
  // 11025 or 44100 Hz with an envelope.
  for (size_t i = 0; i < Mixer::kMaxEventVoices; ++i) {
    auto pcm = std::make_shared<Pcm>();
    pcm->rate = rates[i % 4];
    pcm->channels = 1 + static_cast<int>(i % 2);
    pcm->samples = Tone(pcm->rate, pcm->channels, 1.0);
    VoiceStart v;
    v.pcm = pcm;
    // One-second clips need many loops to stay busy through the 20 seconds mixed below.
    v.loops = 1000;
    if (i % 2) v.envelope = {{0, 0, 32768}, {20000, 32768, 0}, {44100, 0, 32768}};
    // Brings the peak of 12000 down to about 600, leaving room for the sum of the voices.
    v.transform = SoundTransform::Volume(0.05f);
    m.Start(v);
  }
  VoiceId s = m.StartStream(22050, 2, 0);
  Pcm block;
  block.rate = 22050;
  block.channels = 2;
  // A twelfth of a second, cut to 1837 whole frames.
  block.samples = Tone(22050, 2, 1.0 / 12);
  std::vector<int16_t> out(2 * 1024);
  const int seconds = 20;
  auto t0 = Clock::now();
  for (int sec = 0; sec < seconds; ++sec) {
    // The stream's data for this second is queued before the mixing that uses it.
    for (int b = 0; b < 12; ++b) m.QueueStream(s, block);
    // Integer division gives 43, plus one makes 44 blocks or 45056 frames, just over a second at
    // 44100 Hz.
    for (int k = 0; k < 44100 / 1024 + 1; ++k) m.Mix(out.data(), 1024);
  }
  // The count is taken after mixing and leaves out the stream. A total of 0.1 s would print as 5
  // ms and 0.50 %.
  std::printf("mix    %zu voices + 1 stream   %8.2f ms per second of output (%.2f %% of one core)\n",
              m.VoiceCount() - 1, Seconds(t0) * 1000 / seconds, Seconds(t0) * 100 / seconds);
  return 0;
}
