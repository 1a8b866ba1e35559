// Text layout without pixels: positions, line breaks, metrics, alignment, margins,
// spacing, tabs, autoSize and scrolling of fields in the test font (TextTestUtil.h). At
// size 12 (240 twips) a letter advances 120 twips, a space 60, a Chinese character 240;
// a line is 187 + 52 twips tall before leading.
#include <gtest/gtest.h>

#include "player/fonts/SystemFonts.h"
#include "player/swf/text/Encoding.h"
#include "tests/unit/text/TextTestUtil.h"

namespace lumadex::swf::test {
namespace {

class Layout : public ::testing::Test {
 protected:
  std::shared_ptr<FontLibrary> lib = std::make_shared<FontLibrary>(FontMovie(), nullptr);

  // The x of every glyph of the layout, in order.
  static std::vector<int32_t> Xs(const TextLayout& l) {
    std::vector<int32_t> xs;
    for (const auto& r : l.runs)
      for (const auto& g : r.glyphs) xs.push_back(g.x);
    return xs;
  }
  // Each line's text.
  static std::vector<std::string> Lines(TextField& f) {
    std::vector<std::string> out;
    const std::string text = f.Text();
    std::u16string u = Utf8ToUtf16(text);
    for (const auto& l : f.Layout().lines) out.push_back(Utf16ToUtf8(u.substr(l.begin, l.end - l.begin)));
    return out;
  }
};

TEST_F(Layout, AdvancesAreTheFontsCutToTwipsAndLinesStackWithLeading) {
  auto f = TestField(lib, 400, 100);
  f->SetText("ab cd");
  const TextLayout& l = f->Layout();
  ASSERT_EQ(l.lines.size(), 1u);
  EXPECT_EQ(Xs(l), (std::vector<int32_t>{0, 120, 240, 300, 420}));
  EXPECT_EQ(l.lines[0].ascent, 187) << "800/1024 of 240 twips, cut";
  EXPECT_EQ(l.lines[0].descent, 52);
  EXPECT_EQ(f->TextWidth(), 540);
  EXPECT_EQ(f->TextHeight(), 239);

  TextFormat leading;
  leading.leading = 2;
  f->SetTextFormat(0, f->Length(), leading);
  EXPECT_EQ(f->TextHeight(), 279) << "one line counts its leading";
  f->SetText("ab\rcd");
  f->SetTextFormat(0, f->Length(), leading);
  ASSERT_EQ(f->Layout().lines.size(), 2u);
  EXPECT_EQ(f->Layout().lines[1].top, 279);
  EXPECT_EQ(f->TextHeight(), 2 * 279 - 40) << "the last of several lines does not";

  f->SetText("ab\n");
  EXPECT_EQ(f->Text(), "ab\r") << "line breaks are kept as paragraph breaks";
  EXPECT_EQ(f->Layout().lines.size(), 2u) << "a final break starts an empty line";
  // That empty line adds nothing to the text height, but the line above it keeps its
  // leading; an empty line between paragraphs counts like any other.
  struct Height {
    const char* text;
    size_t lines;
    int32_t height;
  } heights[] = {
      {"ab\r", 2, 279},
      {"ab\rcd\r", 3, 2 * 279},
      {"ab\r\r", 3, 2 * 279},
      {"ab\r\rcd", 3, 3 * 279 - 40},
  };
  for (const auto& h : heights) {
    f->SetText(h.text);
    f->SetTextFormat(0, f->Length(), leading);
    EXPECT_EQ(f->Layout().lines.size(), h.lines) << h.text;
    EXPECT_EQ(f->TextHeight(), h.height) << h.text;
  }
  f->SetText("");
  EXPECT_EQ(f->Layout().lines.size(), 1u);
  EXPECT_EQ(f->TextWidth(), 0);
  EXPECT_EQ(f->TextHeight(), 239) << "an empty field is one line of its format";
}

TEST_F(Layout, WordWrapBreaksAtSpacesBetweenChineseCharactersAndInsideLongWords) {
  struct Case {
    const char* text;
    int areaTwips;
    std::vector<std::string> lines;
  } cases[] = {
      {"ab cd ef", 300, {"ab ", "cd ", "ef"}},        // spaces hang past the edge
      {"ab  cd", 300, {"ab  ", "cd"}},
      {"abcdefg", 300, {"ab", "cd", "ef", "g"}},      // a word longer than a line is cut
      {"ab abcdefg", 300, {"ab ", "ab", "cd", "ef", "g"}},
      {"中文字中文字", 500, {"中文", "字中", "文字"}},   // any two Chinese characters may part
      {"中文。字", 500, {"中", "文。", "字"}},          // but a full stop never starts a line
      {"abcd中文", 500, {"abcd", "中文"}},              // nor need a word before Chinese stay
      {"中", 10, {"中"}},                               // a line holds at least one character
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.text);
    auto f = TestField(lib, (c.areaTwips + 2 * kTextGutter) / 20, 200);
    f->SetBounds({0, c.areaTwips + 2 * kTextGutter, 0, 4000});
    f->SetWordWrap(true);
    f->SetMultiline(true);
    f->SetText(c.text);
    EXPECT_EQ(Lines(*f), c.lines);
  }
  auto f = TestField(lib, 20, 100);
  f->SetText("abcdefg");
  EXPECT_EQ(Lines(*f), std::vector<std::string>{"abcdefg"}) << "without word wrap, no breaks";
}

TEST_F(Layout, AlignmentMarginsAndIndents) {
  auto f = TestField(lib, 54, 100);  // a text area of 1000 twips
  f->SetWordWrap(true);
  f->SetText("ab");
  struct Case {
    TextAlign align;
    int32_t x;
  } cases[] = {{TextAlign::kLeft, 0}, {TextAlign::kRight, 1000 - 240}, {TextAlign::kCenter, (1000 - 240) / 2}};
  for (const auto& c : cases) {
    TextFormat tf;
    tf.align = c.align;
    f->SetTextFormat(0, 2, tf);
    EXPECT_EQ(f->Layout().lines[0].x, c.x);
    EXPECT_EQ(f->Layout().runs[0].glyphs[0].x, c.x);
  }
  // Justified: the spaces of every line but a paragraph's last take the free room.
  f->SetText("ab cd ef gh ij kl mn op");
  TextFormat justify;
  justify.align = TextAlign::kJustify;
  f->SetTextFormat(0, f->Length(), justify);
  const TextLayout& j = f->Layout();
  ASSERT_GE(j.lines.size(), 2u);
  int32_t lastEnd = 0;
  for (const auto& r : j.runs)
    for (const auto& g : r.glyphs)
      if (r.line == 0 && g.cp != U' ') lastEnd = std::max(lastEnd, g.x + g.advance);
  EXPECT_GE(lastEnd, 1000 - 3) << "the first line reaches the right edge";
  EXPECT_EQ(j.runs.back().glyphs.back().x + 120, j.lines.back().width) << "the last line stays packed left";

  // Margins and indents, in pixels: the first line starts at left margin + block indent
  // + indent, the others without the indent; the right margin narrows the lines.
  f->SetText("aaaa bbbb cccc");
  TextFormat m;
  m.align = TextAlign::kLeft;
  m.leftMargin = 5;
  m.blockIndent = 2;
  m.indent = 10;
  m.rightMargin = 5;
  f->SetTextFormat(0, f->Length(), m);
  const TextLayout& ml = f->Layout();
  ASSERT_EQ(ml.lines.size(), 3u) << "1000 - 340 - 100 leaves room for one word a line";
  EXPECT_EQ(ml.lines[0].x, 100 + 40 + 200);
  EXPECT_EQ(ml.lines[1].x, 100 + 40);
  EXPECT_EQ(ml.lines[2].x, 100 + 40);
}

TEST_F(Layout, TheTextWidthCountsTheSpacesAWrappedLineEndsWith) {
  struct Case {
    const char* text;
    int areaTwips;
    int32_t width;
  } cases[] = {
      {"ab cd ef", 300, 300},       // "ab " and "cd " are as wide as the area
      {"ab cdef", 600, 480},        // "ab " and "cdef": the widest has no space
      {"abcd ab", 600, 540},        // "abcd " hangs 60 twips of space
      {"ab", 600, 240},
  };
  for (const auto& c : cases) {
    auto f = TestField(lib, (c.areaTwips + 2 * kTextGutter) / 20, 100);
    f->SetWordWrap(true);
    f->SetMultiline(true);
    f->SetText(c.text);
    EXPECT_EQ(f->TextWidth(), c.width) << c.text;
  }
}

// A list paragraph's text starts 35 px right of its margins and indents, the bullet 18 px
// right of them, on the first line; alignment does not move either.
TEST_F(Layout, ListParagraphsMakeRoomForTheBulletAndAlignLeft) {
  struct Case {
    int leftMargin, blockIndent, indent;
    TextAlign align;
    int32_t first, bullet, second;  // x of the first line, of its bullet, of the second line
  } cases[] = {
      {0, 0, 0, TextAlign::kLeft, 700, 360, 700},
      {5, 2, 0, TextAlign::kLeft, 840, 500, 840},
      {0, 0, 10, TextAlign::kLeft, 900, 560, 700},
      {0, 0, 0, TextAlign::kRight, 700, 360, 700},
      {0, 0, 0, TextAlign::kCenter, 700, 360, 700},
  };
  for (const auto& c : cases) {
    auto f = TestField(lib, 104, 100);  // a text area of 2000 twips: "aaaaa " fits 1300
    f->SetWordWrap(true);
    f->SetMultiline(true);
    f->SetText("aaaa aaaa aaaa");
    TextFormat tf;
    tf.bullet = true;
    tf.leftMargin = c.leftMargin;
    tf.blockIndent = c.blockIndent;
    tf.indent = c.indent;
    tf.align = c.align;
    f->SetTextFormat(0, f->Length(), tf);
    const TextLayout& l = f->Layout();
    ASSERT_GE(l.lines.size(), 2u);
    EXPECT_EQ(l.lines[0].x, c.first) << c.leftMargin << " " << c.blockIndent << " " << c.indent;
    EXPECT_EQ(l.lines[1].x, c.second);
    ASSERT_EQ(l.bullets.size(), 1u) << "one bullet a paragraph";
    EXPECT_EQ(l.bullets[0].line, 0u);
    EXPECT_EQ(l.bullets[0].x, c.bullet);
  }
}

TEST_F(Layout, LetterSpacingKerningTabsAndPasswords) {
  auto f = TestField(lib, 400, 100);
  f->SetText("abc");
  TextFormat spacing;
  spacing.letterSpacing = 1.5;
  f->SetTextFormat(0, 3, spacing);
  EXPECT_EQ(Xs(f->Layout()), (std::vector<int32_t>{0, 150, 300}));
  EXPECT_EQ(f->TextWidth(), 450);

  // Without tab stops a tab goes to the next multiple of 2.7 ems of its own size.
  struct Tab {
    const char* text;
    int size;
    std::vector<int32_t> xs;
  } defaults[] = {
      {"a\tb", 12, {0, 120, 648}},
      {"abcdef\tb", 12, {0, 120, 240, 360, 480, 600, 720, 1296}},  // 720 is past the first stop
      {"a\tb", 20, {0, 200, 1080}},
      {"\t\tb", 10, {0, 540, 1080}},
  };
  for (const auto& c : defaults) {
    auto t = TestField(lib, 400, 100);
    t->SetText(c.text);
    TextFormat size;
    size.size = c.size;
    t->SetTextFormat(0, t->Length(), size);
    EXPECT_EQ(Xs(t->Layout()), c.xs) << c.text << " at " << c.size;
  }
  f->SetText("a\tb");
  TextFormat tabs;
  tabs.tabStops = std::vector<int>{10, 50};
  f->SetTextFormat(0, 3, tabs);
  EXPECT_EQ(Xs(f->Layout()), (std::vector<int32_t>{0, 120, 200}));
  f->SetText("a\tbcdefghijkl\tm");
  f->SetTextFormat(0, f->Length(), tabs);
  EXPECT_EQ(f->Layout().runs[0].glyphs.back().x, 200 + 11 * 120) << "past the last stop a tab takes no room";

  f->SetText("ab c");
  f->SetPassword(true);
  for (const auto& g : f->Layout().runs[0].glyphs) EXPECT_EQ(g.cp, U'*');
  EXPECT_EQ(f->Text(), "ab c") << "only the display hides the text";
  f->SetPassword(false);

  f->SetText("aZb");
  EXPECT_EQ(Xs(f->Layout()), (std::vector<int32_t>{0, 120, 120})) << "a character the font lacks takes no room";

  // Kerning applies where the format asks for it, from the font's table.
  swfwriter::FontOptions o;
  o.kerning = {{'a', 'b', -100}};
  auto kerned = std::make_shared<FontLibrary>(
      FontMovie([&](swfwriter::MovieWriter& w) { w.DefineFont("K", TestGlyphs(), 2, 800, 224, o); }), nullptr);
  auto k = TestField(kerned, 400, 100);
  TextFormat kf;
  kf.font = "K";
  k->SetNewTextFormat(kf);
  k->SetText("ab");
  EXPECT_EQ(Xs(k->Layout()), (std::vector<int32_t>{0, 120}));
  kf.kerning = true;
  k->SetTextFormat(0, 2, kf);
  EXPECT_EQ(Xs(k->Layout()), (std::vector<int32_t>{0, 120 - 23})) << "-100/1024 of 240 twips, cut";
}

TEST_F(Layout, EmbeddedFontsAreFoundByNameAndStyle) {
  swfwriter::FontOptions bold;
  bold.bold = true;
  auto styled = std::make_shared<FontLibrary>(FontMovie([&](swfwriter::MovieWriter& w) {
                                                 auto g = TestGlyphs();
                                                 for (auto& s : g) s.advance = static_cast<int16_t>(s.advance * 2);
                                                 w.DefineFont("T", g, 2, 800, 224, bold);
                                               }),
                                               nullptr);
  auto f = TestField(styled, 400, 100);
  f->SetText("aa");
  TextFormat b;
  b.bold = true;
  f->SetTextFormat(1, 2, b);
  EXPECT_EQ(Xs(f->Layout()), (std::vector<int32_t>{0, 120})) << "the bold 'a' comes from the bold font";
  EXPECT_EQ(f->TextWidth(), 120 + 240);
  TextFormat other;
  other.font = "Nowhere";
  f->SetTextFormat(0, 2, other);
  ASSERT_FALSE(f->Layout().runs.empty());
  EXPECT_FALSE(f->Layout().runs[0].font) << "no embedded font of that name: nothing to draw";
  EXPECT_EQ(f->TextWidth(), 0);
  f->SetEmbedFonts(false);
  ASSERT_TRUE(f->Layout().runs[0].font) << "as system text it shows";
  EXPECT_FALSE(f->Layout().runs[0].font->Embedded());
}

TEST_F(Layout, AutoSizeMovesTheNamedEdgeAndScrollingCountsLines) {
  struct Case {
    AutoSize mode;
    Rect box;  // after "abc" (360 twips of text, 440 with the gutters)
  } cases[] = {{AutoSize::kLeft, {1000, 1440, 0, 319}},
               {AutoSize::kRight, {2560, 3000, 0, 319}},
               {AutoSize::kCenter, {1780, 2220, 0, 319}}};
  for (const auto& c : cases) {
    TextField f(lib, Rect{1000, 3000, 0, 1000});
    f.SetEmbedFonts(true);
    TextFormat tf;
    tf.font = "T";
    f.SetNewTextFormat(tf);
    f.SetAutoSize(c.mode);
    f.SetText("abc");
    EXPECT_EQ(f.Bounds(), c.box);
  }
  TextField wrapped(lib, Rect{0, 1000, 0, 100});
  wrapped.SetEmbedFonts(true);
  TextFormat tf;
  tf.font = "T";
  wrapped.SetNewTextFormat(tf);
  wrapped.SetWordWrap(true);
  wrapped.SetAutoSize(AutoSize::kLeft);
  wrapped.SetText("aaaa aaaa aaaa");
  EXPECT_EQ(wrapped.Bounds().xmax, 1000) << "wrapping text keeps its width";
  EXPECT_EQ(wrapped.Bounds().ymax, 3 * 239 + 80);

  // Ten lines of 239 twips in a box with room for four.
  TextField f(lib, Rect{0, 2000, 0, 4 * 239 + 80});
  f.SetEmbedFonts(true);
  f.SetNewTextFormat(tf);
  f.SetText("a\ra\ra\ra\ra\ra\ra\ra\ra\ra");
  EXPECT_EQ(f.MaxScroll(), 7);
  EXPECT_EQ(f.Scroll(), 1);
  EXPECT_EQ(f.BottomScroll(), 4);
  f.SetScroll(3);
  EXPECT_EQ(f.BottomScroll(), 6);
  EXPECT_EQ(f.OriginY(), kTextGutter - 2 * 239);
  f.SetScroll(99);
  EXPECT_EQ(f.Scroll(), 7);
  f.SetScroll(-5);
  EXPECT_EQ(f.Scroll(), 1);
  f.SetText("aaaaaaaaaaaaaaaaaaaaaaaaaa");  // 26 letters: 3120 twips in an area of 1920
  EXPECT_EQ(f.MaxHScroll(), 60);
  f.SetHScroll(25);
  EXPECT_EQ(f.OriginX(), kTextGutter - 500);
}

TEST_F(Layout, TextExtentOfAFormat) {
  Format f;
  f.chars.font = "T";
  f.chars.size = 12;
  TextExtent e = MeasureText(*lib, f, u"ab cd", true, 0);
  EXPECT_EQ(e.width, 540);
  EXPECT_EQ(e.height, 239);
  EXPECT_EQ(e.ascent, 187);
  EXPECT_EQ(e.descent, 52);
  EXPECT_EQ(e.fieldWidth, 540 + 80);
  EXPECT_EQ(e.fieldHeight, 239 + 80);
  e = MeasureText(*lib, f, u"ab cd", true, 300);
  EXPECT_EQ(e.width, 300) << "wrapped at the width, with the space the first line ends with";
  EXPECT_EQ(e.height, 2 * 239);
}

TEST(LayoutSystemFonts, ChineseAndLatinInSongTi) {
  auto provider = fonts::SystemFontProvider();
  ASSERT_TRUE(provider);
  auto lib = std::make_shared<FontLibrary>(nullptr, provider);
  TextField f(lib, Rect{0, 8000, 0, 1000});
  TextFormat tf;
  tf.font = "宋体";
  tf.size = 24;
  f.SetNewTextFormat(tf);
  f.SetText("屏幕保护 Screen saver");
  const TextLayout& l = f.Layout();
  ASSERT_EQ(l.runs.size(), 1u);
  ASSERT_TRUE(l.runs[0].font);
  const auto& g = l.runs[0].glyphs;
  ASSERT_EQ(g.size(), 17u);
  for (int i = 0; i < 4; ++i) EXPECT_EQ(g[static_cast<size_t>(i)].x, 480 * i) << "Chinese characters are one em";
  for (const auto& glyph : g) EXPECT_EQ(glyph.x % 20, 0) << "system text sits on whole pixels";
  EXPECT_GT(f.TextWidth(), 480 * 4 + 8 * 200);
}

}  // namespace
}  // namespace lumadex::swf::test
