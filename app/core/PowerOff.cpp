/*
 * Arms a one-shot timer in run mode and, when it ticks, asks the system to power off. On NT
 * systems PowerOff must first enable the shutdown privilege on the process token; a failure there
 * shows a box and returns without making the request.
 */
#include "app/core/PowerOff.h"

namespace lumadex::app {

void PowerOff(bool force, IPowerOs& os) {
  const std::uint32_t flags = force ? (kEwxPowerOff | kEwxForce) : kEwxPowerOff;
  if (!os.IsWindowsNt()) {
    os.ExitWindowsEx(flags, 0);  // no privileges to take on the older family
    return;
  }
  TTokenHandle token = 0;
  if (!os.OpenProcessToken(kTokenAdjustPrivileges | kTokenQuery, token)) {
    os.ShowErrorBox("PowerOff Error", "OpenProcessToken() Failed");
    return;
  }
  TLuid luid;
  if (!os.LookupPrivilege(nullptr, "SeShutdownPrivilege", luid)) {
    os.CloseHandle(token);
    os.ShowErrorBox("PowerOff Error", "LookupPrivilegeValue() Failed");
    return;
  }
  // The call can succeed without granting the privilege (ERROR_NOT_ALL_ASSIGNED), so
  // only the last-error code tells.
  os.AdjustTokenPrivileges(token, false, luid, kSePrivilegeEnabled, kOnePrivilegeListSize);
  // Read before CloseHandle, which could overwrite the thread's error code.
  const std::uint32_t error = os.GetLastError();
  os.CloseHandle(token);
  if (error != 0) {
    os.ShowErrorBox("PowerOff Error", "AdjustTokenPrivileges() Failed");
    return;
  }
  os.ExitWindowsEx(flags, 0);
}

void ArmShutdown(saver::scrmode mode, bool shutdownEnabled, std::int32_t shutdownDelayMs,
                 ITimer& timer) {
  if (mode != saver::scrmode::mRun) return;
  timer.SetInterval(static_cast<std::uint32_t>(shutdownDelayMs));
  timer.SetEnabled(shutdownEnabled);
}

void ShutdownTick(ITimer& timer, IPowerOs& os) {
  // Stopped first because an error box runs its own message loop, in which the timer could tick
  // again and start a second attempt.
  timer.SetEnabled(false);
  PowerOff(true, os);
}

}  // namespace lumadex::app
