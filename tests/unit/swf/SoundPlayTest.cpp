// Movies with sounds, played headless through the recorder that `lumadex run --audio`
// uses: event sounds start on the frame that starts them, stream sounds play along their
// timeline, buttons sound on their transitions, and a stream paces its frames.
#include <gtest/gtest.h>

#include "player/swf/AudioRecorder.h"
#include "player/swf/format/ActionCode.h"
#include "tests/unit/swf/SoundMovies.h"
#include "tests/unit/swf/SoundTestUtil.h"
#include "tests/unit/swf/SwfTestUtil.h"

namespace lumadex::swf::test {
namespace {

// Plays `frames` frames with the recorder; the player stays for further looks.
std::vector<int16_t> Record(Player& p, const std::vector<uint8_t>& swf, int frames,
                            const std::function<void(int)>& afterFrame = {}) {
  AudioRecorder rec(p);
  EXPECT_TRUE(p.LoadBytes(swf.data(), swf.size())) << p.Status().reason;
  for (int f = 0; f < frames; ++f) {
    if (f > 0) p.Tick();
    if (afterFrame) afterFrame(f);
    rec.FrameRan();
  }
  return rec.Samples();
}

TEST(SoundPlay, EventSoundStartsOnItsFrameWithItsPitchAndLevel) {
  for (const auto& t : Tones()) {
    SCOPED_TRACE(t.name);
    MovieWriter w(8, 100, 100, kFps);
    uint16_t id = w.DefineSound(t.format, t.sampleCount, t.data);
    const int startFrame = 3;
    for (int f = 0; f < 24; ++f) {
      if (f == startFrame) w.StartSound(id);
      w.ShowFrame();
    }
    Player p;
    auto out = Record(p, w.Finish(), 24);
    Stereo s{out};
    const double frame44 = 44100 / kFps;
    const size_t expected = static_cast<size_t>(startFrame * frame44);
    size_t onset = s.Onset(kOnsetThreshold);
    // The tone starts with a rising sine: the threshold is reached within a few samples,
    // MP3's encoder delay adds a little more; within one frame in any case.
    EXPECT_GE(onset, expected);
    EXPECT_LT(onset, expected + static_cast<size_t>(frame44));
    size_t a = expected + 4410, b = expected + 20000;  // within the shortest tone (0.5 s)
    EXPECT_NEAR(s.Frequency(a, b), t.hz, t.hz * 0.01);
    EXPECT_NEAR(s.Frequency(a, b, 1), t.hz, t.hz * 0.01);
    EXPECT_NEAR(s.Rms(a, b), t.level, 0.04);
    EXPECT_NEAR(s.Rms(a, b, 1), t.level, 0.04);
    // One second long: silent again well after.
    EXPECT_LT(s.Peak(expected + 44100 + 6000, s.Frames()), 300);
  }
}

TEST(SoundPlay, StreamSoundPlaysAlongItsTimeline) {
  for (const auto& t : Tones()) {
    if (!t.format.is16Bit) continue;
    SCOPED_TRACE(t.name);
    Player p;
    auto out = Record(p, StreamMovie(t, 20), 20);
    Stereo s{out};
    EXPECT_LT(s.Onset(kOnsetThreshold), static_cast<size_t>(44100 / kFps));
    // Continuous from block to block: the same tone, no gaps (within the shortest tone).
    EXPECT_NEAR(s.Frequency(8000, 20000), t.hz, t.hz * 0.01);
    EXPECT_NEAR(s.Rms(8000, 20000), t.level, 0.04);
    for (size_t a = 8000; a + 1000 < 20000; a += 1000) EXPECT_GT(s.Peak(a, a + 1000), 12000) << "gap at " << a;
    // No sample of silence inside the sound either (a block that comes short leaves one).
    size_t zeros = 0;
    for (size_t i = 8000; i < 20000; ++i) zeros += s.At(i, 0) == 0 && s.At(i - 1, 0) != 0 && s.At(i + 1, 0) != 0 &&
                                                  (s.At(i - 1, 0) < 0) == (s.At(i + 1, 0) < 0);
    EXPECT_EQ(zeros, 0u);
  }
}

TEST(SoundPlay, StreamStopsWithItsTimelineAndRestartsWhereItJumps) {
  const auto tones = Tones();
  const Encoded& pcm = tones[0];
  // Frame 6 stops the timeline: the sound stops with it.
  auto stopping = StreamMovie(pcm, 20, [](MovieWriter& w, int f) {
    if (f == 6) w.DoAction(ActionWriter().Stop());
  });
  Player p;
  auto out = Record(p, stopping, 12);
  Stereo s{out};
  const size_t frame44 = static_cast<size_t>(44100 / kFps);
  EXPECT_GT(s.Peak(5 * frame44, 6 * frame44), 12000);
  EXPECT_EQ(s.Peak(7 * frame44, 12 * frame44), 0);
  EXPECT_EQ(p.CurrentFrame(), 6);
  // Playing on from there continues from that frame's block.
  p.Play();
  p.Tick();
  std::vector<int16_t> more(2 * 3000);
  p.MixAudio(more.data(), 3000);
  EXPECT_GT(Stereo{more}.Peak(0, 3000), 12000);
}

TEST(SoundPlay, StopFlagAndNoMultipleFlag) {
  const auto tones = Tones();
  const Encoded& t = tones[0];
  const size_t frame44 = static_cast<size_t>(44100 / kFps);
  MovieWriter w(8, 100, 100, kFps);
  uint16_t id = w.DefineSound(t.format, t.sampleCount, t.data);
  SoundInfo once;
  once.noMultiple = true;
  SoundInfo stop;
  stop.stop = true;
  for (int f = 0; f < 12; ++f) {
    if (f == 1 || f == 2) w.StartSound(id, once);   // the second does not start
    if (f == 5) w.StartSound(id, stop);
    w.ShowFrame();
  }
  Player p;
  auto out = Record(p, w.Finish(), 12);
  Stereo s{out};
  EXPECT_NEAR(s.Rms(3 * frame44, 5 * frame44), t.level, 0.04);  // one voice, not two
  EXPECT_EQ(s.Peak(5 * frame44 + 1, 12 * frame44), 0);
}

TEST(SoundPlay, ButtonSoundsFollowTheMouse) {
  const auto tones = Tones();
  MovieWriter w(8, 100, 100, kFps);
  uint16_t over = w.DefineSound(tones[0].format, tones[0].sampleCount, tones[0].data);
  uint16_t press = w.DefineSound(tones[1].format, tones[1].sampleCount, tones[1].data);
  uint16_t shape = w.DefineShape(RectShape(0, 0, 2000, 2000, {0, 0, 255, 255}));
  uint16_t button = w.DefineButton2({{0x0f, shape, 1, {}, {}}}, {});
  w.DefineButtonSound(button, {{0, {}}, {over, {}}, {press, {}}, {0, {}}});
  w.Place(1, button);
  for (int f = 0; f < 10; ++f) w.ShowFrame();
  Player p;
  const size_t frame44 = static_cast<size_t>(44100 / kFps);
  auto out = Record(p, w.Finish(), 10, [&](int f) {
    if (f == 0) p.SetViewSize(100, 100);
    if (f == 2) p.MouseMove(50, 50);       // up to over: the first tone
    if (f == 6) p.MouseDown(50, 50);       // over to down: the second
  });
  Stereo s{out};
  EXPECT_EQ(s.Peak(0, 2 * frame44), 0);
  EXPECT_GE(s.Onset(kOnsetThreshold), 2 * frame44);
  EXPECT_LT(s.Onset(kOnsetThreshold), 3 * frame44);
  EXPECT_NEAR(s.Frequency(3 * frame44, 6 * frame44), 600, 6);
  // From frame 6 both play: the sum holds the second tone's lower pitch too.
  EXPECT_GT(s.Rms(7 * frame44, 9 * frame44), s.Rms(3 * frame44, 5 * frame44) * 1.2);
}

TEST(SoundPlay, StreamPacesFramesByWhatIsHeard) {
  const auto tones = Tones();
  auto swf = StreamMovie(tones[0], 40);
  Player silent;
  ASSERT_TRUE(silent.LoadBytes(swf.data(), swf.size()));
  // Without sound, the clock decides.
  EXPECT_EQ(silent.FramesDue(3), 3);

  Player p;
  p.EnableSound(true);
  ASSERT_TRUE(p.LoadBytes(swf.data(), swf.size()));
  const int frame44 = static_cast<int>(44100 / kFps);
  std::vector<int16_t> buf(2 * 10 * frame44);
  auto mix = [&](int n) { p.MixAudio(buf.data(), n); };
  // Frame 0's sound is not heard to its end yet: no frame is due, whatever the clock.
  EXPECT_EQ(p.FramesDue(3), 0);
  mix(frame44 / 2);
  EXPECT_EQ(p.FramesDue(1), 0);
  mix(frame44 / 2 + 100);  // into frame 1's sound
  EXPECT_EQ(p.FramesDue(0), 1);
  p.Tick();
  EXPECT_EQ(p.FramesDue(1), 0);
  // Drawing fell behind by four frames of sound: four frames are due at once, and
  // running them lines the picture up with the sound again.
  mix(4 * frame44);
  EXPECT_EQ(p.FramesDue(1), 4);
  for (int i = 0; i < 4; ++i) p.Tick();
  EXPECT_EQ(p.CurrentFrame(), 5);
  EXPECT_EQ(p.FramesDue(1), 0);
  // With the host's output delay, a frame is due when its sound reaches the speaker.
  p.SetAudioLatency(2 * frame44);
  mix(2 * frame44);
  EXPECT_EQ(p.FramesDue(1), 0);
  mix(frame44);
  EXPECT_EQ(p.FramesDue(1), 1);
  p.Tick();
  // A host that stops mixing (its device went away): half a second later the clock rules.
  int due = 0;
  for (int i = 0; i < 4 && due == 0; ++i) due = p.FramesDue(2);
  EXPECT_EQ(due, 2);
}

TEST(SoundPlay, FramesPastTheStreamFollowTheClock) {
  const auto tones = Tones();
  // Blocks on the first four of twelve frames only.
  auto swf = StreamMovie(tones[0], 12, {}, 4);
  Player p;
  p.EnableSound(true);
  ASSERT_TRUE(p.LoadBytes(swf.data(), swf.size()));
  EXPECT_EQ(p.FramesDue(1), 0);  // the sound leads
  for (int i = 0; i < 4; ++i) p.Tick();
  EXPECT_EQ(p.FramesDue(1), 1);  // past the last block the clock rules
  EXPECT_EQ(p.FramesDue(0), 0);
}

TEST(SoundPlay, LoopingStreamHasNoGap) {
  // The timeline loops every twelve frames: the last frame's sound plays to its end and
  // the first frame's follows it directly.
  const auto tones = Tones();
  Player p;
  auto out = Record(p, StreamMovie(tones[0], 12), 30);
  Stereo s{out};
  const size_t loop = static_cast<size_t>(12 * 44100 / kFps);
  for (size_t a = 2000; a + 500 < s.Frames(); a += 500) EXPECT_GT(s.Peak(a, a + 500), 12000) << "gap at " << a;
  EXPECT_NEAR(s.Frequency(loop + 500, loop + 12000), 600, 6);
}

TEST(SoundPlay, SoundsStartedThousandsOfTimesStayBounded) {
  const auto tones = Tones();
  MovieWriter w(8, 100, 100, 120);
  std::vector<uint16_t> ids;
  for (const auto& t : tones) ids.push_back(w.DefineSound(t.format, t.sampleCount, t.data));
  for (int f = 0; f < 30; ++f) {
    for (int k = 0; k < 200; ++k) w.StartSound(ids[static_cast<size_t>(k) % ids.size()]);
    w.ShowFrame();
  }
  Player p;
  auto out = Record(p, w.Finish(), 30);
  EXPECT_EQ(out.size(), 2u * 30 * 44100 / 120);
  // Saturated rather than wrapped: the sum of many half-scale tones clips at the rails.
  Stereo s{out};
  EXPECT_EQ(s.Peak(0, s.Frames()), 32768);
}

TEST(SoundPlay, WavFileHoldsTheMix) {
  std::vector<int16_t> samples{1, -2, 300, -400};
  auto wav = WavBytes(samples, 2, 44100);
  ASSERT_EQ(wav.size(), 44u + 8u);
  EXPECT_EQ(std::string(wav.begin(), wav.begin() + 4), "RIFF");
  EXPECT_EQ(std::string(wav.begin() + 8, wav.begin() + 16), "WAVEfmt ");
  EXPECT_EQ(wav[22], 2);                                  // channels
  EXPECT_EQ(wav[24] | wav[25] << 8 | wav[26] << 16, 44100);
  EXPECT_EQ(std::string(wav.begin() + 36, wav.begin() + 40), "data");
  EXPECT_EQ(wav[44 + 4], 300 & 0xff);
  EXPECT_EQ(wav[44 + 5], 300 >> 8);
}

}  // namespace
}  // namespace lumadex::swf::test
