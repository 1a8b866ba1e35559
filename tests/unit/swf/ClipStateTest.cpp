// What scripts read of a clip that is not set anywhere: the mouse in the clip's own space
// (at the resolution of the screen the stage is shown on, whole pixels there), and what a
// clip made empty reports before anything is drawn or loaded into it. What the mouse
// leaves highlighted when a click takes the focus away.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "player/swf/Player.h"
#include "tests/unit/swf/ScriptHost.h"
#include "tests/unit/swf/SwfTestUtil.h"

namespace lumadex::swf::test {
namespace {

Value N(double d) { return Value::Number(d); }

TEST(SwfClipState, TheMouseIsReadInTheClipsSpaceInWholeScreenPixels) {
  struct Case {
    const char* what;
    double pixelRatio;                 // screen pixels per stage pixel
    double x, y, scale;                // the clip's _x, _y, _xscale and _yscale
    double mouseX, mouseY;             // the mouse on the stage, in stage pixels
    double wantX, wantY;
  };
  const Case cases[] = {
      {"a fractional position counts as the nearest whole pixel", 1, 10.25, 20.75, 100, 50, 60, 40, 39},
      {"a position halfway between pixels goes to the even one", 1, 10.5, 11.5, 100, 50, 60, 40, 48},
      {"the mouse stands on a whole pixel", 1, 0, 0, 100, 50.5, 60.25, 50, 60},
      {"a screen of twice the stage's pixels reads half pixels", 2, 0, 0, 100, 50.5, 60.25, 50.5, 60},
      {"there the position rounds to half pixels", 2, 10.25, 0, 100, 50, 60, 40, 60},
      {"a clip scaled up reads finer steps", 2, 0, 0, 200, 51, 61.5, 25.5, 30.75},
      {"a clip scaled down reads coarser ones", 1, 0, 0, 50, 21, 33, 42, 66},
      {"a clip scaled to nothing reads the screen pixel as twips", 2, 30, 40, 0, 50, 60, 5, 6},
      {"so it does at the stage's own resolution", 1, 30, 40, 0, 50, 60, 2.5, 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    ScriptHost h;
    Value clip = h.Call(Value::Obj(h.rt().RootInstance()), "createEmptyMovieClip", {h.Str("c"), N(1)});
    h.Set(clip, "_x", N(c.x));
    h.Set(clip, "_y", N(c.y));
    h.Set(clip, "_xscale", N(c.scale));
    h.Set(clip, "_yscale", N(c.scale));
    h.rt().pixelRatio = c.pixelRatio;
    h.rt().MouseMove(c.mouseX * 20, c.mouseY * 20);
    EXPECT_EQ(h.vm().ToNumber(h.Get(clip, "_xmouse")), c.wantX);
    EXPECT_EQ(h.vm().ToNumber(h.Get(clip, "_ymouse")), c.wantY);
  }
}

TEST(SwfClipState, ThePlayersViewSetsTheResolutionTheMouseIsReadAt) {
  struct Case {
    int viewW, viewH;                  // the view the stage (100 x 100) is shown in
    int mouseX, mouseY;                // in view pixels
    const char* wantX;
    const char* wantY;
  };
  const Case cases[] = {
      {100, 100, 50, 61, "50", "61"},
      {200, 200, 101, 121, "50.5", "60.5"},
      // Shown in a wider view, the stage stands in the middle at twice its size.
      {300, 200, 151, 121, "50.5", "60.5"},
  };
  swfwriter::MovieWriter w(8, 100, 100, 12);
  w.ShowFrame();
  const std::vector<uint8_t> swf = w.Finish();
  for (const Case& c : cases) {
    SCOPED_TRACE(std::to_string(c.viewW) + "x" + std::to_string(c.viewH));
    Player p;
    LoadInto(p, swf);
    p.SetViewSize(c.viewW, c.viewH);
    p.MouseMove(c.mouseX, c.mouseY);
    EXPECT_EQ(p.GetVariable("_xmouse"), c.wantX);
    EXPECT_EQ(p.GetVariable("_ymouse"), c.wantY);
  }
}

TEST(SwfClipState, AClipMadeEmptyHasNoFrameBytesOrPixelsYet) {
  ScriptHost h(std::filesystem::path(), std::filesystem::path(), 10);
  h.rt().movieUrl = "file:///C|/movies/show/main.swf";
  Value root = Value::Obj(h.rt().RootInstance());
  Value clip = h.Call(root, "createEmptyMovieClip", {h.Str("c"), N(1)});
  h.Keep("c", clip);
  auto pixelBounds = [&](const Value& of) {
    Value b = h.Get(h.Get(of, "transform"), "pixelBounds");
    return h.Text(h.Get(b, "x")) + " " + h.Text(h.Get(b, "y")) + " " + h.Text(h.Get(b, "width")) + " " +
           h.Text(h.Get(b, "height"));
  };
  struct Row {
    const char* what;
    std::string got;
    const char* want;
  };
  const Row rows[] = {
      {"_currentframe", h.Text(h.Get(clip, "_currentframe")), "0"},
      {"_totalframes", h.Text(h.Get(clip, "_totalframes")), "1"},
      {"_focusrect", h.Text(h.Get(clip, "_focusrect")), "null"},
      {"_url", h.Text(h.Get(clip, "_url")), "file:///C|/movies/show//main.swf"},
      {"getBytesLoaded", h.Text(h.Call(clip, "getBytesLoaded")), "0"},
      {"getBytesTotal", h.Text(h.Call(clip, "getBytesTotal")), "0"},
      {"pixelBounds", pixelBounds(clip), "0 0 0 0"},
      {"the root's _url", h.Text(h.Get(root, "_url")), "file:///C|/movies/show/main.swf"},
  };
  for (const Row& r : rows) EXPECT_EQ(r.got, r.want) << r.what;

  // Frames passing leave it where it is; a goto enters its frame.
  h.Tick(2);
  EXPECT_EQ(h.Text(h.Get(clip, "_currentframe")), "0");
  h.Call(clip, "gotoAndStop", {N(1)});
  EXPECT_EQ(h.Text(h.Get(clip, "_currentframe")), "1");
  // Once drawn in, it covers the pixels of what was drawn.
  h.Call(clip, "beginFill", {N(0xFF0000)});
  h.Call(clip, "moveTo", {N(10), N(20)});
  h.Call(clip, "lineTo", {N(40), N(20)});
  h.Call(clip, "lineTo", {N(40), N(30)});
  h.Call(clip, "lineTo", {N(10), N(30)});
  h.Call(clip, "endFill");
  EXPECT_EQ(pixelBounds(clip), "10 20 30 10");
}

TEST(SwfClipState, AClipsOwnFocusRectangleOverridesTheStagesFromSwf6On) {
  struct Case {
    int version;
    std::vector<Value> set;            // what the script assigns to clip._focusrect, in turn
    const char* wantClip;
    const char* wantRoot;
  };
  const Case cases[] = {
      // SWF 5: one setting for everything, read as a number.
      {5, {}, "1", "1"},
      {5, {Value::Bool(false)}, "0", "0"},
      // Later: the clip's own, null until set, and the root keeps the stage's.
      {6, {}, "null", "true"},
      {8, {Value::Bool(false)}, "false", "true"},
      {8, {Value::Bool(false), N(2)}, "true", "true"},
      {8, {Value::Bool(false), Value::Null()}, "null", "true"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE("SWF " + std::to_string(c.version) + ", " + std::to_string(c.set.size()) + " set");
    ScriptHost h;
    Value root = Value::Obj(h.rt().RootInstance());
    Value clip = h.Call(root, "createEmptyMovieClip", {h.Str("c"), N(1)});
    // (Made by a later movie's script; read and set as the case's version does.)
    avm1::VersionScope scope(h.vm(), c.version);
    for (const Value& v : c.set) h.Set(clip, "_focusrect", v);
    EXPECT_EQ(h.Text(h.Get(clip, "_focusrect")), c.wantClip);
    EXPECT_EQ(h.Text(h.Get(root, "_focusrect")), c.wantRoot);
  }
}

std::vector<std::string>* gHeard = nullptr;
Value HeardPress(avm1::Vm&, Value, avm1::Args) {
  gHeard->push_back("press");
  return Value();
}
Value HeardRollOut(avm1::Vm&, Value, avm1::Args) {
  gHeard->push_back("rollOut");
  return Value();
}

TEST(SwfClipState, AClickThatTakesTheFocusAwayRollsOutWhatItPressed) {
  struct Case {
    bool fieldFocused;                 // a text field had the focus before the click
    std::vector<std::string> want;     // what the clicked clip hears
    const char* focusAfter;
  };
  const Case cases[] = {
      {true, {"press", "rollOut"}, "null"},
      {false, {"press"}, "null"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.fieldFocused ? "field focused" : "nothing focused");
    std::vector<std::string> heard;
    gHeard = &heard;
    ScriptHost h;
    Value root = Value::Obj(h.rt().RootInstance());
    h.Call(root, "createTextField", {h.Str("t"), N(1), N(0), N(0), N(50), N(20)});
    Value clip = h.Call(root, "createEmptyMovieClip", {h.Str("c"), N(2)});
    h.Call(clip, "beginFill", {N(0xFF0000)});
    h.Call(clip, "moveTo", {N(60), N(0)});
    h.Call(clip, "lineTo", {N(90), N(0)});
    h.Call(clip, "lineTo", {N(90), N(30)});
    h.Call(clip, "lineTo", {N(60), N(30)});
    h.Call(clip, "endFill");
    h.Set(clip, "onPress", Value::Obj(h.vm().NewNative(HeardPress)));
    h.Set(clip, "onRollOut", Value::Obj(h.vm().NewNative(HeardRollOut)));
    Value selection = h.Global("Selection");
    if (c.fieldFocused) {
      h.rt().MouseButton(10 * 20, 10 * 20, true);
      h.rt().MouseButton(10 * 20, 10 * 20, false);
      ASSERT_EQ(h.Text(h.Call(selection, "getFocus")), "_level0.t");
    }
    h.rt().MouseMove(70 * 20, 10 * 20);
    h.rt().MouseButton(70 * 20, 10 * 20, true);
    EXPECT_EQ(heard, c.want);
    EXPECT_EQ(h.Text(h.Call(selection, "getFocus")), c.focusAfter);
    gHeard = nullptr;
  }
}

}  // namespace
}  // namespace lumadex::swf::test
