#pragma once
// The movie at run time: the display list of every timeline, the frame loop, the queue of
// scripts and events, input, and the AVM1 machine that scripts them. Internal to the
// engine; the host talks to Player (Player.h).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <map>
#include <memory>
#include <random>
#include <string>
#include <unordered_set>
#include <vector>

#include "player/swf/Clock.h"
#include "player/swf/avm1/Function.h"
#include "player/swf/avm1/Heap.h"
#include "player/swf/avm1/Vm.h"
#include "player/swf/display/Instance.h"
#include "player/swf/model/Movie.h"

namespace lumadex::swf {

namespace avm1 {
struct Activation;
}
class FontLibrary;
class MovieSound;

// onClipEvent flags.
enum ClipEvent : uint32_t {
  kEventLoad = 0x01,
  kEventEnterFrame = 0x02,
  kEventUnload = 0x04,
  kEventMouseMove = 0x08,
  kEventMouseDown = 0x10,
  kEventMouseUp = 0x20,
  kEventKeyDown = 0x40,
  kEventKeyUp = 0x80,
  kEventData = 0x100,
  kEventInitialize = 0x200,
  kEventPress = 0x400,
  kEventRelease = 0x800,
  kEventReleaseOutside = 0x1000,
  kEventRollOver = 0x2000,
  kEventRollOut = 0x4000,
  kEventDragOver = 0x8000,
  kEventDragOut = 0x10000,
  kEventKeyPress = 0x20000,
  kEventConstruct = 0x40000,
};

// The mouse events that make a movie clip act as a button, as clip events and as the
// handlers a script may set on it.
inline constexpr uint32_t kButtonClipEvents = kEventPress | kEventRelease | kEventReleaseOutside | kEventRollOver |
                                              kEventRollOut | kEventDragOver | kEventDragOut;
inline constexpr const char* kButtonHandlerNames[] = {"onPress",   "onRelease",  "onReleaseOutside", "onRollOver",
                                                      "onRollOut", "onDragOver", "onDragOut"};

// GetURL2's flags (the `method` GetUrl takes).
enum GetUrlFlag : int {
  kGetUrlMethodMask = 0x03,        // 0 none, 1 GET, 2 POST
  kGetUrlTargetIsClip = 0x40,
  kGetUrlLoadVariables = 0x80,
};

// DefineButton2 condition flags, as the parser stores them (the record's first byte high).
enum ButtonCondition : uint16_t {
  kCondOverDownToIdle = 0x0001,
  kCondKeyMask = 0x00FE,            // (conditions >> 1) & 0x7F is the key
  kCondIdleToOverUp = 0x0100,
  kCondOverUpToIdle = 0x0200,
  kCondOverUpToOverDown = 0x0400,
  kCondOverDownToOverUp = 0x0800,
  kCondOverDownToOutDown = 0x1000,
  kCondOutDownToOverDown = 0x2000,
  kCondOutDownToIdle = 0x4000,
  kCondIdleToOverDown = 0x8000,
  // What the mouse does, by the names scripts give the events.
  kCondRollOver = kCondIdleToOverUp,
  kCondRollOut = kCondOverUpToIdle,
  kCondPress = kCondOverUpToOverDown,
  kCondRelease = kCondOverDownToOverUp,
  kCondDragOut = kCondOverDownToOutDown,
  kCondDragOver = kCondOutDownToOverDown,
  kCondReleaseOutside = kCondOutDownToIdle,
};

// A script object that runs on the movie's clock (a NetStream that plays): advanced at
// the start of every frame, and kept alive while it is registered whatever refers to it.
class ClockedObject : public avm1::Object {
 public:
  using avm1::Object::Object;
  // False when it has nothing more to do (it is then unregistered).
  virtual bool Advance(Runtime& rt, double ms) = 0;
};

// An empty clip's timeline: one empty frame.
const Timeline& EmptyTimeline();
// Whether `i` is a clip createEmptyMovieClip made, with nothing loaded into it since. Such
// a clip has no frame of its own to run (_currentframe 0) and no bytes.
bool IsMadeEmpty(const Instance& i);

class Runtime : public avm1::Host {
 public:
  explicit Runtime(std::shared_ptr<const Movie> movie);
  ~Runtime() override;
  Runtime(const Runtime&) = delete;
  Runtime& operator=(const Runtime&) = delete;

  static Runtime* Of(avm1::Vm& vm) { return dynamic_cast<Runtime*>(&vm.host()); }

