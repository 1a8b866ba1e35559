// Loading: headers, compression, refusals, damaged files and the tag statistics.
#include <gtest/gtest.h>

#include "player/swf/format/TagCode.h"
#include "player/swf/model/Movie.h"
#include "tests/unit/swf/SwfTestUtil.h"

namespace lumadex::swf::test {
namespace {

// Builds small movies in memory with MovieWriter, loads them through Player, or Movie::Parse for
// the tag counts, and checks header values, drawn pixels, refusals and survival of damaged bytes.
// SimpleMovie feeds the header and truncation tests as well as one refusal case. Refusals hands
// its cases to two tests, one of which picks a case by position. Each test makes its own players,
// so no playback state passes between them.
std::vector<uint8_t> SimpleMovie(int version, bool compress) {
  MovieWriter w(version, 320, 240, 12.5);
  w.SetBackground({10, 20, 30, 255});
  // The third shape tag came with SWF 3, so the version 1 movie has to use the first.
  uint16_t id = w.DefineShape(RectShape(200, 200, 2000, 2000, kRed), version >= 3 ? 3 : 1);
  w.Place(1, id);
  w.ShowFrame();
  w.ShowFrame();
  w.ShowFrame();
  return w.Finish(compress);
}

TEST(SwfLoad, ReadsHeaderOfPlainAndZlibMovies) {
  for (bool compress : {false, true}) {
    for (int version : {1, 4, 8}) {
      Player p;
      auto swf = SimpleMovie(version, compress);
      ASSERT_TRUE(p.LoadBytes(swf.data(), swf.size())) << p.Status().reason;
      EXPECT_EQ(p.ReadyState(), 4);
      EXPECT_EQ(p.Version(), version);
      EXPECT_EQ(p.StageWidth(), 320);
      EXPECT_EQ(p.StageHeight(), 240);
      // 12.5 is exact in the header's 8.8 fixed point (3200 / 256), and 1000 / 12.5 gives the 80
      // ms below.
      EXPECT_DOUBLE_EQ(p.FrameRate(), 12.5);
      EXPECT_EQ(p.FrameIntervalMs(), 80);
      EXPECT_EQ(p.TotalFrames(), 3);
      EXPECT_EQ(p.BackgroundColor(), (Rgba{10, 20, 30, 255}));
      EXPECT_FALSE(p.Status().truncated);
      Frame f = Draw(p, 320, 240);
      // At 20 twips to a pixel, (50, 50) is (1000, 1000), inside the square that starts at 200;
      // (200, 200) is (4000, 4000), beyond it.
      EXPECT_COLOR(f, 50, 50, kRed, 0);
      EXPECT_COLOR(f, 200, 200, (Rgba{10, 20, 30, 255}), 0);
    }
  }
}

struct Refusal {
  const char* name;
  std::vector<uint8_t> swf;
  const char* reasonPart;
};

std::vector<Refusal> Refusals() {
  std::vector<Refusal> r;
  auto zws = SimpleMovie(8, false);
  // Only the signature changes; the body is not LZMA data, so the refusal has to come from this
  // byte.
  zws[0] = 'Z';
  r.push_back({"lzma", zws, "LZMA"});
  {
    MovieWriter w(9, 100, 100, 24);
    w.FileAttributes(0x08);
    w.SetBackground({0, 128, 0, 255});
    w.ShowFrame();
    r.push_back({"as3-file-attributes", w.Finish(), "ActionScript 3"});
  }
  {
    MovieWriter w(9, 100, 100, 24);
    // The flags stay clear, so tag 82, DoABC, alone must mark the movie as ActionScript 3.
    w.FileAttributes(0);
    w.SetBackground({0, 128, 0, 255});
    w.Tag(82, {0, 0, 0, 0, 0, 1, 2, 3});
    w.ShowFrame();
    r.push_back({"doabc", w.Finish(true), "ActionScript 3"});
  }
  r.push_back({"not-swf", {'G', 'I', 'F', '8', '9', 'a', 0, 0, 0, 0}, "not a SWF"});
  r.push_back({"empty", {}, "not a SWF"});
  return r;
}

TEST(SwfLoad, RefusedMoviesNeverBecomeReadyAndDrawOnlyTheBackground) {
  for (const auto& c : Refusals()) {
    SCOPED_TRACE(c.name);
    Player p;
    EXPECT_FALSE(p.LoadBytes(c.swf.data(), c.swf.size()));
    EXPECT_TRUE(p.Status().refused);
    EXPECT_NE(p.ReadyState(), 4);
    EXPECT_NE(p.Status().reason.find(c.reasonPart), std::string::npos) << p.Status().reason;
    p.Play();
    p.Tick();
    EXPECT_EQ(p.TotalFrames(), 0);
    Frame f = Draw(p, 40, 30);
    Rgba bg = p.BackgroundColor();
    for (int y = 0; y < 30; y += 7)
      for (int x = 0; x < 40; x += 7) EXPECT_COLOR(f, x, y, bg, 0);
  }
}

TEST(SwfLoad, RefusedAs3MovieStillShowsItsBackgroundColour) {
  // Position 1 is the file attributes case, so keep the order of Refusals. Its background tag
  // follows the attributes, so the colour must still be read after the tag that causes the
  // refusal.
  auto c = Refusals()[1];
  Player p;
  p.LoadBytes(c.swf.data(), c.swf.size());
  EXPECT_EQ(p.BackgroundColor(), (Rgba{0, 128, 0, 255}));
}

// Every prefix of a movie (and a corrupted copy) loads without crashing, plays and draws.
TEST(SwfLoad, TruncatedAndCorruptFilesPlayWhatCouldBeRead) {
  MovieWriter w(8, 64, 64, 24);
  uint16_t shape = w.DefineShape(RectShape(0, 0, 640, 640, kRed));
  uint16_t sprite = w.BeginSprite();
  w.Place(1, shape);
  w.ShowFrame();
  w.EndSprite();
  w.Place(1, sprite);
  w.DoAction(ActionWriter().TraceString("f1"));
  w.ShowFrame();
  w.Place(2, shape, Matrix::Translate(200, 200));
  w.ShowFrame();
  auto full = w.Finish(false);
  for (bool compress : {false, true}) {
    auto data = compress ? SimpleMovie(8, true) : full;
    for (size_t n = 0; n <= data.size(); ++n) {
      Player p;
      bool ok = p.LoadBytes(data.data(), n);
      // Eight fixed bytes come first, and rate and frame count take four more. A 64-pixel side is
      // 1280 twips and needs 12-bit fields, so the rectangle fills 5 + 4 * 12 bits, or 7 bytes: 19
      // in all, more than any prefix refused here.
      if (n < 8 + 9) {
        EXPECT_FALSE(ok) << n;  // not even the header
        continue;
      }
      // From 17 bytes on, either answer is allowed; only a movie that loaded has to play.
      if (!ok) continue;
      // (A zlib stream cut only in its trailer may still hold the whole movie.)
      if (!compress && n < data.size()) EXPECT_TRUE(p.Status().truncated) << n;
      for (int i = 0; i < 3; ++i) p.Tick();
      Draw(p, 16, 16);
    }
  }
  // Flipped bytes inside tags.
  for (size_t i = 20; i < full.size(); i += 3) {
    auto bad = full;
    // The XOR flips four bits, so the byte always changes, and the fresh copy keeps the damage to
    // one byte per load.
    bad[i] ^= 0x5a;
    Player p;
    if (!p.LoadBytes(bad.data(), bad.size())) continue;
    for (int k = 0; k < 3; ++k) p.Tick();
    Draw(p, 16, 16);
  }
}

TEST(SwfLoad, CountsTagsAndNamesTheUnsupportedOnes) {
  MovieWriter w(8, 100, 100, 24);
  w.Tag(87, {1, 0, 0, 0, 0, 0, 0});  // DefineBinaryData
  w.Tag(57, {'a', 0, 0, 0});         // ImportAssets
  w.Tag(57, {'a', 0, 0, 0});
  w.Tag(200, {1, 2, 3, 4, 5});       // no such tag
  uint16_t id = w.DefineShape(RectShape(0, 0, 100, 100, kRed));
  w.Place(1, id);
  w.ShowFrame();
  auto swf = w.Finish();
  auto m = Movie::Parse(swf.data(), swf.size());
  ASSERT_FALSE(m->refused);
  EXPECT_EQ(m->tags.at(57).seen, 2);
  EXPECT_FALSE(m->tags.at(57).supported);
  EXPECT_FALSE(m->tags.at(87).supported);
  EXPECT_FALSE(m->tags.at(200).supported);
  EXPECT_TRUE(m->tags.at(32).supported);
  EXPECT_TRUE(m->tags.at(26).supported);
  EXPECT_STREQ(TagName(57), "ImportAssets");
  // An unknown code gives an empty string; a null pointer would fail here.
  EXPECT_STREQ(TagName(200), "");
  // The skipped tags did not disturb what follows them.
  EXPECT_EQ(m->FrameCount(), 1);
  EXPECT_NE(m->Find(id), nullptr);
}

}  // namespace
}  // namespace lumadex::swf::test
