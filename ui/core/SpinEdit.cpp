/*
 * Reads, clamps and writes spin edit numbers without keeping state; clamping is left to assignment
 * and exit.
 */
#include "ui/core/SpinEdit.h"

#include <algorithm>

#include "base/Text.h"

namespace lumadex::ui {
namespace {

int Clamp(int value, const TSpinRange& range) {
  return range.MaxValue > range.MinValue ? std::clamp(value, range.MinValue, range.MaxValue) : value;
}

}  // namespace

int SpinEditValue(std::string_view text, const TSpinRange& range) {
  return base::StrToIntDef(text, range.MinValue);
}

std::string SpinEditText(int value, const TSpinRange& range) { return std::to_string(Clamp(value, range)); }

std::string SpinEditTextOnExit(std::string_view text, const TSpinRange& range) {
  const int value = SpinEditValue(text, range);
  // With 0 to 100, "250" becomes "100", while "007" stays as typed because 7 is in range.
  if (Clamp(value, range) != value) return SpinEditText(value, range);
  return std::string(text);
}

}  // namespace lumadex::ui
