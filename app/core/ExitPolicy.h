#pragma once
// When input ends a running saver.
//
// The Win32 form's message hook, for every queued message, reads the clock and the
// cursor position, calls DecideMessage with the live states of the three "allow"
// settings, stores the returned FStartTime and FLastCursorPos back into its fields,
// sets the hook's Handled flag, and asks for the form's ordinary close when
// CloseRequested is set (so the password check still has the last word). Its key-press
// handler asks KeyPressCloses; the click handler of the "allowclick" and "allowkey"
// boxes applies ApplyAllowClick.
#include <cstdint>

#include "saver/CommandLine.h"

namespace lumadex::app {

// Message numbers the policy looks at (named apart from the platform's macros).
constexpr std::uint32_t kWmKeyDown = 0x0100;
constexpr std::uint32_t kWmKeyUp = 0x0101;
constexpr std::uint32_t kWmChar = 0x0102;
constexpr std::uint32_t kWmSysKeyDown = 0x0104;
constexpr std::uint32_t kWmSysKeyUp = 0x0105;
constexpr std::uint32_t kWmMouseMove = 0x0200;
constexpr std::uint32_t kWmLButtonDown = 0x0201;
constexpr std::uint32_t kWmRButtonDown = 0x0204;
constexpr std::uint32_t kWmMButtonDown = 0x0207;

// Two seconds as a fraction of a day, the date-time unit.
constexpr long double kGracePeriod = 1.0L / 43200.0L;

// Pixels a mouse move may stray on each axis from the reference without counting.
constexpr int kMoveThreshold = 15;

struct TPoint {
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const TPoint&, const TPoint&) = default;
};

struct TAppMessageInput {
  std::uint32_t Msg = 0;
  std::int64_t LParam = 0;
  saver::scrmode Mode = saver::scrmode::mRun;
  bool AllowMouse = true;   // "allowmouse": movement does not close
  bool AllowClick = false;  // "allowclick": left/middle presses and character keys do not close
  bool AllowKey = false;    // "allowkey": key-down and key-up do not close
  bool FormVisible = true;
  double Now = 0;          // current local date-time, in days
  double FStartTime = 0;   // 0 until the first message
  TPoint FLastCursorPos;   // reference of the movement rule
  TPoint CursorPos;        // current cursor position, screen coordinates
};

struct TAppMessageResult {
  bool Handled = false;         // true: neither translated nor dispatched
  bool CloseRequested = false;  // request the form's close
  double FStartTime = 0;
  TPoint FLastCursorPos;
};

// The hook's decision for one message. Constant time, no side effects.
TAppMessageResult DecideMessage(const TAppMessageInput& in);

// Key-press handler: true when the form's close is to be requested. Only the click
// setting counts, and there is no grace period.
bool KeyPressCloses(saver::scrmode mode, bool allowClick);

// Whether a keyboard message goes on to the movie as well: in run mode, a key down or up,
// or a typed character, that neither the hook's decision r nor the key-press handler
// turns into a close (the preview and the settings window give the movie no keys).
bool KeyReachesMovie(const TAppMessageInput& in, const TAppMessageResult& r);

// "allowclick" implies "allowmouse": a checked allowClick checks allowMouse; nothing
// else changes.
void ApplyAllowClick(bool allowClick, bool& allowMouse);

}  // namespace lumadex::app
