// Date: the calendar arithmetic, local time in a zone with summer time, and the script
// class on a clock the test sets.
#include <gtest/gtest.h>

#include <cmath>
#include <cstdlib>
#include <ctime>
#include <limits>

#include "player/swf/Clock.h"
#include "player/swf/avm1/builtins/DateMath.h"
#include "player/swf/format/ActionCode.h"
#include "tests/unit/swf/SwfTestUtil.h"

namespace lumadex::swf::test {
namespace {

namespace date = avm1::date;

constexpr double kDay = 86400000.0;
constexpr double kHour = 3600000.0;
const double kNaN = std::numeric_limits<double>::quiet_NaN();
const double kInf = std::numeric_limits<double>::infinity();

// Central European time: UTC+1, and UTC+2 from the last Sunday of March to the last
// Sunday of October, changing at 01:00 UTC.
class CentralEuropeClock final : public Clock {
 public:
  explicit CentralEuropeClock(double now = 0) : now_(now) {}
  double NowMs() override { return now_; }
  double LocalOffsetMs(double t) override {
    if (!std::isfinite(t)) return kHour;
    int32_t year = date::YearFromTime(t);
    double start = LastSunday(year, 2) + kHour, end = LastSunday(year, 9) + kHour;
    return t >= start && t < end ? 2 * kHour : kHour;
  }

