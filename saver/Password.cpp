#include "saver/Password.h"

namespace lumadex::saver {

std::string SystemLibraryPath(const std::string& dir, const std::string& name) {
  if (dir.empty()) return name;
  if (dir.back() == '\\') return dir + name;
  return dir + "\\" + name;
}

bool VerifyPassword(IPasswordSystem& sys, char switchLetter, bool autoMouseHide) {
  const std::uintptr_t foreground = sys.ForegroundWindow();
  if (autoMouseHide) sys.ShowCursor(true);
  if (switchLetter != 'S') return true;
  // Read-only: reading needs no more, and restricted users may not open it for writing.
  if (!sys.OpenDesktopKey()) return true;
  bool result = true;
  if (sys.ValueExists("ScreenSaveUsePassword")) {
    // A value of another type than a 32-bit integer counts as missing.
    std::optional<std::uint32_t> use = sys.ReadInteger("ScreenSaveUsePassword");
    if (use && *use != 0) {
      if (void* lib = sys.LoadModule(SystemLibraryPath(sys.SystemDirectory(), "PASSWORD.CPL"))) {
        if (void* proc = sys.FindProc(lib, "VerifyScreenSavePwd")) {
          result = (sys.CallVerify(proc, foreground) & 0xFF) != 0;
          if (!result && autoMouseHide) sys.ShowCursor(false);
        }
        sys.ReleaseModule(lib);
      }
    }
  }
  sys.CloseKey();
  return result;
}

void RunPasswordChange(IPasswordSystem& sys, std::uintptr_t parent) {
  void* lib = sys.LoadModule(SystemLibraryPath(sys.SystemDirectory(), "MPR.DLL"));
  if (!lib) return;
  if (void* proc = sys.FindProc(lib, "PwdChangePasswordA")) sys.CallChangePassword(proc, "SCRSAVE", parent);
  sys.ReleaseModule(lib);
}

}  // namespace lumadex::saver
