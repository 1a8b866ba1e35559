// The sound of FLV files that NetStream plays: audio tags of each codec reach the mixer at
// the file's times, gaps stay silent, pause, seek and close act on what is heard, and a
// movie's NetStream plays a file's tone into the recorder of `lumadex run --audio`.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "player/swf/AudioRecorder.h"
#include "player/swf/Player.h"
#include "player/swf/sound/FlvSound.h"
#include "player/swf/sound/MovieSound.h"
#include "player/swf/video/StreamPlayback.h"
#include "player/swfwriter/SwfWriter.h"
#include "tests/unit/swf/SoundTestUtil.h"

namespace lumadex::swf::test {
namespace {

constexpr double kFrameMs = 40;  // the frame clock of these tests: 25 frames a second
constexpr size_t kFrame44 = 1764;
constexpr size_t Ms(double ms) { return static_cast<size_t>(ms * 44.1); }

// An FLV file written tag by tag.
struct FlvBuilder {
  std::vector<uint8_t> bytes{'F', 'L', 'V', 1, 5, 0, 0, 0, 9, 0, 0, 0, 0};
  void Tag(uint8_t type, uint32_t ms, const std::vector<uint8_t>& body) {
    const auto size = static_cast<uint32_t>(body.size());
    const uint8_t head[11] = {type, static_cast<uint8_t>(size >> 16), static_cast<uint8_t>(size >> 8),
                              static_cast<uint8_t>(size), static_cast<uint8_t>(ms >> 16), static_cast<uint8_t>(ms >> 8),
                              static_cast<uint8_t>(ms), static_cast<uint8_t>(ms >> 24), 0, 0, 0};
    bytes.insert(bytes.end(), head, head + 11);
    bytes.insert(bytes.end(), body.begin(), body.end());
    const uint32_t prev = size + 11;
    for (int s = 24; s >= 0; s -= 8) bytes.push_back(static_cast<uint8_t>(prev >> s));
  }
};

struct Codec {
  const char* name;
  uint8_t codec, rateCode;
  bool sixteen, stereo;
  const char* mp3;  // the fixture an MP3 codec's tags come from (its own tone)
  double mp3Hz;
  uint8_t FormatByte() const {
    return static_cast<uint8_t>(codec << 4 | rateCode << 2 | (sixteen ? 2 : 0) | (stereo ? 1 : 0));
  }
  double Rate() const { return 5512.5 * (1 << rateCode); }
};

const Codec kPcm22{"PCM 16-bit 22 kHz", 3, 2, true, false, nullptr, 0};

// Audio tags of 100 ms holding a sine of `hz` from `fromMs` to `toMs` (an MP3 codec plays
// its fixture's tone from the start instead, up to `toMs`).
void AddTone(FlvBuilder& f, const Codec& c, double hz, double fromMs, double toMs) {
  if (c.mp3) {
    const std::vector<uint8_t> mp3 = ReadFixture(c.mp3);
    const auto frames = swfwriter::ParseMp3Frames(mp3);
    double at = 0;
    std::vector<uint8_t> body;
    double bodyMs = 0;
    for (const auto& fr : frames) {
      if (at >= toMs) break;
      if (body.empty()) {
        body.push_back(c.FormatByte());
        bodyMs = at;
      }
      body.insert(body.end(), mp3.begin() + static_cast<std::ptrdiff_t>(fr.offset),
                  mp3.begin() + static_cast<std::ptrdiff_t>(fr.offset + fr.size));
      at += fr.samples * 1000.0 / fr.rate;
      if (at - bodyMs >= 100) {
        f.Tag(8, static_cast<uint32_t>(bodyMs), body);
        body.clear();
      }
    }
    if (!body.empty()) f.Tag(8, static_cast<uint32_t>(bodyMs), body);
    return;
  }
  const int ch = c.stereo ? 2 : 1;
  const auto tone = Tone(c.Rate(), ch, hz, (toMs - fromMs) / 1000, 0.5);
  for (double ms = fromMs; ms < toMs; ms += 100) {
    const auto a = static_cast<size_t>((ms - fromMs) * c.Rate() / 1000) * static_cast<size_t>(ch);
    const auto b = std::min(tone.size(), static_cast<size_t>((ms + 100 - fromMs) * c.Rate() / 1000) * static_cast<size_t>(ch));
    std::vector<int16_t> part(tone.begin() + static_cast<std::ptrdiff_t>(a), tone.begin() + static_cast<std::ptrdiff_t>(b));
    std::vector<uint8_t> body{c.FormatByte()};
    std::vector<uint8_t> data;
    if (c.codec == 1) {
      data = swfwriter::EncodeAdpcm(part, ch, 4);
    } else if (!c.sixteen) {
      for (int16_t s : part) data.push_back(static_cast<uint8_t>((s >> 8) + 128));
    } else {
      data = swfwriter::PcmBytes(part);
    }
    body.insert(body.end(), data.begin(), data.end());
    f.Tag(8, static_cast<uint32_t>(ms), body);
  }
}

// A stream played on a frame clock, its sound mixed frame by frame.
struct Rig {
  Mixer mixer;
  MovieSound sound{mixer};
  std::shared_ptr<FlvSound> sink = std::make_shared<FlvSound>(sound);
  video::StreamPlayback playback;
  std::vector<int16_t> out;

