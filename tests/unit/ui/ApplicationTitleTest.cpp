/*
 * Checks the title made from a program's path: the folder part is dropped, so the dot in a.b cuts
 * nothing.
 */
#include <gtest/gtest.h>

#include "ui/core/ApplicationTitle.h"

using lumadex::ui::ApplicationTitle;

TEST(ApplicationTitle, FileNameCutAtFirstDotFirstCharKeptRestLowered) {
  EXPECT_EQ(ApplicationTitle("C:\\WINDOWS\\MYSAVER.SCR"), "Mysaver");
  EXPECT_EQ(ApplicationTitle("C:\\a.b\\sea.night.scr"), "sea");
  EXPECT_EQ(ApplicationTitle("vexa.scr"), "vexa");
  EXPECT_EQ(ApplicationTitle("Z:\\dist\\Sample.scr"), "Sample");
}
