// AVM1: values and branching through the trace sink, timeline actions, buttons.
#include <gtest/gtest.h>

#include "tests/unit/swf/SwfTestUtil.h"

namespace lumadex::swf::test {
namespace {

std::vector<std::string> RunScript(const std::vector<uint8_t>& code, int version = 8, int ticks = 0) {
  MovieWriter w(version, 100, 100, 12);
  w.DoAction(code);
  w.ShowFrame();
  auto swf = w.Finish();
  std::vector<std::string> out;
  Player p;
  p.SetTraceSink([&](const std::string& s) { out.push_back(s); });
  EXPECT_TRUE(p.LoadBytes(swf.data(), swf.size()));
  for (int i = 0; i < ticks; ++i) p.Tick();
  return out;
}

std::vector<std::string> RunScript(const ActionWriter& a, int version = 8, int ticks = 0) {
  return RunScript(a.Finish(), version, ticks);
}

ActionWriter Binary(double x, double y, uint8_t op) {
  ActionWriter a;
  a.PushNumber(x).PushNumber(y).Op(op).Trace();
  return a;
}

struct Case {
  const char* name;
  ActionWriter program;
  std::vector<std::string> trace;
};

std::vector<Case> Cases() {
  std::vector<Case> c;
  c.push_back({"add2", Binary(2, 3, 0x47), {"5"}});
  c.push_back({"subtract", Binary(10, 4, 0x0B), {"6"}});
  c.push_back({"multiply", Binary(6, 7, 0x0C), {"42"}});
  c.push_back({"divide", Binary(1, 4, 0x0D), {"0.25"}});
  c.push_back({"modulo", Binary(7, 3, 0x3F), {"1"}});
  c.push_back({"less2", Binary(1, 2, 0x48), {"true"}});
  c.push_back({"greater", Binary(1, 2, 0x67), {"false"}});
  c.push_back({"bitand", Binary(12, 10, 0x60), {"8"}});
  c.push_back({"shift", Binary(1, 4, 0x63), {"16"}});
  {
    ActionWriter a;
    a.PushString("ab").PushString("cd").Op(0x21).Trace();    // StringAdd
    a.PushString("a").PushInt(1).Op(0x47).Trace();            // "a" + 1
    a.PushString("1").PushInt(1).Op(0x49).Trace();            // "1" == 1
    a.PushString("1").PushInt(1).Op(0x66).Trace();            // "1" === 1
    a.PushString("hello").Op(0x14).Trace();                   // length
    a.PushString("hello").PushInt(2).PushInt(3).Op(0x15).Trace();  // substring from 1-based 2
    a.PushFloat(2.5f).Op(0x18).Trace();                       // ToInteger
    a.PushUndefined().Trace();
    a.PushNull().Trace();
    a.PushBool(true).Op(0x12).Trace();                        // not
    c.push_back({"strings-and-values", a, {"abcd", "a1", "true", "false", "5", "ell", "2", "undefined", "null", "false"}});
  }
  {
    // i = 0; s = 0; while (i < 5) { s += i; i++ } trace(s)
    ActionWriter a;
    int top = a.Label(), done = a.Label();
    a.PushString("i").PushInt(0).Op(0x1D);
    a.PushString("s").PushInt(0).Op(0x1D);
    a.Bind(top);
    a.PushString("i").Op(0x1C).PushInt(5).Op(0x48).Op(0x12).If(done);
    a.PushString("s").PushString("s").Op(0x1C).PushString("i").Op(0x1C).Op(0x47).Op(0x1D);
    a.PushString("i").PushString("i").Op(0x1C).Op(0x50).Op(0x1D);
    a.Jump(top);
    a.Bind(done);
    a.PushString("s").Op(0x1C).Trace();
    c.push_back({"loop", a, {"10"}});
  }
  {
    ActionWriter a;
    a.ConstantPool({"first", "second"});
    a.PushConstant(1).Trace();
    a.PushInt(7).StoreRegister(1).Op(0x17);
    a.PushRegister(1).PushRegister(1).Op(0x0C).Trace();
    c.push_back({"pool-and-registers", a, {"second", "49"}});
  }
  return c;
}

TEST(SwfActions, ValuesArithmeticAndBranching) {
  for (auto& c : Cases()) {
    SCOPED_TRACE(c.name);
    EXPECT_EQ(RunScript(c.program), c.trace);
  }
}

TEST(SwfActions, UnknownActionsAreSkippedByTheirLength) {
  ActionWriter head;
  head.TraceString("before");
  std::vector<uint8_t> code = head.Finish();
  code.pop_back();  // drop End
  // 0xF0 with two data bytes that look like Trace actions, then a one-byte unknown.
  code.insert(code.end(), {0xF0, 2, 0, 0x26, 0x26, 0x70});
  ActionWriter tail;
  tail.TraceString("after");
  auto t = tail.Finish();
  code.insert(code.end(), t.begin(), t.end());
  EXPECT_EQ(RunScript(code), (std::vector<std::string>{"before", "after"}));
}

TEST(SwfActions, RunawayScriptsAreAbandonedAndPlaybackGoesOn) {
  std::vector<std::pair<const char*, ActionWriter>> scripts;
  {
    ActionWriter a;
    int l = a.Label();
    a.Bind(l).Jump(l);
    scripts.push_back({"endless jump", a});
  }
  {
    // s = "ab"; while (true) s = s + s;  (memory must stay bounded too)
    ActionWriter a;
    int l = a.Label();
    a.PushString("s").PushString("ab").Op(0x1D);
    a.Bind(l).PushString("s").PushString("s").Op(0x1C).PushString("s").Op(0x1C).Op(0x21).Op(0x1D).Jump(l);
    scripts.push_back({"string doubling", a});
  }
  {
    ActionWriter a;
    int l = a.Label();
    a.Bind(l).PushInt(1).Op(0x4C).Op(0x4C).Op(0x4C).Jump(l);  // the stack grows without end
    scripts.push_back({"stack growth", a});
  }
  for (auto& [name, loop] : scripts) {
    SCOPED_TRACE(name);
    MovieWriter w(8, 10, 10, 12);
    w.DoAction(loop);
    w.ShowFrame();
    w.DoAction(ActionWriter().TraceString("frame 2"));
    w.ShowFrame();
    auto swf = w.Finish();
    std::vector<std::string> out;
    Player p;
    p.SetTraceSink([&](const std::string& s) { out.push_back(s); });
    LoadInto(p, swf);
    p.Tick();
    EXPECT_EQ(p.CurrentFrame(), 1);
    EXPECT_EQ(out, std::vector<std::string>{"frame 2"});
  }
  // Two frames that jump to each other: loading and every tick end after a bounded
  // number of jumps (the cut may leave the movie stopped), and the host can go on.
  MovieWriter w(8, 10, 10, 12);
  w.DoAction(ActionWriter().TraceString("0").GotoFrame(1).Play());
  w.ShowFrame();
  w.DoAction(ActionWriter().TraceString("1").GotoFrame(0).Play());
  w.ShowFrame();
  auto swf = w.Finish();
  size_t traces = 0;
  Player p;
  p.SetTraceSink([&](const std::string&) { ++traces; });
  LoadInto(p, swf);
  EXPECT_GT(traces, 0u);
  EXPECT_LT(traces, 10000u);
  for (int i = 0; i < 3; ++i) {
    size_t before = traces;
    p.Play();
    p.Tick();
    EXPECT_GT(traces, before);
    EXPECT_LT(traces - before, 10000u);
  }
}

// Root: frame 0 "start" plays on; frame 1 stops; frame 2 "end" traces. Sprite "mc" with
// four frames that trace their number.
std::vector<uint8_t> TimelineScripts(const ActionWriter& frame1) {
  MovieWriter w(8, 100, 100, 12);
  uint16_t sprite = w.BeginSprite();
  for (int i = 0; i < 4; ++i) {
    w.DoAction(ActionWriter().TraceString("mc" + std::to_string(i)));
    w.ShowFrame();
  }
  w.EndSprite();
  PlaceSpec s;
  s.depth = 1;
  s.charId = sprite;
  s.name = "mc";
  w.Place(s);
  w.FrameLabel("start");
  w.ShowFrame();
  w.DoAction(frame1);
  w.ShowFrame();
  w.FrameLabel("end");
  w.DoAction(ActionWriter().TraceString("end"));
  w.ShowFrame();
  w.ShowFrame();
  return w.Finish();
}

TEST(SwfActions, FrameActionsDriveTimelines) {
  struct TCase {
    const char* name;
    ActionWriter frame1;
    int rootFrame;       // after two ticks
    bool rootPlaying;
    int spriteFrame;
    bool spritePlaying;
  };
  std::vector<TCase> cases;
  cases.push_back({"stop", ActionWriter().Stop(), 1, false, 2, true});
  cases.push_back({"goto-label", ActionWriter().GotoLabel("end"), 2, false, 2, true});
  cases.push_back({"goto-frame", ActionWriter().GotoFrame(3), 3, false, 2, true});
  cases.push_back({"prev-frame", ActionWriter().PrevFrame(), 0, false, 2, true});
  cases.push_back({"goto-frame2-label-play", ActionWriter().PushString("end").GotoFrame2(true), 3, true, 2, true});
  cases.push_back({"set-target-goto-into-sprite",
                   ActionWriter().SetTarget("mc").GotoFrame(3).SetTarget("").Stop(), 1, false, 3, false});
  cases.push_back({"set-target2-play-number",
                   ActionWriter().PushString("/mc").SetTarget2().PushInt(1).GotoFrame2(false).SetTarget(""), 2, true, 0,
                   false});
  cases.push_back({"clip-method", ActionWriter().PushInt(3).PushInt(1).PushString("mc").Op(0x1C).PushString("gotoAndStop").Op(0x52).Op(0x17),
                   2, true, 2, false});
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    auto swf = TimelineScripts(c.frame1);
    Player p;
    LoadInto(p, swf);
    p.Tick();
    p.Tick();
    EXPECT_EQ(p.CurrentFrame(), c.rootFrame);
    EXPECT_EQ(p.IsPlaying(), c.rootPlaying);
    EXPECT_EQ(p.SpriteFrame("mc"), c.spriteFrame);
    EXPECT_EQ(p.SpritePlaying("mc"), c.spritePlaying);
  }
}

TEST(SwfActions, TraceOrderAcrossFramesAndGotoRunsOnlyTheTargetFrame) {
  auto swf = TimelineScripts(ActionWriter().GotoFrame(3));
  std::vector<std::string> out;
  Player p;
  p.SetTraceSink([&](const std::string& s) { out.push_back(s); });
  LoadInto(p, swf);
  p.Tick();
  // The goto from frame 1 to 3 skips frame 2's trace ("end" belongs to frame 2).
  EXPECT_EQ(out, (std::vector<std::string>{"mc0", "mc1"}));
  p.Rewind();
  p.GotoFrame(2, false);
  EXPECT_EQ(out.back(), "end");
}

// A button at (0,0)-(50,50) stage pixels: red up state, green over state; its release
// action traces and jumps the root to frame 2.
std::vector<uint8_t> ButtonMovie(bool v2) {
  MovieWriter w(8, 100, 100, 12);
  uint16_t red = w.DefineShape(RectShape(0, 0, 1000, 1000, kRed));
  uint16_t green = w.DefineShape(RectShape(0, 0, 1000, 1000, kGreen));
  std::vector<ButtonRecordSpec> recs = {{0x01 | 0x08, red, 1, {}, {}}, {0x02 | 0x04, green, 2, {}, {}}};
  ActionWriter onRelease;
  onRelease.TraceString("clicked").GotoFrame(2);
  uint16_t b;
  if (v2) {
    ActionWriter onPress;
    onPress.TraceString("pressed");
    b = w.DefineButton2(recs, {{0x0400, onPress.Finish()}, {0x0800, onRelease.Finish()}});
  } else {
    b = w.DefineButton(recs, onRelease);
  }
  w.Place(1, b);
  w.DoAction(ActionWriter().Stop());
  w.ShowFrame();
  w.ShowFrame();
  w.ShowFrame();
  return w.Finish();
}

TEST(SwfActions, ButtonsShowStatesAndRunClickActions) {
  for (bool v2 : {false, true}) {
    SCOPED_TRACE(v2 ? "DefineButton2" : "DefineButton");
    auto swf = ButtonMovie(v2);
    std::vector<std::string> out;
    Player p;
    p.SetTraceSink([&](const std::string& s) { out.push_back(s); });
    LoadInto(p, swf);
    Frame up = Draw(p, 200, 200);  // buffer twice the stage: the button covers 0..100
    EXPECT_COLOR(up, 50, 50, kRed, 0);
    p.MouseDown(150, 150);  // outside
    p.MouseUp(150, 150);
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(p.CurrentFrame(), 0);
    p.MouseMove(60, 60);
    EXPECT_COLOR(Draw(p, 200, 200), 50, 50, kGreen, 0);
    p.MouseDown(60, 60);
    p.MouseUp(60, 60);
    std::vector<std::string> want = {"clicked"};
    if (v2) want.insert(want.begin(), "pressed");
    EXPECT_EQ(out, want);
    EXPECT_EQ(p.CurrentFrame(), 2);
  }
}

// A button the timeline takes away and places again in the same frame (a goto back to the
// frame that places it) keeps the mouse's state: hovered, pressed, dragged out and back.
TEST(SwfActions, AButtonATimelineReplacesUnderTheMouseKeepsItsMouseState) {
  MovieWriter w(8, 100, 100, 12);
  uint16_t red = w.DefineShape(RectShape(0, 0, 1000, 1000, kRed));
  auto say = [](const char* s) { return ActionWriter().TraceString(s).Finish(); };
  uint16_t b = w.DefineButton2({{0x0f, red, 1, {}, {}}},
                               {{0x0100, say("rollOver")}, {0x0200, say("rollOut")}, {0x0400, say("press")},
                                {0x0800, say("release")}, {0x1000, say("dragOut")}, {0x2000, say("dragOver")}});
  w.Place(1, b);
  w.ShowFrame();
  w.Remove(1);
  w.DoAction(ActionWriter().GotoFrame(0).Play());
  w.ShowFrame();
  const std::vector<uint8_t> swf = w.Finish();

  enum Kind { kMove, kDown, kUp };
  struct Step {
    Kind kind;
    int x, y;
    const char* want;                  // what the button says, "" nothing
  };
  const Step steps[] = {
      {kMove, 25, 25, "rollOver"}, {kDown, 25, 25, "press"}, {kMove, 75, 75, "dragOut"},
      {kMove, 25, 25, "dragOver"}, {kUp, 25, 25, "release"}, {kMove, 75, 75, "rollOut"},
  };
  std::vector<std::string> out;
  Player p;
  p.SetTraceSink([&](const std::string& s) { out.push_back(s); });
  LoadInto(p, swf);
  p.SetViewSize(100, 100);
  for (const Step& st : steps) {
    // Two frames pass between steps: the button is taken away and placed anew.
    p.Tick();
    p.Tick();
    out.clear();
    if (st.kind == kMove) p.MouseMove(st.x, st.y);
    if (st.kind == kDown) p.MouseDown(st.x, st.y);
    if (st.kind == kUp) p.MouseUp(st.x, st.y);
    EXPECT_EQ(out, std::vector<std::string>{st.want}) << st.want;
  }
}

// A button is hit where its hit shape is drawn: inside a ring's band but not in its
// hole, on an outline-only square's stroke but not in its empty middle.
TEST(SwfActions, ButtonsAreHitWhereTheirHitShapeIsDrawn) {
  MovieWriter w(8, 200, 100, 12);
  ShapeBuilder ring;  // a 0..80 px square with a 20..60 px hole
  ring.SetFill1(ring.AddFill(SolidFill(kRed))).Rect(0, 0, 1600, 1600);
  ring.MoveTo(400, 400).LineTo(400, 1200).LineTo(1200, 1200).LineTo(1200, 400).LineTo(400, 400);
  ShapeBuilder outline;  // 100..180 px, a 4 px stroke
  outline.SetLine(outline.AddLine(Line(80, kBlue))).Rect(2000, 0, 1600, 1600);
  const uint16_t ringId = w.DefineShape(ring), outlineId = w.DefineShape(outline);
  ActionWriter onPress;
  onPress.TraceString("hit");
  for (uint16_t id : {ringId, outlineId}) {
    const uint16_t b = w.DefineButton2({{0x0f, id, 1, {}, {}}}, {{0x0400, onPress.Finish()}});
    w.Place(id, b);
  }
  w.DoAction(ActionWriter().Stop());
  w.ShowFrame();
  auto swf = w.Finish();
  struct Case {
    int x, y;
    bool hit;
  } cases[] = {{10, 10, true}, {40, 40, false}, {70, 40, true},     // the ring
               {101, 40, true}, {140, 40, false}, {140, 79, true},  // the outline
               {90, 40, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(testing::Message() << "at " << c.x << ", " << c.y);
    std::vector<std::string> out;
    Player p;
    p.SetTraceSink([&](const std::string& s) { out.push_back(s); });
    LoadInto(p, swf);
    p.SetViewSize(200, 100);
    p.MouseMove(c.x, c.y);
    p.MouseDown(c.x, c.y);
    p.MouseUp(c.x, c.y);
    EXPECT_EQ(out.size(), c.hit ? 1u : 0u);
  }
}

TEST(SwfActions, KeysAsAHostReadsThemEditTheFocusedField) {
  // An input field bound to "typed", focused by the first frame's script.
  MovieWriter w(8, 200, 50, 12);
  EditTextSpec e;
  e.bounds = {0, 4000, 0, 1000};
  e.variable = "typed";
  e.readOnly = false;
  PlaceSpec p;
  p.depth = 1;
  p.charId = w.DefineEditText(e);
  p.name = "field";
  w.Place(p);
  ActionWriter focus;
  focus.PushString("field").PushInt(1).PushString("Selection").Op(0x1C).PushString("setFocus").Op(0x52).Op(0x17);
  w.DoAction(focus.Stop());
  w.ShowFrame();
  auto swf = w.Finish();
  Player pl;
  LoadInto(pl, swf);
  for (uint32_t c : {U'a', U'b', U'c', U'\u5c4f'}) pl.TextInput(c);
  ASSERT_EQ(pl.GetVariable("typed"), "abc\u5c4f");
  pl.KeyDownWithEditing(8, false);   // Backspace
  pl.KeyDownWithEditing(37, false);  // Left
  pl.KeyDownWithEditing(46, false);  // Delete takes the "c"
  EXPECT_EQ(pl.GetVariable("typed"), "ab");
  pl.KeyDownWithEditing('A', true);  // Ctrl+A, then typing replaces everything
  pl.TextInput(U'x');
  EXPECT_EQ(pl.GetVariable("typed"), "x");
  pl.KeyDownWithEditing('A', false);  // a plain A is only a key: its character comes typed
  EXPECT_EQ(pl.GetVariable("typed"), "x");
}

}  // namespace
}  // namespace lumadex::swf::test

namespace lumadex::swf::test {
namespace {

TEST(SwfActions, TextFieldsShowTheirVariable) {
  MovieWriter w(6, 200, 50, 12);
  EditTextSpec e;
  e.bounds = {0, 4000, 0, 1000};
  e.text = "start";
  e.variable = "score";
  PlaceSpec p;
  p.depth = 1;
  p.charId = w.DefineEditText(e);
  p.name = "field";
  w.Place(p);
  w.ShowFrame();
  w.DoAction(ActionWriter().PushString("score").PushInt(42).Op(0x1D));
  w.ShowFrame();
  auto swf = w.Finish();
  Player pl;
  LoadInto(pl, swf);
  // Unset, the variable takes the field's text; set by a script, the field follows it.
  EXPECT_EQ(pl.GetVariable("score"), "start");
  Frame before = Draw(pl, 200, 50);
  pl.Tick();
  EXPECT_EQ(pl.GetVariable("score"), "42");
  Frame after = Draw(pl, 200, 50);
  EXPECT_NE(before.bgra, after.bgra);
}

}  // namespace
}  // namespace lumadex::swf::test