  explicit Rig(const FlvBuilder& f) {
    sound.SetEnabled(true);
    playback.SetAudioSink(sink);
    playback.Play(std::make_shared<std::vector<uint8_t>>(f.bytes));
  }
  // Runs `n` frames: each moves the clock, then its span of sound is mixed.
  void Frames(int n) {
    for (int i = 0; i < n; ++i) {
      playback.Advance(kFrameMs);
      const size_t at = out.size();
      out.resize(at + 2 * kFrame44);
      mixer.Mix(out.data() + at, kFrame44);
    }
  }
};

// The quietest stretch of `ms` in [a, b): a dropout shows as a near-silent window.
double QuietestRms(const Stereo& s, size_t a, size_t b, double ms = 10) {
  double least = 1;
  for (size_t at = a; at + Ms(ms) <= b; at += Ms(ms) / 2) least = std::min(least, s.Rms(at, at + Ms(ms)));
  return least;
}

TEST(FlvSound, EachCodecPlaysItsToneFromItsTimeWithoutDropouts) {
  const Codec cases[] = {
      kPcm22,
      {"PCM 8-bit 11 kHz stereo", 0, 1, false, true, nullptr, 0},
      {"ADPCM 22 kHz", 1, 2, true, false, nullptr, 0},
      {"MP3 22 kHz", 2, 2, true, false, "tone1000-22k-mono.mp3", 1000},
      {"MP3 44 kHz stereo", 2, 3, true, true, "tone500-44k-stereo.mp3", 500},
  };
  for (const Codec& c : cases) {
    SCOPED_TRACE(c.name);
    const double hz = c.mp3 ? c.mp3Hz : 400;
    FlvBuilder f;
    AddTone(f, c, hz, 0, 450);
    Rig rig(f);
    rig.Frames(25);
    Stereo s{rig.out};
    // Stream time 0 is the first frame's span; MP3 adds its encoder's and decoder's delay.
    const size_t onset = s.Onset(2000);
    EXPECT_LT(onset, c.mp3 ? 2 * kFrame44 : 100) << onset;
    EXPECT_NEAR(s.Frequency(Ms(100), Ms(400)), hz, hz * 0.01);
    EXPECT_NEAR(s.Frequency(Ms(100), Ms(400), 1), hz, hz * 0.01);
    EXPECT_NEAR(s.Rms(Ms(100), Ms(400)), 0.354, 0.04);
    EXPECT_GT(QuietestRms(s, Ms(70), Ms(420)), 0.2);
    // Silent once the tags end (MP3's last frame and delay may carry it a little further).
    EXPECT_LT(s.Peak(Ms(c.mp3 ? 570 : 460), s.Frames()), 300);
  }
}

TEST(FlvSound, GapsBetweenTagsStaySilentAndLaterTagsKeepTheirTimes) {
  FlvBuilder f;
  AddTone(f, kPcm22, 300, 200, 400);
  AddTone(f, kPcm22, 600, 900, 1100);
  Rig rig(f);
  rig.Frames(35);
  Stereo s{rig.out};
  const size_t first = s.Onset(2000);
  EXPECT_GE(first, Ms(200));
  EXPECT_LT(first, Ms(200) + 200) << "within a few samples of 200 ms";
  EXPECT_NEAR(s.Frequency(Ms(220), Ms(380)), 300, 3);
  EXPECT_LT(s.Peak(Ms(410), Ms(890)), 300);
  const size_t second = s.Onset(2000, Ms(410));
  EXPECT_GE(second, Ms(900));
  EXPECT_LT(second, Ms(900) + 200);
  EXPECT_NEAR(s.Frequency(Ms(920), Ms(1080)), 600, 6);
}

TEST(FlvSound, PauseHoldsSeekMovesAndCloseSilences) {
  // Half a second per pitch: which part of the file is heard tells where the sound is.
  FlvBuilder f;
  const double pitches[] = {300, 600, 900, 1200};
  for (int k = 0; k < 4; ++k) AddTone(f, kPcm22, pitches[k], 500.0 * k, 500.0 * (k + 1));
  Rig rig(f);
  rig.Frames(5);                 // out 0-200: file 0-200
  rig.playback.Pause(1);
  rig.Frames(5);                 // out 200-400: paused
  rig.playback.Pause(0);
  rig.Frames(10);                // out 400-800: file 200-600
  rig.playback.Seek(1.2);
  rig.Frames(12);                // out 800-1280: file 1240-1720
  rig.playback.Close();
  rig.Frames(5);                 // out 1280-1480: closed
  Stereo s{rig.out};
  EXPECT_NEAR(s.Frequency(Ms(20), Ms(180)), 300, 3);
  EXPECT_LT(s.Peak(Ms(205), Ms(395)), 300);
  EXPECT_NEAR(s.Frequency(Ms(410), Ms(680)), 300, 3);
  EXPECT_NEAR(s.Frequency(Ms(710), Ms(795)), 600, 12);
  EXPECT_NEAR(s.Frequency(Ms(810), Ms(1030)), 900, 9);
  EXPECT_NEAR(s.Frequency(Ms(1070), Ms(1270)), 1200, 12);
  EXPECT_GT(QuietestRms(s, Ms(410), Ms(790)), 0.2);
  EXPECT_LT(s.Peak(Ms(1285), s.Frames()), 300);
}

TEST(FlvSound, NothingPlaysWhileSoundIsOffAndUnmixedSoundStaysBounded) {
  FlvBuilder f;
  AddTone(f, kPcm22, 300, 0, 20000);
  {
    Rig off(f);
    off.sound.SetEnabled(false);
    off.Frames(10);
    EXPECT_EQ(off.mixer.VoiceCount(), 0u);
  }
  Rig rig(f);
  for (int i = 0; i < 500; ++i) rig.playback.Advance(kFrameMs);  // twenty seconds, no mixing
  ASSERT_NE(rig.sink->Voice(), 0u);
  EXPECT_LE(rig.mixer.StreamQueued44(rig.sink->Voice()), Mixer::kMaxStreamQueue44);
}

// A movie whose first frame plays "tone.flv" through NetStream.
std::vector<uint8_t> NetStreamMovie() {
  swfwriter::MovieWriter w(8, 100, 100, 25);
  swfwriter::ActionWriter a;
  a.PushString("ns").PushInt(0).PushString("NetStream").Op(0x40).Op(0x1D);  // ns = new NetStream()
  a.PushString("tone.flv").PushInt(1).PushString("ns").Op(0x1C).PushString("play").Op(0x52).Op(0x17);
  w.DoAction(a);
  for (int i = 0; i < 40; ++i) w.ShowFrame();
  return w.Finish();
}

// A movie whose first frame plays "tone.flv" through NetStream shown in a video object
// that sits in clip "holder", and sets that clip's volume (Sound(holder).setVolume).
std::vector<uint8_t> NetStreamInClipMovie(int volume) {
  swfwriter::MovieWriter w(8, 100, 100, 25);
  const uint16_t video = w.NextId();
  // DefineVideoStream: id, no frames of its own, 16 x 16, Screen Video.
  w.Tag(60, {static_cast<uint8_t>(video), static_cast<uint8_t>(video >> 8), 0, 0, 16, 0, 16, 0, 0, 3});
  const uint16_t holder = w.BeginSprite();
  swfwriter::PlaceSpec v;
  v.charId = video;
  v.name = "v";
  w.Place(v);
  w.ShowFrame();
  w.EndSprite();
  swfwriter::PlaceSpec h;
  h.charId = holder;
  h.name = "holder";
  w.Place(h);
  swfwriter::ActionWriter a;
  a.PushString("ns").PushInt(0).PushString("NetStream").Op(0x40).Op(0x1D);  // ns = new NetStream()
  a.PushString("tone.flv").PushInt(1).PushString("ns").Op(0x1C).PushString("play").Op(0x52).Op(0x17);
  // holder.v.attachVideo(ns)
  a.PushString("ns").Op(0x1C).PushInt(1).PushString("holder").Op(0x1C).PushString("v").Op(0x4E);
  a.PushString("attachVideo").Op(0x52).Op(0x17);
  // s = new Sound(holder); s.setVolume(volume)
  a.PushString("s").PushString("holder").Op(0x1C).PushInt(1).PushString("Sound").Op(0x40).Op(0x1D);
  a.PushInt(volume).PushInt(1).PushString("s").Op(0x1C).PushString("setVolume").Op(0x52).Op(0x17);
  w.DoAction(a);
  for (int i = 0; i < 40; ++i) w.ShowFrame();
  return w.Finish();
}

// What `swf` plays over 40 frames with "tone.flv" (a 500 Hz tone of 800 ms) beside it,
// and where its second frame starts.
std::vector<int16_t> RecordWithTone(const std::vector<uint8_t>& swf, size_t& secondFrame) {
  namespace fs = std::filesystem;
  const fs::path dir = fs::temp_directory_path() / ("lumadex-flvsound-" + std::to_string(std::random_device{}()));
  fs::create_directories(dir);
  FlvBuilder f;
  AddTone(f, kPcm22, 500, 0, 800);
  std::ofstream(dir / "tone.flv", std::ios::binary).write(reinterpret_cast<const char*>(f.bytes.data()),
                                                          static_cast<std::streamsize>(f.bytes.size()));
  std::ofstream(dir / "movie.swf", std::ios::binary).write(reinterpret_cast<const char*>(swf.data()),
                                                            static_cast<std::streamsize>(swf.size()));
  Player p;
  AudioRecorder rec(p);
  EXPECT_TRUE(p.LoadFile(dir / "movie.swf")) << p.Status().reason;
  rec.FrameRan();
  for (int i = 1; i < 40; ++i) {
    p.Tick();
    rec.FrameRan();
  }
  fs::remove_all(dir);
  secondFrame = rec.FrameStart(1);
  return rec.Samples();
}

TEST(FlvSound, NetStreamSoundTakesTheVolumeOfTheClipItsVideoSitsIn) {
  size_t start = 0;
  const auto fullRec = RecordWithTone(NetStreamInClipMovie(100), start);
  const int full = Stereo{fullRec}.Peak(start + Ms(100), start + Ms(700));
  ASSERT_GT(full, 8000);
  for (int volume : {50, 20, 0}) {
    const auto rec = RecordWithTone(NetStreamInClipMovie(volume), start);
    const int peak = Stereo{rec}.Peak(start + Ms(100), start + Ms(700));
    EXPECT_NEAR(peak, full * volume / 100.0, full * 0.02 + 2) << "volume " << volume;
  }
}

TEST(FlvSound, MovieNetStreamPlaysTheFilesToneIntoTheRecording) {
  size_t start = 0;
  const auto rec = RecordWithTone(NetStreamMovie(), start);
  Stereo s{rec};
  // Played from the first frame's script: the stream's clock starts on the next frame.
  const size_t onset = s.Onset(2000);
  EXPECT_GE(onset, start);
  EXPECT_LT(onset, start + kFrame44);
  EXPECT_NEAR(s.Frequency(start + Ms(100), start + Ms(700)), 500, 5);
  EXPECT_GT(QuietestRms(s, start + Ms(20), start + Ms(780)), 0.2);
  EXPECT_LT(s.Peak(start + Ms(800) + kFrame44, s.Frames()), 300);
}

}  // namespace
}  // namespace lumadex::swf::test
