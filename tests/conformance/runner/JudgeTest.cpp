/*
 * Pins down the rules the conformance runner judges by: the TOML forms it reads, line splitting,
 * trace comparison with and without tolerances, and the share of differing pixels. Each test
 * builds its input in memory, so none needs case files or a player.
 */
#include <gtest/gtest.h>

#include "tests/conformance/runner/Judge.h"
#include "tests/conformance/runner/Toml.h"

namespace lumadex::conformance {
namespace {

TEST(ConformanceToml, ReadsTheFormsTheCasesUse) {
  TomlValue t;
  std::string err;
  ASSERT_TRUE(ParseToml(R"toml(# comment
num_frames = 11
known_failure = true   # trailing comment

[approximations]
number_patterns = ["angle=([\\d.]+)", 'x']
epsilon = 1e-14

[player_options]
with_renderer = { optional = false, quality = "low" }
image_comparisons."output.01a".trigger = 3

[[image_comparisons.output.checks]]
tolerance = 128
[[image_comparisons.output.checks]]
tolerance = 64
)toml",
                        t, err))
      << err;
  EXPECT_EQ(t.At("num_frames").Number(0), 11);
  EXPECT_TRUE(t.At("known_failure").Bool(false));
  // The TOML string holds a doubled backslash, which the parser must reduce to one; the C++
  // literal here stands for that single backslash.
  EXPECT_EQ(t.At("approximations.number_patterns").items.at(0).str, "angle=([\\d.]+)");
  EXPECT_EQ(t.At("approximations.number_patterns").items.at(1).str, "x");
  EXPECT_DOUBLE_EQ(t.At("approximations.epsilon").Number(0), 1e-14);
  EXPECT_EQ(t.At("player_options.with_renderer.quality").String(), "low");
  // The quoted "output.01a" is one key containing a dot. A dotted lookup splits it in two and so
  // finds nothing.
  EXPECT_EQ(t.At("player_options.image_comparisons.output.01a").kind, TomlValue::kNone);
  // Each double-bracket header appends another table to the same array.
  ASSERT_EQ(t.At("image_comparisons.output.checks").items.size(), 2u);
  EXPECT_EQ(t.At("image_comparisons.output.checks").items[1].At("tolerance").Number(0), 64);
  // An array left open must be reported as an error.
  EXPECT_FALSE(ParseToml("a = [1, 2", t, err));
}

TEST(ConformanceTrace, LineEndingsAndTheFinalNewline) {
  EXPECT_EQ(SplitLines("a\r\nb\rc\n"), (std::vector<std::string>{"a", "b", "c"}));
  // Only the final newline is ignored, so the one before it still yields an empty line.
  EXPECT_EQ(SplitLines("a\n\n"), (std::vector<std::string>{"a", ""}));
  EXPECT_TRUE(SplitLines("").empty());
}

TEST(ConformanceTrace, ExactUnlessTheCaseAllowsApproximations) {
  Approximations none;
  EXPECT_EQ(CompareTrace({"1", "2"}, {"1", "2"}, none), "");
  // Numerically close is not enough when the case allows no approximation.
  EXPECT_NE(CompareTrace({"0.1"}, {"0.10000001"}, none), "");
  EXPECT_NE(CompareTrace({"1", "2"}, {"1"}, none), "");

  Approximations bare;
  bare.any = bare.bareNumbers = true;
  bare.epsilon = 0.01;
  // 0.105 is within 0.01 of 0.1, and 0.2 is not. "x 0.1" is not a number as a whole and there are
  // no patterns, so that row needs exact text.
  struct Row {
    const char* expected;
    const char* actual;
    bool equal;
  } rows[] = {{"0.1", "0.105", true},       {"0.1", "0.2", false},     {"NaN", "NaN", true},
              {"x 0.1", "x 0.105", false},  {"Infinity", "Infinity", true}};
  for (const auto& r : rows) EXPECT_EQ(CompareTrace({r.expected}, {r.actual}, bare).empty(), r.equal) << r.expected;

  Approximations pat;
  pat.any = true;
  pat.epsilon = 0.001;
  pat.patterns = {"angle=([\\d.]+)"};
  // 1.5004 is off by 0.0004, inside the tolerance of 0.001, while 1.6 is not. The last case shows
  // that text outside the captured number must still match exactly.
  EXPECT_EQ(CompareTrace({"a angle=1.5 b"}, {"a angle=1.5004 b"}, pat), "");
  EXPECT_NE(CompareTrace({"a angle=1.5 b"}, {"a angle=1.6 b"}, pat), "");
  EXPECT_NE(CompareTrace({"a angle=1.5 b"}, {"A angle=1.5 b"}, pat), "");
}

TEST(ConformancePicture, OutliersCountAgainstTheExpectedOnWhite) {
  Picture expected{2, 1, {0, 0, 0, 0, /**/ 255, 0, 0, 255}};  // transparent, then red
  Picture drawn{2, 1, {255, 255, 255, 255, /**/ 255, 0, 0, 255}};
  // The transparent pixel counts as white, so it equals the white one drawn.
  EXPECT_DOUBLE_EQ(OutlierShare(expected, drawn, 16), 0.0);
  // Index 5 is the second pixel's green. 17 exceeds the tolerance of 16, so one pixel of two is
  // off; exactly 16 still passes.
  drawn.rgba[5] = 17;  // green off by 17
  EXPECT_DOUBLE_EQ(OutlierShare(expected, drawn, 16), 0.5);
  drawn.rgba[5] = 16;
  EXPECT_DOUBLE_EQ(OutlierShare(expected, drawn, 16), 0.0);
  Picture other{1, 1, {0, 0, 0, 255}};
  // Pictures of different sizes count as wholly different.
  EXPECT_DOUBLE_EQ(OutlierShare(expected, other, 16), 1.0);
}

}  // namespace
}  // namespace lumadex::conformance
