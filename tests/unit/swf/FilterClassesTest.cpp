// flash.filters objects given to a clip through MovieClip.filters: what the renderer is
// handed (the movies' cases only see the script side), and that scripts work on copies;
// and a scroll rectangle a script sets, as drawn.
#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

#include "player/swf/model/Effects.h"
#include "player/swf/render/Bitmap.h"
#include "player/swf/render/Renderer.h"
#include "tests/unit/swf/ScriptHost.h"

namespace lumadex::swf::test {
namespace {

// Filter objects are built by calling the flash.filters constructors in a script host, assigned to
// the root clip as a script would assign them, and then checked in the native list that the
// renderer reads. Make() and List() build the script side, and Drawn() looks at the native side of
// the same root instance, so a test sets "filters" first and reads Drawn() after. The host is a
// member of the fixture, which gtest creates anew for each test, so no filters carry over. The
// last test goes on to pixels and renders the clip itself.
class FilterClasses : public ::testing::Test {
 protected:
  Value Make(const std::string& cls, std::vector<Value> args = {}) {
    const Value ctor = h.Get(h.Get(h.Global("flash"), "filters"), cls);
    return h.vm().Construct(ctor, avm1::Args(args));
  }
  Value List(std::vector<Value> items) { return Value::Obj(h.vm().NewArray(items)); }
  static Value N(double d) { return Value::Number(d); }
  Value Root() { return Value::Obj(h.rt().RootInstance()); }
  // This is a reference to the live list, not a copy. Take elements from it after assigning
  // "filters", and do not hold them across another assignment.
  const std::vector<Filter>& Drawn() { return h.rt().RootInstance()->place.effects.filters; }

