#pragma once
// TGPanel: a panel of the standard panel class whose surface is a two-colour gradient.
// The bands and their colours come from TGPanelCore; this class only paints them.
#include <cstdint>

#include "controls/core/GPanelCore.h"
#include "ui/StdCtrls.h"

namespace lumadex::controls {


class TGPanel : public ui::TPanel {
 public:
  explicit TGPanel(ui::TComponent* AOwner);
  TDirection BackGroundEffect() const { return FCore.BackGroundEffect(); }
  ui::TColor ColorStart() const { return FCore.ColorStart(); }
  ui::TColor ColorEnd() const { return FCore.ColorEnd(); }
  // Each write stores the value and repaints at once, also when it is unchanged.
  void WriteBackGroundEffect(TDirection v) { FCore.SetBackGroundEffect(v); }
  void WriteColorStart(ui::TColor v) { FCore.SetColorStart(v); }
  void WriteColorEnd(ui::TColor v) { FCore.SetColorEnd(v); }

 protected:
  // The plain panel first (frame, colour, caption), then the bands over all of it.
  void Paint(HDC dc) override;

 private:
  TGPanelCore FCore;
};

}  // namespace lumadex::controls
