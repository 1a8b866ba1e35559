// AVM1 scripts that must neither crash nor hang the player: runaway recursion and loops,
// deep block nesting, arrays that hold themselves, malformed Try actions, and a tellTarget
// whose target a goto removes.
#include <gtest/gtest.h>

#include "player/swf/format/ActionCode.h"
#include "tests/unit/swf/SwfTestUtil.h"

namespace lumadex::swf::test {
namespace {

constexpr uint8_t C(ActionCode c) { return static_cast<uint8_t>(c); }

ActionWriter& Get(ActionWriter& a, const std::string& name) { return a.PushString(name).Op(C(ActionCode::kGetVariable)); }
ActionWriter& Set(ActionWriter& a, const std::string& name, const std::string& text) {
  return a.PushString(name).PushString(text).Op(C(ActionCode::kSetVariable));
}
// name(args...) with no arguments, result dropped.
ActionWriter& CallNamed(ActionWriter& a, const std::string& name) {
  return a.PushInt(0).PushString(name).Op(C(ActionCode::kCallFunction)).Op(C(ActionCode::kPop));
}

// Plays a movie whose frame 1 runs `frame1` and frame 2 traces "frame 2"; returns every
// trace line of both frames.
std::vector<std::string> TwoFrames(const ActionWriter& frame1, int version = 8) {
  MovieWriter w(version, 10, 10, 12);
  w.DoAction(frame1);
  w.ShowFrame();
  w.DoAction(ActionWriter().TraceString("frame 2").Stop());
  w.ShowFrame();
  auto swf = w.Finish();
  std::vector<std::string> out;
  Player p;
  p.SetTraceSink([&](const std::string& s) { out.push_back(s); });
  LoadInto(p, swf);
  p.Tick();
  return out;
}

using Lines = std::vector<std::string>;

TEST(ScriptLimits, RunawayRecursionEndsItsScriptSilentlyAndTheNextFrameRuns) {
  struct Case {
    const char* name;
    ActionWriter script;
  };
  std::vector<Case> cases;
  {
    // function f() { f(); }  trace("before"); f(); trace("after");
    ActionWriter body;
    CallNamed(body, "f");
    ActionWriter a;
    a.DefineFunction("f", {}, body).TraceString("before");
    CallNamed(a, "f").TraceString("after");
    cases.push_back({"function calling itself", a});
  }
  {
    // o = {}; o.m = function () { this.m(); }; trace("before"); o.m(); trace("after");
    ActionWriter body;
    body.PushInt(0);
    Get(body, "this").PushString("m").Op(C(ActionCode::kCallMethod)).Op(C(ActionCode::kPop));
    ActionWriter a;
    a.PushString("o").PushInt(0).Op(C(ActionCode::kInitObject)).Op(C(ActionCode::kSetVariable));
    Get(a, "o").PushString("m").DefineFunction("", {}, body).Op(C(ActionCode::kSetMember));
    a.TraceString("before").PushInt(0);
    Get(a, "o").PushString("m").Op(C(ActionCode::kCallMethod)).Op(C(ActionCode::kPop)).TraceString("after");
    cases.push_back({"method calling itself", a});
  }
  {
    // function f() { try { f(); } catch (e) { trace("caught"); } }: the limit is no exception.
    ActionWriter inner;
    CallNamed(inner, "f");
    ActionWriter body;
    body.Try(inner, ActionWriter().TraceString("caught"), std::nullopt);
    ActionWriter a;
    a.DefineFunction("f", {}, body).TraceString("before");
    CallNamed(a, "f").TraceString("after");
    cases.push_back({"recursion inside try", a});
  }
  {
    // A frame that calls itself: call("self") from the frame labelled "self".
    ActionWriter a;
    a.TraceString("before").PushString("self").Op(C(ActionCode::kCall)).TraceString("after");
    cases.push_back({"frame calling itself", a});
  }
  {
    // function f() { while (true) {} }: the frame's action budget ends it.
    ActionWriter body;
    int l = body.Label();
    body.Bind(l).Jump(l);
    ActionWriter a;
    a.DefineFunction("f", {}, body).TraceString("before");
    CallNamed(a, "f").TraceString("after");
    cases.push_back({"endless loop in a function", a});
  }
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    MovieWriter w(8, 10, 10, 12);
    w.FrameLabel("self");
    w.DoAction(c.script);
    w.ShowFrame();
    w.DoAction(ActionWriter().TraceString("frame 2").Stop());
    w.ShowFrame();
    auto swf = w.Finish();
    Lines out;
    Player p;
    p.SetTraceSink([&](const std::string& s) { out.push_back(s); });
    LoadInto(p, swf);
    p.Tick();
    // Flash Player shows nothing more from a script stopped this way: no line of its own
    // and nothing the script would have traced after the limit.
    ASSERT_FALSE(out.empty());
    EXPECT_EQ(out.front(), "before");
    EXPECT_EQ(out.back(), "frame 2");
    EXPECT_EQ(std::count(out.begin(), out.end(), "after"), 0);
    for (const auto& line : out) EXPECT_TRUE(line == "before" || line == "frame 2") << line;
  }
}

// `depth` Try (or With) blocks inside each other around trace("inner").
ActionWriter Nested(int depth, bool with) {
  ActionWriter a;
  a.TraceString("inner");
  for (int i = 0; i < depth; ++i) {
    ActionWriter outer;
    if (with) Get(outer, "_root").With(a);
    else outer.Try(a, std::nullopt, ActionWriter());
    a = outer;
  }
  a.TraceString("after");
  return a;
}

TEST(ScriptLimits, NestedBlocksRunUpToALimitAndDeeperOnesEndTheScript) {
  for (bool with : {false, true}) {
    SCOPED_TRACE(with ? "with" : "try");
    EXPECT_EQ(TwoFrames(Nested(200, with)), (Lines{"inner", "after", "frame 2"}));
    EXPECT_EQ(TwoFrames(Nested(3000, with)), (Lines{"frame 2"}));
  }
}

TEST(ScriptLimits, BlocksNestedInsideDeepRecursionStayWithinTheStack) {
  // function f(n) { try { try { ... if (n > 0) f(n - 1); ... } } }: 200 blocks in each of
  // 250 nested calls. Either limit may end it; the player must survive it.
  ActionWriter call;
  int skip = call.Label();
  Get(call, "n").PushInt(0).Op(C(ActionCode::kGreater)).Op(C(ActionCode::kNot)).If(skip);
  Get(call, "n").PushInt(1).Op(C(ActionCode::kSubtract)).PushInt(1).PushString("f");
  call.Op(C(ActionCode::kCallFunction)).Op(C(ActionCode::kPop)).Bind(skip);
  ActionWriter body = call;
  for (int i = 0; i < 200; ++i) {
    ActionWriter outer;
    outer.Try(body, std::nullopt, ActionWriter());
    body = outer;
  }
  ActionWriter a;
  a.DefineFunction("f", {"n"}, body).PushInt(250).PushInt(1).PushString("f");
  a.Op(C(ActionCode::kCallFunction)).Op(C(ActionCode::kPop)).TraceString("done");
  Lines out = TwoFrames(a);
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.back(), "frame 2");
}

