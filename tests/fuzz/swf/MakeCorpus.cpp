// Writes the fuzzers' seed movies: one small movie per feature, so that mutations start
// from every tag parser and every drawing path. Run: make_swf_corpus OUT_DIR
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "player/swfwriter/SwfWriter.h"

using namespace lumadex::swfwriter;

namespace {

void Save(const std::string& dir, const std::string& name, const std::vector<uint8_t>& swf) {
  std::ofstream f(dir + "/" + name + ".swf", std::ios::binary);
  f.write(reinterpret_cast<const char*>(swf.data()), static_cast<std::streamsize>(swf.size()));
}

// AddFill and AddLine return the indices that SetFill1 and SetLine select, and the selection has
// to come before Rect draws its edges. In twips, 20 to a pixel, the box is 20 by 15 pixels.
ShapeBuilder Box(Rgba c) {
  ShapeBuilder s;
  s.SetFill1(s.AddFill(SolidFill(c))).SetLine(s.AddLine(Line(40, {0, 0, 0, 255}))).Rect(0, 0, 400, 300);
  return s;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_swf_corpus OUT_DIR\n");
    return 2;
  }
  const std::string dir = argv[1];
  std::vector<uint8_t> rgba(8 * 8 * 4);
  // 37 is odd, so the 256 bytes take each value from 0 to 255 once and no two pixels match: the
  // first is 0, 37, 74, 111, the second 148, 185, 222, 3.
  for (size_t i = 0; i < rgba.size(); ++i) rgba[i] = static_cast<uint8_t>(i * 37);
  {
    MovieWriter w(8, 48, 32, 12);
    ShapeBuilder s;
    s.SetFill1(s.AddFill(LinearGradient(GradientBox(0, 0, 400, 300), {{0, {255, 0, 0, 255}}, {255, {0, 0, 255, 128}}}, 1)));
    s.Circle(200, 150, 120);
    // Starts new style lists inside the same shape, so the indices used from here on come from the
    // AddFill and AddLine calls after it.
    s.NewStyles();
    s.SetFill0(s.AddFill(FocalGradient(GradientBox(0, 0, 400, 300), {{0, {0, 0, 0, 255}}, {255, {255, 255, 255, 255}}}, 0.5f, 2, 1)));
    s.SetLine(s.AddLine(Line(0, {0, 255, 0, 255}))).MoveTo(10, 10).CurveTo(100, 0, 200, 100).LineTo(10, 10);
    // Focal gradients exist only in the fourth version of the shape tag, hence the 4.
    uint16_t id = w.DefineShape(s, 4);
    w.Place(1, id);
    w.ShowFrame();
    Save(dir, "shapes", w.Finish(true));
  }
  {
    MovieWriter w(6, 48, 32, 12);
    uint16_t a = w.DefineShape(Box({255, 0, 0, 255}));
    // Until EndSprite, Place and ShowFrame build the sprite's own timeline, whose depth 1 is
    // separate from that of the main movie.
    uint16_t sp = w.BeginSprite();
    w.Place(1, a);
    w.ShowFrame();
    PlaceSpec mv;
    mv.depth = 1;
    mv.move = true;
    mv.matrix = Matrix::Translate(100, 0);
    w.Place(mv);
    w.DoAction(ActionWriter().Stop());
    w.ShowFrame();
    w.EndSprite();
    PlaceSpec mask;
    mask.depth = 1;
    mask.charId = a;
    // The shape at depth 1 masks what lies above it up to depth 3, so the sprite at depth 2 is
    // clipped.
    mask.clipDepth = 3;
    w.Place(mask);
    PlaceSpec s;
    s.depth = 2;
    s.charId = sp;
    s.name = "mc";
    CxForm cx;
    cx.rm = 0.5f;
    cx.aa = -20;
    s.cx = cx;
    w.Place(s);
    w.FrameLabel("a");
    ActionWriter act;
    // The label is created before its position is known: If(l) can jump forward over the trace, to
    // where Bind(l) fixes it.
    int l = act.Label();
    act.PushString("mc").SetTarget2().GotoFrame(1).SetTarget("").PushString("v").PushInt(3).Op(0x1D);
    act.PushString("v").Op(0x1C).PushInt(2).Op(0x48).If(l).TraceString("x").Bind(l);
    w.DoAction(act);
    w.ShowFrame();
    w.Remove(2);
    w.DoAction(ActionWriter().PushString("a").GotoFrame2(true));
    w.ShowFrame();
    Save(dir, "timeline", w.Finish());
  }
  {
    MovieWriter w(8, 48, 32, 12);
    uint16_t a = w.DefineShape(Box({0, 255, 0, 255}));
    uint16_t b = w.DefineButton2({{0x0f, a, 1, {}, {}}}, {{0x0800, ActionWriter().TraceString("c").Play().Finish()}});
    w.Place(1, b);
    uint16_t m1 = w.DefineBitsLossless(8, 8, rgba, true, 5);
    uint16_t m2 = w.DefineBitsLossless(8, 8, rgba, false, 3);
    // JPEG holds no alpha, so the tag carries it apart, one byte per pixel: 64 for 8 by 8.
    uint16_t m3 = w.DefineBitsJpeg3(MovieWriter::EncodeJpeg(8, 8, rgba), std::vector<uint8_t>(64, 128));
    // k is depth, offset and flag selector at once. It starts at 2 because the button holds depth
    // 1; 2, 3 and 4 give the flag pairs true/true, false/false and false/true.
    int k = 2;
    for (uint16_t bm : {m1, m2, m3}) {
      ShapeBuilder s;
      s.SetFill1(s.AddFill(BitmapFill(bm, Matrix::Scale(20, 20), k == 2, k != 3))).Rect(0, 0, 300, 300);
      w.Place(static_cast<uint16_t>(k), w.DefineShape(s), Matrix::Translate(k * 100.0, 0));
      ++k;
    }
    w.ShowFrame();
    Save(dir, "bitmaps-buttons", w.Finish());
  }
  {
    MovieWriter w(8, 48, 32, 12);
    std::vector<GlyphSpec> glyphs(2);
    glyphs[0].code = 'A';
    glyphs[0].advance = 600;
    // Glyph shapes have no style list; fill 1 just marks the inside. Y grows downwards, so the
    // letter rises from the baseline at 0 to -700.
    glyphs[0].shape.SetFill1(1).MoveTo(0, 0).LineTo(300, -700).LineTo(600, 0).LineTo(0, 0);
    glyphs[1].code = 'B';
    glyphs[1].advance = 600;
    glyphs[1].shape.SetFill1(1).Rect(0, -700, 500, 700);
    uint16_t f2 = w.DefineFont("F", glyphs, 2);
    uint16_t f1 = w.DefineFont("G", glyphs, 1);
    uint16_t t = w.DefineText({0, 800, -300, 100}, {}, {{f2, {0, 0, 0, 255}, 0, 0, 240, {{0, 200}, {1, 200}}},
                                                        {f1, {255, 0, 0, 255}, 0, 300, 120, {{1, 100}}}}, true);
    w.Place(1, t, Matrix::Translate(20, 300));
    EditTextSpec e;
    e.bounds = {0, 900, 0, 600};
    e.text = "AB x <b>y</b>";
    e.html = true;
    e.wordWrap = true;
    w.Place(2, w.DefineEditText(e));
    ShapeBuilder m1, m2;
    m1.SetFill1(m1.AddFill(SolidFill({255, 0, 0, 255}))).Rect(0, 0, 200, 200);
    m2.SetFill1(m2.AddFill(SolidFill({0, 0, 255, 128}))).Rect(100, 100, 300, 50);
    PlaceSpec mp;
    mp.depth = 3;
    // Both shapes have one fill and one rectangle, so styles and edges pair up. Ratio 30000 of
    // 65535 is about 46 percent of the way: the width of 200 has grown to about 246.
    mp.charId = w.DefineMorphShape(m1, m2, 1);
    mp.ratio = 30000;
    w.Place(mp);
    w.ShowFrame();
    Save(dir, "text-morph", w.Finish(true));
  }
  {
    // Text fields in system and embedded fonts: HTML with paragraph formats, a password
    // field, autoSize, kerning, and a Chinese system font.
    MovieWriter w(8, 48, 32, 12);
    std::vector<GlyphSpec> glyphs(3);
    const char32_t codes[3] = {U'a', U'b', U'中'};
    for (int i = 0; i < 3; ++i) {
      glyphs[i].code = static_cast<uint16_t>(codes[i]);
      // Version 3 fonts use units 20 times finer, 20480 to the em, so the first two glyphs are
      // half an em wide and the third a full em.
      glyphs[i].advance = static_cast<int16_t>(i == 2 ? 20480 : 10240);
      glyphs[i].shape.SetFill1(1).Rect(0, -14000, 9000, 14000);
    }
    FontOptions o;
    o.kerning = {{'a', 'b', -2000}};
    uint16_t f3 = w.DefineFont("K", glyphs, 3, 16000, 4480, o);
    EditTextSpec html;
    html.bounds = {0, 900, 0, 600};
    html.fontId = f3;
    html.html = true;
    html.multiline = true;
    html.wordWrap = true;
    html.autoSize = true;
    html.text = "<textformat leftmargin=\"2\" indent=\"-1\" tabstops=\"4,8\"><p align=\"justify\">ab\tba <font "
                "kerning=\"1\" letterSpacing=\"1.5\">abab</font></p><li>\xe4\xb8\xad</li></textformat>";
    w.Place(1, w.DefineEditText(html));
    EditTextSpec secret;
    secret.bounds = {0, 600, 0, 300};
    secret.deviceFont = "\xe5\xae\x8b\xe4\xbd\x93";
    secret.password = true;
    secret.border = true;
    // Three ASCII letters and one three-byte character are four characters in six bytes, so the
    // text just fills this limit when characters are counted.
    secret.maxLength = 4;
    secret.text = "abc\xe4\xb8\xad";
    secret.useOutlines = false;
    w.Place(2, w.DefineEditText(secret), Matrix::Translate(0, 300));
    w.ShowFrame();
    Save(dir, "text-fields", w.Finish(true));
  }
  return 0;
}
