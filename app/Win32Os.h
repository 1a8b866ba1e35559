#pragma once
// The system under the saver's runtime logic: each operation that the portable cores
// ask for is one Win32 call here, with texts converted between the program's GBK and
// the wide API at this boundary.
#include <cstdint>
#include <optional>
#include <string>

#include "app/core/AutoSkip.h"
#include "app/core/Clock.h"
#include "app/core/Links.h"
#include "app/core/PowerOff.h"
#include "app/core/Settings.h"
#include "app/core/Timer.h"
#include "player/ShockwaveFlash.h"
#include "ui/IniFiles.h"
#include "ui/Timer.h"

namespace lumadex::app {

// The name under which the shell shows the file (SHGetFileInfo with
// SHGFI_DISPLAYNAME: no directory, the extension as the user's shell setting has
// it), or the path itself when the query fails.
std::string ShellDisplayName(const std::wstring& path);

// The current local date-time in days since 1899-12-30, the date-time unit.
double NowDateTime();
// The current local time, field by field.
TDateTimeFields LocalDateTimeFields();
// The user's time separator; ":" when the locale's is not a single ASCII character.
char TimeSeparator();

// A form timer as the runtime logic sees it.
class TTimerAdapter final : public ITimer {
 public:
  explicit TTimerAdapter(ui::TTimer& timer) : FTimer(timer) {}
  std::uint32_t Interval() const override { return FTimer.Interval(); }
  void SetInterval(std::uint32_t ms) override { FTimer.SetInterval(ms); }
  bool Enabled() const override { return FTimer.Enabled(); }
  void SetEnabled(bool on) override { FTimer.SetEnabled(on); }

 private:
  ui::TTimer& FTimer;
};

// The movie control as auto-skip sees it.
class TFlashAutoSkipPlayer final : public IAutoSkipPlayer {
 public:
  explicit TFlashAutoSkipPlayer(player::TShockwaveFlash& flash) : FFlash(flash) {}
  int ReadyState() override { return FFlash.ReadyState(); }
  int TotalFrames() override { return FFlash.TotalFrames(); }
  int CurrentFrame() override { return FFlash.CurrentFrame(); }
  bool IsPlaying() override { return FFlash.IsPlaying(); }
  void Forward() override { FFlash.Forward(); }
  void Rewind() override { FFlash.Rewind(); }
  void Play() override { FFlash.Play(); }
  void SetLoop(bool on) override { FFlash.SetLoop(on); }

 private:
  player::TShockwaveFlash& FFlash;
};

// Process token, shutdown privilege and the power-off request.
class TWin32PowerOs final : public IPowerOs {
 public:
  bool IsWindowsNt() override;
  bool OpenProcessToken(std::uint32_t desiredAccess, TTokenHandle& token) override;
  bool LookupPrivilege(const char* systemName, const char* name, TLuid& luid) override;
  bool AdjustTokenPrivileges(TTokenHandle token, bool disableAll, const TLuid& luid,
                             std::uint32_t attributes, std::uint32_t previousStateSize) override;
  std::uint32_t GetLastError() override;
  bool ExitWindowsEx(std::uint32_t flags, std::uint32_t reason) override;
  void CloseHandle(TTokenHandle token) override;
  void ShowErrorBox(const char* text, const char* caption) override;

 private:
  // The thread's code as the privilege adjustment left it, read at once.
  std::optional<std::uint32_t> FAdjustError;
};

// ShellExecute "open" of a link or mail text, SW_SHOW, result ignored.
class TWin32Shell final : public IShell {
 public:
  void Open(const std::string& file) override;
};

// FindFirstFile on an exact path: the name the file system stores for the entry.
class TWin32FileFinder final : public IFileFinder {
 public:
  std::optional<std::string> FindStoredName(const std::string& path) override;
};

// The settings file through the system's profile functions (a bare name lives in the
// Windows directory).
class TIniProfile final : public IProfile {
 public:
  explicit TIniProfile(std::string fileName) : FIni(std::move(fileName)) {}
  // An empty value reads as a missing one: both give the key's default.
  std::optional<std::string> ReadString(std::string_view section, std::string_view key) override;
  bool WriteString(std::string_view section, std::string_view key, std::string_view value) override;

 private:
  ui::TIniFile FIni;
};

}  // namespace lumadex::app
