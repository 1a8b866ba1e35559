/*
 * Builds the bottom bar's clock text in GBK and decides what that bar shows. ClockText works from
 * one set of fields: it pads each number through Digits and finds the weekday by counting days
 * from 1970-01-01. Nothing here reads the clock or keeps state.
 */
#include "app/core/Clock.h"

#include <cstdio>

namespace lumadex::app {
namespace {

// "日一二三四五六七" in GBK, 2 bytes per character.
constexpr char kWeekdays[] =
    "\xC8\xD5\xD2\xBB\xB6\xFE\xC8\xFD\xCB\xC4\xCE\xE5\xC1\xF9\xC6\xDF";
constexpr char kYear[] = "\xC4\xEA";       // 年
constexpr char kMonth[] = "\xD4\xC2";      // 月
constexpr char kDay[] = "\xC8\xD5";        // 日
constexpr char kWeek[] = "\xD0\xC7\xC6\xDA";  // 星期

std::string Digits(int value, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*d", width, value);
  return buf;
}

// Days since 1970-01-01 of a proleptic Gregorian date.
long long DaysFromCivil(long long y, int m, int d) {
  // January and February count as months 10 and 11 of the previous year, so a leap day falls at
  // the year's end. 1970-01-01 gives era 4, yoe 369, doy 306 and a result of 0.
  y -= m <= 2;
  const long long era = (y >= 0 ? y : y - 399) / 400;
  const long long yoe = y - era * 400;
  const long long doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const long long doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

}  // namespace

int DayOfWeek(int year, int month, int day) {
  const long long days = DaysFromCivil(year, month, day);  // 1970-01-01 was a Thursday
  // The second modulo keeps dates before 1970 in 0..6: day -5 gives -1, then 6, a Saturday.
  const long long sundayBased = ((days + 4) % 7 + 7) % 7;
  return static_cast<int>(sundayBased) + 1;
}

std::string WeekdayCharacter(int d) {
  if (d < 1 || d > 8) return {};
  // Day 3 starts at byte 4. DayOfWeek stops at 7, so the clock doesn't use the eighth character.
  return std::string(kWeekdays + 2 * (d - 1), 2);
}

std::string ClockText(const TDateTimeFields& t, char timeSeparator) {
  std::string s;
  s += Digits(t.Year, 4);
  s += kYear;
  s += Digits(t.Month, 2);
  s += kMonth;
  s += Digits(t.Day, 2);
  s += kDay;
  s += ' ';
  s += kWeek;
  s += WeekdayCharacter(DayOfWeek(t.Year, t.Month, t.Day));
  s += ' ';
  s += Digits(t.Hour, 2);
  s += timeSeparator;
  s += Digits(t.Minute, 2);
  s += timeSeparator;
  s += Digits(t.Second, 2);
  return s;
}

TBottomBar BottomBarLayout(saver::scrmode mode, bool showTime, bool tickerVisible) {
  TBottomBar bar;
  bar.timelabelVisible = showTime;
  bar.botPanelVisible = mode == saver::scrmode::mRun && (showTime || tickerVisible);
  return bar;
}

}  // namespace lumadex::app