 private:
  static double LastSunday(int32_t year, int month) {
    double last = date::MakeDay(year, month + 1, 0);  // the month's last day
    return (last - date::WeekDay(last * kDay)) * kDay;
  }
  double now_;
};

struct Fields {
  int32_t year, month, date, weekday, hour, minute, second, ms;
};

Fields FieldsOf(double t) {
  return {date::YearFromTime(t), date::MonthFromTime(t), date::DateFromTime(t), date::WeekDay(t),
          date::HourFromTime(t), date::MinFromTime(t),   date::SecFromTime(t),  date::MsFromTime(t)};
}

void ExpectFields(double t, const Fields& want, const std::string& what) {
  Fields got = FieldsOf(t);
  EXPECT_EQ(got.year, want.year) << what;
  EXPECT_EQ(got.month, want.month) << what;
  EXPECT_EQ(got.date, want.date) << what;
  EXPECT_EQ(got.weekday, want.weekday) << what;
  EXPECT_EQ(got.hour, want.hour) << what;
  EXPECT_EQ(got.minute, want.minute) << what;
  EXPECT_EQ(got.second, want.second) << what;
  EXPECT_EQ(got.ms, want.ms) << what;
}

TEST(DateMath, FieldsOfTimesAcrossLeapYearsAndTheRangeEnds) {
  struct {
    double t;
    Fields f;
  } cases[] = {
      {0, {1970, 0, 1, 4, 0, 0, 0, 0}},
      {-1, {1969, 11, 31, 3, 23, 59, 59, 999}},
      {951782400000, {2000, 1, 29, 2, 0, 0, 0, 0}},        // 2000 is a leap year (divisible by 400)
      {951868800000, {2000, 2, 1, 3, 0, 0, 0, 0}},
      {-2203891200000, {1900, 2, 1, 4, 0, 0, 0, 0}},       // 1900 is not: 28 February, then 1 March
      {1104451200000 + 12345, {2004, 11, 31, 5, 0, 0, 12, 345}},  // day 366 of a leap year
      {1594844387653, {2020, 6, 15, 3, 20, 19, 47, 653}},
      {-1594844387653, {1919, 5, 19, 4, 3, 40, 12, 347}},
      {8.64e15, {275760, 8, 13, 6, 0, 0, 0, 0}},
      {-8.64e15, {-271821, 3, 20, 2, 0, 0, 0, 0}},
  };
  for (const auto& c : cases) ExpectFields(c.t, c.f, std::to_string(c.t));
}

TEST(DateMath, MakeDayCarriesMonthsAndDaysIntoTheCalendar) {
  struct {
    double year, month, day;
    int32_t wantYear, wantMonth, wantDate;
  } cases[] = {
      {2001, 13, 1, 2002, 1, 1},      // month 13: February of the next year
      {2001, -1, 1, 2000, 11, 1},     // month -1: December of the year before
      {2001, -13, 1, 1999, 11, 1},
      {2000, 1, 30, 2000, 2, 1},      // 30 February 2000 is 1 March
      {1900, 1, 29, 1900, 2, 1},      // 29 February 1900 does not exist
      {2004, 1, 29, 2004, 1, 29},
      {2001, 0, 0, 2000, 11, 31},     // day 0: the last of the month before
      {2001, 0, 366, 2002, 0, 1},
      {2001.9, 1.9, 1.9, 2001, 1, 1}, // fractions are dropped
  };
  for (const auto& c : cases) {
    double t = date::MakeDate(date::MakeDay(c.year, c.month, c.day), 0);
    EXPECT_EQ(date::YearFromTime(t), c.wantYear) << c.year << "," << c.month << "," << c.day;
    EXPECT_EQ(date::MonthFromTime(t), c.wantMonth) << c.year << "," << c.month << "," << c.day;
    EXPECT_EQ(date::DateFromTime(t), c.wantDate) << c.year << "," << c.month << "," << c.day;
  }
  // Years below 100 given to the constructor mean 1900 and later.
  EXPECT_EQ(date::YearFromTime(date::TimeFromFields(99, 0, 1, 0, 0, 0, 0)), 1999);
  EXPECT_EQ(date::YearFromTime(date::TimeFromFields(-1, 0, 1, 0, 0, 0, 0)), 1899);
  EXPECT_EQ(date::TimeFromFields(2000, 11, 31, 23, 59, 59, 999), 978307199999);
}

TEST(DateMath, InvalidTimesAndFlashsIntegerFields) {
  EXPECT_TRUE(std::isnan(date::TimeClip(8.64e15 + 1)));
  EXPECT_EQ(date::TimeClip(-8.64e15), -8.64e15);
  EXPECT_EQ(date::TimeClip(5.5), 5);
  EXPECT_TRUE(std::isnan(date::TimeClip(kInf)));
  EXPECT_TRUE(std::isnan(date::MakeDay(2000, kNaN, 1)));
  EXPECT_TRUE(std::isnan(date::MakeDay(2000, kInf, 1)));
  EXPECT_EQ(date::MakeTime(kInf, 0, 0, 0), kInf);
  // A NaN year becomes INT32_MIN on its way to an integer: a finite, absurd time.
  EXPECT_TRUE(std::isfinite(date::MakeDay(kNaN, 0, 1)));
  // The fields of an infinite time are INT32_MIN plus each field's modulus, as Flash shows.
  const int32_t kMin = std::numeric_limits<int32_t>::min();
  EXPECT_EQ(date::WeekDay(kInf), kMin + 7);
  EXPECT_EQ(date::HourFromTime(-kInf), kMin + 24);
  EXPECT_EQ(date::MsFromTime(kInf), kMin + 1000);
  EXPECT_EQ(date::YearFromTime(kInf), kMin + 1970);
  EXPECT_EQ(date::MonthFromTime(kInf), 0);
  EXPECT_EQ(date::DateFromTime(kInf), kMin + 1);
  FixedClock utc(0, 0);
  EXPECT_EQ(date::ToDateString(kNaN, utc), "Invalid Date");
  EXPECT_EQ(date::ToDateString(-kInf, utc), "Invalid Date");
  EXPECT_EQ(date::ToDateString(-8.64e15, utc), "Tue Apr 20 00:00:00 GMT+0000 -271821");
}

TEST(DateZone, LocalTimeAndOffsetFollowSummerTime) {
  CentralEuropeClock cet;
  const double march28 = 1616889600000;    // 2021-03-28 00:00 UTC, summer time starts at 01:00 UTC
  const double october31 = 1635638400000;  // 2021-10-31 00:00 UTC, summer time ends at 01:00 UTC
  struct {
    double utc;
    int32_t localHour, localMinute;
    double offsetMinutes;
    const char* text;
  } cases[] = {
      {march28 + kHour - 1000, 1, 59, -60, "Sun Mar 28 01:59:59 GMT+0100 2021"},
      {march28 + kHour, 3, 0, -120, "Sun Mar 28 03:00:00 GMT+0200 2021"},
      {october31 + kHour - 1000, 2, 59, -120, "Sun Oct 31 02:59:59 GMT+0200 2021"},
      {october31 + kHour, 2, 0, -60, "Sun Oct 31 02:00:00 GMT+0100 2021"},
      {-8.64e15, 2, 0, -120, "Tue Apr 20 02:00:00 GMT+0200 -271821"},  // the rules hold in every year
  };
  for (const auto& c : cases) {
    double local = date::LocalTime(c.utc, cet);
    EXPECT_EQ(date::HourFromTime(local), c.localHour) << c.text;
    EXPECT_EQ(date::MinFromTime(local), c.localMinute) << c.text;
    EXPECT_EQ(date::TimezoneOffset(c.utc, cet), c.offsetMinutes) << c.text;
    EXPECT_EQ(date::ToDateString(c.utc, cet), c.text);
  }
  // Local fields back to UTC, in winter and in summer, and on both sides of the change.
  struct {
    double year, month, day, hour;
    double utc;
  } back[] = {
      {2021, 0, 15, 12, 1610708400000},  // 11:00 UTC
      {2021, 6, 1, 12, 1625133600000},   // 10:00 UTC
      {2021, 2, 28, 1, march28},         // the last hour of winter time
      {2021, 2, 28, 3, march28 + kHour},
  };
  for (const auto& b : back) {
    double local = date::MakeDate(date::MakeDay(b.year, b.month, b.day), date::MakeTime(b.hour, 0, 0, 0));
    EXPECT_EQ(date::UtcFromLocal(local, cet), b.utc) << b.month << "/" << b.day << " " << b.hour;
  }
}

// The machine's zone through the C library, given as a POSIX rule so that no zone files
// are needed.
TEST(DateZone, SystemClockReadsTheMachineZone) {
  const char* old = std::getenv("TZ");
  std::string saved = old ? old : "";
  setenv("TZ", "CET-1CEST,M3.5.0,M10.5.0/3", 1);
  tzset();
  auto clock = SystemClock();
  EXPECT_EQ(clock->LocalOffsetMs(1610712000000), kHour);      // 2021-01-15
  EXPECT_EQ(clock->LocalOffsetMs(1625140800000), 2 * kHour);  // 2021-07-01
  // Years the C library may not reach take the rules of a year with the same calendar.
  EXPECT_EQ(clock->LocalOffsetMs(date::MakeDate(date::MakeDay(1850, 6, 1), 0)), 2 * kHour);
  EXPECT_EQ(clock->LocalOffsetMs(date::MakeDate(date::MakeDay(2400, 0, 1), 0)), kHour);
  EXPECT_EQ(clock->LocalOffsetMs(kNaN), kHour);
  double now = clock->NowMs();
  EXPECT_NEAR(now, static_cast<double>(std::time(nullptr)) * 1000, 5000);
  if (old) setenv("TZ", saved.c_str(), 1);
  else unsetenv("TZ");
  tzset();
}

// ---- the script class

// r1 = new Date(args...); then calls on r1 whose results are traced.
class DateScript {
 public:
  DateScript& New(std::vector<double> args) {
    PushArgs(args);
    a_.PushString("Date").Op(Code(ActionCode::kNewObject)).StoreRegister(1).Op(Code(ActionCode::kPop));
    return *this;
  }
  DateScript& Trace(const char* method, std::vector<double> args = {}) {
    PushArgs(args);
    a_.PushRegister(1).PushString(method).Op(Code(ActionCode::kCallMethod)).Trace();
    return *this;
  }
  DateScript& TraceUtc(std::vector<double> args) {
    PushArgs(args);
    a_.PushString("Date").Op(Code(ActionCode::kGetVariable)).PushString("UTC");
    a_.Op(Code(ActionCode::kCallMethod)).Trace();
    return *this;
  }
  DateScript& TraceDateCall() {
    a_.PushInt(0).PushString("Date").Op(Code(ActionCode::kCallFunction)).Trace();
    return *this;
  }
  // Date.prototype.valueOf === Date.prototype.getTime
  DateScript& TraceValueOfIsGetTime() {
    for (const char* name : {"valueOf", "getTime"}) {
      a_.PushString("Date").Op(Code(ActionCode::kGetVariable)).PushString("prototype").Op(Code(ActionCode::kGetMember));
      a_.PushString(name).Op(Code(ActionCode::kGetMember));
    }
    a_.Op(Code(ActionCode::kStrictEquals)).Trace();
    return *this;
  }

