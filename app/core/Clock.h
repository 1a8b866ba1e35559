#pragma once
// The clock text of the bottom bar and the run-mode layout of that bar.
//
// Timer4Timer on the Win32 side reads the local time once, reads the system's time
// separator, and sets timelabel's caption to ClockText of them.
#include <string>

#include "app/core/ExitPolicy.h"

namespace lumadex::app {

struct TDateTimeFields {
  int Year = 0;
  int Month = 0;  // 1..12
  int Day = 0;    // 1..31
  int Hour = 0;   // 0..23
  int Minute = 0;
  int Second = 0;
};

// Weekday number of a proleptic Gregorian date: 1 = Sunday ... 7 = Saturday.
int DayOfWeek(int year, int month, int day);

// The d-th character (2 GBK bytes) of "日一二三四五六七"; empty outside 1..8.
std::string WeekdayCharacter(int d);

// "yyyy年mm月dd日 星期X hh:nn:ss" in GBK, the colons being timeSeparator. The weekday
// comes from the same fields as the rest, so the text never mixes two readings
// of the clock around midnight.
std::string ClockText(const TDateTimeFields& t, char timeSeparator);

struct TBottomBar {
  bool botPanelVisible = false;
  bool timelabelVisible = false;
};

// Visibility that the form sets during its creation, in every mode: timelabel shows
// exactly when "showtime" is on; the bar itself only in run mode, when the clock or the
// ticker shows (a ticker entry without lines leaves the ticker hidden).
TBottomBar BottomBarLayout(saver::scrmode mode, bool showTime, bool tickerVisible);

}  // namespace lumadex::app
