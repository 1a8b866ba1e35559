#include "controls/GPanel.h"

namespace controls {

TGPanel::TGPanel(ui::TComponent* AOwner) : ui::TPanel(AOwner) {
  FEffect = bdVertIn;
  FGradEnd = 0xFFFFFF;
  FGradStart = 0x808000;
  SetCaption("");
}

void TGPanel::WriteBackGroundEffect(TDirection v) {
  FEffect = v;
  Repaint();
}

void TGPanel::WriteColorStart(ui::TColor v) {
  FGradStart = v;
  Repaint();
}

void TGPanel::WriteColorEnd(ui::TColor v) {
  FGradEnd = v;
  Repaint();
}

void TGPanel::Paint(HDC dc) { ui::TPanel::Paint(dc); }

}  // namespace controls