  std::vector<std::string> Run(std::shared_ptr<Clock> clock, int version = 8) const {
    MovieWriter w(version, 100, 100, 12);
    w.DoAction(a_);
    w.ShowFrame();
    auto swf = w.Finish();
    std::vector<std::string> out;
    Player p;
    p.SetClock(std::move(clock));
    p.SetTraceSink([&](const std::string& s) { out.push_back(s); });
    EXPECT_TRUE(p.LoadBytes(swf.data(), swf.size()));
    return out;
  }

 private:
  static uint8_t Code(ActionCode c) { return static_cast<uint8_t>(c); }
  void PushArgs(const std::vector<double>& args) {
    for (auto it = args.rbegin(); it != args.rend(); ++it) a_.PushNumber(*it);
    a_.PushInt(static_cast<int32_t>(args.size()));
  }
  ActionWriter a_;
};

TEST(DateScript, NowAndTheZoneComeFromThePlayersClock) {
  DateScript s;
  s.TraceDateCall();
  s.New({}).Trace("getTime").Trace("toString").Trace("getTimezoneOffset");
  auto out = s.Run(std::make_shared<FixedClock>(981152406000, 345 * 60000.0));
  EXPECT_EQ(out, (std::vector<std::string>{"Sat Feb 3 04:05:06 GMT+0545 2001", "981152406000",
                                           "Sat Feb 3 04:05:06 GMT+0545 2001", "-345"}));
}

TEST(DateScript, SettersCarryOverflowAndWorkInLocalTimeOrUtc) {
  DateScript s;
  s.New({2021, 0, 31}).Trace("setMonth", {1}).Trace("getMonth").Trace("getDate");  // 31 Feb -> 3 Mar
  s.New({99, 11, 31}).Trace("getFullYear").Trace("setYear", {5}).Trace("getFullYear");
  s.Trace("setFullYear", {5}).Trace("getFullYear");
  s.New({2021, 6, 1, 12}).Trace("getHours").Trace("getUTCHours").Trace("getTimezoneOffset");
  s.Trace("setUTCHours", {23}).Trace("getDate").Trace("getHours").Trace("getUTCDate");
  s.New({2021, 0, 15, 12}).Trace("getTimezoneOffset").Trace("setMinutes", {-1}).Trace("getHours");
  s.Trace("getMinutes").Trace("setTime", {8.64e15 + 1}).Trace("getDay").Trace("toString");
  s.TraceUtc({2000, 1, 29}).TraceUtc({2000}).TraceValueOfIsGetTime();
  auto out = s.Run(std::make_shared<CentralEuropeClock>());
  EXPECT_EQ(out, (std::vector<std::string>{
                     "1614726000000", "2", "3",                        // 2021-03-03 00:00 CET
                     "1999", "-2019776400000", "1905",                 // setYear(5): 1905
                     "-61977920400000", "5",                           // setFullYear(5): year 5
                     "12", "10", "-120",                               // July: UTC+2
                     "1625180400000", "2", "1", "1",                   // 23:00 UTC is 01:00 on the 2nd
                     "-60", "1610708340000", "11", "59",               // minute -1: 11:59
                     "NaN", "NaN", "Invalid Date",
                     "951782400000", "undefined", "true"}));
}

}  // namespace
}  // namespace lumadex::swf::test