TEST(ScriptLimits, ArraysThatHoldThemselvesPrintTheCycleEmpty) {
  struct Case {
    const char* name;
    ActionWriter script;
    std::string want;
  };
  std::vector<Case> cases;
  auto array = [](ActionWriter& a, const std::string& name, std::initializer_list<int> items) {
    a.PushString(name);
    for (auto it = std::rbegin(items); it != std::rend(items); ++it) a.PushInt(*it);
    a.PushInt(static_cast<int32_t>(items.size())).Op(C(ActionCode::kInitArray)).Op(C(ActionCode::kSetVariable));
  };
  auto store = [](ActionWriter& a, const std::string& arr, int index, const std::string& value) {
    Get(a, arr).PushInt(index);
    Get(a, value).Op(C(ActionCode::kSetMember));
  };
  {
    ActionWriter a;  // a = []; a[0] = a; trace(a)
    array(a, "a", {});
    store(a, "a", 0, "a");
    Get(a, "a").Op(C(ActionCode::kTrace));
    cases.push_back({"itself", a, ""});
  }
  {
    ActionWriter a;  // a = [1, 2]; a[1] = a; trace(a)
    array(a, "a", {1, 2});
    store(a, "a", 1, "a");
    Get(a, "a").Op(C(ActionCode::kTrace));
    cases.push_back({"itself after an item", a, "1,"});
  }
  {
    ActionWriter a;  // a = [1]; b = [2, 3]; b[1] = a; a[1] = b; trace(a.join("-"))
    array(a, "a", {1});
    array(a, "b", {2, 3});
    store(a, "b", 1, "a");
    store(a, "a", 1, "b");
    a.PushString("-").PushInt(1);
    Get(a, "a").PushString("join").Op(C(ActionCode::kCallMethod)).Op(C(ActionCode::kTrace));
    cases.push_back({"through another array, join", a, "1-2,"});
  }
  {
    // o = {}; a = [o, 5]; o.toString = function () { return a.join(); }; trace(a)
    ActionWriter a;
    a.PushString("o").PushInt(0).Op(C(ActionCode::kInitObject)).Op(C(ActionCode::kSetVariable));
    a.PushString("a").PushInt(5);
    Get(a, "o").PushInt(2).Op(C(ActionCode::kInitArray)).Op(C(ActionCode::kSetVariable));
    ActionWriter ts;
    ts.PushInt(0);
    Get(ts, "a").PushString("join").Op(C(ActionCode::kCallMethod)).Op(C(ActionCode::kReturn));
    Get(a, "o").PushString("toString").DefineFunction("", {}, ts).Op(C(ActionCode::kSetMember));
    Get(a, "a").Op(C(ActionCode::kTrace));
    cases.push_back({"through an object's toString", a, ",5"});
  }
  for (auto& c : cases) {
    SCOPED_TRACE(c.name);
    c.script.TraceString("after");
    EXPECT_EQ(TwoFrames(c.script), (Lines{c.want, "after", "frame 2"}));
  }
}

