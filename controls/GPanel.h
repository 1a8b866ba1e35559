#pragma once
// TGPanel: a panel of the standard panel class whose surface is a two-colour gradient.
// The bands and their colours come from TGPanelCore; this class only paints them.
#include <cstdint>

#include "controls/core/GPanelCore.h"
#include "ui/StdCtrls.h"

namespace controls {

using lumadex::controls::TDirection;
using lumadex::controls::bdFlat;
using lumadex::controls::bdUp;
using lumadex::controls::bdDown;
using lumadex::controls::bdLeft;
using lumadex::controls::bdRight;
using lumadex::controls::bdHorzIn;
using lumadex::controls::bdHorzOut;
using lumadex::controls::bdVertIn;
using lumadex::controls::bdVertOut;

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
  lumadex::controls::TGPanelCore FCore;
};

}  // namespace controls
