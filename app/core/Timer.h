#pragma once
// The few operations of a form timer that the runtime logic uses.
#include <cstdint>

namespace lumadex::app {

class ITimer {
 public:
  virtual ~ITimer() = default;
  virtual std::uint32_t Interval() const = 0;
  // Changing the interval restarts the period.
  virtual void SetInterval(std::uint32_t ms) = 0;
  virtual bool Enabled() const = 0;
  virtual void SetEnabled(bool on) = 0;
};

// Assigning the period a timer already has changes nothing: the period under way
// is not restarted.
inline void AssignInterval(ITimer& timer, std::uint32_t ms) {
  if (timer.Interval() != ms) timer.SetInterval(ms);
}

}  // namespace lumadex::app
