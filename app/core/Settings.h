#pragma once
// The seven settings: file name, value parsing, the spin edit's rules, loading and
// saving in their fixed order, and the check-box coupling.
//
// The Win32 form keeps a TSettings as the model of its controls: it calls
// ReadSettings with an IProfile over GetPrivateProfileStringA / WritePrivateProfileStringA
// on FSettingsFile, copies the states into the check boxes and the spin edit, and
// applies the returned run-mode values. On OK it copies the controls back into the
// model (the spin edit's text as typed) and calls WriteSettings; an error text means
// the application's error box and a window that stays open.
#include <array>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumadex::app {

inline constexpr std::string_view kSettingsSection = "config";

struct TSettingKey {
  std::string_view Name;
  int Default;
};

// In the order of loading, saving and a new file.
inline constexpr std::array<TSettingKey, 7> kSettingKeys{{
    {"skip", 1},        // auto-skip
    {"shutdown", 0},    // power off after "shuttime" minutes
    {"shuttime", 30},   // minutes, 5..1440
    {"allowmouse", 1},  // movement does not end the saver
    {"allowclick", 0},  // presses and character keys do not end it
    {"allowkey", 0},    // key-down/up do not end it
    {"showtime", 0},    // the clock in the bottom bar
}};

// "kovanu_vexa_" + the shell's display name with its extension (from the last "."
// of its last path component on) replaced by ".ini", or ".ini" appended.
std::string SettingsFileName(std::string_view displayName);

// An integer setting as the profile-based reading gives it: nullopt is a missing
// file, section or key. Decimal with an optional sign, or hexadecimal after "0x",
// "0X" or "$"; anything else gives def.
int ProfileInteger(const std::optional<std::string>& value, int def);
// Any non-zero integer is true.
bool ProfileBool(const std::optional<std::string>& value, bool def);

// The minutes field under the rules of every spin edit (ui/core/SpinEdit.h): its
// text is the truth, its value a reading of it. Leaving the field is the control's.
class TSpinEdit {
 public:
  static constexpr int MinValue = 5;
  static constexpr int MaxValue = 1440;

  const std::string& Text() const { return FText; }
  void SetText(std::string text) { FText = std::move(text); }  // typing: not clamped
  // The text as an integer, or MinValue when it is not one.
  int Value() const;
  // Assigning clamps to MinValue..MaxValue.
  void SetValue(int value);

 private:
  std::string FText = "30";
};

// The seven settings as the settings panel holds them; the form maps each to its
// control in one line.
struct TSettings {
  bool Skip = false;        // "skip"
  bool ShowTime = false;    // "showtime"
  bool AllowClick = false;  // "allowclick"
  bool AllowKey = false;    // "allowkey"
  bool Shutdown = false;    // "shutdown"
  bool AllowMouse = false;  // "allowmouse"
  TSpinEdit ShutTime;       // "shuttime"

  // Assignments that apply ApplyAllowClick, as a click on either box does. It is
  // applied on every assignment here, not only on a change: the outcome is then the
  // same whatever state a box had before loading.
  void SetAllowClick(bool on);
  void SetAllowKey(bool on);
};

class IProfile {
 public:
  virtual ~IProfile() = default;
  // nullopt: no such file, section or key.
  virtual std::optional<std::string> ReadString(std::string_view section,
                                                std::string_view key) = 0;
  // false: the write failed.
  virtual bool WriteString(std::string_view section, std::string_view key,
                           std::string_view value) = 0;
};

// What run mode takes from the settings once they are loaded.
struct TLoadedSettings {
  bool FAutoSkip = false;
  bool FShutdownEnabled = false;
  std::int32_t FShutdownDelayMs = 0;  // minutes * 60000, at most 86,400,000
  bool AutoMouseHide = true;          // the cursor is hidden in run mode
};

// Reads the seven keys in order into settings, with the coupling of ApplyAllowClick,
// and derives the run-mode values.
TLoadedSettings ReadSettings(IProfile& profile, TSettings& settings);

// Writes the seven keys in order: Booleans as "1"/"0", the spin edit's value in
// decimal. Stops at the first failed write and returns
// "Unable to write to <fileName>"; nullopt when all were written.
std::optional<std::string> WriteSettings(const TSettings& settings, IProfile& profile,
                                         std::string_view fileName);

}  // namespace lumadex::app
