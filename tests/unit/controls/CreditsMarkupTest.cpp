/*
 * Checks how credit lines with inline tags are stripped, placed and drawn. StripTags gives the
 * text to measure, StartPosition turns its width into an x, and DrawMarkupLine emits one text call
 * per run of equal formatting. Drawing goes to a recording canvas with fixed byte widths, so a
 * wrong font style also shows up as a shifted x. Colour and style live in a state object that
 * outlasts a line, which is why most cases start from a fresh Markup and a few deliberately reuse
 * one.
 */
#include <gtest/gtest.h>

#include "RecordingCanvas.h"
#include "controls/core/CreditsMarkup.h"

using namespace lumadex::controls;
using lumadex::controls::testing::Op;
using lumadex::controls::testing::RecordingCanvas;

namespace {

constexpr TColor kFont = 0x00FFFFFF;      // the panel Font's colour
constexpr TColor kGradient = 0x00445566;  // the row's gradient colour
constexpr std::uint8_t B = fsBold;

// One recorded text call, cut down to what the cases compare; Draw checks the kind and y itself.
struct Seg {
  int x;
  std::string text;
  TColor color;
  std::uint8_t style;
  friend bool operator==(const Seg&, const Seg&) = default;
};

// Lets a failed comparison print readable segments. The colour is in hex without a prefix, and the
// style is cast to int because a byte would stream as a character.
std::ostream& operator<<(std::ostream& os, const Seg& s) {
  return os << '{' << s.x << ", \"" << s.text << "\", " << std::hex << s.color << std::dec
            << ", " << int(s.style) << '}';
}

// A panel's markup state and canvas, drawing lines at x = 100.
struct Markup {
  RecordingCanvas canvas;
  TMarkupState state{kFont, 0};
  TMarkupContext context{kFont, false};

  // Returns only this line's segments: the recorded calls are cleared first, while state, context
  // and the canvas font carry over from the previous Draw.
  std::vector<Seg> Draw(std::string_view line) {
    canvas.ops.clear();
    DrawMarkupLine(line, 100, 7, kGradient, state, context, canvas);
    std::vector<Seg> r;
    for (const auto& op : canvas.ops) {
      // EXPECT, not ASSERT, because gtest's fatal checks need a function returning void.
      EXPECT_EQ(op.kind, Op::Text);
      EXPECT_EQ(op.y, 7);
      r.push_back({op.x, op.text, op.color, op.style});
    }
    return r;
  }
};

}  // namespace

// An opener with no later ">" costs two characters: "open <nred text" loses just "<n". Stripping
// and drawing can disagree: "a<<b" measures as two characters here but is drawn as three.
TEST(StripTags, MeasuresTheTextWithoutTags) {
  struct Case { const char* in; const char* out; };
  const Case cases[] = {
      {"plain \xC6\xC1\xB1\xA3", "plain \xC6\xC1\xB1\xA3"},
      {"<b>Hello</b> world", "Hello world"},
      {"<nred>Red</n> text", "Red text"},
      {"a<<b", "ab"},
      {"<p>x", "x"},
      {"<c0000FF>x", "x"},
      {"<>b", "b"},
      {"x<", "x"},
      {"<", ""},
      {"<b", ""},
      {"open <nred text", "open red text"},
  };
  for (const auto& c : cases) EXPECT_EQ(StripTags(c.in), c.out) << c.in;
}

