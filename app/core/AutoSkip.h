#pragma once
// Auto-skip: pushes a stopped or standing movie on, and at its end rewinds it.
//
// The Win32 form keeps a TAutoSkip, implements IAutoSkipPlayer over its Flash
// control and ITimer over its auto-skip timer, calls ArmAutoSkip once in run mode
// after loading the settings, and AutoSkipTick on every tick of that timer.
#include <cstdint>

#include "app/core/Timer.h"

namespace lumadex::app {

// What auto-skip asks of the movie player. Every call is a fresh query of the control.
class IAutoSkipPlayer {
 public:
  virtual ~IAutoSkipPlayer() = default;
  virtual int ReadyState() = 0;  // 4 = completely loaded
  virtual int TotalFrames() = 0;
  virtual int CurrentFrame() = 0;  // 0-based
  virtual bool IsPlaying() = 0;
  virtual void Forward() = 0;  // to the next frame
  virtual void Rewind() = 0;   // to the first frame
  virtual void Play() = 0;
  virtual void SetLoop(bool on) = 0;
};

constexpr std::uint32_t kWatchInterval = 500;   // ms between checks while the movie moves
constexpr std::uint32_t kStallInterval = 3000;  // ms after a stall, and after a rewind

struct TAutoSkip {
  bool FAutoSkip = false;  // the "skip" setting in force
  int FPrevFrame = 0;      // frame at the last stall check; 0 after a rewind
  int FLastFrame = 0;      // frame at the end of the previous tick
  bool FStalled = false;   // the next tick recovers
};

// Run-mode start: with auto-skip the player's own looping is off and the timer runs;
// without it the player loops and the timer stays off.
void ArmAutoSkip(const TAutoSkip& state, IAutoSkipPlayer& player, ITimer& timer);

// One tick of the auto-skip timer.
void AutoSkipTick(TAutoSkip& state, IAutoSkipPlayer& player, ITimer& timer);

}  // namespace lumadex::app
