// Text fields as scripts drive them, where no movie of the conformance set shows it: a
// field's variable follows the text a script gives either of them, style sheets style the
// HTML text set after them, and createTextField answers by the movie's version.
#include <gtest/gtest.h>

#include "player/swf/text/TextField.h"
#include "tests/unit/swf/ScriptHost.h"

namespace lumadex::swf::test {
namespace {

Value Root(ScriptHost& h) { return Value::Obj(h.rt().RootInstance()); }

Value MakeField(ScriptHost& h, const std::string& name = "f") {
  std::vector<Value> args{h.Str(name), Value::Number(1), Value::Number(10), Value::Number(20), Value::Number(100),
                          Value::Number(30)};
  h.Call(Root(h), "createTextField", args);
  return h.Get(Root(h), name);
}

TEST(SwfTextFieldClass, VariableAndTextFollowEachOther) {
  ScriptHost h;
  Value f = MakeField(h);
  h.Set(f, "variable", h.Str("shown"));
  // A variable not yet set takes the field's text; then each side takes the other's.
  h.Set(f, "text", h.Str("from the field"));
  EXPECT_EQ(h.Text(h.Get(Root(h), "shown")), "from the field");
  h.Set(Root(h), "shown", h.Str("from the variable"));
  h.Tick();
  EXPECT_EQ(h.Text(h.Get(f, "text")), "from the variable");
  // Without focus, the caret is at the start: replaceSel inserts there.
  h.Call(f, "replaceSel", {h.Str("!")});
  EXPECT_EQ(h.Text(h.Get(Root(h), "shown")), "!from the variable");
}

TEST(SwfTextFieldClass, StyleSheetStylesHtmlTextSetAfterIt) {
  ScriptHost h;
  Value f = MakeField(h);
  h.Set(f, "html", Value::Bool(true));
  Value css = h.vm().Construct(h.Get(h.Global("TextField"), "StyleSheet"), avm1::Args());
  h.Keep("css", css);
  EXPECT_FALSE(h.vm().ToBool(h.Call(css, "parseCSS", {h.Str(".warn { color: #FF0000")})));
  EXPECT_EQ(h.Text(h.Call(css, "getStyleNames")), "");
  ASSERT_TRUE(h.vm().ToBool(
      h.Call(css, "parseCSS", {h.Str(".warn { color: #FF0000; font-weight: bold } p { font-size: 20px }")})));
  EXPECT_EQ(h.Text(h.Get(h.Call(css, "getStyle", {h.Str(".warn")}), "fontWeight")), "bold");
  EXPECT_TRUE(h.Call(css, "getStyle", {h.Str(".none")}).IsNull());
  h.Set(f, "styleSheet", css);
  h.Set(f, "htmlText", h.Str("<p>plain <span class=\"warn\">red</span></p>"));
  struct Case {
    double at;
    double color, size;
    bool bold;
  } cases[] = {{0, 0, 20, false}, {7, 0xff0000, 20, true}};
  for (const Case& c : cases) {
    SCOPED_TRACE(c.at);
    Value tf = h.Call(f, "getTextFormat", {Value::Number(c.at)});
    EXPECT_EQ(h.vm().ToNumber(h.Get(tf, "color")), c.color);
    EXPECT_EQ(h.vm().ToNumber(h.Get(tf, "size")), c.size);
    EXPECT_EQ(h.vm().ToBool(h.Get(tf, "bold")), c.bold);
  }
}

TEST(SwfTextFieldClass, CreateTextFieldGivesTheFieldFromVersion8) {
  for (int version : {7, 8}) {
    SCOPED_TRACE(version);
    ScriptHost h({}, {}, version);
    std::vector<Value> args{h.Str("f"), Value::Number(3), Value::Number(10), Value::Number(20), Value::Number(100),
                            Value::Number(30)};
    Value got = h.Call(Root(h), "createTextField", args);
    Value f = h.Get(Root(h), "f");
    EXPECT_EQ(got.IsObject(), version >= 8);
    EXPECT_EQ(h.vm().ToNumber(h.Call(f, "getDepth")), 3);
    EXPECT_EQ(h.vm().ToNumber(h.Get(f, "_x")), 10);
    EXPECT_EQ(h.vm().ToNumber(h.Get(f, "_width")), 100);
    // A field's _width is its box, not a scale of its text.
    h.Set(f, "_width", Value::Number(50));
    EXPECT_EQ(h.vm().ToNumber(h.Get(f, "_xscale")), 100);
    EXPECT_EQ(h.vm().ToNumber(h.Get(f, "_width")), 50);
    h.Call(f, "removeTextField");
    EXPECT_TRUE(h.Get(Root(h), "f").IsUndefined());
  }
}

}  // namespace
}  // namespace lumadex::swf::test
