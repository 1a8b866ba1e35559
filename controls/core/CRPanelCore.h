#pragma once
// Portable half of TCRPanel, the panel that scrolls credits markup upward one pixel
// per timer tick.
//
// The Win32 TCRPanel owns a TCRPanelCore, the off-screen bitmap and the timer, and
// implements ICRPanelCanvas over them. It forwards:
//   property writers  -> SetStrings, SetActive (then enables its timer to match
//                        Active()), SetBeginColor, SetEndColor, SetUseGradient,
//                        SetGlyph, SetDrawGlyph, SetGlyphDrawType, SetAlignment;
//                        Interval is the timer's own interval;
//   in-place changes of its string list (Clear, Add) -> Lines() edits + StringsChanged;
//   WM_SIZE           -> SizeChanged(Width, Height) after the inherited handling;
//   font changed      -> FontChanged(Font colour, Font style);
//   colour changed    -> ColorChanged(Color);
//   timer event       -> TimerTick();  WM_PAINT -> Paint().
// Every frame is composed on the canvas's off-screen bitmap and shown by one
// Present; the panel's own surface is touched only by Present and FillPanel.
//
// Exceptions thrown by the canvas leave Paint and TimerTick unchanged in flight;
// TimerTick clears its FPainting guard first, so the next tick paints again. The
// Win32 side catches them at the message boundary.
#include <string>
#include <vector>

#include "controls/core/CreditsMarkup.h"
#include "controls/core/Types.h"

namespace lumadex::controls {

enum TGlyphDrawType : std::uint8_t { dgStrech = 0, dgTile = 1 };

// The canvas of a credits panel: the markup's drawing operations on the off-screen
// bitmap, plus the few operations a frame needs besides text.
class ICRPanelCanvas : public IMarkupCanvas {
 public:
  // Sets the off-screen bitmap's size (device-dependent pixel format). Its drawing
  // font survives the resize.
  virtual void ResizeBuffer(int width, int height) = 0;
  // Off-screen bitmap: a solid fill, the glyph stretched over a rectangle, and the
  // whole glyph copied (BitBlt, SRCCOPY, from its (0, 0)) with its top-left at (x, y).
  virtual void FillRect(const TRect& rect, TColor color) = 0;
  virtual void StretchGlyph(const TRect& rect) = 0;
  virtual void CopyGlyph(int x, int y) = 0;
  // The panel's own surface: a solid fill of the client rectangle, and the copy of
  // the off-screen bitmap's width x height pixels from (0, 0) to (0, 0).
  virtual void FillPanel(const TRect& rect, TColor color) = 0;
  virtual void Present(int width, int height) = 0;
};

// Scroll state, in the panel's field names.
struct TCRScroll {
  int FLineHeight = 5;   // row pitch: text height of "W" + 5
  int FTopY = 0;         // top of the line in slot 0; negative while it leaves the top
  int FFirstLine = 0;    // index of the line in slot 0
  int FLinesToDraw = 5;  // a frame draws at most FLinesToDraw + 1 lines; gradient steps
};

class TCRPanelCore {
 public:
  // Construction as the panel does it: Color black, inactive, no gradient,
  // BeginColor $00FF7171, EndColor $0080FFFF, ResetLayout on a 0 x 0 bitmap, then
  // ResizeBuffer to the panel's current (initial 0 x 0) size.
  explicit TCRPanelCore(ICRPanelCanvas& canvas);

  // --- properties -----------------------------------------------------------------
  const std::vector<std::string>& Strings() const { return FLines; }
  void SetStrings(std::vector<std::string> lines);  // copy, ResetLayout, Paint
  // In-place edits: change Lines(), then call StringsChanged (ResetLayout only).
  std::vector<std::string>& Lines() { return FLines; }
  void StringsChanged();

  bool Active() const { return FActiveOn; }
  void SetActive(bool value);  // always restarts: ResetLayout, Paint