TEST(ScriptLimits, DeeplyNestedArraysEndTheScriptWithoutCrashing) {
  // a = []; i = 0; while (i < 20000) { a = [a]; i++; } trace(a); trace("after")
  ActionWriter a;
  int top = a.Label(), done = a.Label();
  a.PushString("a").PushInt(0).Op(C(ActionCode::kInitArray)).Op(C(ActionCode::kSetVariable));
  a.PushString("i").PushInt(0).Op(C(ActionCode::kSetVariable));
  a.Bind(top);
  Get(a, "i").PushInt(20000).Op(C(ActionCode::kLess2)).Op(C(ActionCode::kNot)).If(done);
  a.PushString("a");
  Get(a, "a").PushInt(1).Op(C(ActionCode::kInitArray)).Op(C(ActionCode::kSetVariable));
  a.PushString("i");
  Get(a, "i").Op(C(ActionCode::kIncrement)).Op(C(ActionCode::kSetVariable)).Jump(top);
  a.Bind(done);
  Get(a, "a").Op(C(ActionCode::kTrace)).TraceString("after");
  Lines out = TwoFrames(a);
  ASSERT_FALSE(out.empty());
  EXPECT_EQ(out.back(), "frame 2");
}

TEST(ScriptLimits, NumbersFarOutOfRangeAsIndexesCountsAndDepths) {
  // substring("hello", index, count) for the StringExtract actions, with indexes and
  // counts no integer holds: they wrap as 32-bit integers.
  struct Case {
    double index, count;
    const char* want;
  };
  const Case cases[] = {{1e30, 2, "he"}, {2, 1e30, ""}, {4294967298.0, 2, "el"}, {-1e30, 2, "he"}, {3, 4294967298.0, "ll"}};
  for (uint8_t op : {C(ActionCode::kStringExtract), C(ActionCode::kMbStringExtract)}) {
    ActionWriter a;
    Lines want;
    for (const Case& c : cases) {
      a.PushString("hello").PushNumber(c.index).PushNumber(c.count).Op(op).Trace();
      want.push_back(c.want);
    }
    // duplicateMovieClip(_root, "copy", 1e30): no clip at such a depth, and no crash.
    a.PushString("_root").PushString("copy").PushNumber(1e30).Op(C(ActionCode::kCloneSprite));
    a.PushString("_root").PushString("copy").PushNumber(-1e30).Op(C(ActionCode::kCloneSprite));
    want.push_back("frame 2");
    EXPECT_EQ(TwoFrames(a), want) << static_cast<int>(op);
  }
}