  const Movie& movie() const { return *movie_; }
  const std::shared_ptr<const Movie>& movieShared() const { return movie_; }
  Instance& root() { return *root_; }
  const Instance& root() const { return *root_; }
  Instance* RootInstance() { return root_; }
  avm1::Vm& vm() { return *vm_; }
  avm1::Heap& heap() { return heap_; }

  // ---- the frame loop, as the host drives it.
  void Start();                          // shows frame 0
  void Tick();                           // one frame interval
  void Goto(Instance& clip, int frame, bool play);
  bool loop = true;
  Rgba background;
  // Milliseconds one frame stands for on the movie's clock (getTimer, intervals).
  double frameMs = 1000.0 / 12;
  // The date and the local time zone for Date; none: 1970 in UTC.
  std::shared_ptr<Clock> clock;
  // The screen System.capabilities reports, in pixels; 0: the stage's size.
  int screenWidth = 0, screenHeight = 0;
  // Screen pixels per stage pixel in the view the mouse moves over (the host's scaling of
  // the stage); _xmouse and _ymouse are worked out at that resolution.
  double pixelRatio = 1;

  void SetTraceSink(std::function<void(const std::string&)> sink) { trace_ = std::move(sink); }
  void SetFsCommandSink(std::function<void(const std::string&, const std::string&)> sink) {
    fscommand_ = std::move(sink);
  }

  // Gives the scripts that run next the work budget of one frame.
  void RefreshBudget();

  // ---- input. Mouse in stage twips.
  void MouseMove(double x, double y);
  void MouseButton(double x, double y, bool down);
  void Key(int code, bool down);
  void TextInput(uint32_t codepoint);
  // An editing command for the focused field ("SelectAll", "Copy", "Cut", "Paste",
  // "Backspace", "Delete", "Enter", "MoveLeft", "MoveRight", ...); copy and cut put the
  // text into `clipboard`, paste takes it from there.
  void TextControl(const std::string& command, std::string& clipboard);
  // The input method's text being composed for the focused field (TextField::
  // SetComposition); an empty text ends the composition. Losing the focus commits it.
  void ImePreedit(const std::string& utf8, int cursor);
  bool KeyIsDown(int code) const { return code > 0 && code < 256 && keysDown_[code]; }
  bool KeyIsToggled(int code) const { return code > 0 && code < 256 && keysToggled_[code]; }
  bool cursorHidden = false;             // Mouse.hide(); the host decides what it shows
  int LastKeyCode() const { return lastKey_; }
  uint32_t LastKeyAscii() const { return lastAscii_; }
  double MouseX() const { return mouseX_; }
  double MouseY() const { return mouseY_; }

  // ---- keyboard focus (Focus.cpp). The focused button, clip or text field; null: none.
  Instance* FocusedObject();
  // Whether Selection.setFocus may give `i` the focus: a text field or button, a clip
  // with focusEnabled or tabEnabled set or with button handlers.
  bool CanTakeFocus(Instance& i);
  // Selection.setFocus: moves the focus now, calling onKillFocus, onSetFocus and the
  // Selection listeners before returning; a button or clip that gets it is rolled over.
  void SetFocusByScript(Instance* target);
  // Whether Selection's indices describe the focused field's selection (once a script,
  // the mouse or typing placed it).
  bool selectionShown = false;

  // Runs every queued script (frame actions, button and clip events), then brings text
  // fields bound to variables up to date.
  void RunQueue();

