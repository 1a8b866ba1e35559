/*
 * Checks a number field's text against one range: reading may give a value outside it, assigning
 * clamps, and leaving rewrites only what is out of range.
 */
#include <gtest/gtest.h>

#include "ui/core/SpinEdit.h"

using namespace lumadex::ui;

namespace {
constexpr TSpinRange kRange{5, 1440};
}  // namespace

TEST(SpinEdit, ReadsTheTextWithoutClamping) {
  struct Case { const char* text; int value; };
  // Text that does not parse, even "7 " with its trailing space, reads as 5, the range's lower
  // bound.
  const Case cases[] = {
      {"3", 3}, {"2000", 2000}, {"  7", 7}, {"-", 5}, {"", 5}, {"abc", 5}, {"7 ", 5}, {"$10", 16}, {"0x10", 16},
  };
  for (const auto& c : cases) EXPECT_EQ(SpinEditValue(c.text, kRange), c.value) << c.text;
}

TEST(SpinEdit, AssigningClamps) {
  for (auto [in, out] : {std::pair{3, "5"}, {2000, "1440"}, {30, "30"}, {-7, "5"}})
    EXPECT_EQ(SpinEditText(in, kRange), out) << in;
  EXPECT_EQ(SpinEditText(-7, {0, 0}), "-7") << "an empty range clamps nothing";
}

TEST(SpinEdit, LeavingTheFieldClampsOnlyANumberOutOfRange) {
  struct Case { const char* text; const char* left; };
  // $5A1 is 1441, one too many, so decimal 1440 replaces it; $5A0 is exactly 1440 and stays
  // hexadecimal.
  const Case cases[] = {
      {"3", "5"}, {"2000", "1440"}, {"-", "-"}, {"", ""}, {"abc", "abc"}, {"$10", "$10"}, {"1440", "1440"},
      {"$5A1", "1440"}, {"$5A0", "$5A0"},
  };
  for (const auto& c : cases) EXPECT_EQ(SpinEditTextOnExit(c.text, kRange), c.left) << c.text;
}
