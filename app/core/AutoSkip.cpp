#include "app/core/AutoSkip.h"

namespace lumadex::app {

void ArmAutoSkip(const TAutoSkip& state, IAutoSkipPlayer& player, ITimer& timer) {
  player.SetLoop(!state.FAutoSkip);
  timer.SetEnabled(state.FAutoSkip);
}

void AutoSkipTick(TAutoSkip& s, IAutoSkipPlayer& player, ITimer& timer) {
  if (!s.FAutoSkip) return;
  if (player.ReadyState() == 4) {
    if (s.FStalled) {
      s.FStalled = false;
      const int before = player.CurrentFrame();
      // 64-bit so that a nonsensical frame count cannot overflow the comparison.
      if (static_cast<long long>(s.FPrevFrame) < static_cast<long long>(player.TotalFrames()) - 1)
        player.Forward();
      else
        player.Rewind();
      if (before >= player.CurrentFrame()) {
        // Rewound, or Forward did not move: start again and keep the slow period.
        player.Play();
        player.SetLoop(false);
        s.FPrevFrame = 0;
        return;
      }
      if (!player.IsPlaying()) player.Play();
      AssignInterval(timer, kWatchInterval);
    }
    s.FPrevFrame = player.CurrentFrame();
    if (!player.IsPlaying() || player.CurrentFrame() == s.FLastFrame) {
      AssignInterval(timer, kStallInterval);
      s.FStalled = true;
    }
  }
  s.FLastFrame = player.CurrentFrame();
}

}  // namespace lumadex::app
