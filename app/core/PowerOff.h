#pragma once
// The scheduled power-off: its one-shot timer and the routine that asks the system
// to power the computer off.
//
// The Win32 side implements IPowerOs one call to one API function (GetVersionEx,
// OpenProcessToken on the current process, LookupPrivilegeValueA,
// AdjustTokenPrivileges, GetLastError, ExitWindowsEx, CloseHandle, MessageBoxA with
// no owner and MB_OK). GetLastError must report the thread's code as
// AdjustTokenPrivileges left it: nothing may run in between.
#include <cstdint>

#include "app/core/ExitPolicy.h"
#include "app/core/Timer.h"

namespace lumadex::app {

constexpr std::uint32_t kEwxForce = 0x04;
constexpr std::uint32_t kEwxPowerOff = 0x08;
constexpr std::uint32_t kTokenAdjustPrivileges = 0x20;
constexpr std::uint32_t kTokenQuery = 0x08;
constexpr std::uint32_t kSePrivilegeEnabled = 0x02;
constexpr std::uint32_t kOnePrivilegeListSize = 16;  // the previous-state buffer

using TTokenHandle = std::uintptr_t;

struct TLuid {
  std::uint32_t LowPart = 0;
  std::int32_t HighPart = 0;
  friend bool operator==(const TLuid&, const TLuid&) = default;
};

class IPowerOs {
 public:
  virtual ~IPowerOs() = default;
  // Platform identifier is VER_PLATFORM_WIN32_NT.
  virtual bool IsWindowsNt() = 0;
  virtual bool OpenProcessToken(std::uint32_t desiredAccess, TTokenHandle& token) = 0;
  // systemName nullptr: the local system.
  virtual bool LookupPrivilege(const char* systemName, const char* name, TLuid& luid) = 0;
  // A one-entry privilege list {luid, attributes}; the previous state goes to a
  // buffer of previousStateSize bytes. The return value is not used.
  virtual bool AdjustTokenPrivileges(TTokenHandle token, bool disableAll, const TLuid& luid,
                                     std::uint32_t attributes,
                                     std::uint32_t previousStateSize) = 0;
  virtual std::uint32_t GetLastError() = 0;
  virtual bool ExitWindowsEx(std::uint32_t flags, std::uint32_t reason) = 0;
  virtual void CloseHandle(TTokenHandle token) = 0;
  virtual void ShowErrorBox(const char* text, const char* caption) = 0;
};

// Enables the shutdown privilege where the system has one and asks for the power-off
// (forced: other programs are closed without asking them). A failed step shows one
// box, "PowerOff Error", titled with the step's name, and gives up.
void PowerOff(bool force, IPowerOs& os);

// The form calls this once during its creation, in every mode. In run mode the timer's
// period := delay, then the timer is enabled exactly when the setting is on; every
// other mode leaves the timer as it is (off), so the settings dialog and the preview
// can never power the computer off.
void ArmShutdown(saver::scrmode mode, bool shutdownEnabled, std::int32_t shutdownDelayMs,
                 ITimer& timer);

// The timer's tick: exactly one attempt.
void ShutdownTick(ITimer& timer, IPowerOs& os);

}  // namespace lumadex::app
