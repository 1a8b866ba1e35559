#pragma once
// The screen-saver password: the check asked on every close attempt and the change run
// by the password switch. Both use services of the operating system that live in
// system libraries; they are reached through IPasswordSystem so the order of the steps
// is tested natively, and the real implementation is exercised under Wine.
#include <cstdint>
#include <optional>
#include <string>

namespace lumadex::saver {

class IPasswordSystem {
 public:
  virtual ~IPasswordSystem() = default;
  virtual std::uintptr_t ForegroundWindow() = 0;
  virtual void ShowCursor(bool show) = 0;
  // HKEY_CURRENT_USER "Control Panel\Desktop", opened for reading, never created.
  virtual bool OpenDesktopKey() = 0;
  virtual bool ValueExists(const std::string& name) = 0;
  // A 32-bit integer value; nullopt when it is missing or of another type.
  virtual std::optional<std::uint32_t> ReadInteger(const std::string& name) = 0;
  virtual void CloseKey() = 0;
  // The system directory; empty when it cannot be obtained.
  virtual std::string SystemDirectory() = 0;
  virtual void* LoadModule(const std::string& path) = 0;
  virtual void* FindProc(void* module, const char* name) = 0;
  virtual void ReleaseModule(void* module) = 0;
  // Calls VerifyScreenSavePwd(hwnd) and gives its raw result.
  virtual std::uint32_t CallVerify(void* proc, std::uintptr_t hwnd) = 0;
  // Calls PwdChangePasswordA(provider, parent, 0, 0).
  virtual void CallChangePassword(void* proc, const char* provider, std::uintptr_t parent) = 0;
};

// "<system directory>\<name>", or the bare name when the directory is unknown.
std::string SystemLibraryPath(const std::string& systemDirectory, const std::string& name);

// True when the saver may close. switchLetter is the command line's switch letter.
bool VerifyPassword(IPasswordSystem& sys, char switchLetter, bool autoMouseHide);

// The library part of the password change: MPR.DLL's PwdChangePasswordA("SCRSAVE", parent, 0, 0).
void RunPasswordChange(IPasswordSystem& sys, std::uintptr_t parent);

}  // namespace lumadex::saver
