// Display properties as scripts set and read them: a mirrored clip reads as turned, not
// as negatively scaled; _width and _height of a turned clip change the scales as Flash
// changes them; values that give no number leave a property as it is.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "tests/unit/swf/ScriptHost.h"

namespace lumadex::swf::test {
namespace {

Value N(double d) { return Value::Number(d); }

// A clip holding a filled box 200 by 100 pixels from its origin.
Value Box(ScriptHost& h) {
  Value c = h.Call(Value::Obj(h.rt().RootInstance()), "createEmptyMovieClip", {h.Str("box"), N(1)});
  h.Call(c, "beginFill", {N(0xff0000)});
  h.Call(c, "moveTo", {N(0), N(0)});
  h.Call(c, "lineTo", {N(200), N(0)});
  h.Call(c, "lineTo", {N(200), N(100)});
  h.Call(c, "lineTo", {N(0), N(100)});
  h.Call(c, "endFill");
  return c;
}

double Num(ScriptHost& h, const Value& o, const std::string& name) { return h.vm().ToNumber(h.Get(o, name)); }

TEST(SwfDisplayProperties, AMirroredClipReadsAsTurnedAndKeepsItsMirror) {
  ScriptHost h;
  Value clip = Box(h);
  Value t = h.Get(clip, "transform");
  Value matrixClass = h.Get(h.Get(h.Global("flash"), "geom"), "Matrix");
  h.Set(t, "matrix", h.vm().Construct(matrixClass, avm1::Args({N(-1), N(0), N(0), N(1), N(0), N(0)})));
  EXPECT_DOUBLE_EQ(Num(h, clip, "_rotation"), 180);
  EXPECT_DOUBLE_EQ(Num(h, clip, "_xscale"), 100);
  EXPECT_DOUBLE_EQ(Num(h, clip, "_yscale"), 100);
  // Scaling keeps the mirror: the box still extends to the left of its origin.
  h.Set(clip, "_xscale", N(50));
  Value m = h.Get(h.Get(clip, "transform"), "matrix");
  EXPECT_NEAR(Num(h, m, "a"), -0.5, 1e-9);
  EXPECT_NEAR(Num(h, m, "d"), 1, 1e-9);
}

TEST(SwfDisplayProperties, WidthAndHeightOfATurnedClip) {
  struct Case {
    double rotation;
    const char* property;
    double value, xscale, yscale;
  };
  // The box is 200 by 100; it starts at _xscale 100, _yscale 200.
  const Case cases[] = {
      {0, "_width", 100, 50, 200},     // unturned: only the named axis changes
      {0, "_height", 50, 100, 50},
      {90, "_width", 50, 50, 100},     // turned a quarter: the other axis takes the old x scale
      {-90, "_height", 50, 200, 25},   // ... or the old y scale, and the named one fills as if uniform
      {180, "_width", 100, 50, 200},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(std::string(c.property) + " at " + std::to_string(c.rotation));
    ScriptHost h;
    Value clip = Box(h);
    h.Set(clip, "_yscale", N(200));
    h.Set(clip, "_rotation", N(c.rotation));
    h.Set(clip, c.property, N(c.value));
    EXPECT_NEAR(Num(h, clip, "_xscale"), c.xscale, 1e-9);
    EXPECT_NEAR(Num(h, clip, "_yscale"), c.yscale, 1e-9);
  }
}

TEST(SwfDisplayProperties, ValuesWithoutANumberLeaveAPropertyInEveryVersion) {
  struct Case {
    const char* property;
    Value start, value;
    std::string expected;
  };
  for (int version : {6, 8}) {
    ScriptHost h({}, {}, version);
    const Case cases[] = {
        {"_x", N(10), Value::Undefined(), "10"},
        {"_x", N(10), Value::Null(), "10"},
        {"_x", N(10), h.Str("abc"), "10"},
        {"_x", N(10), h.Str("5"), "5"},
        {"_alpha", N(25), Value::Undefined(), "25"},
        {"_rotation", N(30), Value::Null(), "30"},
        {"_visible", Value::Bool(true), Value::Undefined(), "true"},
        {"_visible", Value::Bool(true), Value::Null(), "true"},
        {"_visible", Value::Bool(true), h.Str("false"), "true"},
        {"_visible", Value::Bool(true), h.Str("0000"), "false"},
        {"_visible", Value::Bool(false), h.Str("1"), "true"},
        {"_visible", Value::Bool(false), h.New("Object"), "false"},
    };
    Value clip = Box(h);
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(c.property) + " = " + h.Text(c.value) + " in SWF " + std::to_string(version));
      h.Set(clip, c.property, c.start);
      h.Set(clip, c.property, c.value);
      EXPECT_EQ(h.Text(h.Get(clip, c.property)), c.expected);
    }
  }
}

}  // namespace
}  // namespace lumadex::swf::test
