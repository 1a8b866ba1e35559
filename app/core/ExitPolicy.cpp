#include "app/core/ExitPolicy.h"

namespace lumadex::app {
namespace {

// Distances in 64 bits: the reference is any 32-bit point, so a 32-bit difference
// could overflow.
bool MovedFar(std::int64_t a, std::int64_t b) {
  const std::int64_t d = a > b ? a - b : b - a;
  return d > kMoveThreshold;
}

}  // namespace

TAppMessageResult DecideMessage(const TAppMessageInput& in) {
  TAppMessageResult r;
  r.FStartTime = in.FStartTime;
  r.FLastCursorPos = in.FLastCursorPos;
  if (r.FStartTime == 0) r.FStartTime = in.Now;

  // A right press never reaches anything, in any mode, and never closes.
  if (in.Msg == kWmRButtonDown) {
    r.Handled = true;
    return r;
  }
  if (in.Mode != saver::scrmode::mRun) return r;

  // The difference is taken in extended precision, like the grace constant; a
  // difference equal to the grace period counts as past it.
  const long double elapsed =
      static_cast<long double>(in.Now) - static_cast<long double>(r.FStartTime);
  if (!in.FormVisible || elapsed < kGracePeriod) {
    r.FLastCursorPos = in.CursorPos;
    return r;
  }

  bool ends;
  if (in.Msg == kWmMouseMove) {
    // Client coordinates of the receiving window, each an unsigned 16-bit value.
    const std::int64_t x = in.LParam & 0xFFFF;
    const std::int64_t y = (in.LParam >> 16) & 0xFFFF;
    ends = (MovedFar(x, in.FLastCursorPos.x) || MovedFar(y, in.FLastCursorPos.y)) &&
           !in.AllowMouse && !in.AllowClick;
  } else {
    ends = !in.AllowKey && (in.Msg == kWmKeyDown || in.Msg == kWmKeyUp);
    if (!ends) ends = !in.AllowClick && (in.Msg == kWmLButtonDown || in.Msg == kWmMButtonDown);
  }
  if (ends) {
    r.Handled = true;
    r.CloseRequested = true;
  }
  return r;
}

bool KeyPressCloses(saver::scrmode mode, bool allowClick) { return mode == saver::scrmode::mRun && !allowClick; }

bool KeyReachesMovie(const TAppMessageInput& in, const TAppMessageResult& r) {
  if (in.Mode != saver::scrmode::mRun || r.Handled || r.CloseRequested) return false;
  switch (in.Msg) {
    case kWmKeyDown:
    case kWmKeyUp:
    case kWmSysKeyDown:
    case kWmSysKeyUp: return true;
    case kWmChar: return !KeyPressCloses(in.Mode, in.AllowClick);
    default: return false;
  }
}

void ApplyAllowClick(bool allowClick, bool& allowMouse) {
  if (allowClick) allowMouse = true;
}

}  // namespace lumadex::app
