/*
 * Loads and saves the saver's settings through an IProfile and derives the values that a run uses.
 * ReadSettings fills the given TSettings and returns the derived values; WriteSettings turns the
 * settings back into text. Both address keys by position in kSettingKeys, so that table's order
 * must match the indices and the value list here.
 */
#include "app/core/Settings.h"

#include <algorithm>

#include "app/core/AnsiText.h"
#include "app/core/ExitPolicy.h"
#include "base/Text.h"
#include "ui/core/SpinEdit.h"

namespace lumadex::app {

std::string SettingsFileName(std::string_view displayName) {
  std::string name(displayName);
  // Slashes and the colon are searched for too, so a dot ahead of them isn't taken for an
  // extension. "My.Saver.scr" gives "kovanu_vexa_My.Saver.ini".
  const size_t dot = LastDelimiter(name, ".\\/:");
  if (dot != std::string::npos && name[dot] == '.')
    name.resize(dot);
  name += ".ini";
  return "kovanu_vexa_" + name;
}

int ProfileInteger(const std::optional<std::string>& value, int def) {
  if (!value) return def;
  return base::StrToIntDef(*value, def);
}

bool ProfileBool(const std::optional<std::string>& value, bool def) {
  // Any nonzero number counts as on, so "2" reads as true.
  return ProfileInteger(value, def ? 1 : 0) != 0;
}

namespace {
constexpr ui::TSpinRange kShutTimeRange{TSpinEdit::MinValue, TSpinEdit::MaxValue};
}  // namespace

int TSpinEdit::Value() const { return ui::SpinEditValue(FText, kShutTimeRange); }

void TSpinEdit::SetValue(int value) { FText = ui::SpinEditText(value, kShutTimeRange); }

void TSettings::SetAllowClick(bool on) {
  AllowClick = on;
  ApplyAllowClick(AllowClick, AllowMouse);
}

void TSettings::SetAllowKey(bool on) {
  AllowKey = on;
  // AllowKey has no effect on AllowMouse; this turns AllowMouse back on if AllowClick is set.
  ApplyAllowClick(AllowClick, AllowMouse);
}

namespace {

std::optional<std::string> Read(IProfile& profile, size_t key) {
  return profile.ReadString(kSettingsSection, kSettingKeys[key].Name);
}

bool ReadBool(IProfile& profile, size_t key) {
  return ProfileBool(Read(profile, key), kSettingKeys[key].Default != 0);
}

}  // namespace

TLoadedSettings ReadSettings(IProfile& profile, TSettings& settings) {
  TLoadedSettings r;
  settings.Skip = ReadBool(profile, 0);
  r.FAutoSkip = settings.Skip;
  settings.Shutdown = ReadBool(profile, 1);
  settings.ShutTime.SetValue(ProfileInteger(Read(profile, 2), kSettingKeys[2].Default));
  settings.AllowMouse = ReadBool(profile, 3);
  // Must follow the AllowMouse read: with 0 stored for key 3 and 1 for key 4, the setter turns
  // AllowMouse on, and reading key 3 afterwards would switch it off again.
  settings.SetAllowClick(ReadBool(profile, 4));
  settings.SetAllowKey(ReadBool(profile, 5));
  settings.ShowTime = ReadBool(profile, 6);
  r.AutoMouseHide = !settings.AllowClick;
  r.FShutdownEnabled = settings.Shutdown;
  // The loaded value is already clamped; the bound keeps any later text in range.
  const long long ms = static_cast<long long>(settings.ShutTime.Value()) * 60000;
  // The product is 64-bit, so it can't overflow before the clamp; a value of 30 gives 1800000.
  r.FShutdownDelayMs = static_cast<std::int32_t>(
      std::clamp<long long>(ms, TSpinEdit::MinValue * 60000LL, TSpinEdit::MaxValue * 60000LL));
  return r;
}

std::optional<std::string> WriteSettings(const TSettings& settings, IProfile& profile,
                                         std::string_view fileName) {
  const std::string values[7] = {
      settings.Skip ? "1" : "0",
      settings.Shutdown ? "1" : "0",
      std::to_string(settings.ShutTime.Value()),
      settings.AllowMouse ? "1" : "0",
      settings.AllowClick ? "1" : "0",
      settings.AllowKey ? "1" : "0",
      settings.ShowTime ? "1" : "0",
  };
  // Stops at the first failed write; keys written before it are not rolled back.
  for (size_t i = 0; i < kSettingKeys.size(); ++i)
    if (!profile.WriteString(kSettingsSection, kSettingKeys[i].Name, values[i]))
      return "Unable to write to " + std::string(fileName);
  return std::nullopt;
}

}  // namespace lumadex::app
