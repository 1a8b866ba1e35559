/*
 * Turns the chosen effect and two colours into a list of solid rectangles that the caller fills in
 * order. For a gradient, Paint first has MakeColorTable write the ramp into the shared FColors,
 * then a fill method pairs its entries with bands of rows or columns. Reversing a gradient swaps
 * the ramp's end colours, while the band geometry stays the same. A flat fill leaves FColors as it
 * was.
 */
#include "controls/core/GPanelCore.h"

#include <algorithm>

#include "controls/core/MulDiv.h"

namespace lumadex::controls {

void TGPanelCore::Changed() {
  // An empty std::function throws when called, so the test lets the core work with no repaint
  // target attached.
  if (Repaint) Repaint();
}

void TGPanelCore::SetBackGroundEffect(TDirection value) {
  FEffect = value;
  Changed();
}

void TGPanelCore::SetColorStart(TColor value) {
  FGradStart = value;
  Changed();
}

void TGPanelCore::SetColorEnd(TColor value) {
  FGradEnd = value;
  Changed();
}

void TGPanelCore::MakeColorTable(TColor from, TColor to, int steps) {
  // Avoids dividing by zero below; the previous table stays in place.
  if (steps <= 0) return;
  // Only the number of entries written is capped; the step still divides by the full steps. With
  // steps 200 and a channel going from 0 to 200, the table ends at 99.
  const int count = std::min(steps, kSteps);
  const int f[3] = {RedOf(from), GreenOf(from), BlueOf(from)};
  const int t[3] = {RedOf(to), GreenOf(to), BlueOf(to)};
  double step[3];
  // Divides by steps, not steps - 1: from 0 to 255 in 100 steps gives 2.55, so entry 99 is 252.
  for (int c = 0; c < 3; ++c) step[c] = static_cast<double>(t[c] - f[c]) / steps;
  for (int i = 0; i < count; ++i) {
    int ch[3];
    for (int c = 0; c < 3; ++c) {
      // Extended precision keeps i * step exact enough that a value a hair under an
      // integer (the double step's own error) is not rounded up to that integer.
      const long double v = static_cast<long double>(f[c]) +
                            static_cast<long double>(i) * static_cast<long double>(step[c]);
      ch[c] = static_cast<int>(v);  // truncation toward zero; v stays within 0..255
    }
    FColors[i] = MakeColor(static_cast<std::uint8_t>(ch[0]), static_cast<std::uint8_t>(ch[1]),
                     static_cast<std::uint8_t>(ch[2]));
  }
}

TRect TGPanelCore::RowBand(int k, int width, int height) {
  // Each band's bottom is the same expression as the next one's top, so rounding leaves no gap or
  // overlap. At height 50, band 0 is 0 to 1 and band 1 is 1 to 1, which is empty.
  return {0, MulDiv(k, height, kSteps), width, MulDiv(k + 1, height, kSteps)};
}

TRect TGPanelCore::ColumnBand(int k, int width, int height) {
  return {MulDiv(k, width, kSteps), 0, MulDiv(k + 1, width, kSteps), height};
}

void TGPanelCore::FillFlat(int width, int height, std::vector<TFill>& out) const {
  // Only the channels count, as in the gradients: a system colour code is not resolved.
  out.push_back({{0, 0, width, height}, FGradStart & 0x00FFFFFFu});
}

void TGPanelCore::FillRows(int width, int height, std::vector<TFill>& out) const {
  for (int k = 0; k < kSteps; ++k) out.push_back({RowBand(k, width, height), FColors[k]});
}

void TGPanelCore::FillColumns(int width, int height, std::vector<TFill>& out) const {
  for (int k = 0; k < kSteps; ++k) out.push_back({ColumnBand(k, width, height), FColors[k]});
}

void TGPanelCore::FillRowsMirrored(int width, int height, std::vector<TFill>& out) const {
  // Bands 0, 49, 50 and 99 take entries 1, 99, 98 and 0, so the ramp's start lies at both edges
  // and its end in the middle.
  for (int k = 0; k < kSteps; ++k)
    out.push_back({RowBand(k, width, height), FColors[MirroredPosition(k)]});
}

void TGPanelCore::FillColumnsMirrored(int width, int height, std::vector<TFill>& out) const {
  for (int k = 0; k < kSteps; ++k)
    out.push_back({ColumnBand(k, width, height), FColors[MirroredPosition(k)]});
}

void TGPanelCore::FillLinear(int direction, int width, int height, std::vector<TFill>& out) {
  // Even directions run the ramp from start to end, odd ones backwards; below 2 means rows.
  // Direction 3 therefore gives columns with the end colour at the left.
  if (direction == 0 || direction == 2)
    MakeColorTable(FGradStart, FGradEnd, kSteps);
  else
    MakeColorTable(FGradEnd, FGradStart, kSteps);
  if (direction < 2)
    FillRows(width, height, out);
  else
    FillColumns(width, height, out);
}

void TGPanelCore::FillMirrored(bool outward, bool vertical, int width, int height,
                               std::vector<TFill>& out) {
  if (outward)
    MakeColorTable(FGradEnd, FGradStart, kSteps);
  else
    MakeColorTable(FGradStart, FGradEnd, kSteps);
  if (vertical)
    FillColumnsMirrored(width, height, out);
  else
    FillRowsMirrored(width, height, out);
}

std::vector<TFill> TGPanelCore::Paint(int width, int height) {
  std::vector<TFill> out;
  out.reserve(kSteps);
  switch (FEffect) {
    case bdFlat: FillFlat(width, height, out); break;
    case bdUp: FillLinear(0, width, height, out); break;
    case bdDown: FillLinear(1, width, height, out); break;
    case bdLeft: FillLinear(2, width, height, out); break;
    case bdRight: FillLinear(3, width, height, out); break;
    case bdHorzIn: FillMirrored(false, false, width, height, out); break;
    case bdHorzOut: FillMirrored(true, false, width, height, out); break;
    case bdVertIn: FillMirrored(false, true, width, height, out); break;
    case bdVertOut: FillMirrored(true, true, width, height, out); break;
    default: break;
  }
  return out;
}

}  // namespace lumadex::controls
