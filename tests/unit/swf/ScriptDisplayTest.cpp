// What scripts do to the display as it is drawn. Masks set by scripts (MovieClip.setMask):
// the mask cuts the clip it masks from where the mask stands, is not drawn itself, and
// lets go when it is replaced, taken away or either clip leaves; hit tests see only what
// the mask leaves of the clip. The root's own placement and colour apply to everything
// in it. A class registered for a symbol comes with it under any name it is exported as.
// Depths scripts give wrap as 32-bit integers.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <algorithm>
#include <functional>
#include <string>
#include <vector>

#include "player/swf/Player.h"
#include "player/swf/render/Renderer.h"
#include "tests/unit/swf/ScriptHost.h"

namespace lumadex::swf::test {
namespace {

Value N(double d) { return Value::Number(d); }

// What a movie traces as it loads (its first frame).
std::vector<std::string> TracesOf(const std::vector<uint8_t>& swf) {
  Player p;
  std::vector<std::string> traces;
  p.SetTraceSink([&](const std::string& t) { traces.push_back(t); });
  EXPECT_TRUE(p.LoadBytes(swf.data(), swf.size())) << p.Status().reason;
  return traces;
}

struct Stage {
  ScriptHost h;
  Renderer r{h.rt().movieShared()};
  std::vector<uint8_t> px = std::vector<uint8_t>(100 * 100 * 4);
  Value root = Value::Obj(h.rt().RootInstance());

