#include "player/ShockwaveFlash.h"

namespace player {

TShockwaveFlash::TShockwaveFlash(ui::TComponent* AOwner) : ui::TControl(AOwner) {
  SetBounds(0, 0, 313, 126);
  SetColor(ui::clWhite);
}

TShockwaveFlash::~TShockwaveFlash() = default;

void TShockwaveFlash::SetMovie(const std::wstring& path) { FMovie = path; }
void TShockwaveFlash::SetLoop(bool v) { FLoop = v; }
void TShockwaveFlash::SetBGColor(const std::string&) {}
void TShockwaveFlash::SetBackgroundColor(int) {}
void TShockwaveFlash::Play() {}
void TShockwaveFlash::Forward() {}
void TShockwaveFlash::Rewind() {}
int TShockwaveFlash::CurrentFrame() { return 0; }
bool TShockwaveFlash::IsPlaying() { return false; }
int TShockwaveFlash::TotalFrames() { return 0; }
int TShockwaveFlash::ReadyState() { return 0; }

void TShockwaveFlash::DoObjectVerb(int verb) {
  if (verb == OLEIVERB_SHOW_ && Parent()) {
    Handle();
    if (Visible() && HandleAllocated()) ShowWindow(FHandle, SW_SHOWNA);
  }
}

void TShockwaveFlash::Paint(HDC dc) {
  RECT r{0, 0, Width(), Height()};
  ui::FillSolid(dc, r, Color());
}

}  // namespace player
