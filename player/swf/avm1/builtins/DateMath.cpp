#include "player/swf/avm1/builtins/DateMath.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>

#include "player/swf/Clock.h"

namespace lumadex::swf::avm1::date {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Days before the first of each month, in common and in leap years.
constexpr int32_t kMonthStart[2][13] = {
    {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365},
    {0, 31, 60, 91, 121, 152, 182, 213, 244, 274, 305, 335, 366},
};

// 32-bit arithmetic as the player's fields wrap.
int32_t Wrap(int64_t v) { return static_cast<int32_t>(static_cast<uint32_t>(static_cast<uint64_t>(v))); }

// The remainder of `a` by `m` as a field in 0..m-1; infinite and NaN times give
// INT32_MIN + m, as in Flash.
int32_t FieldModulo(double a, int32_t m) {
  int32_t r = ToField(std::fmod(a, static_cast<double>(m)));
  return r < 0 ? Wrap(static_cast<int64_t>(r) + m) : r;
}

// The remainder towards minus infinity; NaN for infinities.
double FlooredModulo(double a, double m) {
  if (!std::isfinite(a)) return kNaN;
  double r = std::fmod(a, m);
  return r < 0 ? r + std::fabs(m) : r;
}

double DayFromMonth(double year, double month) {
  int32_t y = ToField(year);
  int32_t m = ToField(std::floor(month));
  if (m < 0 || m > 11) return kNaN;
  return DayFromYear(y) + kMonthStart[IsLeapYear(y)][m];
}

}  // namespace

int32_t ToField(double d) {
  if (!(d > -2147483649.0 && d < 2147483648.0)) return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(d);
}

double Day(double t) { return std::floor(t / kMsPerDay); }

double DayFromYear(double y) {
  return 365.0 * (y - 1970) + std::floor((y - 1969) / 4) - std::floor((y - 1901) / 100) +
         std::floor((y - 1601) / 400);
}

double TimeFromYear(int32_t year) { return kMsPerDay * DayFromYear(year); }

bool IsLeapYear(int32_t y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

int32_t YearFromTime(double t) {
  // Bounds from the shortest and longest year lengths, then a binary search for the
  // last year that starts at or before t. Out-of-range bounds stay as Flash computes
  // them (INT32_MIN based), which is what the fields of huge and infinite times show.
  const double day = Day(t);
  const bool before1970 = t < 0;
  int32_t low = Wrap(static_cast<int64_t>(ToField(std::floor(day / (before1970 ? 365.0 : 366.0)))) + 1970);
  int32_t high = Wrap(static_cast<int64_t>(ToField(std::ceil(day / (before1970 ? 366.0 : 365.0)))) + 1970);
  while (low < high) {
    int32_t pivot = ToField((static_cast<double>(low) + static_cast<double>(high)) / 2);
    if (TimeFromYear(pivot) <= t) {
      if (TimeFromYear(Wrap(static_cast<int64_t>(pivot) + 1)) > t) return pivot;
      low = Wrap(static_cast<int64_t>(pivot) + 1);
    } else {
      high = Wrap(static_cast<int64_t>(pivot) - 1);
    }
  }
  return low;
}

int32_t DayWithinYear(double t) { return ToField(Day(t) - DayFromYear(YearFromTime(t))); }

int32_t MonthFromTime(double t) {
  const int32_t day = DayWithinYear(t);
  const bool leap = IsLeapYear(YearFromTime(t));
  for (int32_t m = 0; m < 11; ++m)
    if (day < kMonthStart[leap][m + 1]) return m;
  return 11;
}

int32_t DateFromTime(double t) {
  const int32_t month = MonthFromTime(t);
  const bool leap = IsLeapYear(YearFromTime(t));
  return Wrap(static_cast<int64_t>(DayWithinYear(t)) - kMonthStart[leap][month] + 1);
}

int32_t WeekDay(double t) { return FieldModulo(Day(t) + 4, 7); }
int32_t HourFromTime(double t) { return FieldModulo(std::floor((t + 0.5) / kMsPerHour), 24); }
int32_t MinFromTime(double t) { return FieldModulo(std::floor(t / kMsPerMinute), 60); }
int32_t SecFromTime(double t) { return FieldModulo(std::floor(t / kMsPerSecond), 60); }
int32_t MsFromTime(double t) { return FieldModulo(t, 1000); }

double TimeWithinDay(double t, bool floored) {
  if (floored) return FlooredModulo(t, kMsPerDay);
  return std::isfinite(t) ? std::fmod(t, kMsPerDay) : kNaN;
}

double MakeTime(double hour, double min, double sec, double ms) {
  return std::floor(hour) * kMsPerHour + std::floor(min) * kMsPerMinute + std::floor(sec) * kMsPerSecond +
         std::floor(ms);
}

double MakeDay(double year, double month, double date) {
  year = std::floor(year);
  month = std::floor(month);
  date = std::floor(date);
  year += std::floor(month / 12);
  month = FlooredModulo(month, 12);
  return DayFromMonth(year, month) + date - 1;
}

double MakeDate(double day, double time) { return day * kMsPerDay + time; }

double TimeClip(double t) {
  if (!std::isfinite(t) || std::fabs(t) > kMaxTime) return kNaN;
  return std::floor(t);
}

double TimeFromFields(double year, double month, double date, double hour, double min, double sec, double ms) {
  if (year < 100) year += 1900;
  return MakeDate(MakeDay(year, month, date), MakeTime(hour, min, sec, ms));
}

double LocalTime(double t, Clock& clock) { return t + clock.LocalOffsetMs(t); }

double UtcFromLocal(double local, Clock& clock) {
  // The offset in force at the instant the local time names: found from the offset at
  // a first guess, which is right except within the hour a clock change repeats or skips.
  return local - clock.LocalOffsetMs(local - clock.LocalOffsetMs(local));
}

double TimezoneOffset(double t, Clock& clock) { return (t - LocalTime(t, clock)) / kMsPerMinute; }

std::string ToDateString(double t, Clock& clock) {
  static const char* const kDays[] = {"Sun", "Mon", "Tue", "Wed", "Thu", "Fri", "Sat"};
  static const char* const kMonths[] = {"Jan", "Feb", "Mar", "Apr", "May", "Jun",
                                        "Jul", "Aug", "Sep", "Oct", "Nov", "Dec"};
  if (!std::isfinite(t)) return "Invalid Date";
  const double local = LocalTime(t, clock);
  const int64_t east = ToField(-TimezoneOffset(t, clock));  // minutes ahead of UTC
  const int64_t eastAbs = std::llabs(east);
  char buf[96];
  std::snprintf(buf, sizeof buf, "%s %s %d %02d:%02d:%02d GMT%c%02lld%02lld %d", kDays[WeekDay(local)],
                kMonths[MonthFromTime(local)], DateFromTime(local), HourFromTime(local), MinFromTime(local),
                SecFromTime(local), east < 0 ? '-' : '+', static_cast<long long>(eastAbs / 60),
                static_cast<long long>(eastAbs % 60), YearFromTime(local));
  return buf;
}

}  // namespace lumadex::swf::avm1::date