  // A clip named `name` at `depth` of `parent`, a filled square drawn in it.
  Value Square(Value parent, const std::string& name, int depth, double x, double y, double side, uint32_t rgb) {
    Value c = h.Call(parent, "createEmptyMovieClip", {h.Str(name), N(depth)});
    h.Call(c, "beginFill", {N(rgb)});
    h.Call(c, "moveTo", {N(x), N(y)});
    h.Call(c, "lineTo", {N(x + side), N(y)});
    h.Call(c, "lineTo", {N(x + side), N(y + side)});
    h.Call(c, "lineTo", {N(x), N(y + side)});
    h.Call(c, "endFill");
    return c;
  }
  uint32_t At(int x, int y) {
    uint32_t v;
    std::memcpy(&v, &px[(static_cast<size_t>(y) * 100 + x) * 4], 4);
    return v & 0xffffff;
  }
  // The colour at each point after drawing the frame.
  std::string Look(const std::vector<std::pair<int, int>>& points) {
    r.Render(h.rt(), px.data(), 100, 100, 400);
    std::string out;
    for (auto [x, y] : points) {
      const uint32_t c = At(x, y);
      out += c == 0xFF0000 ? 'R' : c == 0x00FF00 ? 'G' : c == 0x0000FF ? 'B' : c == 0xFFFFFF ? '.' : '?';
    }
    return out;
  }
};

TEST(SwfScriptDisplay, TheMaskCutsTheClipFromWhereItStandsAndLetsGo) {
  // The content: red over the whole stage. The mask: a green square 20..40 held by a
  // child clip, so that moving either the mask or its child moves the cut.
  Stage s;
  Value content = s.Square(s.root, "content", 1, 0, 0, 100, 0xFF0000);
  Value mask = s.h.Call(s.root, "createEmptyMovieClip", {s.h.Str("mask"), N(2)});
  s.Square(mask, "inner", 1, 20, 20, 20, 0x00FF00);
  Value other = s.Square(s.root, "other", 3, 60, 60, 30, 0x0000FF);
  // Points: inside the mask's square (30,30), where it goes when moved 30 to the right
  // (60,30), in neither (45,30), and inside `other` (75,75).
  const std::vector<std::pair<int, int>> pts = {{30, 30}, {60, 30}, {45, 30}, {75, 75}};
  ASSERT_EQ(s.Look(pts), "GRRB");

  struct Step {
    const char* what;
    std::function<Value()> act;
    const char* look;   // at the four points
    Value result;       // what setMask answers, where the step calls it
  };
  const Step steps[] = {
      {"content masked: only the square shows it; the mask itself is not drawn",
       [&] { return s.h.Call(content, "setMask", {mask}); }, "R..B", Value::Bool(true)},
      {"the mask moves: the cut follows it", [&] { s.h.Set(mask, "_x", N(30)); return Value(); }, ".R.B", Value()},
      {"the content moves: the cut stays where the mask stands",
       [&] { s.h.Set(content, "_x", N(-5)); return Value(); }, ".R.B", Value()},
      {"the mask's child moves back: so does the cut",
       [&] { s.h.Set(s.h.Get(mask, "inner"), "_x", N(-30)); return Value(); }, "R..B", Value()},
      {"null takes the mask away: both show again", [&] { return s.h.Call(content, "setMask", {Value::Null()}); },
       "GRRB", Value::Bool(true)},
      {"a path names the mask", [&] { return s.h.Call(content, "setMask", {s.h.Str("mask")}); }, "R..B",
       Value::Bool(true)},
      {"a path naming nothing changes nothing", [&] { return s.h.Call(content, "setMask", {s.h.Str("none")}); },
       "R..B", Value::Bool(false)},
      {"no argument changes nothing", [&] { return s.h.Call(content, "setMask"); }, "R..B", Value()},
      {"the mask moves to another clip: the content shows whole, the other nowhere",
       [&] { return s.h.Call(other, "setMask", {mask}); }, "RRRR", Value::Bool(true)},
      {"a new mask replaces the old one, which shows again",
       [&] { return s.h.Call(other, "setMask", {content}); }, "G..B", Value::Bool(true)},
      {"the masked clip leaves: its mask shows again",
       [&] { s.h.Call(other, "removeMovieClip"); return Value(); }, "GRRR", Value()},
      {"the mask leaves: the clip it masked shows whole",
       [&] {
         s.h.Call(content, "setMask", {mask});
         s.h.Call(mask, "removeMovieClip");
         return Value();
       },
       "RRRR", Value()},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.what);
    Value got = st.act();
    EXPECT_EQ(s.h.Text(got), s.h.Text(st.result));
    EXPECT_EQ(s.Look(pts), st.look);
  }
}

TEST(SwfScriptDisplay, MasksCutLayersAndClipLayersAndHitTests) {
  Stage s;
  Value content = s.Square(s.root, "content", 1, 0, 0, 100, 0xFF0000);
  Value mask = s.Square(s.root, "mask", 2, 20, 20, 20, 0x00FF00);
  s.h.Call(content, "setMask", {mask});
  // A mask hidden with _visible still masks; a clip drawn on a layer (a filter) is cut
  // as well.
  s.h.Set(mask, "_visible", Value::Bool(false));
  const Value blurClass = s.h.Get(s.h.Get(s.h.Global("flash"), "filters"), "BlurFilter");
  const Value blur = s.h.vm().Construct(blurClass, avm1::Args(std::vector<Value>{N(0), N(0), N(1)}));
  s.h.Set(content, "filters", Value::Obj(s.h.vm().NewArray({blur})));
  EXPECT_EQ(s.Look({{30, 30}, {50, 30}, {10, 10}}), "R..");

  // hitTest with the shape flag: the clip is hit only where the mask leaves it; the mask
  // is hit by its own shape.
  struct Hit {
    Value clip;
    double x, y;
    bool want;
  } hits[] = {{content, 30, 30, true}, {content, 50, 30, false}, {content, 10, 80, false},
              {mask, 30, 30, true},    {mask, 50, 30, false}};
  for (const Hit& t : hits) {
    EXPECT_EQ(s.h.vm().ToBool(s.h.Call(t.clip, "hitTest", {N(t.x), N(t.y), Value::Bool(true)})), t.want)
        << s.h.Text(t.clip) << " at " << t.x << "," << t.y;
  }

  // A clip that masked the depths above it as a clip layer stops doing so once it gets a
  // mask of its own: what it cut shows whole.
  Value layer = s.Square(s.root, "layer", 3, 0, 0, 50, 0x0000FF);
  Value above = s.Square(s.root, "above", 4, 0, 0, 100, 0x00FF00);
  static_cast<Instance*>(layer.AsObject())->place.clipDepth = 4;
  s.h.Set(content, "filters", Value::Obj(s.h.vm().NewArray()));
  EXPECT_EQ(s.Look({{10, 10}, {75, 75}}), "G.");
  s.h.Call(layer, "setMask", {mask});
  EXPECT_EQ(s.Look({{10, 10}, {75, 75}}), "GG");
  (void)above;
}

TEST(SwfScriptDisplay, TheRootsOwnPlacementAndColourApplyToEverything) {
  Stage s;
  s.Square(s.root, "square", 1, 20, 20, 20, 0xFF0000);
  const std::vector<std::pair<int, int>> pts = {{30, 30}, {60, 30}};
  struct Step {
    const char* what;
    std::function<void()> act;
    const char* look;
  } steps[] = {
      {"placed as drawn", [] {}, "R."},
      {"_root._x moves everything", [&] { s.h.Set(s.root, "_x", N(30)); }, ".R"},
      {"a Color on _root tints everything",
       [&] { s.h.Call(s.h.New("Color", {s.root}), "setRGB", {N(0x0000FF)}); }, ".B"},
      {"a Color with an empty path tints nothing",
       [&] { s.h.Call(s.h.New("Color", {s.h.Str("")}), "setRGB", {N(0x00FF00)}); }, ".B"},
      {"_root._visible hides everything", [&] { s.h.Set(s.root, "_visible", Value::Bool(false)); }, ".."},
  };
  for (const Step& st : steps) {
    SCOPED_TRACE(st.what);
    st.act();
    EXPECT_EQ(s.Look(pts), st.look);
  }
}

TEST(SwfScriptDisplay, ARegisteredClassComesWithItsSymbolUnderAnyExportedName) {
  // One sprite exported as "A" and as "B"; the class is registered for "B", the clip is
  // attached as "A".
  swfwriter::MovieWriter w(8, 100, 100, 12);
  const uint16_t sprite = w.BeginSprite();
  w.ShowFrame();
  w.EndSprite();
  w.ExportAssets({{sprite, "A"}, {sprite, "B"}});
  swfwriter::ActionWriter made;
  made.TraceString("made");
  swfwriter::ActionWriter a;
  a.PushString("f").DefineFunction("", {}, made).Op(0x1D);  // f = function () { trace("made") }
  a.PushString("f").Op(0x1C).PushString("prototype").Op(0x4E).PushString("kind").PushString("B class").Op(0x4F);
  a.PushString("f").Op(0x1C).PushString("B").PushInt(2).PushString("Object").Op(0x1C).PushString("registerClass");
  a.Op(0x52).Op(0x17);
  a.PushInt(1).PushString("x").PushString("A").PushInt(3).PushString("_root").Op(0x1C).PushString("attachMovie");
  a.Op(0x52).Op(0x17);
  a.PushString("x").Op(0x1C).PushString("kind").Op(0x4E).Trace();
  w.DoAction(a);
  w.ShowFrame();
  std::vector<std::string> traces = TracesOf(w.Finish());
  std::sort(traces.begin(), traces.end());
  EXPECT_EQ(traces, (std::vector<std::string>{"B class", "made"}));
}

TEST(SwfScriptDisplay, AttachMoviesInitObjectSizesTheFirstFramesContent) {
  // A symbol whose first frame holds a 20 x 20 square, attached with _width, _height or
  // neither in its init object: the content is there when they are set, so they scale it.
  struct Case {
    const char* prop;  // null: no size in the init object
    int value;
    const char* size;  // _width "," _height after the attach
  };
  const Case cases[] = {{nullptr, 0, "20,20"}, {"_width", 40, "40,20"}, {"_height", 10, "20,10"}};
  for (const Case& c : cases) {
    swfwriter::MovieWriter w(8, 100, 100, 12);
    swfwriter::ShapeBuilder square;
    square.SetFill1(square.AddFill(swfwriter::SolidFill({255, 0, 0, 255}))).Rect(0, 0, 400, 400);
    const uint16_t shape = w.DefineShape(square);
    const uint16_t sprite = w.BeginSprite();
    w.Place(1, shape);
    w.ShowFrame();
    w.EndSprite();
    w.ExportAssets({{sprite, "icon"}});
    swfwriter::ActionWriter a;
    // _root.attachMovie("icon", "x", 1, {_y: 30[, prop: value]})
    a.PushString("_y").PushInt(30);
    if (c.prop) a.PushString(c.prop).PushInt(c.value);
    a.PushInt(c.prop ? 2 : 1).Op(0x43);  // InitObject
    a.PushInt(1).PushString("x").PushString("icon").PushInt(4).PushString("_root").Op(0x1C).PushString("attachMovie");
    a.Op(0x52).Op(0x17);
    // trace(x._width + "," + x._height)
    a.PushString("x").Op(0x1C).PushString("_width").Op(0x4E).PushString(",").Op(0x47);
    a.PushString("x").Op(0x1C).PushString("_height").Op(0x4E).Op(0x47).Trace();
    w.DoAction(a);
    w.ShowFrame();
    EXPECT_EQ(TracesOf(w.Finish()), (std::vector<std::string>{c.size})) << (c.prop ? c.prop : "no size");
  }
}

TEST(SwfScriptDisplay, DepthsScriptsGiveWrapAsThirtyTwoBitIntegers) {
  struct Case {
    double given;
    double depth;  // NaN: no clip (the wrapped depth is outside the scripts' range)
  };
  const Case cases[] = {{4294967297.0, 1},  {4294967301.9, 5},  {-4294967294.0, 2}, {2147483648.0, NAN},
                        {4294967296.0 + 5, 5}, {-4294967296.0 + 3, 3}, {7.9, 7}};
  ScriptHost h;
  const Value root = Value::Obj(h.rt().RootInstance());
  int k = 0;
  for (const Case& c : cases) {
    const std::string name = "c" + std::to_string(k++);
    const Value clip = h.Call(root, "createEmptyMovieClip", {h.Str(name), N(c.given)});
    if (std::isnan(c.depth)) {
      EXPECT_TRUE(clip.IsUndefined()) << c.given;
      continue;
    }
    ASSERT_TRUE(clip.IsObject()) << c.given;
    EXPECT_EQ(h.vm().ToNumber(h.Call(clip, "getDepth")), c.depth) << c.given;
    EXPECT_EQ(h.Call(root, "getInstanceAtDepth", {N(c.given)}).AsObject(), clip.AsObject()) << c.given;
  }
}

}  // namespace
}  // namespace lumadex::swf::test