  // ---- what scripts do to clips (the interpreter and the MovieClip class).
  Instance* ResolvePath(Instance* from, const std::string& path);
  Matrix WorldMatrix(const Instance& i) const;
  int VersionOf(const Instance* i) const;
  Instance* RootOf(Instance* clip);
  uint32_t Random() { return rng_(); }
  void CallFrame(avm1::Activation& a, const avm1::Value& frame);
  // A frame number (1-based, or "label", or "target:frame") to a 0-based frame of
  // `clip`; -1 when there is no such frame.
  int FrameFor(Instance& clip, const avm1::Value& frame, Instance** target);
  avm1::Value GetDisplayProperty(Instance& i, int index);
  void SetDisplayProperty(Instance& i, int index, const avm1::Value& v);
  Instance* Duplicate(Instance& source, const std::string& name, int depth, avm1::Object* init);
  Instance* AttachMovie(Instance& parent, const std::string& linkage, const std::string& name, int depth,
                        avm1::Object* init);
  Instance* CreateEmpty(Instance& parent, const std::string& name, int depth);
  // An empty text field with its box's corner at (x, y) and the size given, in twips.
  Instance* CreateTextField(Instance& parent, const std::string& name, int depth, double x, double y, double width,
                            double height);
  void RemoveByScript(Instance& clip);
  bool SwapDepths(Instance& clip, int depth);
  // setMask: `mask` (null: none) masks `clip` from now on, in place of the mask either had
  // before; `clip` stops being a clip layer of its timeline.
  void SetMask(Instance& clip, Instance* mask);
  // The box around a display object and what it holds, each part through `m`; an empty
  // one gives kFarBounds on every side.
  Rect Bounds(const Instance& i, const Matrix& m) const;
  static constexpr int32_t kFarBounds = 134217727;
  // The box around `r` through `m`.
  static Rect TransformRect(const Rect& r, const Matrix& m);
  bool HitTestPoint(const Instance& i, double x, double y, bool shape) const;
  void StartDrag(Instance& clip, bool lockCenter, const Rect* constraint);
  void StopDrag();
  Instance* DragTarget() const { return drag_.clip; }
  void GetUrl(const std::string& url, const std::string& target, int method, Instance* from);
  // Every sound stops (the StopAllSounds action, stopAllSounds()).
  void StopAllSounds();
  // The fonts text fields are laid out with (the Player sets them before Start).
  std::shared_ptr<FontLibrary> fonts;
  std::string movieUrl;                 // the movie's address (_url)
  std::filesystem::path baseDir;        // files the movie loads are looked for here
  // Reads a file a script asks for ("data.xml", "sub/pic.jpg", "file:///..."), relative to
  // baseDir. Network addresses are never fetched: false, as for a missing file.
  bool ReadLocalFile(const std::string& url, std::vector<uint8_t>& out) const;
  // ---- loads scripts ask for (Loads.cpp): text for XML and LoadVars objects, variables
  // for clips. Each is answered after the scripts of the frame that asked for it: the file
  // is read then, and target.onData(text) runs (undefined when it could not be read), or
  // the clip gets the variables and its data event. False when too many are waiting.
  bool QueueDataLoad(avm1::Object* target, const std::string& url);
  bool QueueVariablesLoad(Instance* clip, const std::string& url);
  // ---- movies and pictures loaded into clips and levels (ClipLoads.cpp). The file is read
  // after the scripts of the frame that asked: a movie (SWF) or picture (JPEG, PNG, GIF)
  // then takes the place of `target` (or of level `level` when target is null), as a new
  // clip at the same depth with the old one's name and placement; `loader`, when given,
  // hears onLoadStart, onLoadProgress, onLoadComplete (or onLoadError) through its
  // broadcastMessage, and onLoadInit once the new content's first frame ran. False when too
  // many loads are waiting.
  bool QueueClipLoad(avm1::Object* loader, Instance* target, int level, const std::string& url);
  // Empties `target` (or level `level`): a level goes, a clip is replaced by an empty one.
  void UnloadClip(Instance* target, int level);
  // What a clip's load has brought so far: bytes loaded and total (0 for none).
  struct LoadProgress {
    double loaded = 0, total = 0;
  };
  LoadProgress ProgressOf(Instance* clip) const;
  // The address of the movie or picture `clip` shows (_url): of the nearest clip loaded
  // from a file, else the movie's.
  std::string UrlOf(const Instance* clip) const;
  const std::map<int, Instance*>& Levels() const { return levels_; }
  // Where SharedObject keeps this movie's data; empty: nowhere (flush fails).
  std::filesystem::path storageDir;
  // SharedObject.getLocal's objects by local path and name, written back when the movie
  // ends.
  std::map<std::string, avm1::Object*> sharedObjects;
  bool quality = true;
  std::string qualityName = "HIGH";
  // getBounds and getRect give twips through single precision once a movie of SWF 8 or
  // later played first or asked for bounds (the far values of an empty clip then read
  // 6710886.4 instead of 6710886.35); it never changes back.
  bool boundsInSingles = false;
  // _focusrect: whether the focused button or clip shows the yellow highlight (and takes
  // Enter and Space as a press).
  bool focusRect = true;
  double soundBufTime = 5;
  // The movie's sounds (frame, stream and button sounds, the Sound class); null: silent.
  MovieSound* sound = nullptr;
  // Sound() without a clip: the volume and transform of every sound of the movie.
  SoundControl globalSound;

