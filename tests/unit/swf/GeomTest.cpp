// flash.geom from scripts: the methods of Point, Rectangle and ColorTransform (the movies'
// cases cover Matrix), and Transform, which reads and moves a real clip.
#include <gtest/gtest.h>

#include "tests/unit/swf/ScriptHost.h"

namespace lumadex::swf::test {
namespace {

// Each test runs in a fixture of its own, so it starts with a fresh ScriptHost and no clips or
// objects left from another test. Objects are built through the script classes' own constructors
// and compared as the text a script would see, so one string checks all the fields that text
// shows.
class Geom : public ::testing::Test {
 protected:
  // Finds the class by name under the script global flash.geom and constructs it with numeric
  // arguments. An empty list calls the constructor with no arguments at all, which the default
  // Point case depends on.
  Value Make(const std::string& cls, std::vector<double> args = {}) {
    std::vector<Value> values;
    for (double d : args) values.push_back(Value::Number(d));
    return h.vm().Construct(h.Get(h.Get(h.Global("flash"), "geom"), cls), avm1::Args(values));
  }
  Value Point(double x, double y) { return Make("Point", {x, y}); }
  // The parameter h hides the fixture's host h in here; Make still reaches the host through the
  // member.
  Value Rect(double x, double y, double w, double h) { return Make("Rectangle", {x, y, w, h}); }
  std::string Show(const Value& v) { return h.Text(v); }

