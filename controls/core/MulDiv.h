#pragma once
// The Win32 MulDiv contract without the platform: a * b / c with a 64-bit
// intermediate, rounded to the nearest integer with halves away from zero.

namespace lumadex::controls {

// Returns -1 when c is 0 or when the rounded result does not fit in 32 bits
// (the platform's error value, which callers cannot tell from a true -1).
int MulDiv(int a, int b, int c);

}  // namespace lumadex::controls
