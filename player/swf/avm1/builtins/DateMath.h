#pragma once
// The calendar arithmetic behind Date, as Flash Player does it: times are milliseconds
// since 1970-01-01 UTC held in a double; the fields (year, month, ...) are 32-bit
// integers. Flash converts doubles to those integers the way the x86 instruction does,
// so NaN and out-of-range values become INT32_MIN, and the fields of an infinite time
// come out as INT32_MIN plus their modulus; these functions keep those results.
#include <cstdint>
#include <string>

namespace lumadex::swf {
class Clock;
}

namespace lumadex::swf::avm1::date {

constexpr double kMsPerSecond = 1000.0;
constexpr double kMsPerMinute = 60000.0;
constexpr double kMsPerHour = 3600000.0;
constexpr double kMsPerDay = 86400000.0;
// Times set through setTime and the setters must lie within this many milliseconds of
// 1970 (100 million days); further ones make the date invalid.
constexpr double kMaxTime = 8.64e15;

// A double to a 32-bit integer as Flash converts it: truncated, INT32_MIN when NaN or
// out of range.
int32_t ToField(double d);

double Day(double t);                  // days since 1970, floored
double DayFromYear(double year);       // days from 1970 to 1 January of `year`
double TimeFromYear(int32_t year);
bool IsLeapYear(int32_t year);
int32_t YearFromTime(double t);
int32_t DayWithinYear(double t);
int32_t MonthFromTime(double t);       // 0..11
int32_t DateFromTime(double t);        // 1..31
int32_t WeekDay(double t);             // 0 (Sunday)..6
int32_t HourFromTime(double t);
int32_t MinFromTime(double t);
int32_t SecFromTime(double t);
int32_t MsFromTime(double t);
// The milliseconds since midnight; movies of SWF 8 and later take the remainder towards
// minus infinity, earlier ones towards zero (negative before 1970).
double TimeWithinDay(double t, bool floored);

// From fields to time. Fractions are dropped (towards minus infinity); months beyond
// 0..11 carry into the year; a NaN or infinite field makes the result NaN or infinite
// as Flash gives it.
double MakeTime(double hour, double min, double sec, double ms);
double MakeDay(double year, double month, double date);
double MakeDate(double day, double time);
// A time set by a setter: NaN when not finite or beyond kMaxTime, else floored.
double TimeClip(double t);
// Date's constructor and Date.UTC from their arguments: years 0..99 (and any below 100)
// mean 1900 and later.
double TimeFromFields(double year, double month, double date, double hour, double min, double sec, double ms);

// Conversions between UTC and the local time of `clock`'s zone.
double LocalTime(double t, Clock& clock);
double UtcFromLocal(double local, Clock& clock);
// Minutes that local time is behind UTC at `t` (getTimezoneOffset), NaN for NaN.
double TimezoneOffset(double t, Clock& clock);

// "Sat Feb 3 04:05:06 GMT+0545 2001" in local time, "Invalid Date" when not finite.
std::string ToDateString(double t, Clock& clock);

}  // namespace lumadex::swf::avm1::date