  TColor BeginColor() const { return FGradFrom; }
  TColor EndColor() const { return FGradTo; }
  bool UseGradient() const { return FGradientOn; }
  void SetBeginColor(TColor value) { FGradFrom = value; }  // effective next frame
  void SetEndColor(TColor value) { FGradTo = value; }
  void SetUseGradient(bool value) { FGradientOn = value; }

  // Glyph: only its size matters here; the bitmap itself lives in the Win32 panel.
  // SetGlyph = the property write: GlyphChanged, then Paint if not active.
  void SetGlyph(int width, int height);
  void GlyphChanged(int width, int height);  // ResetLayout, Paint
  bool DrawGlyph() const { return FGlyphOn; }
  TGlyphDrawType GlyphDrawType() const { return FGlyphMode; }
  void SetDrawGlyph(bool value);               // Paint if not active
  void SetGlyphDrawType(TGlyphDrawType value);  // Paint if not active

  // Inherited properties the frame depends on.
  TAlignment Alignment() const { return FAlignment; }
  void SetAlignment(TAlignment value) { FAlignment = value; }
  TColor Color() const { return FColor; }
  TColor FontColor() const { return FFontColor; }
  std::uint8_t FontStyle() const { return FFontStyle; }

  // --- notifications ----------------------------------------------------------------
  // Size: while a tick paints, the new size waits and is applied as soon as FPainting
  // is clear again; otherwise ResizeBuffer, ResetLayout, Paint at once.
  void SizeChanged(int width, int height);
  void FontChanged(TColor fontColor, std::uint8_t fontStyle);  // ResetLayout, no paint
  void ColorChanged(TColor color);                             // ResetLayout, no paint
  // Timer event: nothing while FPainting is set; else FPainting := true, Paint,
  // FPainting := false (also when Paint throws).
  void TimerTick();

  // --- operations ---------------------------------------------------------------------
  // Restarts the scroll below the bottom edge and resets the markup state.
  void ResetLayout();
  // One frame (inactive or no lines: only a plain fill of the panel). Every frame
  // drawn moves the text up one pixel.
  void Paint();

  // Row colour: per channel (begin + ((end - begin) div steps) * index) mod 256, with
  // only the low 8 bits of index counting. steps below 1 is taken as 1.
  static TColor GradientColor(TColor begin, TColor end, int steps, int index);
  // Copies of the glyph covering rect from its top-left corner. An empty glyph
  // covers nothing: returns false without drawing.
  static bool TileDraw(ICRPanelCanvas& canvas, int glyphWidth, int glyphHeight,
                       const TRect& rect);

  // --- state, for the Win32 side and for tests ----------------------------------------
  const TCRScroll& Scroll() const { return FScroll; }
  const TMarkupState& Markup() const { return FMarkup; }
  bool Painting() const { return FPainting; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }

 private:
  void ResizeBuffer();
  void DrawBackground(const TRect& client);
  void DrawLines();
  void Advance();
  void ApplyPendingSize();

  ICRPanelCanvas& FCanvas;
  std::vector<std::string> FLines;
  bool FActiveOn = false;
  bool FGradientOn = false;
  TColor FGradTo = 0x0080FFFF;
  TColor FGradFrom = 0x00FF7171;
  int FGlyphWidth = 0;
  int FGlyphHeight = 0;
  bool FGlyphOn = false;
  TGlyphDrawType FGlyphMode = dgStrech;
  TAlignment FAlignment = taCenter;
  TColor FColor = 0x00000000;  // black
  TColor FFontColor = 0;       // the Win32 panel reports its Font through FontChanged
  std::uint8_t FFontStyle = 0;
  int FWidth = 0;  // panel size
  int FHeight = 0;
  int FBufferWidth = 0;  // off-screen bitmap size
  int FBufferHeight = 0;
  bool FPendingSize = false;  // a size change arrived while a tick painted
  TCRScroll FScroll;
  TMarkupState FMarkup;
  bool FPainting = false;
};

}  // namespace lumadex::controls
