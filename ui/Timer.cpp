/*
 * Maps timer ids to TTimer objects, so that a tick reaching the shared utility window finds its
 * object through DispatchTimer and fires OnTimer.
 */
#include "ui/Timer.h"

#include <map>

#include "ui/Forms.h"

namespace lumadex::ui {

static std::map<unsigned, TTimer*>& Timers() {
  static std::map<unsigned, TTimer*> m;
  return m;
}

static unsigned NextTimerId() {
  static unsigned id = 100;
  return ++id;
}

TTimer::TTimer(TComponent* AOwner) : TComponent(AOwner), FId(NextTimerId()) {
  Timers()[FId] = this;
  Update();
}

// Stops the system timer before the entry goes, so a tick still queued finds no object and is
// ignored.
TTimer::~TTimer() {
  FEnabled = false;
  Update();
  Timers().erase(FId);
}

void TTimer::SetEnabled(bool v) {
  if (v == FEnabled) return;
  FEnabled = v;
  Update();
}

void TTimer::SetInterval(unsigned v) {
  if (v == FInterval) return;
  FInterval = v;
  Update();
}

// Kills and restarts, so each change begins a full new period; an interval of 0 leaves it stopped.
void TTimer::Update() {
  if (!Application) return;
  HWND w = Application->UtilityWindow();
  if (FRunning) {
    KillTimer(w, FId);
    FRunning = false;
  }
  if (FEnabled && FInterval > 0) FRunning = SetTimer(w, FId, FInterval, nullptr) != 0;
}

void TTimer::Fire() {
  if (FEnabled && OnTimer) OnTimer(this);
}

// Called by the utility window's procedure.
void DispatchTimer(unsigned id) {
  auto it = Timers().find(id);
  if (it != Timers().end()) it->second->Fire();
}

}  // namespace lumadex::ui
