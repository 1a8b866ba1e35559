#pragma once
// The built-in SWF engine as its host sees it: the whole API that a window host needs to
// play a movie without Flash. Portable: no window system, no threads, no clock.
//
// How a host drives it (the saver's Flash control is one such host):
//   Player p;
//   p.LoadFile(path);                        // or LoadBytes()
//   if (p.ReadyState() != 4) ...             // refused: p.Status().reason says why
//   p.SetLoop(true); p.Play();
//   every 1000 / p.FrameRate() ms:  p.Tick(); p.Render(buffer, w, h, stride); blit
//   mouse messages:  p.MouseMove(x, y); p.MouseDown(x, y); p.MouseUp(x, y);
//
// Frames are counted from 0, as the Flash control counts them. After loading, frame 0 is
// shown and the movie is playing; a refused movie has no frames and draws only its
// background colour (white when not even that could be read).
//
// Everything runs on the caller's thread; calls must not overlap.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "player/swf/model/Types.h"

namespace lumadex::swf {

class Movie;
class Runtime;
class Renderer;
class FontProvider;
class FontLibrary;

struct PlayerStatus {
  int readyState = 0;    // 0 nothing loaded; 4 loaded completely and playable; a refused
                         // movie stays below 4 (it is left at 1)
  bool refused = false;  // the movie cannot be played (see reason)
  std::string reason;    // e.g. "LZMA-compressed movies (ZWS) are not supported"
  bool truncated = false;  // the file ended early; the frames that could be read play
};

// One entry of a timeline's display list, for tests and diagnostics.
struct DisplayItem {
  int depth = 0;
  uint16_t charId = 0;
  std::string kind;      // "shape", "morph", "sprite", "button", "bitmap", "font", "text", "edittext"
  std::string name;      // instance name, "" when none
  Matrix matrix;         // twips, relative to the parent
  CxForm cx;
  uint16_t ratio = 0;
  uint16_t clipDepth = 0;
  bool visible = true;
  int frame = -1;        // sprites: their current frame (0-based)
};

class Player {
 public:
  Player();
  ~Player();
  Player(const Player&) = delete;
  Player& operator=(const Player&) = delete;

  // ---- loading. Both replace any movie loaded before; false when the movie is refused
  // or unreadable (Status() tells why). Loading shows frame 0 and starts playing.
  bool LoadBytes(const uint8_t* data, size_t size);
  bool LoadFile(const std::filesystem::path& path);
  const PlayerStatus& Status() const { return status_; }
  int ReadyState() const { return status_.readyState; }

  // ---- the movie's properties (zeros / white before a load).
  int StageWidth() const;     // pixels
  int StageHeight() const;
  double FrameRate() const;   // frames per second as the header gives it (may be 0)
  // The interval a host should tick at: 1000 / FrameRate, kept within 1..1000 ms.
  int FrameIntervalMs() const;
  Rgba BackgroundColor() const;  // the current background (SetBackgroundColor)
  int TotalFrames() const;       // frames of the root timeline
  int Version() const;           // SWF version of the file
  const Movie* GetMovie() const { return movie_.get(); }

  // ---- control, as the Flash control offers it.
  void Play();                  // playback starts or resumes
  void Stop();
  void Forward();               // one frame on and stop (nothing at the last frame)
  void Rewind();                // back to frame 0 and stop
  void GotoFrame(int frame, bool play);  // 0-based
  int CurrentFrame() const;     // 0-based
  bool IsPlaying() const;
  void SetLoop(bool loop);      // true: restarts after the last frame; false: stops there
  bool Loop() const { return loop_; }
  // One frame interval: the root advances when playing, every sprite advances, scripts run.
  void Tick();

  // ---- drawing. The current frame into a 32-bit buffer of B, G, R, A bytes per pixel,
  // rows top-down `stride` bytes apart, any size. The stage is scaled "ShowAll" (whole
  // stage visible, aspect kept, centred); the margins show the background colour. The
  // buffer comes out opaque (alpha 255). The size is remembered for mouse input.
  void Render(uint8_t* bgra, int width, int height, int stride);
  // Tells the player the buffer size without drawing (for mouse input before a Render).
  void SetViewSize(int width, int height);
  // When nothing on the stage changed since the last Render at the same size, Render
  // copies the last picture instead of drawing it again (on by default; once a movie
  // stands still each frame costs a copy). Off: every Render draws the whole frame.
  void SetFrameReuse(bool on);
  // Rendering quality, as Flash's _quality sets it (high by default).
  void SetQuality(Quality q);

  // ---- mouse input, in buffer coordinates of the last Render / SetViewSize. Button
  // actions (press, release, roll over/out) run before these return.
  void MouseMove(int x, int y);
  void MouseDown(int x, int y);
  void MouseUp(int x, int y);

  // ---- keyboard input. Key codes are Flash's (Key.getCode: the Windows virtual-key
  // codes); TextInput gives one typed character, TextControl an editing command by name
  // ("Backspace", "SelectAll", "Paste", ...), SetClipboardText what a paste inserts.
  void KeyDown(int keyCode);
  void KeyUp(int keyCode);
  void TextInput(uint32_t codepoint);
  void TextControl(const std::string& command);
  void SetClipboardText(const std::string& utf8);

  // ---- fonts. Text in fonts the movie does not embed is drawn with the system's fonts
  // that `provider` finds (lumadex::fonts::SystemFontProvider() gives the machine's);
  // without one, with the engine's own small font (ASCII only). Set it before loading:
  // it serves the movies loaded afterwards.
  void SetFontProvider(std::shared_ptr<FontProvider> provider);

  // ---- scripts. The Trace action's text goes to the sink (none by default); an
  // fscommand (getURL "FSCommand:cmd") goes to its sink with its command and arguments.
  void SetTraceSink(std::function<void(const std::string&)> sink);
  void SetFsCommandSink(std::function<void(const std::string& command, const std::string& args)> sink);

  // ---- inspection, for tests and the tool. `path` names a sprite by instance names from
  // the root ("mc", "mc.inner" or "mc/inner"); "" is the root.
  std::vector<DisplayItem> DisplayList(const std::string& path = "") const;
  int SpriteFrame(const std::string& path) const;   // -1 when there is no such sprite
  bool SpritePlaying(const std::string& path) const;
  // A variable of the root (or "path:name"), converted to text; "" when undefined.
  std::string GetVariable(const std::string& name) const;

 private:
  void Reset();
  PlayerStatus status_;
  std::shared_ptr<const Movie> movie_;
  std::unique_ptr<Runtime> rt_;
  std::unique_ptr<Renderer> renderer_;
  std::shared_ptr<FontProvider> fontProvider_;
  std::shared_ptr<FontLibrary> fonts_;
  std::function<void(const std::string&)> trace_;
  std::function<void(const std::string&, const std::string&)> fscommand_;
  std::string clipboard_;
  std::string url_;                       // file:/// address of the loaded movie
  std::filesystem::path baseDir_;         // where files the movie loads are looked for
  bool loop_ = true;
  bool reuse_ = true;
  Quality quality_ = Quality::kHigh;
  int viewW_ = 0, viewH_ = 0;
};

}  // namespace lumadex::swf
