// What scripts draw into clips: fills close where they started without a line along the
// closing edge, open fills show closed, gradients are made only from valid arguments, and
// every change gives the renderer a new picture.
#include <gtest/gtest.h>

#include <functional>

#include "player/swf/display/Drawing.h"
#include "tests/unit/swf/ScriptHost.h"

namespace lumadex::swf::test {
namespace {

struct Canvas {
  ScriptHost h;
  Value clip;
  Canvas() {
    clip = h.Call(Value::Obj(h.rt().RootInstance()), "createEmptyMovieClip", {h.Str("c"), Value::Number(1)});
    h.Keep("c", clip);
  }
  void Do(const std::string& method, std::vector<Value> args = {}) { h.Call(clip, method, std::move(args)); }
  void Do(const std::string& method, std::initializer_list<double> nums) {
    std::vector<Value> args;
    for (double n : nums) args.push_back(Value::Number(n));
    h.Call(clip, method, args);
  }
  std::shared_ptr<const Shape> Picture() {
    auto* inst = static_cast<Instance*>(clip.AsObject());
    return inst->drawing ? inst->drawing->Picture() : nullptr;
  }
};

// The paths of one style: fill k (1-based) or, with line, line style k.
std::vector<const ShapePath*> PathsOf(const Shape& s, uint32_t k, bool line) {
  std::vector<const ShapePath*> out;
  for (const auto& p : s.paths)
    if ((line ? p.line : p.fill1) == k) out.push_back(&p);
  return out;
}

TEST(SwfDrawing, FillsCloseWithoutALineAlongTheClosingEdge) {
  Canvas c;
  c.Do("lineStyle", {2});
  c.Do("beginFill", {0xFF0000, 50});
  c.Do("moveTo", {10, 10});
  c.Do("lineTo", {20, 10});
  c.Do("lineTo", {20, 20});
  // Open, the fill already shows closed.
  auto open = c.Picture();
  ASSERT_EQ(PathsOf(*open, 1, false).size(), 1u);
  EXPECT_EQ(PathsOf(*open, 1, false)[0]->edges.size(), 3u);
  c.Do("endFill");
  auto s = c.Picture();
  EXPECT_NE(s, open);   // a change is a new picture
  ASSERT_EQ(s->fills.size(), 1u);
  EXPECT_EQ(s->fills[0].color, (Rgba{255, 0, 0, 127}));
  auto fill = PathsOf(*s, 1, false);
  ASSERT_EQ(fill.size(), 1u);
  ASSERT_EQ(fill[0]->edges.size(), 3u);
  EXPECT_EQ(fill[0]->edges.back().x1, 200);   // back to (10, 10), in twips
  EXPECT_EQ(fill[0]->edges.back().y1, 200);
  auto lines = PathsOf(*s, 1, true);
  ASSERT_EQ(lines.size(), 1u);
  EXPECT_EQ(lines[0]->edges.size(), 2u);
  EXPECT_EQ(s->lines[0].width, 40);
  EXPECT_EQ(c.Picture(), s);   // no change, the same picture
  c.Do("clear");
  EXPECT_TRUE(c.Picture()->paths.empty());
}

TEST(SwfDrawing, GradientsNeedEveryPartValid) {
  struct Case {
    const char* name;
    std::function<std::vector<Value>(ScriptHost&)> args;
    bool makesGradient;
  };
  auto arr = [](ScriptHost& h, std::vector<double> v) {
    std::vector<Value> items;
    for (double d : v) items.push_back(Value::Number(d));
    return Value::Obj(h.vm().NewArray(items));
  };
  auto box = [](ScriptHost& h) {
    Value m = Value::Obj(h.vm().NewObject());
    h.Set(m, "matrixType", h.Str("box"));
    h.Set(m, "w", Value::Number(100));
    h.Set(m, "h", Value::Number(100));
    return m;
  };
  auto base = [&](ScriptHost& h, const char* type, std::vector<double> ratios) {
    return std::vector<Value>{h.Str(type), arr(h, {0xFF0000, 0x0000FF}), arr(h, {100, 100}), arr(h, ratios), box(h)};
  };
  const Case cases[] = {
      {"valid", [&](ScriptHost& h) { return base(h, "linear", {0, 255}); }, true},
      {"type is case-sensitive", [&](ScriptHost& h) { return base(h, "Linear", {0, 255}); }, false},
      {"ratio below range", [&](ScriptHost& h) { return base(h, "radial", {-1, 255}); }, false},
      {"ratio above range", [&](ScriptHost& h) { return base(h, "radial", {0, 256}); }, false},
      {"lengths differ", [&](ScriptHost& h) { return base(h, "linear", {0}); }, false},
      {"no matrix", [&](ScriptHost& h) { auto a = base(h, "linear", {0, 255}); a.pop_back(); return a; }, false},
  };
  for (const Case& k : cases) {
    Canvas c;
    c.Do("beginGradientFill", k.args(c.h));
    c.Do("moveTo", {0, 0});
    c.Do("lineTo", {50, 0});
    c.Do("lineTo", {50, 50});
    auto s = c.Picture();
    ASSERT_TRUE(s) << k.name;
    EXPECT_EQ(!s->fills.empty(), k.makesGradient) << k.name;
    if (k.makesGradient) {
      EXPECT_EQ(s->fills[0].type, FillStyle::kLinear);
      ASSERT_EQ(s->fills[0].stops.size(), 2u);
      EXPECT_EQ(s->fills[0].stops[1].ratio, 255);
      // The box of 100 pixels maps the gradient square onto it, centred at (50, 50).
      EXPECT_NEAR(s->fills[0].matrix.a, 100 / 1638.4, 1e-9);
      EXPECT_EQ(s->fills[0].matrix.tx, 1000);
    }
  }
}

}  // namespace
}  // namespace lumadex::swf::test
