// Sound decoders: uncompressed PCM, ADPCM at every code size, MP3 through libmpg123, and
// damaged data of each.
#include <gtest/gtest.h>

#include "player/swf/sound/Decode.h"
#include "player/swfwriter/SwfWriter.h"
#include "tests/unit/swf/SoundTestUtil.h"

namespace lumadex::swf::test {
namespace {

using swfwriter::EncodeAdpcm;

SoundFormatInfo Fmt(SoundFormat f, int rateCode, bool is16, bool stereo) {
  return {f, static_cast<uint8_t>(rateCode), is16, stereo};
}

double ErrorRms(const std::vector<int16_t>& a, const std::vector<int16_t>& b) {
  double sum = 0;
  size_t n = std::min(a.size(), b.size());
  for (size_t i = 0; i < n; ++i) sum += (static_cast<double>(a[i]) - b[i]) * (a[i] - b[i]);
  return std::sqrt(sum / static_cast<double>(n)) / 32768.0;
}

TEST(SoundDecode, UncompressedSamplesKeepTheirValues) {
  Pcm out;
  // 16-bit little-endian, stereo; both byte-order codes read the same (authoring machines
  // wrote little-endian).
  for (SoundFormat f : {SoundFormat::kPcmLittle, SoundFormat::kPcmNative}) {
    std::vector<uint8_t> d{0x01, 0x80, 0xff, 0x7f, 0x00, 0x00, 0x34, 0x12, 0x99};  // odd byte dropped
    ASSERT_TRUE(DecodeSound(Fmt(f, 2, true, true), 2, d.data(), d.size(), out));
    EXPECT_EQ(out.channels, 2);
    EXPECT_EQ(out.rate, 22050);
    EXPECT_EQ(out.samples, (std::vector<int16_t>{-32767, 32767, 0, 0x1234}));
  }
  // 8-bit samples are unsigned around 128.
  std::vector<uint8_t> d8{0, 128, 255};
  ASSERT_TRUE(DecodeSound(Fmt(SoundFormat::kPcmLittle, 0, false, false), 3, d8.data(), d8.size(), out));
  EXPECT_EQ(out.rate, 5512.5);
  EXPECT_EQ(out.samples, (std::vector<int16_t>{-32768, 0, 32512}));
}

TEST(SoundDecode, AdpcmFollowsTheToneAtEveryCodeSize) {
  // Error allowed per code size: fewer bits follow a tone more coarsely.
  const std::pair<int, double> cases[] = {{2, 0.20}, {3, 0.08}, {4, 0.03}, {5, 0.015}};
  for (int channels : {1, 2}) {
    // Longer than one packet (4096 samples), so that a second packet header is read.
    auto tone = Tone(22050, channels, 440, 0.5, 0.5);
    for (auto [bits, tolerance] : cases) {
      SCOPED_TRACE("bits " + std::to_string(bits) + ", channels " + std::to_string(channels));
      auto data = EncodeAdpcm(tone, channels, bits);
      Pcm out;
      ASSERT_TRUE(DecodeSound(Fmt(SoundFormat::kAdpcm, 2, true, channels == 2), static_cast<uint32_t>(tone.size() / channels),
                              data.data(), data.size(), out));
      EXPECT_EQ(out.samples.size(), tone.size());
      EXPECT_LT(ErrorRms(out.samples, tone), tolerance);
    }
  }
}

TEST(SoundDecode, TruncatedAdpcmDecodesWhatIsThere) {
  auto tone = Tone(11025, 1, 300, 1.0, 0.5);
  auto data = EncodeAdpcm(tone, 1, 4);
  for (size_t keep : {size_t{0}, size_t{1}, size_t{3}, data.size() / 3, data.size() - 1}) {
    Pcm out;
    DecodeSound(Fmt(SoundFormat::kAdpcm, 1, true, false), 11025, data.data(), keep, out);
    EXPECT_LE(out.Frames(), keep * 8 / 4 + 1);
    // What was decoded matches the start of the tone.
    std::vector<int16_t> head(tone.begin(), tone.begin() + static_cast<std::ptrdiff_t>(out.samples.size()));
    if (!head.empty()) {
      EXPECT_LT(ErrorRms(out.samples, head), 0.03);
    }
  }
  // A declared count larger than the data gives what the data holds (the last byte's
  // padding may read as one more code); a smaller one trims.
  Pcm out;
  DecodeSound(Fmt(SoundFormat::kAdpcm, 1, true, false), 1000000, data.data(), data.size(), out);
  EXPECT_GE(out.Frames(), tone.size());
  EXPECT_LE(out.Frames(), tone.size() + 1);
  DecodeSound(Fmt(SoundFormat::kAdpcm, 1, true, false), 100, data.data(), data.size(), out);
  EXPECT_EQ(out.Frames(), 100u);
}

TEST(SoundDecode, Mp3ToneComesOutAtItsRateFrequencyAndLevel) {
  struct Case {
    const char* file;
    double rate, hz, seconds;
  } cases[] = {{"tone1000-22k-mono.mp3", 22050, 1000, 1.0}, {"tone500-44k-stereo.mp3", 44100, 500, 0.5}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.file);
    auto mp3 = ReadFixture(c.file);
    ASSERT_FALSE(mp3.empty());
    auto data = swfwriter::Mp3SoundData(mp3);
    Pcm out;
    ASSERT_TRUE(DecodeSound(Fmt(SoundFormat::kMp3, c.rate == 44100 ? 3 : 2, true, false), 0, data.data(), data.size(), out));
    EXPECT_EQ(out.rate, c.rate);
    EXPECT_EQ(out.channels, 2);  // always decoded to stereo
    // The encoder adds its delay and pads the last frame: at most a few frames more.
    EXPECT_GE(out.Frames(), static_cast<size_t>(c.rate * c.seconds));
    EXPECT_LE(out.Frames(), static_cast<size_t>(c.rate * c.seconds) + 4 * 1152);
    // Measure in the middle, as the mixer would hear it at 44.1 kHz.
    std::vector<int16_t> st = out.samples;
    if (c.rate != 44100) {  // 22.05 kHz: each frame twice is enough for crossings
      std::vector<int16_t> up;
      for (size_t i = 0; i < out.Frames(); ++i)
        for (int k = 0; k < 2; ++k) up.insert(up.end(), {out.samples[2 * i], out.samples[2 * i + 1]});
      st = up;
    }
    Stereo s{st};
    size_t mid = s.Frames() / 2;
    EXPECT_NEAR(s.Frequency(mid - 8000, mid + 8000), c.hz, c.hz * 0.01);
    EXPECT_NEAR(s.Rms(mid - 8000, mid + 8000), 0.5 / std::sqrt(2.0), 0.03);
  }
}

TEST(SoundDecode, DamagedMp3DecodesWhatCanBeRead) {
  auto mp3 = ReadFixture("tone1000-22k-mono.mp3");
  auto data = swfwriter::Mp3SoundData(mp3);
  Pcm whole;
  ASSERT_TRUE(DecodeSound(Fmt(SoundFormat::kMp3, 2, true, false), 0, data.data(), data.size(), whole));
  // Cut inside a frame; junk in the middle; nothing but junk; a huge declared count.
  std::vector<uint8_t> cut(data.begin(), data.begin() + static_cast<std::ptrdiff_t>(data.size() / 2 + 37));
  std::vector<uint8_t> junk = data;
  for (size_t i = data.size() / 3; i < data.size() / 3 + 500; ++i) junk[i] = static_cast<uint8_t>(i * 7);
  std::vector<uint8_t> noise(5000);
  for (size_t i = 0; i < noise.size(); ++i) noise[i] = static_cast<uint8_t>((i * 2654435761u) >> 13);
  Pcm out;
  DecodeSound(Fmt(SoundFormat::kMp3, 2, true, false), 0, cut.data(), cut.size(), out);
  EXPECT_GT(out.Frames(), whole.Frames() / 3);
  EXPECT_LT(out.Frames(), whole.Frames());
  DecodeSound(Fmt(SoundFormat::kMp3, 2, true, false), 0, junk.data(), junk.size(), out);
  EXPECT_GT(out.Frames(), whole.Frames() / 2);
  EXPECT_LE(out.Frames(), whole.Frames() + 1152);
  DecodeSound(Fmt(SoundFormat::kMp3, 2, true, false), 0xffffffffu, noise.data(), noise.size(), out);
  EXPECT_LT(out.Frames(), 5000u);
}

TEST(SoundDecode, UnsupportedCodecsAreSilent) {
  std::vector<uint8_t> d(1000, 0x55);
  Pcm out;
  for (SoundFormat f : {SoundFormat::kNellymoser, SoundFormat::kNellymoser8k, SoundFormat::kSpeex,
                        static_cast<SoundFormat>(9)}) {
    EXPECT_FALSE(DecodeSound(Fmt(f, 1, true, false), 500, d.data(), d.size(), out));
    EXPECT_FALSE(StreamDecoder(Fmt(f, 1, true, false)).Supported());
  }
}

TEST(SoundDecode, Mp3StreamBlocksDecodeInOrder) {
  // The blocks of a stream, decoded one after the other, give the same sound as the whole.
  auto mp3 = ReadFixture("tone1000-22k-mono.mp3");
  auto blocks = swfwriter::Mp3StreamBlocks(mp3, 12);
  ASSERT_GT(blocks.size(), 10u);
  StreamDecoder dec(Fmt(SoundFormat::kMp3, 2, true, false));
  ASSERT_TRUE(dec.Supported());
  Pcm all;
  for (size_t i = 0; i < blocks.size(); ++i) {
    Pcm part;
    dec.Decode(blocks[i].data(), blocks[i].size(), i == 0, part);
    EXPECT_EQ(part.rate, 22050);
    all.channels = 2;
    all.samples.insert(all.samples.end(), part.samples.begin(), part.samples.end());
  }
  auto data = swfwriter::Mp3SoundData(mp3);
  Pcm whole;
  ASSERT_TRUE(DecodeSound(Fmt(SoundFormat::kMp3, 2, true, false), 0, data.data(), data.size(), whole));
  EXPECT_EQ(all.samples, whole.samples);
}

}  // namespace
}  // namespace lumadex::swf::test
