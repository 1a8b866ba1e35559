#pragma once
#include "app/core/Timer.h"

namespace lumadex::app::testing {

// A form timer that counts how often its period was restarted by a new interval.
class FakeTimer : public ITimer {
 public:
  explicit FakeTimer(std::uint32_t interval) : interval_(interval) {}
  std::uint32_t Interval() const override { return interval_; }
  void SetInterval(std::uint32_t ms) override {
    interval_ = ms;
    ++restarts;
  }
  bool Enabled() const override { return enabled_; }
  void SetEnabled(bool on) override { enabled_ = on; }
  int restarts = 0;

 private:
  std::uint32_t interval_;
  bool enabled_ = false;
};

}  // namespace lumadex::app::testing