TEST(StartPosition, PlacesByAlignmentWithTheFontThePreviousLineLeft) {
  RecordingCanvas canvas;
  // "<b>Hello</b> world" measures as 11 bytes: 110 pixels, 132 while bold.
  const std::string line = "<b>Hello</b> world";
  EXPECT_EQ(StartPosition(line, taLeftJustify, 472, canvas), 0);
  // 472 - 110 = 362, flush with the right edge.
  EXPECT_EQ(StartPosition(line, taRightJustify, 472, canvas), 362);
  EXPECT_EQ(StartPosition(line, taCenter, 472, canvas), 181);
  // Each half is truncated separately: 51 / 2 = 25, minus 55 gives -30, while halving the
  // difference (-59) would give -29.
  EXPECT_EQ(StartPosition(line, taCenter, 51, canvas), 25 - 55);  // wider than the panel
  // Bold left on the canvas widens the whole text to 11 * 12 = 132 pixels. The line's own "<b>"
  // has no effect on its measure.
  canvas.SetFontStyle(fsBold);
  EXPECT_EQ(StartPosition(line, taCenter, 472, canvas), 236 - 66);
  canvas.SetFontStyle(0);
  EXPECT_EQ(StartPosition("abc", taCenter, 101, canvas), 50 - 15);
}

TEST(DrawMarkupLine, AppliesTags) {
  struct Case { const char* line; std::vector<Seg> drawn; };
  // Red sits in the lowest byte, and the digits of a "<c" tag are read in the same order, so
  // "<cFF0000>" is blue.
  const TColor red = 0x0000FF, blue = 0xFF0000;
  // Style tags take one more character whatever it is, so "<bXY" swallows the X and draws a bold
  // "Y". Positions show the style in force: five bold bytes of "Hello" put the next run at 100 +
  // 60 = 160.
  const std::vector<Case> cases = {
      {"<b>Hello</b> world", {{100, "Hello", kFont, B}, {160, " world", kFont, 0}}},
      {"<nred>Red</n> text", {{100, "Red", red, 0}, {130, " text", kFont, 0}}},
      {"<NRED>x", {{100, "x", red, 0}}},
      {"<nRed>x", {{100, "x", red, 0}}},
      {"<c0000FF>x", {{100, "x", red, 0}}},
      {"<cFF0000>x</c>y", {{100, "x", blue, 0}, {110, "y", kFont, 0}}},
      {"a<<b", {{100, "a", kFont, 0}, {110, "<", kFont, 0}, {120, "b", kFont, 0}}},
      {"a<<<b>c", {{100, "a", kFont, 0}, {110, "<", kFont, 0}, {120, "c", kFont, B}}},
      {"<p>x", {{100, "p>x", kFont, 0}}},
      {"</p>x", {{100, "p>x", kFont, 0}}},
      {"<bx", {}},
      {"<bXY", {{100, "Y", kFont, B}}},
      {"<b>x<///b>y", {{100, "x", kFont, B}, {112, "y", kFont, 0}}},
      {"<i>x<u>y</i>z", {{100, "x", kFont, fsItalic},
                         {110, "y", kFont, fsItalic | fsUnderline},
                         {120, "z", kFont, fsUnderline}}},
      {"<nnavy>a</nQb", {{100, "a", 0x800000, 0}, {110, "b", kFont, 0}}},
      {"", {}},
      {"<b><nlime>", {}},
      // Unknown names keep the colour; '<n' without '>' consumes only itself.
      {"<n white>x", {{100, "x", kFont, 0}}},
      {"<nred", {{100, "red", kFont, 0}}},
      // Dangling openers at the end of a line are dropped.
      {"ab<", {{100, "ab", kFont, 0}}},
      {"ab</", {{100, "ab", kFont, 0}}},
      {"ab<<<", {{100, "ab", kFont, 0}, {120, "<", kFont, 0}}},
      // Colour tags that are not six hex digits keep the colour and end at their ">".
      {"<c12>abc", {{100, "abc", kFont, 0}}},
      {"<cGG0000>x", {{100, "x", kFont, 0}}},
      {"<c12", {}},
      {"<c0000FF", {}},
      {"<c1z", {{100, "1z", kFont, 0}}},
  };
  for (const auto& c : cases) {
    // A fresh state per case, since many lines leave a tag open.
    Markup m;
    EXPECT_EQ(m.Draw(c.line), c.drawn) << c.line;
  }
}

