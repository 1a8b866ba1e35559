#pragma once
// Test movies with sounds: a tone per codec, as an event sound's data or as the blocks of
// a stream along a timeline.
#include <cmath>
#include <functional>
#include <vector>

#include "player/swfwriter/SwfWriter.h"
#include "tests/unit/swf/SoundTestUtil.h"

namespace lumadex::swf::test {

using swfwriter::MovieWriter;

constexpr double kFps = 12;
constexpr int kOnsetThreshold = 2000;

struct Encoded {
  const char* name;
  SoundFormatInfo format;
  uint32_t sampleCount;
  std::vector<uint8_t> data;
  double hz, level;  // the tone's frequency and RMS level (fraction of full scale)
};

// One tone per codec, each at half of full scale.
inline std::vector<Encoded> Tones() {
  std::vector<Encoded> out;
  auto t22 = Tone(22050, 1, 600, 1.0, 0.5);
  out.push_back({"PCM 22 kHz", {SoundFormat::kPcmLittle, 2, true, false}, 22050, swfwriter::PcmBytes(t22), 600, 0.354});
  auto t11 = Tone(11025, 2, 300, 1.0, 0.5);
  out.push_back({"PCM 11 kHz stereo native", {SoundFormat::kPcmNative, 1, true, true}, 11025, swfwriter::PcmBytes(t11), 300, 0.354});
  std::vector<uint8_t> eight;
  for (int16_t s : Tone(5512.5, 1, 200, 1.0, 0.5)) eight.push_back(static_cast<uint8_t>((s >> 8) + 128));
  out.push_back({"PCM 8-bit 5.5 kHz", {SoundFormat::kPcmLittle, 0, false, false}, 5512, eight, 200, 0.354});
  out.push_back({"ADPCM 4 bits", {SoundFormat::kAdpcm, 2, true, false}, 22050, swfwriter::EncodeAdpcm(t22, 1, 4), 600, 0.354});
  out.push_back({"ADPCM 3 bits stereo", {SoundFormat::kAdpcm, 1, true, true}, 11025, swfwriter::EncodeAdpcm(t11, 2, 3), 300, 0.354});
  out.push_back({"MP3 22 kHz", {SoundFormat::kMp3, 2, true, false}, 22050,
                 swfwriter::Mp3SoundData(ReadFixture("tone1000-22k-mono.mp3")), 1000, 0.354});
  out.push_back({"MP3 44 kHz stereo", {SoundFormat::kMp3, 3, true, true}, 22050,
                 swfwriter::Mp3SoundData(ReadFixture("tone500-44k-stereo.mp3")), 500, 0.354});
  return out;
}

// A movie whose root timeline carries `t` as a stream, one block per frame, over
// `frames` frames; `frameScript` may add tags to a frame before its block.
// Only the first `blockFrames` frames get blocks when it is given.
inline std::vector<uint8_t> StreamMovie(const Encoded& t, int frames, const std::function<void(MovieWriter&, int)>& frameScript = {},
                                 int blockFrames = -1) {
  MovieWriter w(8, 100, 100, kFps);
  const double rate = t.format.Rate();
  w.SoundStreamHead(t.format, static_cast<uint16_t>(rate / kFps));
  std::vector<std::vector<uint8_t>> blocks;
  if (t.format.format == SoundFormat::kMp3) {
    std::vector<uint8_t> mp3(t.data.begin() + 2, t.data.end());  // without the seek field
    blocks = swfwriter::Mp3StreamBlocks(mp3, kFps);
  } else {
    // Block k holds the samples of frame k's time span, as authoring tools cut them;
    // ADPCM blocks are packets of their own.
    const size_t channels = static_cast<size_t>(t.format.Channels());
    auto tone = Tone(rate, static_cast<int>(channels), t.hz, frames / kFps + 0.1, 0.5);
    for (int k = 0; k < frames; ++k) {
      auto at = static_cast<size_t>(std::lround(k * rate / kFps)) * channels;
      auto end = static_cast<size_t>(std::lround((k + 1) * rate / kFps)) * channels;
      std::vector<int16_t> part(tone.begin() + static_cast<std::ptrdiff_t>(at), tone.begin() + static_cast<std::ptrdiff_t>(end));
      blocks.push_back(t.format.format == SoundFormat::kAdpcm ? swfwriter::EncodeAdpcm(part, static_cast<int>(channels), 4)
                                                               : swfwriter::PcmBytes(part));
    }
  }
  for (int f = 0; f < frames; ++f) {
    if (frameScript) frameScript(w, f);
    if (static_cast<size_t>(f) < blocks.size() && (blockFrames < 0 || f < blockFrames))
      w.SoundStreamBlock(blocks[static_cast<size_t>(f)]);
    w.ShowFrame();
  }
  return w.Finish();
}

}  // namespace lumadex::swf::test
