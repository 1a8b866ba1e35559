/*
 * Plays a movie in a window control: a timer works out how many frames are due, the engine runs
 * them and draws the last one into a memory bitmap, and a blit shows it. Loading stops the timer
 * and the sound first and restarts the timer only once the player reports ready. While sound is
 * on, a second thread pulls samples from the same player, so that thread must have ended before
 * the player is replaced or destroyed. Mouse and keyboard messages are translated and handed to
 * the player.
 */
#include "player/ShockwaveFlash.h"

#include <algorithm>
#include <filesystem>

#include "player/fonts/SystemFonts.h"
#include "player/swf/Player.h"

namespace lumadex::player {

namespace {
// The counter's frequency is fixed while the system runs, so it is read once. Multiplying as
// doubles keeps a large count from overflowing 64 bits.
double NowMs() {
  static LARGE_INTEGER freq = [] {
    LARGE_INTEGER f;
    QueryPerformanceFrequency(&f);
    return f;
  }();
  LARGE_INTEGER t;
  QueryPerformanceCounter(&t);
  return static_cast<double>(t.QuadPart) * 1000.0 / static_cast<double>(freq.QuadPart);
}
constexpr int kMaxCatchUpFrames = 4;  // beyond that the movie skips time instead
constexpr unsigned kSoundTimerMs = 15;  // the timer's period at most while sound plays
}  // namespace

TShockwaveFlash::TShockwaveFlash(ui::TComponent* AOwner)
    : ui::TControl(AOwner),
      FPlayer(std::make_unique<swf::Player>()),
      FFonts(fonts::SystemFontProvider()),
      FFrameTimer(new ui::TTimer(this)) {
  FPlayer->SetFontProvider(FFonts);
  FDoubleBuffered = false;  // the frame buffer is the only off-screen copy
  SetBounds(0, 0, 313, 126);
  SetColor(ui::clWhite);
  FFrameTimer->SetEnabled(false);
  FFrameTimer->OnTimer = [this](ui::TObject*) { FrameTick(); };
}

// The audio thread calls into FPlayer, so it is ended here while the player still exists.
TShockwaveFlash::~TShockwaveFlash() {
  StopSound();
  FreeBuffer();
}

void TShockwaveFlash::SetMovie(const std::wstring& path) {
  FMovie = path;
  FFrameTimer->SetEnabled(false);
  FHaveFrame = false;
  StopSound();
  if (path.empty()) {
    FPlayer = std::make_unique<swf::Player>();
    FPlayer->SetFontProvider(FFonts);
  } else {
    // Scripts are told the screen's size (System.capabilities); the date and the time
    // zone they see are the system's (the player's default clock).
    FPlayer->SetScreenSize(GetSystemMetrics(SM_CXSCREEN), GetSystemMetrics(SM_CYSCREEN));
    // Sound is on before the movie loads, so that the first frame's sounds start too.
    if (FSound) StartSound();
    // A failed load shows only through ReadyState() below, which then keeps the timer off and
    // closes the audio device again.
    FPlayer->LoadFile(std::filesystem::path(path));
  }
  FPlayer->SetLoop(FLoop);
  if (FPlayer->ReadyState() == 4) {
    ArmFrameTimer();
    // The clock starts after loading, so the time the load took does not count as frames due.
    FDueMs = 0;
    FLastTick = static_cast<LONGLONG>(NowMs());
    FFrameTimer->SetEnabled(true);
  } else {
    StopSound();
  }
  RenderFrame();
  Invalidate();
}

// Without a ready movie only the wish is stored, and SetMovie acts on it later. The timer is set
// again because its period depends on whether the audio runs.
void TShockwaveFlash::SetSound(bool on) {
  FSound = on;
  if (!on) {
    StopSound();
  } else if (FPlayer->ReadyState() == 4 && !FAudio.Running()) {
    StartSound();
  }
  if (FPlayer->ReadyState() == 4) ArmFrameTimer();
}

void TShockwaveFlash::StartSound() {
  if (FAudio.Running()) return;
  // The callback holds a plain pointer, valid only until FPlayer is replaced; StopSound() must
  // come before that.
  lumadex::swf::Player* p = FPlayer.get();
  // The device's thread only takes the mixed samples; no device: silent, the clock rules.
  if (FAudio.Start([p](std::int16_t* out, int frames) { p->MixAudio(out, frames); })) {
    FPlayer->SetAudioLatency(TAudioOut::kLatencyFrames);
    FPlayer->EnableSound(true);
  }
}

// Stop() joins the audio thread, so no mixing call is still running when the player's sound is
// switched off.
void TShockwaveFlash::StopSound() {
  FAudio.Stop();
  FPlayer->EnableSound(false);
}

void TShockwaveFlash::ArmFrameTimer() {
  unsigned ms = static_cast<unsigned>(FPlayer->FrameIntervalMs());
  // For example, a 40 ms frame interval becomes 15 ms with sound, while a 10 ms one stays at 10.
  if (FAudio.Running()) ms = std::min(ms, kSoundTimerMs);
  FFrameTimer->SetInterval(ms);
}

void TShockwaveFlash::SetLoop(bool v) {
  FLoop = v;
  FPlayer->SetLoop(v);
}

void TShockwaveFlash::Play() { FPlayer->Play(); }
void TShockwaveFlash::Forward() { FPlayer->Forward(); }
void TShockwaveFlash::Rewind() { FPlayer->Rewind(); }
int TShockwaveFlash::CurrentFrame() { return FPlayer->CurrentFrame(); }
bool TShockwaveFlash::IsPlaying() { return FPlayer->IsPlaying(); }
int TShockwaveFlash::TotalFrames() { return FPlayer->TotalFrames(); }
int TShockwaveFlash::ReadyState() { return FPlayer->ReadyState(); }

void TShockwaveFlash::DoObjectVerb(int verb) {
  if (verb != OLEIVERB_SHOW_ || !Parent()) return;
  Handle();
  if (HandleAllocated() && Visible()) {
    SetWindowPos(FHandle, nullptr, Left(), Top(), Width(), Height(),
                 SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
  }
}

void TShockwaveFlash::FrameTick() {
  if (FAudio.Failed()) {  // the device went away: play on silently, by the clock
    // FSound stays set, so the next SetMovie tries the device again.
    StopSound();
    ArmFrameTimer();
  }
  const double now = NowMs();
  const double interval = std::max(1, FPlayer->FrameIntervalMs());
  FDueMs += now - static_cast<double>(FLastTick);
  FLastTick = static_cast<LONGLONG>(now);
  // Whole frames are taken out and the rest is carried over: 100 ms due at 40 ms a frame gives 2
  // frames and leaves 20 ms.
  int clock = static_cast<int>(FDueMs / interval);
  FDueMs -= clock * interval;
  if (clock > kMaxCatchUpFrames) {
    clock = kMaxCatchUpFrames;
    FDueMs = 0;
  }
  // A playing stream sound decides instead of the clock; several frames then run and
  // only the last is drawn.
  const int frames = FPlayer->FramesDue(clock);
  if (frames <= 0) return;
  for (int i = 0; i < frames; ++i) FPlayer->Tick();
  // The frames have already run, so a hidden movie keeps advancing and only the drawing is saved.
  if (!HandleAllocated() || !IsWindowVisible(FHandle)) return;
  RenderFrame();
  HDC dc = GetDC(FHandle);
  PresentFrame(dc);
  ReleaseDC(FHandle, dc);
}

bool TShockwaveFlash::EnsureBuffer() {
  const int w = Width(), h = Height();
  if (w <= 0 || h <= 0) return false;
  if (FBitmap && w == FBufW && h == FBufH) return true;
  // A new size needs a new bitmap, whose pixels are not a frame until RenderFrame() fills them.
  FreeBuffer();
  FBitmap = ui::CreateDib32(w, h, &FBits);  // top-down rows, as the engine writes them
  if (!FBitmap) return false;
  FBufferDC = CreateCompatibleDC(nullptr);
  FOldBitmap = SelectObject(FBufferDC, FBitmap);
  FBufW = w;
  FBufH = h;
  FHaveFrame = false;
  return true;
}

void TShockwaveFlash::FreeBuffer() {
  if (FBufferDC) {
    // A bitmap cannot be deleted while selected into a DC, so the old one goes back first.
    SelectObject(FBufferDC, FOldBitmap);
    DeleteDC(FBufferDC);
  }
  if (FBitmap) DeleteObject(FBitmap);
  FBufferDC = nullptr;
  FBitmap = nullptr;
  FBits = nullptr;
  FBufW = FBufH = 0;
  FHaveFrame = false;
}

void TShockwaveFlash::RenderFrame() {
  if (!EnsureBuffer()) return;
  // GDI may batch its calls; a pending blit from this bitmap must finish before the engine writes
  // its memory directly.
  GdiFlush();
  FPlayer->Render(static_cast<std::uint8_t*>(FBits), FBufW, FBufH, FBufW * 4);
  FHaveFrame = true;
}

void TShockwaveFlash::PresentFrame(HDC dc) {
  if (FHaveFrame) BitBlt(dc, 0, 0, FBufW, FBufH, FBufferDC, 0, 0, SRCCOPY);
}

void TShockwaveFlash::Paint(HDC dc) {
  if (!FHaveFrame) RenderFrame();
  PresentFrame(dc);
}

void TShockwaveFlash::Resize() {
  // At zero size the old buffer and its frame are kept.
  if (Width() > 0 && Height() > 0 && HandleAllocated()) {
    RenderFrame();
    Invalidate();
  }
}

void TShockwaveFlash::KeyMessage(UINT msg, WPARAM wp) {
  const int key = static_cast<int>(wp);
  switch (msg) {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
      FPlayer->KeyDownWithEditing(key, GetKeyState(VK_CONTROL) < 0);
      break;
    case WM_KEYUP:
    case WM_SYSKEYUP:
      FPlayer->KeyUp(key);
      break;
    case WM_CHAR: {
      const auto unit = static_cast<wchar_t>(wp);
      if (IS_HIGH_SURROGATE(unit)) {
        // The first half is only remembered; the character is sent when the second half arrives.
        FHighSurrogate = unit;
        break;
      }
      std::uint32_t codepoint = unit;
      if (IS_LOW_SURROGATE(unit)) {
        if (!FHighSurrogate) break;
        // For example, D83D then DE00 gives 10000 + (3D << 10) + 200 = 1F600, all in hex. A second
        // half without a first is dropped.
        codepoint = 0x10000 + ((static_cast<std::uint32_t>(FHighSurrogate) - 0xD800) << 10) + (unit - 0xDC00);
      }
      FHighSurrogate = 0;
      // Control characters (Enter, Backspace, Ctrl+letter) came as editing keys already.
      if (codepoint >= 32 && codepoint != 127) FPlayer->TextInput(codepoint);
      break;
    }
    default:
      break;
  }
}

LRESULT TShockwaveFlash::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  // The casts to short keep the sign, so a point left of or above the control stays negative, as
  // FFFB hex becomes -5.
  const int x = static_cast<short>(LOWORD(lp)), y = static_cast<short>(HIWORD(lp));
  switch (msg) {
    case WM_MOUSEMOVE:
      FPlayer->MouseMove(x, y);
      break;
    case WM_LBUTTONDOWN:
      FPlayer->MouseDown(x, y);
      break;
    case WM_LBUTTONUP:
      FPlayer->MouseUp(x, y);
      break;
    case WM_FLASH_CURRENTFRAME:
      return FPlayer->CurrentFrame();
    case WM_FLASH_PIXEL:
      if (!FHaveFrame || x < 0 || y < 0 || x >= FBufW || y >= FBufH) return -1;
      // Clearing the top byte keeps every colour distinct from the -1 that means no pixel.
      return static_cast<LRESULT>(static_cast<const std::uint32_t*>(FBits)[static_cast<size_t>(y) * FBufW + x] &
                                  0xFFFFFF);
    default:
      break;
  }
  return ui::TControl::WndProc(msg, wp, lp);
}

}  // namespace lumadex::player
