/*
 * Checks the text of the saver's clock, byte for byte in GBK, the weekday arithmetic behind it,
 * and when the bottom bar and its time label show. Expected texts are written in UTF-8 and
 * converted before comparing.
 */
#include <gtest/gtest.h>

#include "app/core/Clock.h"
#include "base/Gbk.h"

using namespace lumadex::app;
using lumadex::saver::scrmode;
using enum lumadex::saver::scrmode;
using lumadex::base::Utf8ToGbk;

TEST(ClockText, ReadsDateWeekdayAndTimeInGbk) {
  struct Case { TDateTimeFields t; char sep; const char* utf8; };
  const Case cases[] = {
      {{2006, 8, 15, 14, 3, 9}, ':', "2006年08月15日 星期二 14:03:09"},
      {{2006, 8, 13, 0, 0, 0}, ':', "2006年08月13日 星期日 00:00:00"},
      {{2006, 8, 19, 23, 59, 59}, ':', "2006年08月19日 星期六 23:59:59"},
      {{999, 1, 2, 3, 4, 5}, '.', "0999年01月02日 星期三 03.04.05"},
  };
  for (const auto& c : cases) EXPECT_EQ(ClockText(c.t, c.sep), Utf8ToGbk(c.utf8)) << c.utf8;
  // The bytes themselves, for the example of a Tuesday.
  EXPECT_EQ(ClockText({2006, 8, 15, 14, 3, 9}, ':'),
            "2006\xC4\xEA" "08\xD4\xC2" "15\xC8\xD5 \xD0\xC7\xC6\xDA\xB6\xFE 14:03:09");
}

// Days count from 1 for Sunday to 7 for Saturday. 2100 is no leap year, so its 1 March falls on a
// Monday, 2.
TEST(ClockText, WeekdaysFromSundayAndTheUnusedEighth) {
  struct Case { int y, m, d, weekday; };
  const Case cases[] = {
      {1970, 1, 1, 5}, {2000, 2, 29, 3}, {1899, 12, 30, 7}, {2024, 3, 10, 1},
      {2024, 3, 16, 7}, {1600, 3, 1, 4}, {2100, 3, 1, 2},
  };
  for (const auto& c : cases) EXPECT_EQ(DayOfWeek(c.y, c.m, c.d), c.weekday) << c.y << '-' << c.m;
  const char* names[] = {"日", "一", "二", "三", "四", "五", "六", "七"};
  for (int d = 1; d <= 8; ++d) EXPECT_EQ(WeekdayCharacter(d), Utf8ToGbk(names[d - 1])) << d;
  EXPECT_EQ(WeekdayCharacter(0), "");
  EXPECT_EQ(WeekdayCharacter(9), "");
}

// The bar needs run mode and at least one of the two settings; the label follows showTime alone,
// even where the bar is hidden.
TEST(BottomBar, ShowsInRunModeForTheClockOrTheTicker) {
  struct Case { scrmode mode; bool showTime, ticker, bar, label; };
  const Case cases[] = {
      {mRun, false, false, false, false}, {mRun, true, false, true, true},
      {mRun, false, true, true, false},   {mRun, true, true, true, true},
      {mPreview, true, true, false, true}, {mConfig, true, false, false, true},
  };
  for (const auto& c : cases) {
    const auto bar = BottomBarLayout(c.mode, c.showTime, c.ticker);
    EXPECT_EQ(bar.botPanelVisible, c.bar) << int(c.mode) << c.showTime << c.ticker;
    EXPECT_EQ(bar.timelabelVisible, c.label);
  }
}
