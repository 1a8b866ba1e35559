#include "controls/GPanel.h"

namespace lumadex::controls {

TGPanel::TGPanel(ui::TComponent* AOwner) : ui::TPanel(AOwner) {
  // 100 solid fills cover the whole surface straight on the panel's canvas; the
  // children clip themselves out (WS_CLIPCHILDREN), so no off-screen copy is needed.
  FDoubleBuffered = false;
  FCore.Repaint = [this] { Repaint(); };
  SetCaption("");
}

void TGPanel::Paint(HDC dc) {
  ui::TPanel::Paint(dc);
  RECT client{0, 0, Width(), Height()};
  if (HandleAllocated()) GetClientRect(FHandle, &client);
  for (const TFill& f : FCore.Paint(client.right, client.bottom)) {
    const RECT r{f.Rect.Left, f.Rect.Top, f.Rect.Right, f.Rect.Bottom};
    if (r.right > r.left && r.bottom > r.top) ui::FillSolid(dc, r, f.Color);
  }
}

}  // namespace lumadex::controls
