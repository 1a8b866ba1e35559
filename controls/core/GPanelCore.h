#pragma once
// Portable half of TGPanel, the two-colour gradient panel.
//
// The Win32 TGPanel keeps one TGPanelCore. Its property writers call the Set*
// operations below (which store the value and ask for a repaint through Repaint,
// also when the value is unchanged); its Paint first paints as the plain panel does
// and then fills every rectangle of Paint(ClientWidth, ClientHeight) with a solid
// brush, in order. Nothing else is drawn by the gradient.
#include <array>
#include <cstdint>
#include <functional>
#include <vector>

#include "controls/core/Types.h"

namespace lumadex::controls {

// The nine layouts of the gradient. Stored as one byte: a value above bdVertOut
// (which only a damaged form description can hold) paints no gradient at all.
enum TDirection : std::uint8_t {
  bdFlat = 0,     // one colour, ColorStart
  bdUp = 1,       // rows, ColorStart at the top to ColorEnd at the bottom
  bdDown = 2,     // rows, ColorEnd at the top to ColorStart at the bottom
  bdLeft = 3,     // columns, ColorStart at the left to ColorEnd at the right
  bdRight = 4,    // columns, ColorEnd at the left to ColorStart at the right
  bdHorzIn = 5,   // rows, ColorStart at top and bottom, ColorEnd in the middle
  bdHorzOut = 6,  // rows, ColorEnd at top and bottom, ColorStart in the middle
  bdVertIn = 7,   // columns, ColorStart at left and right, ColorEnd in the middle
  bdVertOut = 8,  // columns, ColorEnd at left and right, ColorStart in the middle
};

// One solid fill of a paint. Color is always a plain 0x00BBGGRR value built from the
// channels of the panel's colours, ready for a solid brush.
struct TFill {
  TRect Rect;
  TColor Color = 0;
  friend bool operator==(const TFill&, const TFill&) = default;
};

class TGPanelCore {
 public:
  static constexpr int kSteps = 100;  // bands per gradient and entries of FColors

  // Defaults of a new panel: bdVertIn, white to teal.
  TGPanelCore() = default;

  TDirection BackGroundEffect() const { return FEffect; }
  TColor ColorStart() const { return FGradStart; }
  TColor ColorEnd() const { return FGradEnd; }

  // WriteBackGroundEffect, WriteColorStart, WriteColorEnd: store, then Repaint.
  void SetBackGroundEffect(TDirection value);
  void SetColorStart(TColor value);
  void SetColorEnd(TColor value);

  // Called by every writer; the Win32 panel points it at its own repaint.
  std::function<void()> Repaint;

  // The fills of one paint of a width x height client area, in the order issued:
  // one for bdFlat, 100 bands (some empty when the area is under 100 pixels in the
  // banding direction) for the gradients, none for an unknown effect. Rebuilds
  // FColors as a side effect, as every paint does.
  std::vector<TFill> Paint(int width, int height);

  // The colour table built by the last paint.
  const std::array<TColor, kSteps>& Colors() const { return FColors; }

  // FColors[i] := trunc(from + i * step) per channel for i < steps (at most 100),
  // where step = (to - from) / steps as a double and the sum is formed in extended
  // precision. The to colour itself is never reached.
  void MakeColorTable(TColor from, TColor to, int steps);

  // Band k (0..99) of a banded fill, bounds by MulDiv so that bands tile the area.
  static TRect RowBand(int k, int width, int height);
  static TRect ColumnBand(int k, int width, int height);

 private:
  void Changed();
  void FillFlat(int width, int height, std::vector<TFill>& out) const;
  void FillRows(int width, int height, std::vector<TFill>& out) const;
  void FillColumns(int width, int height, std::vector<TFill>& out) const;
  void FillRowsMirrored(int width, int height, std::vector<TFill>& out) const;
  void FillColumnsMirrored(int width, int height, std::vector<TFill>& out) const;
  void FillLinear(int direction, int width, int height, std::vector<TFill>& out);
  void FillMirrored(bool outward, bool vertical, int width, int height,
                    std::vector<TFill>& out);

  TDirection FEffect = bdVertIn;
  TColor FGradEnd = 0xFFFFFF;    // white
  TColor FGradStart = 0x808000;  // teal
  std::array<TColor, kSteps> FColors{};
};

// Table position of mirrored band k: the odd positions 1, 3, ..., 99 over the first
// half, then the even positions 98, 96, ..., 0.
constexpr int MirroredPosition(int k) { return k < 50 ? 2 * k + 1 : 198 - 2 * k; }

}  // namespace lumadex::controls
