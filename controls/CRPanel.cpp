#include "controls/CRPanel.h"

namespace controls {

TCRPanel::TCRPanel(ui::TComponent* AOwner) : ui::TCustomPanel(AOwner) {
  SetColor(ui::clBlack);
  FLines = new ui::TStringList();
  FTimer = new ui::TTimer(this);
  FTimer->SetEnabled(false);
  FTimer->SetInterval(1);
}

TCRPanel::~TCRPanel() { delete FLines; }

void TCRPanel::SetStrings(const std::vector<std::string>& lines) { FLines->Assign(lines); }

void TCRPanel::SetActive(bool v) {
  FActiveOn = v;
  FTimer->SetEnabled(v);
  Repaint();
}

int TCRPanel::Interval() const { return static_cast<int>(FTimer->Interval()); }
void TCRPanel::SetInterval(int ms) { FTimer->SetInterval(static_cast<unsigned>(ms)); }
void TCRPanel::SetDrawGlyph(bool v) { FGlyphOn = v; }
void TCRPanel::SetGlyphDrawType(TGlyphDrawType v) { FGlyphMode = v; }

void TCRPanel::Paint(HDC dc) {
  RECT r{0, 0, Width(), Height()};
  ui::FillSolid(dc, r, Color());
}

}  // namespace controls
