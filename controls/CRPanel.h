#pragma once
// TCRPanel: a panel that scrolls text written in the credits markup upward, one pixel
// per timer tick, composing each frame off screen and copying it in one blit.
#include <cstdint>
#include <memory>

#include "ui/StdCtrls.h"
#include "ui/Timer.h"

namespace controls {

enum TGlyphDrawType : std::uint8_t { dgStrech = 0, dgTile = 1 };

class TCRPanel : public ui::TCustomPanel {
 public:
  explicit TCRPanel(ui::TComponent* AOwner);
  ~TCRPanel() override;

  ui::TStringList* Strings() { return FLines; }
  void SetStrings(const std::vector<std::string>& lines);
  bool Active() const { return FActiveOn; }
  void SetActive(bool v);
  ui::TColor BeginColor() const { return FGradFrom; }
  void SetBeginColor(ui::TColor v) { FGradFrom = v; }
  ui::TColor EndColor() const { return FGradTo; }
  void SetEndColor(ui::TColor v) { FGradTo = v; }
  bool UseGradient() const { return FGradientOn; }
  void SetUseGradient(bool v) { FGradientOn = v; }
  int Interval() const;
  void SetInterval(int ms);
  bool DrawGlyph() const { return FGlyphOn; }
  void SetDrawGlyph(bool v);
  TGlyphDrawType GlyphDrawType() const { return FGlyphMode; }
  void SetGlyphDrawType(TGlyphDrawType v);

 protected:
  void Paint(HDC dc) override;

 private:
  ui::TStringList* FLines;
  ui::TTimer* FTimer;
  bool FActiveOn = false;
  bool FGradientOn = false;
  ui::TColor FGradTo = 0x0080FFFF;
  ui::TColor FGradFrom = 0x00FF7171;
  bool FGlyphOn = false;
  TGlyphDrawType FGlyphMode = dgStrech;
};

}  // namespace controls
