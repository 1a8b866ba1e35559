// The text TextSnapshot reads over a clip's static texts: ranges clamped into the text
// with line ends between texts, searching across them, and selections kept per text.
#include <gtest/gtest.h>

#include "player/swf/text/SnapshotText.h"

namespace lumadex::swf {
namespace {

// Two static texts, "ABCDEF" and "GHIJK"; the second has H and I selected.
struct TwoTexts {
  std::vector<bool> firstSelected;
  std::vector<bool> secondSelected{false, true, true};
  SnapshotText text{{{u"ABCDEF", &firstSelected}, {u"GHIJK", &secondSelected}}};
};

TEST(SnapshotText, RangesClampIntoTheTextAndBreakLinesBetweenTexts) {
  TwoTexts t;
  struct Case {
    int32_t start, end;
    bool lineEndings;
    std::u16string expected;
  } cases[] = {
      {1, 3, false, u"BC"},          {0, 100, false, u"ABCDEFGHIJK"},
      {0, 100, true, u"ABCDEF\nGHIJK"},
      {100, 200, false, u"K"},       // the start stops at the last character
      {3, 1, false, u"D"},           // an end before the start still gives one character
      {-5, -2, false, u"A"},         {-5, 2, false, u"AB"},
      {0, 6, true, u"ABCDEF"},       // the second text begins past the range
      {0, 7, true, u"ABCDEF\nG"},    {8, 10, true, u"IJ"},  // began before the range
  };
  EXPECT_EQ(t.text.Count(), 11);
  for (const Case& c : cases)
    EXPECT_EQ(t.text.Range(c.start, c.end, c.lineEndings), c.expected) << c.start << ".." << c.end;
  EXPECT_EQ(SnapshotText({}).Range(0, 5, true), u"");
}

TEST(SnapshotText, SearchesAcrossTextsWithAndWithoutCase) {
  TwoTexts t;
  struct Case {
    int32_t start;
    std::u16string needle;
    bool caseSensitive;
    int32_t expected;
  } cases[] = {
      {0, u"EF", true, 4},  {5, u"EF", true, -1},  {0, u"eF", true, -1}, {0, u"eF", false, 4},
      {0, u"FG", true, 5},  // the texts join without a line end
      {0, u"F\nG", false, -1}, {0, u"aBcdEfGHIjK", false, 0},
      {-1, u"A", true, -1}, {100, u"A", true, -1}, {0, u"", true, -1},
  };
  for (const Case& c : cases) EXPECT_EQ(t.text.Find(c.start, c.needle, c.caseSensitive), c.expected) << c.start;
}

TEST(SnapshotText, SelectionsAreReadPerText) {
  TwoTexts t;
  EXPECT_EQ(t.text.Selected(false), u"HI");
  EXPECT_FALSE(t.text.AnySelected(0, 7));
  EXPECT_TRUE(t.text.AnySelected(8, 9));
  t.firstSelected = {false, false, false, false, false, true};
  EXPECT_EQ(t.text.Selected(false), u"FHI");
  EXPECT_EQ(t.text.Selected(true), u"F\nHI");
  size_t piece = 0, offset = 0;
  ASSERT_TRUE(t.text.Locate(7, piece, offset));
  EXPECT_EQ(piece, 1u);
  EXPECT_EQ(offset, 1u);
  EXPECT_FALSE(t.text.Locate(11, piece, offset));
}

}  // namespace
}  // namespace lumadex::swf
