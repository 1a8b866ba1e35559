#pragma once
// TGPanel: a panel of the standard panel class whose surface is a two-colour gradient.
#include <cstdint>

#include "ui/StdCtrls.h"

namespace controls {

enum TDirection : std::uint8_t { bdFlat, bdUp, bdDown, bdLeft, bdRight, bdHorzIn, bdHorzOut, bdVertIn, bdVertOut };

class TGPanel : public ui::TPanel {
 public:
  explicit TGPanel(ui::TComponent* AOwner);
  TDirection BackGroundEffect() const { return FEffect; }
  ui::TColor ColorStart() const { return FGradStart; }
  ui::TColor ColorEnd() const { return FGradEnd; }
  // Each write stores the value and repaints at once, also when it is unchanged.
  void WriteBackGroundEffect(TDirection v);
  void WriteColorStart(ui::TColor v);
  void WriteColorEnd(ui::TColor v);

 protected:
  void Paint(HDC dc) override;

 private:
  TDirection FEffect = bdVertIn;
  ui::TColor FGradEnd = 0xFFFFFF;
  ui::TColor FGradStart = 0x808000;
};

}  // namespace controls