  ScriptHost h;
};

TEST_F(FilterClasses, TheClipDrawsTheFiltersAScriptGivesIt) {
  const Value blur = Make("BlurFilter", {N(8), N(6.5), N(2)});
  const Value glow = Make("GlowFilter", {N(0x00FF00), N(0.5), N(3), N(3), N(2), N(1), Value::Bool(true)});
  const Value shadow = Make("DropShadowFilter", {N(5), N(90)});
  h.Set(shadow, "hideObject", Value::Bool(true));
  // Six entries go in and three come out. The null, the string and the plain object are skipped
  // without leaving gaps, so the shadow, sixth here, is Drawn()[2].
  h.Set(Root(), "filters", List({blur, Value::Null(), h.Str("glow"), glow, Value::Obj(h.vm().NewObject()), shadow}));
  ASSERT_EQ(Drawn().size(), 3u);  // what is not a filter is left out
  EXPECT_EQ(Drawn()[0].type, FilterType::kBlur);
  EXPECT_FLOAT_EQ(Drawn()[0].blurY, 6.5f);
  EXPECT_EQ(Drawn()[0].passes, 2);
  EXPECT_EQ(Drawn()[1].type, FilterType::kGlow);
  // Alpha 0.5 becomes 127: 0.5 * 255 = 127.5 is cut, not rounded.
  EXPECT_EQ(Drawn()[1].color, (Rgba{0, 255, 0, 127}));
  EXPECT_TRUE(Drawn()[1].inner);
  EXPECT_FLOAT_EQ(Drawn()[1].strength, 2);
  // Scripts give the angle in degrees, and the renderer's filter holds radians.
  EXPECT_NEAR(Drawn()[2].angle, M_PI / 2, 1e-6);
  // hideObject arrives inverted, as compositeSource.
  EXPECT_FALSE(Drawn()[2].compositeSource);

  h.Set(Root(), "filters", Value::Null());
  EXPECT_TRUE(Drawn().empty());
}

TEST_F(FilterClasses, ScriptsReadAndChangeCopies) {
  const Value blur = Make("BlurFilter", {N(8), N(8), N(1)});
  h.Set(Root(), "filters", List({blur}));
  h.Set(blur, "blurX", N(30));  // the clip took a copy
  EXPECT_FLOAT_EQ(Drawn()[0].blurX, 8);
  const Value read = h.Get(h.Get(Root(), "filters"), "0");
  h.Set(read, "blurX", N(40));  // and gives copies
  EXPECT_FLOAT_EQ(Drawn()[0].blurX, 8);
  // Two reads give two different objects, so a change to one cannot show in the other either.
  EXPECT_NE(read.AsObject(), h.Get(h.Get(Root(), "filters"), "0").AsObject());
  EXPECT_EQ(h.vm().ToNumber(h.Get(h.Get(h.Get(Root(), "filters"), "0"), "blurX")), 8);
}

TEST_F(FilterClasses, WhatScriptsCanHoldIsMadeDrawable) {
  // A kernel shorter or longer than its sides, with entries that are not numbers.
  const Value conv = Make("ConvolutionFilter", {N(3), N(2), List({N(1), h.Str("x"), N(2), N(3), N(4), N(5), N(6), N(7)})});
  // One value is given for a matrix of 20. The entries left out must become finite numbers, since
  // a NaN would spread into the pixels.
  const Value matrix = Make("ColorMatrixFilter", {List({N(2)})});
  const Value gradient = Make("GradientBevelFilter", {N(4), N(45), List({N(0xFF0000), N(0x0000FF)}),
                                                      List({N(1), N(0.5)}), List({N(0), N(255)})});
  h.Set(Root(), "filters", List({conv, matrix, gradient}));
  ASSERT_EQ(Drawn().size(), 3u);
  const Filter& c = Drawn()[0];
  // The sides ask for 3 * 2 = 6 entries, so the last two of the eight are dropped. "x" becomes 0
  // and keeps its place, which leaves 5 at index 5.
  ASSERT_EQ(c.kernel.size(), 6u);
  EXPECT_EQ(c.kernel[1], 0.0f);
  EXPECT_EQ(c.kernel[5], 5.0f);
  for (float m : Drawn()[1].matrix) EXPECT_TRUE(std::isfinite(m));
  EXPECT_EQ(Drawn()[1].matrix[0], 2.0f);
  const Filter& g = Drawn()[2];
  ASSERT_EQ(g.stops.size(), 2u);
  EXPECT_EQ(g.stops[0].color, (Rgba{255, 0, 0, 255}));
  // Here alpha 0.5 becomes 128, rounded up, unlike the 127 of the glow's single colour above.
  EXPECT_EQ(g.stops[1].color, (Rgba{0, 0, 255, 128}));
  EXPECT_EQ(g.stops[1].ratio, 255);
  // The constructor call names no type, and the bevel comes out as an inner one.
  EXPECT_TRUE(g.inner);
}

TEST_F(FilterClasses, ADisplacementMapDrawsFromTheBitmapItNames) {
  const Value flash = h.Global("flash");
  const Value bmd = h.vm().Construct(h.Get(h.Get(flash, "display"), "BitmapData"), avm1::Args(std::vector<Value>{N(4), N(3)}));
  const Value at = h.vm().Construct(h.Get(h.Get(flash, "geom"), "Point"), avm1::Args(std::vector<Value>{N(1.5), N(-2)}));
  h.Set(Root(), "filters", List({Make("DisplacementMapFilter", {bmd, at, N(1), N(2), N(10), N(-5)})}));
  ASSERT_EQ(Drawn().size(), 1u);
  const Filter& d = Drawn()[0];
  ASSERT_TRUE(d.map);
  EXPECT_EQ(d.map->width, 4);
  // The point's 1.5 is cut to 1.
  EXPECT_EQ(d.mapX, 1.0f);  // whole pixels
  EXPECT_EQ(d.mapY, -2.0f);
  EXPECT_EQ(d.componentX, 1);
  EXPECT_EQ(d.componentY, 2);
  EXPECT_EQ(d.scaleY, -5.0f);
  // The pixels are the bitmap's own: what a script draws (or disposes) shows.
  const uint64_t serial = d.map->serial;
  h.Call(bmd, "setPixel32", {N(0), N(0), N(0xFF00FF00)});
  EXPECT_NE(Drawn()[0].map->serial, serial);
  // The filter still holds the map after the bitmap is disposed of, now with a width of 0, so
  // drawing code has to expect an empty map.
  h.Call(bmd, "dispose");
  EXPECT_EQ(Drawn()[0].map->width, 0);
}

TEST_F(FilterClasses, AScrollRectangleShowsItsPartOfTheClipAtTheClipsPlace) {
  // A clip showing a bitmap, red with a blue square beside, seen through (50, 0, 20, 20).
  const Value clip = h.Call(Root(), "createEmptyMovieClip", {h.Str("c"), N(1)});
  const Value flash = h.Global("flash");
  const Value bmd = h.vm().Construct(h.Get(h.Get(flash, "display"), "BitmapData"),
                                     avm1::Args(std::vector<Value>{N(100), N(50), Value::Bool(false), N(0xFF0000)}));
  const Value rectCtor = h.Get(h.Get(flash, "geom"), "Rectangle");
  auto rect = [&](double x, double y, double w, double hh) {
    return h.vm().Construct(rectCtor, avm1::Args(std::vector<Value>{N(x), N(y), N(w), N(hh)}));
  };
  // The bitmap is now red for x 0 to 49 and blue for 50 to 99.
  h.Call(bmd, "fillRect", {rect(50, 0, 50, 50), N(0x0000FF)});
  h.Call(clip, "attachBitmap", {bmd, N(1)});
  h.Set(clip, "_x", N(10));
  h.Set(clip, "_y", N(10));
  // The rectangle's corner (50, 0) lands on the clip's position (10, 10), so the visible part
  // covers 10 to 29 both ways. Stage x 12 shows bitmap x 52, which is blue, and 32 is already
  // outside.
  h.Set(clip, "scrollRect", rect(50, 0, 20, 20));
  EXPECT_EQ(h.Text(h.Get(clip, "scrollRect")), "(x=50, y=0, w=20, h=20)");

  Renderer r(h.rt().movieShared());
  std::vector<uint8_t> px(100 * 100 * 4);
  r.Render(h.rt(), px.data(), 100, 100, 400);
  auto at = [&](int x, int y) {
    uint32_t v;
    // Copying the four bytes avoids reading them through a pointer of another type; the mask then
    // drops alpha and leaves 0xRRGGBB.
    std::memcpy(&v, &px[(static_cast<size_t>(y) * 100 + x) * 4], 4);
    return v & 0xffffff;
  };
  EXPECT_EQ(at(12, 12), 0x0000FFu);  // the blue square's corner, at the clip's place
  EXPECT_EQ(at(28, 28), 0x0000FFu);
  EXPECT_EQ(at(32, 15), 0xFFFFFFu);  // cut to the rectangle's width
  EXPECT_EQ(at(15, 32), 0xFFFFFFu);
  EXPECT_EQ(at(5, 5), 0xFFFFFFu);

  // Drawn on a layer of its own (any filter), the same.
  h.Set(clip, "filters", List({Make("BlurFilter", {N(0), N(0), N(1)})}));
  r.Render(h.rt(), px.data(), 100, 100, 400);
  EXPECT_EQ(at(12, 12), 0x0000FFu);
  EXPECT_EQ(at(28, 28), 0x0000FFu);
  EXPECT_EQ(at(32, 15), 0xFFFFFFu);
  // The filter goes first, so that the last rendering tests the removal of the rectangle alone.
  h.Set(clip, "filters", List({}));

  // Null takes the rectangle away, and the bitmap shows from its own origin again: stage x 12 is
  // bitmap x 2, red, and 62 is 52, blue.
  h.Set(clip, "scrollRect", Value::Null());
  EXPECT_TRUE(h.Get(clip, "scrollRect").IsUndefined());
  r.Render(h.rt(), px.data(), 100, 100, 400);
  EXPECT_EQ(at(12, 12), 0xFF0000u);
  EXPECT_EQ(at(62, 12), 0x0000FFu);
}

}  // namespace
}  // namespace lumadex::swf::test
