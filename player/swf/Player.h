#pragma once
// The built-in SWF engine as its host sees it: the whole API that a window host needs to
// play a movie without Flash. Portable: no window system, no threads; the wall clock
// and time zone come through a Clock (Clock.h).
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
// Sound (off by default): p.EnableSound(true); the host's audio thread calls
// p.MixAudio(buf, n) for the samples it sends to the device, and the frame timer asks
// p.FramesDue(n) how many of the n frames its clock counted are to run (a stream sound
// paces the movie as it does in Flash Player).
//
// Everything runs on the caller's thread; calls must not overlap, except MixAudio, which
// may come from another thread at any time (it locks the mixer only). A host stops its
// audio thread before it destroys the Player.
#include <cstdint>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "player/swf/model/Types.h"

namespace lumadex::swf {

class Clock;
class Movie;
class Runtime;
class Renderer;
class Mixer;
class MovieSound;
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
  // ("Backspace", "SelectAll", "Paste", ...) for the focused text field, SetClipboardText
  // what a paste inserts ("Copy" and "Cut" replace it with the selection).
  void KeyDown(int keyCode);
  void KeyUp(int keyCode);
  void TextInput(uint32_t codepoint);
  void TextControl(const std::string& command);
  // The input method's preedit for the focused text field: the text being composed and
  // the caret in it (UTF-16 units, -1 for its end); an empty text ends the composition,
  // and the field keeps what was composed when it loses the focus.
  void ImePreedit(const std::string& utf8, int cursor);
  void SetClipboardText(const std::string& utf8);
  // A key pressed as a host reads it, for a host whose keyboard gives no editing commands
  // of its own: KeyDown, then the editing command the key gives the focused field
  // (Backspace, Delete, Enter, the caret keys, and with Ctrl: select all, copy, cut,
  // paste). Typed characters still come through TextInput.
  void KeyDownWithEditing(int keyCode, bool ctrl);

  // ---- sound. The movie's sounds (frame and button event sounds, the stream sounds of
  // timelines) mixed to 44.1 kHz stereo 16-bit. Off: nothing is decoded or started, and
  // frames follow the host's clock alone.
  static constexpr int kAudioRate = 44100;
  void EnableSound(bool on);
  bool SoundEnabled() const;
  // Writes the next `frames` sample frames (2 * frames values: left, right) and moves the
  // sound on by them. Silence when nothing plays.
  void MixAudio(int16_t* out, int frames);
  // How many Tick()s are due. `clockFrames`: the frame intervals the host's clock counted.
  // While a stream sound plays (and the host mixes), the sound decides instead: the frame
  // whose part of the sound is being heard is the one to show, so 0 while the sound is
  // still in the current frame, several when drawing fell behind (the host runs them all
  // and draws once, so that picture and sound stay together).
  int FramesDue(int clockFrames);
  // How many sample frames the host holds between MixAudio and the speaker (its device
  // buffers): the stream sound reads that far ahead, and frames follow what is heard.
  void SetAudioLatency(int frames);

  // ---- fonts. Text in fonts the movie does not embed is drawn with the system's fonts
  // that `provider` finds (lumadex::fonts::SystemFontProvider() gives the machine's);
  // without one, with the engine's own small font (ASCII only). Set it before loading:
  // it serves the movies loaded afterwards.
  void SetFontProvider(std::shared_ptr<FontProvider> provider);
  // ---- the date and time zone scripts see (Date). The machine's by default; set before
  // loading to fix them.
  void SetClock(std::shared_ptr<Clock> clock) { clock_ = std::move(clock); }
  // The screen size scripts are told (System.capabilities), in pixels; the stage's size
  // until set.
  void SetScreenSize(int width, int height) {
    screenW_ = width;
    screenH_ = height;
  }
  // ---- storage. The folder where the movie's local shared objects (SharedObject.getLocal)
  // are kept, one per movie (the saver gives %APPDATA%\Lumadex\<movie>); made when first
  // written. Without one, shared objects last only while the movie plays and flush()
  // reports failure. Takes effect for shared objects opened after the call.
  void SetStorageFolder(const std::filesystem::path& dir);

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
  void Settle();
  // A point of the view (the last Render's buffer) to stage twips; tells the runtime the
  // view's scale.
  void ToStage(double& x, double& y);
  PlayerStatus status_;
  std::unique_ptr<Mixer> mixer_;
  std::unique_ptr<MovieSound> sound_;
  std::shared_ptr<const Movie> movie_;
  std::unique_ptr<Runtime> rt_;
  std::unique_ptr<Renderer> renderer_;
  std::shared_ptr<FontProvider> fontProvider_;
  std::shared_ptr<FontLibrary> fonts_;
  std::shared_ptr<Clock> clock_;
  std::function<void(const std::string&)> trace_;
  std::function<void(const std::string&, const std::string&)> fscommand_;
  std::string clipboard_;
  std::string url_;                       // file:/// address of the loaded movie
  std::filesystem::path baseDir_;         // where files the movie loads are looked for
  std::filesystem::path storageDir_;      // where shared objects are kept
  bool loop_ = true;
  bool reuse_ = true;
  Quality quality_ = Quality::kHigh;
  int viewW_ = 0, viewH_ = 0;
  int screenW_ = 0, screenH_ = 0;
};

// The editing command (a TextControl name) that a key gives a focused text field, as
// Windows keys edit text: nullptr for a key that edits nothing.
const char* EditCommandForKey(int keyCode, bool ctrl);

}  // namespace lumadex::swf