  // ---- the action queue and events.
  void QueueActions(Instance* clip, const avm1::Code& code);
  // Calls clip's method `name` (onEnterFrame, onPress, ...) when the queue runs.
  void QueueMethod(Instance* clip, const std::string& name);
  // Calls `fn`, or when it is no function `self`'s method `method`, on `self` when the
  // queue runs: the events of script objects (a Sound's onLoad, onSoundComplete, ...).
  void QueueCall(avm1::Object* self, avm1::Value fn, std::string method, std::vector<avm1::Value> args = {});
  void FireClipEvent(Instance& clip, uint32_t event, const char* method);
  // Registers intervals and timeouts (setInterval, setTimeout); ids from 1.
  int AddTimer(avm1::Object* target, avm1::Value fn, std::string method, double ms, std::vector<avm1::Value> args,
               bool once);
  bool RemoveTimer(int id);
  // Registers an object to be advanced every frame until its Advance returns false.
  void AddClocked(ClockedObject* o);

  // ---- avm1::Host
  void Trace(const std::string& line) override {
    if (trace_) trace_(line);
  }
  double TimerMs() override { return timeMs_; }
  avm1::Object* RootOf(avm1::Object* clip) override;
  avm1::Object* Level(int n) override;

  // Object.registerClass: linkage name (folded) -> constructor.
  std::map<std::string, avm1::Object*> registeredClasses;

  // ---- display-list inspection for the host and tests.
  uint64_t tick() const { return tick_; }

 private:
  friend class Instance;
  Instance* NewInstance(const Character* def, Instance* parent, int depth);
  avm1::Object* ProtoFor(const Character* def);
  // A new display object's start: its class, its events, its first frame. Clips a script
  // makes (byScript) take the init object's properties once their class is known and are
  // constructed at once; the timeline's are constructed when the queue runs.
  void InitInstance(Instance& clip, bool runFirstFrame, avm1::Object* init = nullptr, bool byScript = false);
  // Calls `fn` on `self` now; an exception it throws ends there, reported as uncaught.
  void CallNow(const avm1::Value& fn, Instance& self);
  void RunFrameTags(Instance& clip, int frame, bool actions);
  void ApplyPlace(Instance& clip, const PlaceTag& p, int frame);
  void RemoveAt(Instance& clip, int depth);
  void Detach(Instance& inst);
  // Takes the clips that waited for their unload handlers off the display list.
  void FinishUnloads();
  // Whether `i` or a clip it is inside waits for its unload handlers.
  static bool Unloading(const Instance* i);
  void Rebuild(Instance& clip, int target);
  void RunFrame(Instance& clip);
  void RunTimers();
  void AdvanceClocked();
  void UpdateBoundTexts(Instance& clip);
  // Buttons and the mouse (Buttons.cpp).
  bool HitTest(const Instance& i, const Matrix& world, double x, double y, bool buttonHitArea) const;
  // False where the script mask of `i` (placed at `world`) leaves the point out.
  bool InsideScriptMask(const Instance& i, const Matrix& world, double x, double y) const;
  mutable bool inMaskHit_ = false;      // testing a script mask's own content
  bool ShapeHit(const Shape& s, const Matrix& m, double x, double y) const;
  Instance* FindMouseTarget(Instance& clip, const Matrix& parentWorld, double x, double y);
  bool IsMouseTarget(Instance& i);
  void RunButtonActions(Instance& button, uint16_t conditionMask);
  void ButtonEvent(Instance& target, uint16_t condition, const char* method, uint32_t clipEvent);
  void SetButtonState(Instance& button, int state);
  void BroadcastClipEvent(uint32_t event, const char* method);
  void Broadcast(const char* object, const char* method, std::vector<avm1::Value> args = {});
  bool KeyPressButtons(Instance& clip, int code);
  // True when a button's key-press handler took the key.
  bool KeyPressAllLevels(int code);
  // Focus (Focus.cpp). `now`: the handlers run before this returns (a script asked);
  // otherwise they are queued after the events already waiting.
  void ChangeFocus(Instance* to, bool now);
  void RollFocusHighlight(Instance* to);
  bool IsTabStop(Instance& i);
  void CollectTabStops(Instance& clip, std::vector<Instance*>& out);
  Instance* NextTabStop(bool backwards);
  void MoveFocusByTab(bool backwards);
  bool FocusRectShown(Instance& i);
  bool ActsAsButton(Instance& i);
  Instance* KeyFocusTarget();
  // The mouse and typing in text fields (FieldEditing.cpp).
  void MouseFocus(double x, double y);
  void DragSelect(double x, double y);
  int CaretAt(Instance& field, double x, double y);
  Instance* TextFieldAt(Instance& clip, const Matrix& parentWorld, double x, double y);
  Instance* EditedField();
  void TypeIntoFocusedField(uint32_t codepoint);
  void FieldChanged(Instance& field);
  void UpdateDrag();
  // The clip the dragged clip lies over at (x, y) on the stage: what is under the point,
  // below the dragged clip (a shape counts as its clip); null over nothing but a root.
  Instance* DropTargetAt(Instance& clip, const Instance& dragged, const Matrix& parentWorld, double x, double y);
  // Gives an object that scripts see and that came without a name "instanceN".
  void NameUnnamed(Instance& inst);
  void TraceRoots(avm1::Tracer& t);
  void RunLoads();
  void RunClipLoads();
  // A new clip in the place of `old` (or a new root for level `level`), for `movie`'s
  // timeline or, without a movie, empty.
  Instance* ReplaceContent(Instance* old, int level, const std::shared_ptr<const Movie>& movie);

