// The mixer: resampling, transforms, envelopes, in and out points, loops, saturation, the
// bound on voices, and streams.
#include <gtest/gtest.h>

#include "player/swf/sound/Mixer.h"
#include "tests/unit/swf/SoundTestUtil.h"

namespace lumadex::swf::test {
namespace {

std::shared_ptr<const Pcm> MakePcm(double rate, int channels, std::vector<int16_t> s) {
  auto p = std::make_shared<Pcm>();
  p->rate = rate;
  p->channels = channels;
  p->samples = std::move(s);
  return p;
}

// A constant level makes every gain readable from one sample.
std::shared_ptr<const Pcm> Level(int16_t v, size_t frames, double rate = 44100, int channels = 1) {
  return MakePcm(rate, channels, std::vector<int16_t>(frames * static_cast<size_t>(channels), v));
}

std::vector<int16_t> MixFrames(Mixer& m, size_t frames) {
  std::vector<int16_t> out(2 * frames, 12345);
  m.Mix(out.data(), frames);
  return out;
}

VoiceStart Play(std::shared_ptr<const Pcm> pcm) {
  VoiceStart v;
  v.pcm = std::move(pcm);
  return v;
}

TEST(SoundMixer, SourcesOfEveryRateKeepTheirPitchAndLength) {
  for (double rate : {5512.5, 11025.0, 22050.0, 44100.0, 8000.0, 48000.0}) {
    SCOPED_TRACE(rate);
    Mixer m;
    ASSERT_NE(m.Start(Play(MakePcm(rate, 1, Tone(rate, 1, 441, 1.0, 0.5)))), 0u);
    auto out = MixFrames(m, 50000);
    Stereo s{out};
    EXPECT_NEAR(s.Frequency(2000, 40000), 441, 2);
    EXPECT_NEAR(s.Frequency(2000, 40000, 1), 441, 2);
    // One second of sound: silent from 44100 on (within a source sample).
    EXPECT_GT(s.Peak(43000, 44000), 8000);
    EXPECT_EQ(s.Peak(44110, 50000), 0);
    EXPECT_NEAR(s.Rms(2000, 40000), 0.5 / std::sqrt(2.0), 0.01);
  }
}

TEST(SoundMixer, TransformsOfVoiceOwnerAndMasterCombine) {
  struct Case {
    SoundTransform voice, owner, master;
    int left, right;  // output for a mono input of 10000
  } cases[] = {
      {{}, {}, {}, 10000, 10000},
      {SoundTransform::Volume(0.5f), {}, {}, 5000, 5000},
      {{1, 0, 0, 0}, {}, {}, 10000, 0},                       // all left
      {{0, 1, 0, 0}, {}, {}, 0, 10000},                       // left input to the right
      {SoundTransform::Volume(0.5f), SoundTransform::Volume(0.5f), SoundTransform::Volume(0.8f), 2000, 2000},
      {{}, {1, 0, 0, 0.25f}, {}, 10000, 2500},                // owner pans
      {{}, {}, SoundTransform::Volume(0), 0, 0},
  };
  for (const auto& c : cases) {
    Mixer m;
    VoiceStart v = Play(Level(10000, 1000));
    v.owner = 7;
    v.transform = c.voice;
    m.SetOwnerTransform(7, c.owner);
    m.SetMasterTransform(c.master);
    m.Start(v);
    auto out = MixFrames(m, 10);
    EXPECT_NEAR(out[10], c.left, 1);
    EXPECT_NEAR(out[11], c.right, 1);
  }
  // A stereo source: right input to the left output only.
  Mixer m;
  auto st = MakePcm(44100, 2, std::vector<int16_t>{1000, 3000, 1000, 3000, 1000, 3000});
  VoiceStart v = Play(st);
  v.transform = {0, 0, 1, 0};
  m.Start(v);
  auto out = MixFrames(m, 2);
  EXPECT_EQ(out[0], 3000);
  EXPECT_EQ(out[1], 0);
}

TEST(SoundMixer, SumSaturatesInsteadOfWrapping) {
  for (int16_t v : {int16_t{30000}, int16_t{-30000}}) {
    Mixer m;
    for (int i = 0; i < 3; ++i) m.Start(Play(Level(v, 100)));
    auto out = MixFrames(m, 50);
    EXPECT_EQ(out[40], v > 0 ? 32767 : -32768);
    EXPECT_EQ(out[41], v > 0 ? 32767 : -32768);
  }
}

TEST(SoundMixer, EnvelopeShapesEachChannel) {
  Mixer m;
  VoiceStart v = Play(Level(20000, 44100, 22050));  // two seconds at 22.05 kHz
  // Left rises from silence over the first second; right falls from full to half by
  // then; both stay at their last level after the last point.
  v.envelope = {{0, 0, 32768}, {44100, 32768, 16384}};
  m.Start(v);
  auto out = MixFrames(m, 80000);
  Stereo s{out};
  EXPECT_NEAR(s.At(0, 0), 0, 1);
  EXPECT_NEAR(s.At(0, 1), 20000, 1);
  EXPECT_NEAR(s.At(22050, 0), 10000, 30);
  EXPECT_NEAR(s.At(22050, 1), 15000, 30);
  EXPECT_NEAR(s.At(60000, 0), 20000, 1);
  EXPECT_NEAR(s.At(60000, 1), 10000, 1);
}

TEST(SoundMixer, InOutPointsAndLoopsThenCompletion) {
  Mixer m;
  // Samples numbered by their position: where the voice plays is readable.
  std::vector<int16_t> ramp(4000);
  for (size_t i = 0; i < ramp.size(); ++i) ramp[i] = static_cast<int16_t>(i + 1);
  VoiceStart v = Play(MakePcm(44100, 1, ramp));
  v.inPoint44 = 1000;
  v.outPoint44 = 1500;
  v.loops = 3;
  VoiceId id = m.Start(v);
  ASSERT_NE(id, 0u);
  auto out = MixFrames(m, 700);
  EXPECT_EQ(out[0], 1001);          // first play from the in point
  EXPECT_EQ(out[2 * 499], 1500);    // last sample before the out point
  EXPECT_EQ(out[2 * 500], 1001);    // the second play starts over
  uint64_t pos = 0;
  int plays = 0;
  ASSERT_TRUE(m.Position(id, pos, plays));
  EXPECT_EQ(pos, 1200u);
  EXPECT_EQ(plays, 1);
  EXPECT_TRUE(m.TakeFinished().empty());
  out = MixFrames(m, 1000);
  EXPECT_EQ(out[2 * 799], 1500);    // the third play ends here
  EXPECT_EQ(out[2 * 800], 0);
  EXPECT_FALSE(m.Playing(id));
  EXPECT_EQ(m.TakeFinished(), std::vector<VoiceId>{id});
  // A stopped voice is not reported as finished.
  VoiceId other = m.Start(Play(Level(100, 10)));
  m.Stop(other);
  MixFrames(m, 100);
  EXPECT_TRUE(m.TakeFinished().empty());
  // An out point before the in point plays nothing.
  v.inPoint44 = 3000;
  v.outPoint44 = 2000;
  EXPECT_EQ(m.Start(v), 0u);
}

TEST(SoundMixer, VoicesAreBoundedAndStopBySoundOrOwner) {
  Mixer m;
  int a = 0, b = 0;
  size_t started = 0;
  auto level = Level(10, 1000000);
  for (int i = 0; i < 1000; ++i) {
    VoiceStart v = Play(level);
    v.sound = i % 2 ? &a : &b;
    v.owner = static_cast<uint64_t>(i % 4);
    started += m.Start(v) != 0;
  }
  EXPECT_EQ(started, Mixer::kMaxEventVoices);
  EXPECT_EQ(m.VoiceCount(), Mixer::kMaxEventVoices);
  auto out = MixFrames(m, 10);
  EXPECT_EQ(out[0], 10 * static_cast<int>(Mixer::kMaxEventVoices));
  EXPECT_TRUE(m.SoundPlaying(&a));
  m.StopSound(&a);
  EXPECT_FALSE(m.SoundPlaying(&a));
  EXPECT_EQ(m.VoiceCount(), Mixer::kMaxEventVoices / 2);
  m.StopOwner(0);  // owners 0 and 2 played sound b
  EXPECT_EQ(m.VoiceCount(), Mixer::kMaxEventVoices / 4);
  m.StopAll();
  EXPECT_EQ(m.VoiceCount(), 0u);
  EXPECT_EQ(MixFrames(m, 4), std::vector<int16_t>(8, 0));
}

TEST(SoundMixer, StreamPlaysWhatIsQueuedAndSkipsWhatCameLate) {
  Mixer m;
  VoiceId s = m.StartStream(22050, 1, 0);
  ASSERT_NE(s, 0u);
  Pcm block;
  block.rate = 22050;
  block.samples.assign(1000, 500);
  m.QueueStream(s, block);
  EXPECT_EQ(m.StreamQueued44(s), 2000u);
  auto out = MixFrames(m, 1500);
  EXPECT_EQ(out[2 * 1499], 500);
  EXPECT_EQ(m.StreamQueued44(s), 500u);
  // The queue runs dry for 1000 samples: they are missed, and the next block's first
  // 1000 samples (500 at 22.05 kHz) are skipped so the sound keeps its place.
  out = MixFrames(m, 1500);
  EXPECT_EQ(out[2 * 499], 500);
  EXPECT_EQ(out[2 * 500], 0);
  EXPECT_EQ(m.StreamStarved44(s), 1000u);
  block.samples.assign(500, 700);
  block.samples.resize(1000, 900);
  m.QueueStream(s, block);
  EXPECT_EQ(m.StreamStarved44(s), 0u);
  out = MixFrames(m, 10);
  EXPECT_EQ(out[0], 900);
  // Ended: plays out its queue, then goes.
  m.EndStreamWhenEmpty(s);
  MixFrames(m, 2000);
  EXPECT_FALSE(m.Playing(s));
  EXPECT_TRUE(m.TakeFinished().empty());
}

TEST(SoundMixer, StreamQueueStaysBoundedWhenNobodyMixes) {
  Mixer m;
  VoiceId s = m.StartStream(44100, 2, 0);
  Pcm block;
  block.rate = 44100;
  block.channels = 2;
  block.samples.assign(2 * 4410, 1);
  for (int i = 0; i < 1000; ++i) m.QueueStream(s, block);
  EXPECT_LE(m.StreamQueued44(s), Mixer::kMaxStreamQueue44);
  EXPECT_GE(m.StreamQueued44(s), Mixer::kMaxStreamQueue44 / 2);
}

}  // namespace
}  // namespace lumadex::swf::test
