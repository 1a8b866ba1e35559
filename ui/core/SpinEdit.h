#pragma once
// The number rules of a spin edit, a number field with up and down buttons. Its text is
// the truth and its value a reading of it: a typed text stays as typed until a value is
// assigned or the field is left, and only then is the number brought into range.
// Portable, so that the Win32 control and the settings model follow the same rules.
#include <string>
#include <string_view>

namespace lumadex::ui {

struct TSpinRange {
  int MinValue = 0;
  int MaxValue = 100;  // no clamping at all unless MaxValue > MinValue
};

// The text as an integer (blanks before it, an optional sign, then decimal digits, or
// hexadecimal after "$" or "0x"), or MinValue when it is not one. Never clamped.
int SpinEditValue(std::string_view text, const TSpinRange& range);

// The text that assigning value gives: the number brought into range, in decimal.
std::string SpinEditText(int value, const TSpinRange& range);

// The text after the field is left: an out-of-range number is clamped; anything else,
// a text that is no number included, stays as typed.
std::string SpinEditTextOnExit(std::string_view text, const TSpinRange& range);

}  // namespace lumadex::ui
