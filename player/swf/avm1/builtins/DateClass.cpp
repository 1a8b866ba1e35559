// Date: a time in milliseconds since 1970 UTC with getters and setters in local time and
// in UTC. "Now" and the local zone come from the player's Clock. The methods are Flash's
// native table 103 (ASnative(103, n)): the index of each is its place in Flash's list,
// the UTC ones from 128, the constructor 256 and Date.UTC 257.
#include <cmath>
#include <limits>

#include "player/swf/Clock.h"
#include "player/swf/avm1/builtins/Builtins.h"
#include "player/swf/avm1/builtins/DateMath.h"
#include "player/swf/display/Runtime.h"

namespace lumadex::swf::avm1 {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

enum DateMethod : int {
  kGetFullYear = 0,
  kGetYear = 1,
  kGetMonth = 2,
  kGetDate = 3,
  kGetDay = 4,
  kGetHours = 5,
  kGetMinutes = 6,
  kGetSeconds = 7,
  kGetMilliseconds = 8,
  kSetFullYear = 9,
  kSetMonth = 10,
  kSetDate = 11,
  kSetHours = 12,
  kSetMinutes = 13,
  kSetSeconds = 14,
  kSetMilliseconds = 15,
  kGetTime = 16,
  kSetTime = 17,
  kGetTimezoneOffset = 18,
  kToString = 19,
  kSetYear = 20,
  kUtc = 128,  // added to the index of a getter or setter: its UTC twin
};

class DateObject : public Object {
 public:
  DateObject(Object* proto, double t) : Object(proto), time(t) {}
  ObjectKind Kind() const override { return ObjectKind::kDate; }
  size_t Footprint() const override { return Object::Footprint() + sizeof(DateObject) - sizeof(Object); }
  double time;
};

// With no runtime (a bare machine), time stands at 1970 in UTC.
Clock& ClockOf(Vm& vm) {
  static FixedClock epoch(0, 0);
  Runtime* rt = Runtime::Of(vm);
  return rt && rt->clock ? *rt->clock : epoch;
}

// Flash takes a Date method's arguments as numbers up to the first undefined one, and
// at most seven; all are converted (valueOf runs) before the method acts.
struct Numbers {
  double v[7];
  size_t n = 0;
  bool Has(size_t i) const { return i < n; }
};

Numbers ToNumbers(Vm& vm, Args args) {
  Numbers out;
  for (size_t i = 0; i < args.size() && out.n < 7; ++i) {
    if (args[i].IsUndefined()) break;
    out.v[out.n++] = vm.ToNumber(args[i]);
    if (vm.Throwing()) break;
  }
  return out;
}

double Field(int method, double t) {
  switch (method) {
    case kGetFullYear: return date::YearFromTime(t);
    case kGetYear: return static_cast<double>(date::YearFromTime(t)) - 1900;
    case kGetMonth: return date::MonthFromTime(t);
    case kGetDate: return date::DateFromTime(t);
    case kGetDay: return date::WeekDay(t);
    case kGetHours: return date::HourFromTime(t);
    case kGetMinutes: return date::MinFromTime(t);
    case kGetSeconds: return date::SecFromTime(t);
    default: return date::MsFromTime(t);
  }
}

// setFullYear/setMonth/setDate (and setYear): the fields from the one named on, taken
// from the arguments; the first is NaN when missing, the others keep their value.
double SetDayFields(Vm& vm, int method, const Numbers& a, double t) {
  const bool setYear = method == kSetYear;
  const int first = setYear ? kSetFullYear : method;
  auto arg = [&](int field, double current) {
    if (field < first) return current;
    size_t i = static_cast<size_t>(field - first);
    return a.Has(i) ? a.v[i] : field == first ? kNaN : current;
  };
  double year = arg(kSetFullYear, date::YearFromTime(t));
  if (setYear && year >= 0 && year <= 99) year += 1900;
  double month = arg(kSetMonth, date::MonthFromTime(t));
  if (method == kSetMonth && std::isnan(month)) month = 0;
  double day = arg(kSetDate, date::DateFromTime(t));
  return date::MakeDate(date::MakeDay(year, month, day), date::TimeWithinDay(t, vm.Version() >= 8));
}

// setHours/setMinutes/setSeconds/setMilliseconds, the same way.
double SetTimeFields(int method, const Numbers& a, double t) {
  auto arg = [&](int field, double current) {
    if (field < method) return current;
    size_t i = static_cast<size_t>(field - method);
    return a.Has(i) ? a.v[i] : field == method ? kNaN : current;
  };
  double hours = arg(kSetHours, date::HourFromTime(t));
  double minutes = arg(kSetMinutes, date::MinFromTime(t));
  double seconds = arg(kSetSeconds, date::SecFromTime(t));
  double ms = arg(kSetMilliseconds, date::MsFromTime(t));
  if (method == kSetMinutes) {
    // setMinutes passes its fields through 32-bit integers first.
    minutes = date::ToField(minutes);
    seconds = date::ToField(seconds);
    ms = date::ToField(ms);
  }
  return date::MakeDate(date::Day(t), date::MakeTime(hours, minutes, seconds, ms));
}

Value RunMethod(Vm& vm, Value self, Args args, int id) {
  auto* d = ThisAs<DateObject>(self, ObjectKind::kDate);
  if (!d) return Value();
  Numbers a = ToNumbers(vm, args);
  if (vm.Throwing()) return Value();
  Clock& clock = ClockOf(vm);
  switch (id) {
    case kGetTime: return Value::Number(d->time);
    case kSetTime:
      d->time = date::TimeClip(a.Has(0) ? a.v[0] : kNaN);
      return Value::Number(d->time);
    case kGetTimezoneOffset: return Value::Number(date::TimezoneOffset(d->time, clock));
    case kToString: return vm.Str(date::ToDateString(d->time, clock));
    default: break;
  }
  const bool utc = id >= kUtc;
  const int method = utc ? id - kUtc : id;
  const double t = utc ? d->time : date::LocalTime(d->time, clock);
  if (method <= kGetMilliseconds) return Value::Number(std::isnan(d->time) ? kNaN : Field(method, t));
  double changed = method <= kSetDate || method == kSetYear ? SetDayFields(vm, method, a, t)
                                                            : SetTimeFields(method, a, t);
  if (!utc) changed = date::UtcFromLocal(changed, clock);
  d->time = date::TimeClip(changed);
  return Value::Number(d->time);
}

template <int Id>
Value Method(Vm& vm, Value self, Args args) {
  return RunMethod(vm, self, args, Id);
}

// Date(...) called as a function: the current time as text.
Value DateCall(Vm& vm, Value, Args) {
  Clock& clock = ClockOf(vm);
  return vm.Str(date::ToDateString(clock.NowMs(), clock));
}

double FromFields(const Numbers& a) {
  return date::TimeFromFields(a.v[0], a.v[1], a.Has(2) ? a.v[2] : 1, a.Has(3) ? a.v[3] : 0, a.Has(4) ? a.v[4] : 0,
                              a.Has(5) ? a.v[5] : 0, a.Has(6) ? a.v[6] : 0);
}

// new Date(): now; new Date(ms): that time as given; new Date(year, month[, date, hours,
// minutes, seconds, ms]): local time.
Value DateConstruct(Vm& vm, Value self, Args args) {
  auto* d = ThisAs<DateObject>(self, ObjectKind::kDate);
  if (!d) return self;
  Numbers a = ToNumbers(vm, args);
  if (vm.Throwing()) return self;
  Clock& clock = ClockOf(vm);
  if (a.n == 0) d->time = clock.NowMs();
  else if (a.n == 1) d->time = a.v[0];
  else d->time = date::UtcFromLocal(FromFields(a), clock);
  return self;
}

// Date.UTC(year, month[, ...]): undefined with fewer than two numbers.
Value DateUtc(Vm& vm, Value, Args args) {
  Numbers a = ToNumbers(vm, args);
  if (vm.Throwing() || a.n < 2) return Value();
  return Value::Number(FromFields(a));
}

}  // namespace

