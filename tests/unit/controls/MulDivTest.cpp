/*
 * Checks MulDiv, which computes a * b / c with rounding, across signs, halves and results that do
 * not fit an int.
 */
#include <gtest/gtest.h>

#include <climits>

#include "controls/core/MulDiv.h"

using lumadex::controls::MulDiv;

TEST(MulDiv, RoundsHalvesAwayFromZeroWithoutOverflow) {
  struct Case { int a, b, c, out; };
  // 3 * 50 / 100 = 1.5 gives 2, and -7 / 2 gives -4. A zero divisor or a result beyond int, such
  // as INT_MAX * 2, gives -1.
  const Case cases[] = {
      {1, 50, 100, 1},    {2, 50, 100, 1},   {3, 50, 100, 2},   {1, 150, 100, 2},
      {1, 412, 100, 4},   {2, 412, 100, 8},  {99, 412, 100, 408},
      {-1, 50, 100, -1},  {1, -50, 100, -1}, {1, 50, -100, -1}, {-1, -50, -100, -1},
      {-7, 1, 2, -4},     {7, -1, -2, 4},    {5, 1, 3, 2},      {4, 1, 3, 1},
      {INT_MAX, INT_MAX, INT_MAX, INT_MAX},   {INT_MIN, 1, -1, -1},
      {INT_MAX, 2, 1, -1}, {7, 7, 0, -1},
  };
  for (const auto& c : cases) EXPECT_EQ(MulDiv(c.a, c.b, c.c), c.out) << c.a << '*' << c.b << '/' << c.c;
}
