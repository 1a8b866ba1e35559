#pragma once
// TCRPanel: a panel that scrolls text written in the credits markup upward, one pixel
// per timer tick. TCRPanelCore decides every frame; this class gives it a GDI canvas:
// an off-screen bitmap of the panel's size in the device's pixel format, whose font
// is the markup's drawing font, copied to the panel in one BitBlt per frame.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "controls/core/CRPanelCore.h"
#include "ui/StdCtrls.h"
#include "ui/Timer.h"

namespace lumadex::controls {


class TCRPanel : public ui::TCustomPanel {
 public:
  explicit TCRPanel(ui::TComponent* AOwner);
  ~TCRPanel() override;

  // The lines. Editing the list in place (Clear, Add) restarts the scroll without
  // painting; SetStrings copies a whole list, restarts and paints.
  ui::TStringList* Strings() { return FLines; }
  void SetStrings(const std::vector<std::string>& lines);
  void SetStrings(const ui::TStringList& lines) { SetStrings(lines.Items()); }

  // Writing Active, with either value, restarts the scroll from the bottom, switches
  // the timer to match and paints.
  bool Active() const { return FCore->Active(); }
  void SetActive(bool v);

  // Gradient of the rows; takes effect at the next frame.
  ui::TColor BeginColor() const { return FCore->BeginColor(); }
  void SetBeginColor(ui::TColor v) { FCore->SetBeginColor(v); }
  ui::TColor EndColor() const { return FCore->EndColor(); }
  void SetEndColor(ui::TColor v) { FCore->SetEndColor(v); }
  bool UseGradient() const { return FCore->UseGradient(); }
  void SetUseGradient(bool v) { FCore->SetUseGradient(v); }

  // Milliseconds per tick (the timer's own interval).
  int Interval() const;
  void SetInterval(int ms);

  // Background picture (its first frame), stretched or tiled under the text.
  const ui::TPicture& Glyph() const { return FGlyph; }
  void SetGlyph(const ui::TPicture& picture);
  bool DrawGlyph() const { return FCore->DrawGlyph(); }
  void SetDrawGlyph(bool v);
  TGlyphDrawType GlyphDrawType() const { return FCore->GlyphDrawType(); }
  void SetGlyphDrawType(TGlyphDrawType v);

  void SetAlignment(ui::TAlignment v) override;

  // The timer's event: one frame, unless a frame is already under way.
  void TimerTick();

 protected:
  // WM_PAINT: a repaint asked for by the system draws a frame and so advances too.
  void Paint(HDC dc) override;
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;
  void Resize() override;
  void FontChanged() override;
  void ColorChanged() override;

 private:
  class TCanvas;
  friend class TCanvas;
  void StringsChanged();
  void SizeChanged();
  // The core, with in-place edits of the string list handed over first.
  TCRPanelCore& Core();

  ui::TStringList* FLines;
  ui::TTimer* FTimer;
  ui::TPicture FGlyph;
  std::unique_ptr<TCanvas> FCanvas;
  std::unique_ptr<TCRPanelCore> FCore;
  bool FLinesChanged = false;  // FLines was edited in place since the core last saw it
  HDC FPaintDC = nullptr;      // the WM_PAINT device context while a system repaint runs
};

}  // namespace lumadex::controls