// Without a closing ">", even a short run of digits sets the colour: "<c12" gives 0x12, and no
// digits at all give 0. The closed "<c12>" in AppliesTags keeps the old colour instead.
TEST(DrawMarkupLine, AColourTagCutShortByTheLineEndReadsTheDigitsThatAreThere) {
  struct Case { const char* line; TColor color; };
  const Case cases[] = {
      {"<c12", 0x000012}, {"<cABCDE", 0x0ABCDE}, {"<c0000FF", 0x0000FF}, {"x<c", 0x000000},
      {"<c1z", 0x010203},  // not a number: the colour stays
  };
  for (const auto& c : cases) {
    Markup m;
    // A starting colour unlike any parsed result, so an unchanged colour can be told from black.
    m.state.FCurrentColor = 0x010203;
    m.Draw(c.line);
    EXPECT_EQ(m.state.FCurrentColor, c.color) << c.line;
    // The next line is drawn in it.
    EXPECT_EQ(m.Draw("next"), (std::vector<Seg>{{100, "next", c.color, 0}})) << c.line;
  }
}

TEST(DrawMarkupLine, NamesTheColourTable) {
  struct Case { const char* name; TColor value; };
  const Case cases[] = {
      {"RED", 0x0000FF},     {"GREEN", 0x008000},  {"AQUA", 0xFFFF00},   {"BLACK", 0x000000},
      {"BLUE", 0xFF0000},    {"DDKGRAY", 0x808080}, {"FUCHSIA", 0xFF00FF}, {"GRAY", 0x808080},
      {"LIME", 0x00FF00},    {"LTGRAY", 0xC0C0C0}, {"MAROON", 0x000080}, {"NAVY", 0x800000},
      {"OLIVE", 0x008080},   {"PURPLE", 0x800080}, {"SILVER", 0xC0C0C0}, {"TEAL", 0x808000},
      {"WHITE", 0xFFFFFF},   {"YELLOW", 0x00FFFF},
  };
  for (const auto& c : cases) {
    Markup m;
    // Matches no table entry, so a name that was ignored would fail, BLACK included.
    m.state.FCurrentColor = 0x010203;
    const auto drawn = m.Draw(std::string("<n") + c.name + ">x");
    // Fatal, because drawn[0] is read next.
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_EQ(drawn[0].color, c.value) << c.name;
  }
  EXPECT_FALSE(MarkupColorByName("CREAM"));
  EXPECT_FALSE(MarkupColorByName("red"));  // callers upper-case first
}

TEST(DrawMarkupLine, StateCarriesToLaterLines) {
  Markup m;
  m.Draw("<b>bold <nyellow>yellow");
  EXPECT_EQ(m.Draw("next"), (std::vector<Seg>{{100, "next", 0x00FFFF, B}}));
  // A line of closing tags draws nothing but still resets the carried style and colour.
  m.Draw("</b></n>");
  EXPECT_EQ(m.Draw("plain"), (std::vector<Seg>{{100, "plain", kFont, 0}}));
}

TEST(DrawMarkupLine, GradientColoursAllButExplicitSegments) {
  Markup m;
  m.context.UseGradient = true;
  // "a" comes before any colour tag and takes the gradient; "b" follows one and keeps its own
  // yellow.
  EXPECT_EQ(m.Draw("a<nyellow>b"),
            (std::vector<Seg>{{100, "a", kGradient, 0}, {110, "b", 0x00FFFF, 0}}));
  // The span is still open, but on a new line only its tag would make it explicit.
  EXPECT_EQ(m.Draw("c"), (std::vector<Seg>{{100, "c", kGradient, 0}}));
  // The gradient replaces the colour only while drawing; the yellow stays in the state.
  EXPECT_EQ(m.state.FCurrentColor, 0x00FFFFu);
  // An unknown name still marks the line's later segments as explicit.
  EXPECT_EQ(m.Draw("<n white>d"), (std::vector<Seg>{{100, "d", 0x00FFFF, 0}}));
}
