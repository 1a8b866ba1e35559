// The machine's clock and time zone, read through the C library.
#include <chrono>
#include <cmath>
#include <cstdint>
#include <ctime>

#include "player/swf/Clock.h"

namespace lumadex::swf {

namespace {

constexpr double kMsPerDay = 86400000.0;
// The years whose instants are asked of the C library as they are; it may not handle
// earlier or later ones (32-bit time_t, or no times before 1970 on Windows).
constexpr int64_t kFirstYear = 1971;
constexpr int64_t kLastYear = 2037;

int64_t FloorDiv(int64_t a, int64_t b) { return a / b - ((a % b != 0) && ((a < 0) != (b < 0))); }

bool IsLeap(int64_t y) { return y % 4 == 0 && (y % 100 != 0 || y % 400 == 0); }

// Days from 1970-01-01 to 1 January of year y.
int64_t DaysBeforeYear(int64_t y) {
  return 365 * (y - 1970) + FloorDiv(y - 1969, 4) - FloorDiv(y - 1901, 100) + FloorDiv(y - 1601, 400);
}

int64_t YearOfDay(int64_t day) {
  int64_t y = 1970 + FloorDiv(day * 400, 146097);
  while (DaysBeforeYear(y) > day) --y;
  while (DaysBeforeYear(y + 1) <= day) ++y;
  return y;
}

class MachineClock final : public Clock {
 public:
  double NowMs() override {
    auto since = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<double>(std::chrono::duration_cast<std::chrono::milliseconds>(since).count());
  }

  double LocalOffsetMs(double utcMs) override {
    // Instants the calendar cannot hold are asked as 1 January 1970.
    if (!(std::fabs(utcMs) <= 8.64e15)) utcMs = 0;
    int64_t day = static_cast<int64_t>(std::floor(utcMs / kMsPerDay));
    int64_t year = YearOfDay(day);
    if (year < kFirstYear || year > kLastYear) {
      // A year inside the range that starts on the same weekday and has the same length
      // follows the same rules.
      int64_t weekday = ((DaysBeforeYear(year) + 4) % 7 + 7) % 7;
      for (int64_t y = kFirstYear; y <= kLastYear; ++y) {
        if (IsLeap(y) == IsLeap(year) && ((DaysBeforeYear(y) + 4) % 7 + 7) % 7 == weekday) {
          utcMs += static_cast<double>(DaysBeforeYear(y) - DaysBeforeYear(year)) * kMsPerDay;
          break;
        }
      }
    }
    auto seconds = static_cast<std::time_t>(std::floor(utcMs / 1000));
    std::tm local{};
#ifdef _WIN32
    if (localtime_s(&local, &seconds) != 0) return 0;
#else
    if (!localtime_r(&seconds, &local)) return 0;
#endif
    int64_t localDay = DaysBeforeYear(local.tm_year + 1900) + local.tm_yday;
    int64_t localSeconds = localDay * 86400 + local.tm_hour * 3600 + local.tm_min * 60 + local.tm_sec;
    return static_cast<double>(localSeconds - static_cast<int64_t>(seconds)) * 1000.0;
  }
};

}  // namespace

std::shared_ptr<Clock> SystemClock() { return std::make_shared<MachineClock>(); }

}  // namespace lumadex::swf