void InstallDate(Vm& vm) {
  Realm& r = vm.realm();
  Object* proto = NewProto(vm, "Date");
  r.allocators.emplace_back(proto, [](Vm& v, Object* p) -> Object* { return v.heap().New<DateObject>(p, kNaN); });
  FunctionObject* ctor = vm.DefineClass(vm.global(), "Date", DateCall, DateConstruct, proto);
  struct Entry {
    const char* name;
    NativeFn fn;
  };
  const Entry local[] = {
      {"getFullYear", Method<kGetFullYear>},   {"getYear", Method<kGetYear>},
      {"getMonth", Method<kGetMonth>},         {"getDate", Method<kGetDate>},
      {"getDay", Method<kGetDay>},             {"getHours", Method<kGetHours>},
      {"getMinutes", Method<kGetMinutes>},     {"getSeconds", Method<kGetSeconds>},
      {"getMilliseconds", Method<kGetMilliseconds>}, {"setFullYear", Method<kSetFullYear>},
      {"setMonth", Method<kSetMonth>},         {"setDate", Method<kSetDate>},
      {"setHours", Method<kSetHours>},         {"setMinutes", Method<kSetMinutes>},
      {"setSeconds", Method<kSetSeconds>},     {"setMilliseconds", Method<kSetMilliseconds>},
      {"getTime", Method<kGetTime>},           {"setTime", Method<kSetTime>},
      {"getTimezoneOffset", Method<kGetTimezoneOffset>}, {"toString", Method<kToString>},
      {"setYear", Method<kSetYear>}};
  const Entry utc[] = {
      {"getUTCFullYear", Method<kUtc + kGetFullYear>}, {"getUTCYear", Method<kUtc + kGetYear>},
      {"getUTCMonth", Method<kUtc + kGetMonth>},       {"getUTCDate", Method<kUtc + kGetDate>},
      {"getUTCDay", Method<kUtc + kGetDay>},           {"getUTCHours", Method<kUtc + kGetHours>},
      {"getUTCMinutes", Method<kUtc + kGetMinutes>},   {"getUTCSeconds", Method<kUtc + kGetSeconds>},
      {"getUTCMilliseconds", Method<kUtc + kGetMilliseconds>}, {"setUTCFullYear", Method<kUtc + kSetFullYear>},
      {"setUTCMonth", Method<kUtc + kSetMonth>},       {"setUTCDate", Method<kUtc + kSetDate>},
      {"setUTCHours", Method<kUtc + kSetHours>},       {"setUTCMinutes", Method<kUtc + kSetMinutes>},
      {"setUTCSeconds", Method<kUtc + kSetSeconds>},   {"setUTCMilliseconds", Method<kUtc + kSetMilliseconds>}};
  for (const Entry& e : local) vm.DefineMethod(proto, e.name, e.fn, kDontDelete);
  for (const Entry& e : utc) vm.DefineMethod(proto, e.name, e.fn, kDontDelete);
  // valueOf is getTime itself.
  proto->Define("valueOf", proto->FindOwn("getTime", true)->value, kDontEnum | kDontDelete);
  vm.DefineMethod(ctor, "UTC", DateUtc, kDontDelete | kReadOnly);
}

}  // namespace lumadex::swf::avm1
