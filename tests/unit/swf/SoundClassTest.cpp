// The Sound class: the volume, pan and transform scripts read back as Flash keeps them,
// per clip and for the whole movie; attached and loaded sounds heard through the mixer at
// the level those set; completion, position and duration; ID3 tags.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <random>

#include "player/swf/AudioRecorder.h"
#include "player/swf/sound/Decode.h"
#include "player/swf/sound/Id3.h"
#include "tests/unit/swf/SoundTestUtil.h"
#include "tests/unit/swf/SwfTestUtil.h"

namespace lumadex::swf::test {
namespace {

// Frames per second of the test movies. One frame therefore lasts 44100 / 12 = 3675 samples per
// channel at 44.1 kHz.
constexpr double kRate = 12;

// Script building: arguments of a call are numbers or strings.
struct Arg {
  // Both constructors are implicit so that a braced list can mix numbers and strings. A literal 0
  // fits the double and the pointer equally well and does not compile, so calls write 0.0.
  Arg(double n) : num(n) {}
  Arg(const char* s) : str(s), isString(true) {}
  double num = 0;
  std::string str;
  bool isString = false;
};

ActionWriter& Push(ActionWriter& a, const Arg& v) { return v.isString ? a.PushString(v.str) : a.PushNumber(v.num); }

// var.method(args...), its result left on the stack.
ActionWriter& Call(ActionWriter& a, const std::string& var, const std::string& method, std::vector<Arg> args = {}) {
  // Arguments go on the stack last to first, which leaves the first one uppermost. Their count,
  // the object and the method name must follow in that order.
  for (auto it = args.rbegin(); it != args.rend(); ++it) Push(a, *it);
  a.PushInt(static_cast<int32_t>(args.size())).PushString(var).Op(0x1C).PushString(method);
  return a.Op(0x52);
}

// var = new Sound(target); target: a path string, or none for the movie's sound.
ActionWriter& NewSound(ActionWriter& a, const std::string& var, const char* target = nullptr) {
  // The variable's name is pushed before everything else because the assignment at the end needs
  // it beneath the new object.
  a.PushString(var);
  if (target) a.PushString(target).PushInt(1);
  else a.PushInt(0);
  return a.PushString("Sound").Op(0x40).Op(0x1D);
}

// The parent is looked up as a variable, so both "_root" and a clip such as "mc" work. Unlike
// Call, this leaves nothing on the stack.
ActionWriter& CreateClip(ActionWriter& a, const std::string& parent, const char* name, int depth) {
  return Call(a, parent, "createEmptyMovieClip", {name, static_cast<double>(depth)}).Op(0x17);
}

// Traces volume, pan and the four levels of var's transform.
void TraceControl(ActionWriter& a, const std::string& var) {
  Call(a, var, "getVolume").Trace();
  Call(a, var, "getPan").Trace();
  // The order of the levels must match the want lists of the test below. getTransform is called
  // anew for each one.
  for (const char* level : {"ll", "lr", "rl", "rr"}) {
    Call(a, var, "getTransform").PushString(level).Op(0x4E).Trace();
  }
}

std::vector<uint8_t> Movie(const ActionWriter& script, const std::function<void(MovieWriter&)>& defs = {}) {
  MovieWriter w(8, 100, 100, kRate);
  // Definitions go in ahead of the script, so that a sound it attaches is already defined and
  // exported when it runs.
  if (defs) defs(w);
  // The script is const here, so the stop is added to a copy. Without it the two-frame movie would
  // loop back and trace everything again.
  ActionWriter stop = script;
  stop.Stop();  // the script runs once
  w.DoAction(stop);
  w.ShowFrame();
  w.ShowFrame();
  return w.Finish();
}

std::vector<std::string> Traces(Player& p, const std::vector<uint8_t>& swf) {
  std::vector<std::string> out;
  p.SetTraceSink([&](const std::string& s) { out.push_back(s); });
  // Loading already runs the first frame, so no tick is needed to collect the script's traces.
  EXPECT_TRUE(p.LoadBytes(swf.data(), swf.size())) << p.Status().reason;
  // The sink refers to the local list and the player outlives this function, so it has to be
  // removed before returning.
  p.SetTraceSink(nullptr);
  return out;
}

TEST(SoundClass, VolumePanAndTransformReadBackAsFlashKeepsThem) {
  struct Case {
    const char* name;
    std::function<void(ActionWriter&)> set;
    // The wanted pans fit a value worked out from the levels: setPan(150) gives ll = 100 - 150 =
    // -50, which reads back as 100 - 50 = 50. The volume stays apart and does not scale the
    // levels.
    std::vector<std::string> want;  // volume, pan, ll, lr, rl, rr
  } cases[] = {
      {"untouched", [](ActionWriter&) {}, {"100", "0", "100", "0", "0", "100"}},
      {"volume truncated", [](ActionWriter& a) { Call(a, "s", "setVolume", {50.7}).Op(0x17); },
       {"50", "0", "100", "0", "0", "100"}},
      {"volume NaN", [](ActionWriter& a) { Call(a, "s", "setVolume", {std::nan("")}).Op(0x17); },
       {"-2147483648", "0", "100", "0", "0", "100"}},
      {"volume absent", [](ActionWriter& a) { Call(a, "s", "setVolume").Op(0x17); },
       {"0", "0", "100", "0", "0", "100"}},
      {"pan left", [](ActionWriter& a) { Call(a, "s", "setPan", {-30}).Op(0x17); },
       {"100", "-30", "100", "0", "0", "70"}},
      {"pan right", [](ActionWriter& a) { Call(a, "s", "setPan", {40}).Op(0x17); },
       {"100", "40", "60", "0", "0", "100"}},
      {"pan beyond the side reads back folded", [](ActionWriter& a) { Call(a, "s", "setPan", {150}).Op(0x17); },
       {"100", "50", "-50", "0", "0", "100"}},
      {"transform: only given levels change, wrapped to 32 bits",
       [](ActionWriter& a) {
         // The object holds only ll and rl, so lr and rr keep 0 and 100. 3e9 does not fit a signed
         // 32-bit integer and becomes 3000000000 - 4294967296 = -1294967296.
         a.PushString("ll").PushNumber(0).PushString("rl").PushNumber(3e9).PushInt(2).Op(0x43);  // InitObject
         // Written out by hand because Arg carries only numbers and strings, while the argument
         // here is the object already on the stack.
         a.PushInt(1).PushString("s").Op(0x1C).PushString("setTransform").Op(0x52).Op(0x17);
       },
       {"100", "100", "0", "0", "-1294967296", "100"}},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ActionWriter a;
    NewSound(a, "s");
    c.set(a);
    NewSound(a, "other");  // a second Sound() shows the same movie-wide control
    TraceControl(a, "other");
    // A new player for each case starts from the untouched control, so no setting leaks into the
    // next one.
    Player p;
    EXPECT_EQ(Traces(p, Movie(a)), c.want);
  }
}

TEST(SoundClass, ControlBelongsToTheClipFoundByTheTargetAtEachCall) {
  ActionWriter a;
  // byPath is made before its clip exists and is never made again, so every later answer has to
  // come from looking the path up at that call.
  NewSound(a, "byPath", "mc");
  Call(a, "byPath", "getVolume").Trace();  // no clip yet
  CreateClip(a, "_root", "mc", 1);
  NewSound(a, "other", "mc");
  Call(a, "other", "setVolume", {30}).Op(0x17);
  Call(a, "byPath", "getVolume").Trace();  // the same clip's control
  NewSound(a, "global");
  Call(a, "global", "getVolume").Trace();  // the movie's control is apart
  Call(a, "mc", "removeMovieClip").Op(0x17);
  Call(a, "byPath", "getVolume").Trace();
  CreateClip(a, "_root", "mc", 1);
  Call(a, "byPath", "getVolume").Trace();  // a new clip of that name starts afresh
  Player p;
  EXPECT_EQ(Traces(p, Movie(a)), (std::vector<std::string>{"undefined", "30", "100", "undefined", "100"}));
}

// A movie exporting a 22 kHz tone of `seconds` as "tone".
void DefineTone(MovieWriter& w, double seconds) {
  auto tone = Tone(22050, 1, 600, seconds, 0.5);
  // The tone is mono, so its number of values is also its number of sample frames. Rate code 2
  // means 22050 Hz; the flags say 16-bit and not stereo.
  uint16_t id = w.DefineSound({SoundFormat::kPcmLittle, 2, true, false}, static_cast<uint32_t>(tone.size()),
                              swfwriter::PcmBytes(tone));
  w.ExportAssets({{id, "tone"}});
}

struct Heard {
  std::vector<std::string> trace;
  std::vector<int> traceFrames;  // the frame each line came in
  std::vector<int16_t> samples;
};

// Runs the movie for a number of frames, counting the load as frame 0. When a file is given it is
// loaded and swf is ignored, which lets the movie find other files by relative name.
Heard Play(const std::vector<uint8_t>& swf, int frames, const std::filesystem::path& file = {}) {
  Heard h;
  Player p;
  int frame = 0;
  p.SetTraceSink([&](const std::string& s) {
    h.trace.push_back(s);
    // The sink reads the loop's counter by reference, so trace and traceFrames stay parallel, and
    // lines traced during the load get frame 0.
    h.traceFrames.push_back(frame);
  });
  // Attached before the load, because the load runs the first frame and that frame may already
  // start a sound.
  AudioRecorder rec(p);
  if (file.empty()) EXPECT_TRUE(p.LoadBytes(swf.data(), swf.size()));
  else EXPECT_TRUE(p.LoadFile(file));
  for (frame = 0; frame < frames; ++frame) {
    // The load has run frame 0, so ticking there would put the movie one frame ahead of the
    // recording.
    if (frame > 0) p.Tick();
    rec.FrameRan();
  }
  p.SetTraceSink(nullptr);
  h.samples = rec.Samples();
  return h;
}

TEST(SoundClass, AttachedSoundsPlayUnderTheirClipsAndTheMoviesControl) {
  struct Case {
    const char* name;
    std::function<void(ActionWriter&)> control;
    // A sine of amplitude 0.5 has an RMS of 0.5 / sqrt(2) = 0.354, and half volume gives 0.177.
    // Panning the movie fully right silences the left and leaves the right at the clip's 0.177.
    double left, right;  // RMS levels heard
  } cases[] = {
      {"full", [](ActionWriter&) {}, 0.354, 0.354},
      {"the clip at half", [](ActionWriter& a) { Call(a, "s", "setVolume", {50}).Op(0x17); }, 0.177, 0.177},
      {"the clip around it at half",
       [](ActionWriter& a) {
         NewSound(a, "outer", "mc");
         Call(a, "outer", "setVolume", {50}).Op(0x17);
       },
       0.177, 0.177},
      {"the clip at half, the movie panned right",
       [](ActionWriter& a) {
         Call(a, "s", "setVolume", {50}).Op(0x17);
         NewSound(a, "g");
         Call(a, "g", "setPan", {100}).Op(0x17);
       },
       0, 0.177},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    ActionWriter a;
    CreateClip(a, "_root", "mc", 1);
    // The sound belongs to the inner clip, so the case that sets only "mc" shows that a parent's
    // volume reaches its children.
    CreateClip(a, "mc", "inner", 1);
    NewSound(a, "s", "mc.inner");
    Call(a, "s", "attachSound", {"tone"}).Op(0x17);
    Call(a, "s", "start").Op(0x17);
    // Added after start, so the control has to act on a sound that is already playing.
    c.control(a);
    Heard h = Play(Movie(a, [](MovieWriter& w) { DefineTone(w, 1); }), 6);
    Stereo s{h.samples};
    // Six frames give 22050 samples per channel, so the window lies inside the recording, and the
    // one-second tone is still playing at its end.
    EXPECT_NEAR(s.Rms(2000, 20000, 0), c.left, 0.02);
    EXPECT_NEAR(s.Rms(2000, 20000, 1), c.right, 0.02);
  }
}

TEST(SoundClass, CompletionComesWhenTheLoopsHavePlayedWithPositionAtTheEnd) {
  ActionWriter handler;
  // Builds one line by joining each piece to the string left on the stack: "done ", the position,
  // a space, the duration.
  handler.PushString("done ").PushString("s").Op(0x1C).PushString("position").Op(0x4E).Op(0x47);
  handler.PushString(" ").Op(0x47).PushString("s").Op(0x1C).PushString("duration").Op(0x4E).Op(0x47).Trace();
  ActionWriter a;
  NewSound(a, "s");
  Call(a, "s", "getDuration").Trace();  // no sound yet
  Call(a, "s", "attachSound", {"tone"}).Op(0x17);
  Call(a, "s", "getPosition").Trace();
  a.PushString("s").Op(0x1C).PushString("onSoundComplete").DefineFunction("", {}, handler).Op(0x4F);
  Call(a, "s", "start", {0.0, 2}).Op(0x17);
  // Two plays of 0.25 s: 0.5 s, six frames at 12 per second.
  Heard h = Play(Movie(a, [](MovieWriter& w) { DefineTone(w, 0.25); }), 12);
  // Position ends at 250 and not 500: it counts within one play, in milliseconds. This must be an
  // ASSERT because entry 2 of traceFrames is read next.
  ASSERT_EQ(h.trace, (std::vector<std::string>{"undefined", "0", "done 250 250"}));
  // Two plays end after 0.5 s, which is frame 6; one further frame is allowed for the event to
  // arrive.
  EXPECT_GE(h.traceFrames[2], 6);
  EXPECT_LE(h.traceFrames[2], 7);
  Stereo s{h.samples};
  EXPECT_GT(s.Rms(11025, 22050), 0.3);                   // the second play
  // The sound should end at sample 22050; the 100 samples after that are left out so its very edge
  // is not judged.
  EXPECT_LT(s.Peak(22050 + 100, s.Frames()), 300);      // and no third
}

TEST(SoundClass, LoadedMp3PlaysWhenStreamingAndTellsOnLoad) {
  namespace fs = std::filesystem;
  // The random number keeps test runs at the same time from sharing a folder.
  const fs::path dir = fs::temp_directory_path() / ("lumadex-soundclass-" + std::to_string(std::random_device{}()));
  fs::create_directories(dir);
  const auto mp3 = ReadFixture("tone500-44k-stereo.mp3");
  // The stream is a temporary that closes at the end of the statement, so the file is complete
  // before the movie asks for it.
  std::ofstream(dir / "tone.mp3", std::ios::binary).write(reinterpret_cast<const char*>(mp3.data()), static_cast<std::streamsize>(mp3.size()));
  Pcm decoded;
  ASSERT_TRUE(DecodeMp3File(mp3.data(), mp3.size(), decoded));

  ActionWriter onLoad;
  // Joins "load ", the handler's argument and the sound's own duration, so one line shows both the
  // outcome and what was loaded.
  onLoad.PushString("load ").PushString("ok").Op(0x1C).Op(0x47).PushString(" ").Op(0x47);
  onLoad.PushString("this").Op(0x1C).PushString("duration").Op(0x4E).Op(0x47).Trace();
  ActionWriter a;
  for (const char* var : {"s", "missing"}) {
    NewSound(a, var);
    a.PushString(var).Op(0x1C).PushString("onLoad").DefineFunction("", {"ok"}, onLoad).Op(0x4F);
  }
  Call(a, "missing", "loadSound", {"nothing-here.mp3", 0.0}).Op(0x17);
  // The 1 asks for streaming. The script never calls start on s, so anything heard comes from this
  // call.
  Call(a, "s", "loadSound", {"tone.mp3", 1}).Op(0x17);
  // Traces 0, whereas a Sound that was never given anything to play reports undefined.
  Call(a, "s", "getDuration").Trace();  // still loading
  {
    auto swf = Movie(a);
    // The movie is saved beside tone.mp3 so that the bare file names in the script resolve to this
    // folder.
    std::ofstream(dir / "movie.swf", std::ios::binary).write(reinterpret_cast<const char*>(swf.data()), static_cast<std::streamsize>(swf.size()));
  }
  Heard h = Play({}, 6, dir / "movie.swf");
  fs::remove_all(dir);
  // The expected duration comes from decoding the same file, since an encoder's delay and padding
  // make it longer than the nominal tone.
  const std::string duration = std::to_string(static_cast<int>(std::lround(decoded.DurationMs())));
  EXPECT_EQ(h.trace, (std::vector<std::string>{"0", "load false undefined", "load true " + duration}));
  Stereo s{h.samples};
  EXPECT_LT(s.Onset(2000), static_cast<size_t>(44100 / kRate));  // plays from the first frame
  EXPECT_NEAR(s.Frequency(4410, 20000), 500, 5);
}

// An ID3 version 2.3 tag of the frames given (id, encoding byte and text bytes).
std::vector<uint8_t> Tag23(const std::vector<std::pair<std::string, std::vector<uint8_t>>>& frames) {
  std::vector<uint8_t> body;
  for (const auto& [id, data] : frames) {
    body.insert(body.end(), id.begin(), id.end());
    const uint32_t n = static_cast<uint32_t>(data.size());
    // A frame's size is a plain big-endian 32-bit number, followed by two flag bytes of zero. It
    // counts the data without this ten-byte header.
    body.insert(body.end(), {static_cast<uint8_t>(n >> 24), static_cast<uint8_t>(n >> 16), static_cast<uint8_t>(n >> 8),
                             static_cast<uint8_t>(n), 0, 0});
    body.insert(body.end(), data.begin(), data.end());
  }
  const uint32_t n = static_cast<uint32_t>(body.size());
  // Unlike the frame sizes, the tag's size carries 7 bits in each byte: 200 is stored as 0, 0, 1,
  // 72. It leaves out these ten bytes.
  std::vector<uint8_t> tag{'I', 'D', '3', 3, 0, 0, static_cast<uint8_t>(n >> 21 & 0x7F), static_cast<uint8_t>(n >> 14 & 0x7F),
                           static_cast<uint8_t>(n >> 7 & 0x7F), static_cast<uint8_t>(n & 0x7F)};
  tag.insert(tag.end(), body.begin(), body.end());
  return tag;
}

std::vector<uint8_t> Bytes(std::initializer_list<uint8_t> head, const std::string& text) {
  std::vector<uint8_t> b(head);
  b.insert(b.end(), text.begin(), text.end());
  return b;
}

TEST(SoundClass, Id3FramesBecomePropertiesUnderTheirNamesAndReadableOnes) {
  // Texts with a zero byte inside are given with their length, 13 and 10, because a string built
  // from the bare literal would end at that zero.
  auto tag = Tag23({
      {"TPE1", Bytes({0}, "Art\xe9")},                                            // Latin-1
      {"COMM", Bytes({0}, std::string("engDesc\0First", 13))},                     // language, description
      {"TIT3", {1, 0xFF, 0xFE, 'H', 0, 'i', 0, 0x2D, 0x4E}},                        // UTF-16 with a mark: "Hi中"
      {"WOAR", Bytes({}, "http://example.com")},                                   // not text: left out
      {"COMM", Bytes({3}, std::string("eng\0Second", 10))},                         // UTF-8
  });
  tag.insert(tag.end(), 64, 0);  // padding
  // Two COMM frames join with a comma under the frame's name, while "comment" holds the last one.
  // TIT3 appears only under its own name.
  Id3Tags want{{"artist", "Art\xc3\xa9"},  {"TPE1", "Art\xc3\xa9"},     {"comment", "Second"},
               {"COMM", "First,Second"},   {"TIT3", "Hi\xe4\xb8\xad"}};
  EXPECT_EQ(ReadId3(tag.data(), tag.size()), want);

  // A truncated tag gives what its whole frames hold; a file without tags, nothing.
  auto cut = tag;
  // Tag header, frame header and the five data bytes of TPE1 (encoding and four letters): the cut
  // falls right after the first frame, though the header still declares the full size.
  cut.resize(10 + 10 + 5);
  EXPECT_EQ(ReadId3(cut.data(), cut.size()), (Id3Tags{{"artist", "Art\xc3\xa9"}, {"TPE1", "Art\xc3\xa9"}}));
  std::vector<uint8_t> plain(300, 0xAA);
  EXPECT_TRUE(ReadId3(plain.data(), plain.size()).empty());
}

}  // namespace
}  // namespace lumadex::swf::test
