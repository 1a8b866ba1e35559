// Frame stepping, the display list, sprites and the host's controls.
#include <gtest/gtest.h>

#include "tests/unit/swf/SwfTestUtil.h"

namespace lumadex::swf::test {
namespace {

// Root timeline of five frames:
//   0: A at depth 1 (x 0), sprite S at depth 3 ("mc")
//   1: A moves to x 400; B placed at depth 2
//   2: A removed; label "third"
//   3: B replaced by A (move with a new character) at depth 2
//   4: nothing changes
// S has three frames, each placing a different shape at depth 1.
struct TimelineMovie {
  uint16_t a, b, c, sprite;
  std::vector<uint8_t> swf;
};

TimelineMovie Build(bool stopInSprite = false) {
  TimelineMovie m;
  MovieWriter w(8, 200, 100, 12);
  m.a = w.DefineShape(RectShape(0, 0, 200, 200, kRed));
  m.b = w.DefineShape(RectShape(0, 0, 200, 200, kGreen));
  m.c = w.DefineShape(RectShape(0, 0, 200, 200, kBlue));
  m.sprite = w.BeginSprite();
  w.Place(1, m.a);
  w.ShowFrame();
  PlaceSpec swap;
  swap.depth = 1;
  swap.move = true;
  swap.charId = m.b;
  w.Place(swap);
  if (stopInSprite) w.DoAction(ActionWriter().Stop());
  w.ShowFrame();
  swap.charId = m.c;
  w.Place(swap);
  w.ShowFrame();
  w.EndSprite();

  w.Place(1, m.a);
  PlaceSpec s;
  s.depth = 3;
  s.charId = m.sprite;
  s.matrix = Matrix::Translate(1000, 0);
  s.name = "mc";
  w.Place(s);
  w.ShowFrame();
  PlaceSpec mv;
  mv.depth = 1;
  mv.move = true;
  mv.matrix = Matrix::Translate(400, 0);
  w.Place(mv);
  w.Place(2, m.b, Matrix::Translate(0, 400));
  w.ShowFrame();
  w.Remove(1);
  w.FrameLabel("third");
  w.ShowFrame();
  PlaceSpec rep;
  rep.depth = 2;
  rep.move = true;
  rep.charId = m.a;
  w.Place(rep);
  w.ShowFrame();
  w.ShowFrame();
  m.swf = w.Finish();
  return m;
}

// depth:char@tx,ty for each item.
std::string Describe(const std::vector<DisplayItem>& list) {
  std::string s;
  for (const auto& d : list) {
    s += std::to_string(d.depth) + ":" + std::to_string(d.charId) + "@" + std::to_string(static_cast<int>(d.matrix.tx)) +
         "," + std::to_string(static_cast<int>(d.matrix.ty));
    if (d.frame >= 0) s += "#" + std::to_string(d.frame);
    s += " ";
  }
  return s;
}

TEST(SwfTimeline, DisplayListFollowsTheFramesAndLoops) {
  TimelineMovie m = Build();
  Player p;
  LoadInto(p, m.swf);
  auto id = [](uint16_t v) { return std::to_string(v); };
  const std::vector<std::string> expected = {
      "1:" + id(m.a) + "@0,0 3:" + id(m.sprite) + "@1000,0#0 ",
      "1:" + id(m.a) + "@400,0 2:" + id(m.b) + "@0,400 3:" + id(m.sprite) + "@1000,0#1 ",
      "2:" + id(m.b) + "@0,400 3:" + id(m.sprite) + "@1000,0#2 ",
      "2:" + id(m.a) + "@0,400 3:" + id(m.sprite) + "@1000,0#0 ",
      "2:" + id(m.a) + "@0,400 3:" + id(m.sprite) + "@1000,0#1 ",
  };
  EXPECT_TRUE(p.IsPlaying());
  for (int round = 0; round < 2; ++round) {
    for (int f = 0; f < 5; ++f) {
      if (round || f) p.Tick();
      EXPECT_EQ(p.CurrentFrame(), f);
      // After the loop the sprite keeps running in step (it was never re-created).
      std::string want = expected[static_cast<size_t>(f)];
      if (round == 1) {
        int spriteFrame = (5 + f) % 3;
        want = want.substr(0, want.size() - 2) + std::to_string(spriteFrame) + " ";
      }
      EXPECT_EQ(Describe(p.DisplayList()), want) << "round " << round << " frame " << f;
    }
  }
  // The sprite's own display list swaps its character every frame.
  EXPECT_EQ(p.DisplayList("mc").size(), 1u);
}

TEST(SwfTimeline, BackwardGotoRebuildsTheListAsAForwardRunLeftIt) {
  TimelineMovie m = Build();
  for (int target = 0; target < 5; ++target) {
    Player fwd;
    LoadInto(fwd, m.swf);
    fwd.GotoFrame(target, false);
    Player back;
    LoadInto(back, m.swf);
    back.GotoFrame(4, false);
    back.GotoFrame(target, false);
    auto a = fwd.DisplayList(), b = back.DisplayList();
    ASSERT_EQ(a.size(), b.size()) << target;
    for (size_t i = 0; i < a.size(); ++i) {
      EXPECT_EQ(a[i].depth, b[i].depth);
      EXPECT_EQ(a[i].charId, b[i].charId);
      EXPECT_EQ(a[i].matrix, b[i].matrix);
      EXPECT_EQ(a[i].name, b[i].name);
    }
    EXPECT_EQ(back.CurrentFrame(), target);
  }
}

TEST(SwfTimeline, HostControls) {
  TimelineMovie m = Build();
  Player p;
  LoadInto(p, m.swf);
  p.Stop();
  p.Tick();
  EXPECT_EQ(p.CurrentFrame(), 0);
  EXPECT_FALSE(p.IsPlaying());
  // Forward on a stopped movie steps one frame and stays stopped.
  p.Forward();
  EXPECT_EQ(p.CurrentFrame(), 1);
  EXPECT_FALSE(p.IsPlaying());
  p.Tick();
  EXPECT_EQ(p.CurrentFrame(), 1);
  p.Play();
  p.Tick();
  EXPECT_EQ(p.CurrentFrame(), 2);
  EXPECT_EQ(Describe(p.DisplayList()).substr(0, 2), "2:");
  // Rewind goes to frame 0 and stops; the list is the first frame's again.
  p.Rewind();
  EXPECT_EQ(p.CurrentFrame(), 0);
  EXPECT_FALSE(p.IsPlaying());
  EXPECT_EQ(p.DisplayList().size(), 2u);
  EXPECT_EQ(p.DisplayList()[0].charId, m.a);
  // Forward at the last frame goes nowhere.
  p.GotoFrame(4, false);
  p.Forward();
  EXPECT_EQ(p.CurrentFrame(), 4);
  // Without Loop the movie stops at its last frame.
  p.SetLoop(false);
  p.GotoFrame(3, true);
  p.Tick();
  EXPECT_EQ(p.CurrentFrame(), 4);
  p.Tick();
  EXPECT_EQ(p.CurrentFrame(), 4);
  EXPECT_FALSE(p.IsPlaying());
  // With Loop it restarts.
  p.SetLoop(true);
  p.Play();
  p.Tick();
  EXPECT_EQ(p.CurrentFrame(), 0);
  EXPECT_TRUE(p.IsPlaying());
}

TEST(SwfTimeline, SpritesAdvanceWhileTheRootIsStopped) {
  TimelineMovie m = Build();
  Player p;
  LoadInto(p, m.swf);
  p.Stop();
  EXPECT_EQ(p.SpriteFrame("mc"), 0);
  p.Tick();
  EXPECT_EQ(p.SpriteFrame("mc"), 1);
  p.Tick();
  EXPECT_EQ(p.SpriteFrame("mc"), 2);
  p.Tick();
  EXPECT_EQ(p.SpriteFrame("mc"), 0);
  EXPECT_EQ(p.CurrentFrame(), 0);
  // A sprite that stops itself stays stopped.
  TimelineMovie s = Build(true);
  Player q;
  LoadInto(q, s.swf);
  for (int i = 0; i < 4; ++i) q.Tick();
  EXPECT_EQ(q.SpriteFrame("mc"), 1);
  EXPECT_FALSE(q.SpritePlaying("mc"));
}

// How a sprite's tags end decides whether it goes round: only an End tag after at least
// two frames closed by ShowFrame brings it back to its first frame. Without the End tag it
// waits on its last frame for more to come; a frame left open before the End plays once.
TEST(SwfTimeline, SpritesGoRoundOnlyWhenTheirTagsEndComplete) {
  struct Case {
    const char* what;
    int closedFrames;  // frames ended by ShowFrame
    bool openFrame;    // one more frame's actions with no ShowFrame after them
    bool endTag;
    const char* want;  // what its frames trace over the first five frames
  };
  const Case cases[] = {
      {"two frames and End", 2, false, true, "f1 f2 f1 f2 f1 "},
      {"two frames, no End", 2, false, false, "f1 f2 "},
      {"one frame and an open one, End", 1, true, true, "f1 f2 "},
      {"one frame and an open one, no End", 1, true, false, "f1 f2 "},
      {"one frame and End", 1, false, true, "f1 "},
  };
  for (const Case& c : cases) {
    MovieWriter w(6, 100, 100, 12);
    uint16_t sprite = w.BeginSprite();
    int f = 1;
    for (; f <= c.closedFrames; ++f) {
      w.DoAction(ActionWriter().TraceString("f" + std::to_string(f)));
      w.ShowFrame();
    }
    if (c.openFrame) w.DoAction(ActionWriter().TraceString("f" + std::to_string(f)));
    w.EndSprite(c.endTag);
    w.Place(1, sprite);
    w.ShowFrame();
    auto swf = w.Finish();
    Player p;
    std::string traced;
    p.SetTraceSink([&](const std::string& line) { traced += line + " "; });
    LoadInto(p, swf);
    for (int k = 0; k < 4; ++k) p.Tick();
    EXPECT_EQ(traced, c.want) << c.what;
  }
}

// A clip the timeline removes while it has an unload handler stays until the next frame
// begins: scripts of that frame still find it by name, at depth -32769 - d, after its
// handler ran; it is no longer drawn or listed. One without a handler goes at once.
TEST(SwfTimeline, AClipWithAnUnloadHandlerStaysUntilTheNextFrame) {
  MovieWriter w(8, 100, 100, 12);
  uint16_t square = w.DefineShape(RectShape(0, 0, 800, 800, kRed));
  uint16_t sprite = w.BeginSprite();
  w.Place(1, square);
  w.ShowFrame();
  w.EndSprite();
  PlaceSpec a;
  a.depth = 1;
  a.charId = sprite;
  a.name = "a";
  a.clipEvents.push_back({0x04, ActionWriter().TraceString("unload a").Finish()});
  w.Place(a);
  PlaceSpec b;
  b.depth = 2;
  b.charId = sprite;
  b.name = "b";
  b.matrix = Matrix::Translate(1000, 0);
  w.Place(b);
  w.ShowFrame();
  auto traceVar = [](ActionWriter& aw, const std::string& name) { aw.PushString(name).Op(0x1C).Trace(); };
  w.Remove(1);
  w.Remove(2);
  ActionWriter second;
  traceVar(second, "a");
  second.PushInt(0).PushString("a").Op(0x1C).PushString("getDepth").Op(0x52).Trace();
  traceVar(second, "b");
  w.DoAction(second);
  w.ShowFrame();
  ActionWriter third;
  traceVar(third, "a");
  third.Stop();
  w.DoAction(third);
  w.ShowFrame();
  auto swf = w.Finish();

  Player p;
  std::vector<std::string> traced;
  p.SetTraceSink([&](const std::string& line) { traced.push_back(line); });
  LoadInto(p, swf);
  EXPECT_COLOR(Draw(p, 100, 100), 5, 5, kRed, 0);
  p.Tick();
  EXPECT_EQ(traced, (std::vector<std::string>{"unload a", "_level0.a", "-16386", "undefined"}));
  EXPECT_COLOR(Draw(p, 100, 100), 5, 5, kWhite, 0);
  EXPECT_TRUE(p.DisplayList().empty());
  traced.clear();
  p.Tick();
  EXPECT_EQ(traced, (std::vector<std::string>{"undefined"}));
}

// A PlaceObject without the move flag onto a depth that holds an object is refused (Flash
// logs a warning); with the flag and another character it replaces the object. Going back
// to a frame rebuilds the list by the same rule.
TEST(SwfTimeline, APlaceOntoATakenDepthIsRefusedUnlessItMoves) {
  MovieWriter w(8, 100, 100, 12);
  uint16_t a = w.DefineShape(RectShape(0, 0, 200, 200, kRed));
  uint16_t b = w.DefineShape(RectShape(0, 0, 200, 200, kGreen));
  w.Place(1, a);
  w.Place(1, b);
  w.ShowFrame();
  PlaceSpec swap;
  swap.depth = 1;
  swap.move = true;
  swap.charId = b;
  w.Place(swap);
  w.ShowFrame();
  auto swf = w.Finish();
  Player p;
  std::vector<std::string> traced;
  p.SetTraceSink([&](const std::string& line) { traced.push_back(line); });
  LoadInto(p, swf);
  p.Stop();
  const std::string onlyA = "1:" + std::to_string(a) + "@0,0 ", onlyB = "1:" + std::to_string(b) + "@0,0 ";
  EXPECT_EQ(Describe(p.DisplayList()), onlyA);
  EXPECT_EQ(traced, (std::vector<std::string>{"Warning: Failed to place object at depth 1."}));
  p.GotoFrame(1, false);
  EXPECT_EQ(Describe(p.DisplayList()), onlyB);
  p.GotoFrame(0, false);
  EXPECT_EQ(Describe(p.DisplayList()), onlyA);
}

TEST(SwfTimeline, PixelsFollowTheDisplayList) {
  TimelineMovie m = Build();
  Player p;
  LoadInto(p, m.swf);
  p.Stop();
  Frame f0 = Draw(p, 200, 100);
  EXPECT_COLOR(f0, 5, 5, kRed, 0);     // A at 0,0
  EXPECT_COLOR(f0, 25, 5, kWhite, 0);  // nothing at x 20..30 yet
  EXPECT_COLOR(f0, 55, 5, kRed, 0);    // the sprite's first frame: A at x 50
  p.Forward();
  Frame f1 = Draw(p, 200, 100);
  EXPECT_COLOR(f1, 5, 5, kWhite, 0);
  EXPECT_COLOR(f1, 25, 5, kRed, 0);    // A moved to x 20
  EXPECT_COLOR(f1, 5, 25, kGreen, 0);  // B at y 20
  EXPECT_COLOR(f1, 55, 5, kRed, 0);    // Forward moves the root only; sprites step on Tick
  p.Forward();
  p.Forward();
  Frame f3 = Draw(p, 200, 100);
  EXPECT_COLOR(f3, 5, 25, kRed, 0);    // depth 2 now shows A
  EXPECT_COLOR(f3, 25, 5, kWhite, 0);
}

TEST(SwfTimeline, BackgroundColourTagTakesEffectWhenItsFrameRuns) {
  MovieWriter w(6, 10, 10, 12);
  w.SetBackground(kBlue);
  w.ShowFrame();
  w.SetBackground(kGreen);
  w.ShowFrame();
  auto swf = w.Finish();
  Player p;
  LoadInto(p, swf);
  EXPECT_COLOR(Draw(p, 10, 10), 5, 5, kBlue, 0);
  p.Tick();
  EXPECT_COLOR(Draw(p, 10, 10), 5, 5, kGreen, 0);
}

TEST(SwfTimeline, ShowAllKeepsAspectAndFillsTheMarginsWithTheBackground) {
  MovieWriter w(6, 100, 50, 12);
  w.SetBackground(kBlue);
  uint16_t id = w.DefineShape(RectShape(0, 0, 2000, 1000, kRed));
  w.Place(1, id);
  w.ShowFrame();
  auto swf = w.Finish();
  Player p;
  LoadInto(p, swf);
  // 200 x 200: the stage becomes 200 x 100, centred vertically (margins 50 above and below).
  Frame f = Draw(p, 200, 200);
  EXPECT_COLOR(f, 100, 25, kBlue, 0);
  EXPECT_COLOR(f, 100, 60, kRed, 0);
  EXPECT_COLOR(f, 199, 149, kRed, 0);
  EXPECT_COLOR(f, 100, 175, kBlue, 0);
  // A stride wider than the row leaves the padding alone.
  std::vector<uint8_t> buf(12 * 4 * 4, 0xAB);
  p.Render(buf.data(), 8, 4, 12 * 4);
  EXPECT_EQ(buf[8 * 4], 0xAB);
  EXPECT_EQ(buf[12 * 4 * 3 + 11 * 4], 0xAB);
}

}  // namespace
}  // namespace lumadex::swf::test