// A Try action written by hand: flags, the three sizes as given, catch variable "e".
std::vector<uint8_t> TryAction(uint8_t flags, uint16_t trySize, uint16_t catchSize, uint16_t finallySize) {
  return {C(ActionCode::kTry), 9, 0, flags, static_cast<uint8_t>(trySize), static_cast<uint8_t>(trySize >> 8),
          static_cast<uint8_t>(catchSize), static_cast<uint8_t>(catchSize >> 8), static_cast<uint8_t>(finallySize),
          static_cast<uint8_t>(finallySize >> 8), 'e', 0};
}

TEST(ScriptLimits, ABlockSizeWhoseFlagIsClearIsIgnored) {
  auto trace = [](const std::string& s) { return ActionWriter().TraceString(s).Body(); };
  const auto tryBlock = trace("try"), catchBlock = trace("catch"), after = trace("after");
  // try { trace("try") } catch (e) { trace("catch") }, with a finally size that covers the
  // code after the statement though the finally flag is clear.
  std::vector<uint8_t> code = TryAction(1, static_cast<uint16_t>(tryBlock.size()),
                                        static_cast<uint16_t>(catchBlock.size()), static_cast<uint16_t>(after.size()));
  for (const auto* part : {&tryBlock, &catchBlock, &after}) code.insert(code.end(), part->begin(), part->end());
  auto end = trace("end");
  code.insert(code.end(), end.begin(), end.end());
  code.push_back(0);
  MovieWriter w(8, 10, 10, 12);
  w.DoAction(code);
  w.ShowFrame();
  auto swf = w.Finish();
  Lines out;
  Player p;
  p.SetTraceSink([&](const std::string& s) { out.push_back(s); });
  LoadInto(p, swf);
  EXPECT_EQ(out, (Lines{"try", "after", "end"}));
}

// Root frame 1 shows sprite "mc" (which stops on its frame 1 of 3); root frame 2 removes
// it and traces nothing. Frame 1's script is `script`.
std::vector<uint8_t> RemovedTargetMovie(const ActionWriter& script) {
  MovieWriter w(6, 10, 10, 12);
  uint16_t sprite = w.BeginSprite();
  w.DoAction(ActionWriter().Stop());
  w.ShowFrame();
  w.ShowFrame();
  w.ShowFrame();
  w.EndSprite();
  PlaceSpec s;
  s.depth = 1;
  s.charId = sprite;
  s.name = "mc";
  w.Place(s);
  w.DoAction(script);
  w.ShowFrame();
  w.Remove(1);
  w.ShowFrame();
  w.ShowFrame();
  return w.Finish();
}

TEST(ScriptLimits, ATellTargetWhoseTargetAGotoRemovesFallsBackToTheOwner) {
  // v = "root"; tellTarget ("mc") { v = "mc"; _root.gotoAndStop(2); <after> } trace(...)
  ActionWriter a;
  Set(a, "v", "root");
  a.SetTarget("mc");
  Set(a, "v", "mc");
  a.PushInt(2).PushInt(1);
  Get(a, "_root").PushString("gotoAndStop").Op(C(ActionCode::kCallMethod)).Op(C(ActionCode::kPop));
  // The target is gone: its variables, path and timeline are no longer reachable.
  Get(a, "v").Op(C(ActionCode::kTrace));
  a.PushString("").PushInt(11).Op(C(ActionCode::kGetProperty)).Trace();  // _target
  a.Play().GotoFrame(2).NextFrame();
  Set(a, "w", "set after");
  a.SetTarget("");
  Get(a, "w").Op(C(ActionCode::kTrace));
  auto swf = RemovedTargetMovie(a);
  Lines out;
  Player p;
  p.SetTraceSink([&](const std::string& s) { out.push_back(s); });
  LoadInto(p, swf);
  EXPECT_EQ(out, (Lines{"root", "/", "set after"}));
  // The timeline actions aimed at the removed clip moved nothing: the root stays stopped
  // where the goto left it.
  EXPECT_EQ(p.CurrentFrame(), 1);
  EXPECT_FALSE(p.IsPlaying());
  EXPECT_EQ(p.SpriteFrame("mc"), -1);
  p.Tick();
  EXPECT_EQ(p.CurrentFrame(), 1);
}

}  // namespace
}  // namespace lumadex::swf::test