  std::shared_ptr<const Movie> movie_;
  avm1::Heap heap_;
  std::unique_ptr<avm1::Vm> vm_;
  Instance* root_ = nullptr;
  std::map<int, Instance*> levels_;
  // Timelines in the order they were made; each frame runs them newest first.
  std::vector<Instance*> execList_;
  // Clips removed with unload handlers, left in their parents' lists until the next frame.
  std::vector<Instance*> unloading_;
  uint32_t unnamedCount_ = 0;
  uint64_t nextSerial_ = 1;
  uint64_t tick_ = 0;
  double timeMs_ = 0;
  std::mt19937 rng_{0x5eed};

  struct Queued {
    Instance* clip = nullptr;      // the timeline the code runs on; skipped once removed
    avm1::Object* self = nullptr;  // for calls: `this` when not the clip
    avm1::Code code;
    std::string method;            // when set: call this method of self instead of code
    avm1::Value fn;                // when set: call this function
    std::vector<avm1::Value> args;
    bool unload = false;           // the clip's unload event: runs although the clip is gone
  };
  std::vector<Queued> queue_;
  std::unordered_set<const void*> initDone_;
  std::function<void(const std::string&)> trace_;
  std::function<void(const std::string&, const std::string&)> fscommand_;

  struct Timer {
    int id = 0;
    avm1::Object* target = nullptr;
    avm1::Value fn;
    std::string method;
    double interval = 0, due = 0;
    std::vector<avm1::Value> args;
    bool once = false;
  };
  std::vector<Timer> timers_;
  int nextTimer_ = 1;
  std::vector<ClockedObject*> clocked_;

  struct PendingLoad {
    avm1::Object* target = nullptr;   // an XML or LoadVars object, or the clip
    std::string url;
    bool variables = false;           // loadVariables into a clip
  };
  std::vector<PendingLoad> loads_;
  struct PendingClipLoad {
    avm1::Object* loader = nullptr;
    Instance* target = nullptr;
    int level = -1;
    std::string url;
  };
  std::vector<PendingClipLoad> clipLoads_;
  // Movies loaded into clips, by content: the instances made from them point into them.
  std::map<uint64_t, std::shared_ptr<const Movie>> loadedMovies_;
  std::shared_ptr<const Movie> firstMovie_;   // the movie played first, once replaced

  // Mouse, keys, dragging.
  Instance* hover_ = nullptr;
  Instance* focus_ = nullptr;
  // Keys go to the focused button or clip from the time it gets the focus until the mouse
  // moves; while Tab put it there, Enter and Space press it.
  bool focusTakesKeys_ = false;
  bool focusByTab_ = false;
  // The field whose text the mouse selects while its button is down, and where it began.
  Instance* selecting_ = nullptr;
  int selectAnchor_ = 0;
  Instance* pressed_ = nullptr;
  bool mouseDown_ = false;
  // Buttons under the mouse or pressed that left their timeline during this frame. One
  // that the timeline places again (same character, same depth) before the frame is over
  // takes the old one's place under the mouse, as a goto that replays the button leaves
  // it hovered or pressed.
  struct LeftButton {
    uint64_t parentSerial;
    int depth;
    uint16_t charId;
    bool hovered, pressed;
    int state;
  };
  std::vector<LeftButton> leftButtons_;
  void TakeOverLeftButton(Instance& button);
  double mouseX_ = 0, mouseY_ = 0;
  bool keysDown_[256] = {};
  bool keysToggled_[256] = {};
  int lastKey_ = 0;
  uint32_t lastAscii_ = 0;
  struct Drag {
    Instance* clip = nullptr;
    double offsetX = 0, offsetY = 0;
    bool constrained = false;
    Rect rect;
  } drag_;
};

}  // namespace lumadex::swf
