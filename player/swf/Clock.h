#pragma once
// The wall clock and the local time zone, as scripts see them through Date. The engine
// never reads the machine's clock itself: the host gives the Player a Clock (the
// system's by default), and tests give a fixed one so that what a movie prints about
// "now" and about local time does not depend on when and where it runs.
#include <memory>

namespace lumadex::swf {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since 1970-01-01 00:00:00 UTC.
  virtual double NowMs() = 0;
  // Local time minus UTC, in milliseconds, in force at the UTC instant `utcMs` (summer
  // time included). Any number may be asked, NaN and infinities too: the answer is then
  // some offset of the zone, never NaN.
  virtual double LocalOffsetMs(double utcMs) = 0;
};

// A clock that stands still, in a zone with one offset all year.
class FixedClock final : public Clock {
 public:
  FixedClock(double nowMs, double offsetMs) : now_(nowMs), offset_(offsetMs) {}
  double NowMs() override { return now_; }
  double LocalOffsetMs(double) override { return offset_; }

 private:
  double now_;
  double offset_;
};

// The machine's clock and time zone (through the C library). Instants outside the years
// the library handles take the rules of a year with the same calendar (leap year and
// weekday of 1 January) inside them.
std::shared_ptr<Clock> SystemClock();

}  // namespace lumadex::swf
