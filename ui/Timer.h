#pragma once
// Timers on the GUI thread: their events come through the message loop.
#include "ui/Core.h"

namespace lumadex::ui {

class TTimer : public TComponent {
 public:
  explicit TTimer(TComponent* AOwner);
  ~TTimer() override;

  TNotifyEvent OnTimer;
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool v);
  unsigned Interval() const { return FInterval; }
  // A new period restarts the timer; the period it already has changes nothing.
  void SetInterval(unsigned v);

  void Fire();  // runs OnTimer (the message loop calls it)

 private:
  void Update();
  bool FEnabled = true;
  unsigned FInterval = 1000;
  unsigned FId;
  bool FRunning = false;
};

}  // namespace lumadex::ui
