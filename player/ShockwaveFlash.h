#pragma once
// TShockwaveFlash: the movie player control of the form. The program asks of it what it
// would ask of a Flash control (a movie file, looping, playing and stepping, the frame
// counter and the load state, showing itself in place); the built-in SWF engine does
// the work, so no Flash needs to be installed. The movie plays at its own frame rate,
// scaled to show the whole stage with the margins in its background colour; each frame
// reaches the window in one blit.
#include <memory>
#include <string>

#include "player/AudioOut.h"
#include "ui/Controls.h"
#include "ui/Timer.h"

namespace lumadex::swf {
class Player;
class FontProvider;
}

namespace lumadex::player {

constexpr int OLEIVERB_SHOW_ = -1;

// Questions another process may send to the player window (SendMessage), for tools and
// tests: a preview window belongs to the system's dialog, and what a child window of
// another process draws cannot always be read back from the screen.
constexpr UINT WM_FLASH_CURRENTFRAME = WM_APP + 0x4C0;  // -> CurrentFrame()
constexpr UINT WM_FLASH_PIXEL = WM_APP + 0x4C1;         // lParam = MAKELPARAM(x, y) -> 0x00RRGGBB of the
                                                        // last frame shown, or -1 outside it

class TShockwaveFlash : public ui::TControl {
 public:
  explicit TShockwaveFlash(ui::TComponent* AOwner);
  ~TShockwaveFlash() override;

  // Loads the movie file; an empty path leaves the control without a movie.
  void SetMovie(const std::wstring& path);
  const std::wstring& Movie() const { return FMovie; }
  void SetLoop(bool v);
  bool Loop() const { return FLoop; }
  // Both leave the movie's own background colour in force, as the form asks.
  void SetBGColor(const std::string& v) { FBGColor = v; }
  void SetBackgroundColor(int v) { FBackgroundColor = v; }
  void Play();
  void Forward();
  void Rewind();
  int CurrentFrame();
  bool IsPlaying();
  int TotalFrames();
  int ReadyState();
  // Shows the control in place with its current bounds.
  void DoObjectVerb(int verb);
  // Sound: off by default (the preview and the settings window stay silent). On, the
  // movie's sounds play through the default device; without a device, or when it fails,
  // the movie plays on silently. Off stops the sound at once.
  void SetSound(bool on);
  bool SoundPlaying() const { return FAudio.Running(); }
  // A keyboard message the host lets through to the movie (key down and up, typed
  // characters), whichever window it was posted to.
  void KeyMessage(UINT msg, WPARAM wp);

  // The engine, for tests and diagnostics.
  swf::Player& Engine() { return *FPlayer; }

 protected:
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;
  void Paint(HDC dc) override;
  void Resize() override;

 private:
  void FrameTick();
  void StartSound();
  void StopSound();
  void ArmFrameTimer();
  void RenderFrame();
  void PresentFrame(HDC dc);
  bool EnsureBuffer();
  void FreeBuffer();

  std::unique_ptr<swf::Player> FPlayer;
  std::shared_ptr<swf::FontProvider> FFonts;  // the system's fonts, for text the movie does not embed
  bool FSound = false;
  TAudioOut FAudio;  // mixes from FPlayer on its own thread: stopped before FPlayer changes
  ui::TTimer* FFrameTimer;
  std::wstring FMovie;
  bool FLoop = true;
  std::string FBGColor;
  int FBackgroundColor = -1;
  // The frame buffer: a 32-bit top-down DIB section of the control's size.
  HBITMAP FBitmap = nullptr;
  HDC FBufferDC = nullptr;
  HGDIOBJ FOldBitmap = nullptr;
  void* FBits = nullptr;
  int FBufW = 0, FBufH = 0;
  bool FHaveFrame = false;
  // Frame timing: the timer wakes at the frame interval (more often while sound plays, so
  // that a stream sound is fed in time); the frames that are due by the clock, or by the
  // stream sound's progress, run, so a slow frame does not slow the movie down.
  LONGLONG FLastTick = 0;
  double FDueMs = 0;
  wchar_t FHighSurrogate = 0;  // the first half of a character typed in two messages
};

}  // namespace lumadex::player