  ScriptHost h;
};

TEST_F(Geom, PointMethods) {
  const Value p = Point(3, 4);
  EXPECT_EQ(Show(h.Get(p, "length")), "5");
  EXPECT_EQ(Show(h.Call(p, "add", {Point(1, 2)})), "(x=4, y=6)");
  EXPECT_EQ(Show(h.Call(p, "subtract", {Point(1, 2)})), "(x=2, y=2)");
  EXPECT_EQ(Show(h.Call(p, "equals", {Point(3, 4)})), "true");
  EXPECT_EQ(Show(h.Call(p, "equals", {h.Call(p, "clone")})), "true");
  EXPECT_EQ(Show(h.Call(p, "equals", {Rect(3, 4, 0, 0)})), "false");  // not a Point
  const Value pointClass = h.Get(h.Get(h.Global("flash"), "geom"), "Point");
  EXPECT_EQ(Show(h.Call(pointClass, "distance", {Point(0, 0), p})), "5");
  // The fraction weights the first point: 0.25 * 10 + 0.75 * 0 = 2.5. Weighting the second would
  // give 7.5.
  EXPECT_EQ(Show(h.Call(pointClass, "interpolate", {Point(10, 10), Point(0, 0), Value::Number(0.25)})),
            "(x=2.5, y=2.5)");
  // Changes p in place: length 5 becomes 10, so both coordinates double. The offset below starts
  // from (6, 8), not (3, 4).
  h.Call(p, "normalize", {Value::Number(10)});
  EXPECT_EQ(Show(p), "(x=6, y=8)");
  h.Call(p, "offset", {Value::Number(-6), Value::Number(1)});
  EXPECT_EQ(Show(p), "(x=0, y=9)");
  EXPECT_EQ(Show(Make("Point")), "(x=0, y=0)");
  // One argument is not treated like none: the zero defaults apply only to an empty call, and here
  // y stays undefined.
  EXPECT_EQ(Show(h.vm().Construct(h.Get(h.Get(h.Global("flash"), "geom"), "Point"), avm1::Args({Value::Number(1)}))),
            "(x=1, y=undefined)");
}

TEST_F(Geom, RectangleMethodsAndEdges) {
  const Value r = Rect(10, 20, 30, 40);
  EXPECT_EQ(Show(h.Get(r, "right")), "40");
  EXPECT_EQ(Show(h.Get(r, "bottomRight")), "(x=40, y=60)");
  EXPECT_EQ(Show(h.Call(r, "contains", {Value::Number(10), Value::Number(20)})), "true");
  EXPECT_EQ(Show(h.Call(r, "contains", {Value::Number(40), Value::Number(30)})), "false");  // right edge is out
  // r spans x 10 to 40 and y 20 to 60, so the overlap runs from (30, 50) to (40, 60).
  EXPECT_EQ(Show(h.Call(r, "intersection", {Rect(30, 50, 100, 100)})), "(x=30, y=50, w=10, h=10)");
  EXPECT_EQ(Show(h.Call(r, "intersection", {Rect(100, 100, 5, 5)})), "(x=0, y=0, w=0, h=0)");
  EXPECT_EQ(Show(h.Call(r, "intersects", {Rect(40, 20, 5, 5)})), "false");  // touching only
  EXPECT_EQ(Show(h.Call(r, "union", {Rect(0, 0, 5, 5)})), "(x=0, y=0, w=40, h=60)");
  // A zero width alone makes a rectangle empty, even with height 5.
  EXPECT_EQ(Show(h.Call(r, "union", {Rect(0, 0, 0, 5)})), "(x=10, y=20, w=30, h=40)");  // empty adds nothing
  EXPECT_EQ(Show(h.Call(r, "containsRectangle", {Rect(10, 20, 30, 40)})), "true");
  // From here on r is modified, and each step builds on the last. The right edge stays at 40, so
  // the width grows from 30 to 40.
  h.Set(r, "left", Value::Number(0));  // moves the left edge only
  EXPECT_EQ(Show(r), "(x=0, y=20, w=40, h=40)");
  h.Set(r, "bottom", Value::Number(30));
  EXPECT_EQ(Show(r), "(x=0, y=20, w=40, h=10)");
  // Each side moves out, so the size grows by twice the amount: w 40 + 2, h 10 + 4.
  h.Call(r, "inflate", {Value::Number(1), Value::Number(2)});
  EXPECT_EQ(Show(r), "(x=-1, y=18, w=42, h=14)");
  h.Call(r, "setEmpty");
  EXPECT_EQ(Show(h.Call(r, "isEmpty")), "true");
}

TEST_F(Geom, ColorTransformConcatAppliesTheArgumentFirst) {
  const Value a = Make("ColorTransform", {0.5, 1, 1, 1, 10, 0, 0, 0});
  h.Call(a, "concat", {Make("ColorTransform", {2, 1, 1, 1, 20, 0, 0, 0})});
  // x -> 2x + 20, then -> 0.5 (2x + 20) + 10 = x + 20
  EXPECT_EQ(Show(h.Get(a, "redMultiplier")), "1");
  // Only the offset reveals the order: 0.5 * 20 + 10 = 20, while the reverse would give 2 * 10 +
  // 20 = 40. The multiplier is 1 either way.
  EXPECT_EQ(Show(h.Get(a, "redOffset")), "20");
  // Setting rgb replaces the colour channels with a fixed colour, so their multipliers drop to 0
  // while alpha keeps its own.
  h.Set(a, "rgb", Value::Number(0x123456));
  EXPECT_EQ(Show(h.Get(a, "rgb")), std::to_string(0x123456));
  EXPECT_EQ(Show(h.Get(a, "greenMultiplier")), "0");
  EXPECT_EQ(Show(h.Get(a, "alphaMultiplier")), "1");
}

TEST_F(Geom, TransformReadsAndMovesItsClip) {
  const Value root = Value::Obj(h.rt().RootInstance());
  const Value clip = h.Call(root, "createEmptyMovieClip", {h.Str("c"), Value::Number(1)});
  h.Set(clip, "_x", Value::Number(15));
  h.Set(clip, "_xscale", Value::Number(200));
  const Value t = h.Get(clip, "transform");
  EXPECT_EQ(Show(h.Get(t, "matrix")), "(a=2, b=0, c=0, d=1, tx=15, ty=0)");

  // The arguments are a, b, c, d, tx, ty: d = 3 reads back as a _yscale of 300, and ty as _y.
  h.Set(t, "matrix", Make("Matrix", {1, 0, 0, 3, 7, 9}));
  EXPECT_EQ(Show(h.Get(clip, "_y")), "9");
  EXPECT_EQ(Show(h.Get(clip, "_yscale")), "300");

  h.Set(t, "colorTransform", Make("ColorTransform", {1, 1, 1, 0.5, 0, 0, 0, 0}));
  EXPECT_EQ(Show(h.Get(clip, "_alpha")), "50");
  EXPECT_EQ(Show(h.Get(h.Get(t, "concatenatedColorTransform"), "alphaMultiplier")), "0.5");

  // Takes depth 2 because a clip created at depth 1 would replace the first one.
  const Value other = h.Call(root, "createEmptyMovieClip", {h.Str("d"), Value::Number(2)});
  h.Set(other, "transform", t);  // copies the matrix and colour
  // 7 is the tx assigned through the matrix above, not the 15 first set through _x.
  EXPECT_EQ(Show(h.Get(other, "_x")), "7");
  EXPECT_EQ(Show(h.Get(other, "_alpha")), "50");
}

}  // namespace
}  // namespace lumadex::swf::test
