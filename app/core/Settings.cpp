#include "app/core/Settings.h"

#include <algorithm>

#include "app/core/AnsiText.h"
#include "app/core/ExitPolicy.h"
#include "base/Text.h"
#include "ui/core/SpinEdit.h"

namespace lumadex::app {

std::string SettingsFileName(std::string_view displayName) {
  std::string name(displayName);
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
  return ProfileInteger(value, def ? 1 : 0) != 0;
}

namespace {
constexpr ui::TSpinRange kShutTimeRange{TSpinEdit::MinValue, TSpinEdit::MaxValue};
}  // namespace

int TSpinEdit::Value() const { return ui::SpinEditValue(FText, kShutTimeRange); }

void TSpinEdit::SetValue(int value) { FText = ui::SpinEditText(value, kShutTimeRange); }

void TSettingsPanel::SetCheckBox4(bool on) {
  CheckBox4 = on;
  CheckBox4Click(CheckBox4, CheckBox8);
}

void TSettingsPanel::SetCheckBox5(bool on) {
  CheckBox5 = on;
  CheckBox4Click(CheckBox4, CheckBox8);
}

namespace {

std::optional<std::string> Read(IProfile& profile, size_t key) {
  return profile.ReadString(kSettingsSection, kSettingKeys[key].Name);
}

bool ReadBool(IProfile& profile, size_t key) {
  return ProfileBool(Read(profile, key), kSettingKeys[key].Default != 0);
}

}  // namespace

TLoadedSettings LoadSettings(IProfile& profile, TSettingsPanel& panel) {
  TLoadedSettings r;
  panel.CheckBox1 = ReadBool(profile, 0);
  r.FAutoSkip = panel.CheckBox1;
  panel.CheckBox6 = ReadBool(profile, 1);
  panel.SpinEdit2.SetValue(ProfileInteger(Read(profile, 2), kSettingKeys[2].Default));
  panel.CheckBox8 = ReadBool(profile, 3);
  panel.SetCheckBox4(ReadBool(profile, 4));
  panel.SetCheckBox5(ReadBool(profile, 5));
  panel.CheckBox2 = ReadBool(profile, 6);
  r.AutoMouseHide = !panel.CheckBox4;
  r.FShutdownEnabled = panel.CheckBox6;
  // The loaded value is already clamped; the bound keeps any later text in range.
  const long long ms = static_cast<long long>(panel.SpinEdit2.Value()) * 60000;
  r.FShutdownDelayMs = static_cast<std::int32_t>(
      std::clamp<long long>(ms, TSpinEdit::MinValue * 60000LL, TSpinEdit::MaxValue * 60000LL));
  return r;
}

std::optional<std::string> SaveSettings(const TSettingsPanel& panel, IProfile& profile,
                                        std::string_view fileName) {
  const std::string values[7] = {
      panel.CheckBox1 ? "1" : "0",
      panel.CheckBox6 ? "1" : "0",
      std::to_string(panel.SpinEdit2.Value()),
      panel.CheckBox8 ? "1" : "0",
      panel.CheckBox4 ? "1" : "0",
      panel.CheckBox5 ? "1" : "0",
      panel.CheckBox2 ? "1" : "0",
  };
  for (size_t i = 0; i < kSettingKeys.size(); ++i)
    if (!profile.WriteString(kSettingsSection, kSettingKeys[i].Name, values[i]))
      return "Unable to write to " + std::string(fileName);
  return std::nullopt;
}

}  // namespace lumadex::app
