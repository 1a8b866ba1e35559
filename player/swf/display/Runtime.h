#pragma once
// The movie at run time: the display list of every timeline, the frame stepping rules,
// the AVM1 interpreter that scripts them, and mouse handling for buttons. Internal to
// the engine; the host talks to Player (Player.h).
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <unordered_set>
#include <vector>

#include "player/swf/model/Movie.h"

namespace lumadex::swf {

struct Instance;
struct Object;
struct Function;

// An AVM1 value. Movie clips are held weakly: a script may keep a reference to a clip
// that the timeline removes, and that reference must then read as undefined.
struct Value {
  enum Type : uint8_t { kUndefined, kNull, kBool, kNumber, kString, kClip, kObject } type = kUndefined;
  double num = 0;
  std::string str;
  std::weak_ptr<Instance> clip;
  std::shared_ptr<Object> obj;

  static Value Num(double d) { Value v; v.type = kNumber; v.num = d; return v; }
  static Value Bool(bool b) { Value v; v.type = kBool; v.num = b ? 1 : 0; return v; }
  static Value Str(std::string s) { Value v; v.type = kString; v.str = std::move(s); return v; }
  static Value Null() { Value v; v.type = kNull; return v; }
  static Value Clip(const std::shared_ptr<Instance>& i);
  static Value Obj(std::shared_ptr<Object> o) { Value v; v.type = kObject; v.obj = std::move(o); return v; }
};

// Script-made objects (new Object, arrays, functions, the Math object). Arrays keep their
// elements as properties "0", "1", ... plus "length".
struct Object {
  std::map<std::string, Value> props;
  std::shared_ptr<Function> function;   // set when this object is callable
  enum Native : uint8_t { kPlain, kMath, kArray } native = kPlain;
};

struct Function {
  ActionBlock code;                     // the block the function's body lies in
  size_t start = 0, size = 0;
  std::vector<std::string> params;
  std::vector<uint8_t> paramRegisters;  // DefineFunction2: 0 = by name
  bool v2 = false;
  uint8_t registerCount = 4;
  uint16_t flags = 0;
  std::vector<std::string> pool;        // the constant pool in force where it was defined
  std::weak_ptr<Instance> home;         // the clip it was defined on
};

// What a PlaceObject left at a depth; the rebuild after a backward goto replays tags into
// these records and compares them with the live instances.
struct PlaceState {
  uint16_t charId = 0;
  int placedFrame = -1;                 // frame of the parent's timeline that created it
  Matrix matrix;
  CxForm cx;
  uint16_t ratio = 0;
  std::string name;
  uint16_t clipDepth = 0;
  DisplayEffects effects;               // filters, blend mode, caching, ...
  bool visible = true;
  std::vector<PlaceTag::ClipAction> clipActions;
};

struct Instance : std::enable_shared_from_this<Instance> {
  const Character* def = nullptr;       // null for the root
  int depth = 0;
  PlaceState place;
  Instance* parent = nullptr;
  int nesting = 0;
  uint64_t serial = 0;                  // unique per instance, keys the renderer's caches
  bool removed = false;

  // Timelines (root and sprites).
  const Timeline* timeline = nullptr;
  int frame = -1;                       // 0-based; -1 before the first frame ran
  bool playing = true;
  uint64_t bornTick = 0;
  std::map<int, std::shared_ptr<Instance>> children;   // by depth
  std::unordered_map<std::string, Value> vars;         // AVM1 variables of this clip

  // Buttons: 0 up, 1 over, 2 down.
  int buttonState = 0;
  // Edit texts: the text shown.
  std::string text;

  CharKind Kind() const { return def ? def->kind : CharKind::kSprite; }
  bool IsTimeline() const { return timeline != nullptr; }
  int TotalFrames() const { return timeline ? static_cast<int>(timeline->frames.size()) : 0; }
  Instance* ChildByName(const std::string& name) const;
};

class Runtime {
 public:
  explicit Runtime(std::shared_ptr<const Movie> movie);

  const Movie& movie() const { return *movie_; }
  Instance& root() { return *root_; }
  const Instance& root() const { return *root_; }
  std::shared_ptr<Instance> rootPtr() { return root_; }

  // Timeline control of the root, as the host sees it.
  void Start();                          // shows frame 0
  void Tick();                           // one frame interval
  void Goto(Instance& clip, int frame, bool play);
  bool loop = true;
  Rgba background;
  Quality quality = Quality::kHigh;

  void SetTraceSink(std::function<void(const std::string&)> sink) { trace_ = std::move(sink); }

  // Mouse in stage twips.
  void MouseMove(double x, double y);
  void MouseButton(double x, double y, bool down);

  // Runs every queued script (frame actions, button and clip events), then brings text
  // fields bound to variables up to date.
  void RunQueue();

  // AVM1 entry used for button and clip events; `target` is the clip the code belongs to.
  void Enqueue(const std::shared_ptr<Instance>& target, ActionBlock code);

  // Finds a clip by a slash or dot path ("mc/inner", "_root.mc.inner", "/mc", "..").
  Instance* ResolvePath(Instance* from, const std::string& path);

  Matrix WorldMatrix(const Instance& i) const;

 private:
  friend class Avm1;
  std::shared_ptr<Instance> NewInstance(const Character* def, Instance* parent, int depth);
  void InitTimeline(Instance& clip);
  void RunFrameTags(Instance& clip, int frame, bool actions);
  void ApplyPlace(Instance& clip, const PlaceTag& p, int frame);
  void RemoveAt(Instance& clip, int depth);
  void Rebuild(Instance& clip, int target);
  void Advance(Instance& clip);
  void FireEvents(Instance& clip, uint32_t eventMask);
  bool HitTest(const Instance& i, const Matrix& world, double x, double y, bool buttonHitArea) const;
  bool ShapeHit(const Shape& s, const Matrix& m, double x, double y) const;
  Instance* FindButtonAt(Instance& clip, const Matrix& parentWorld, double x, double y);
  void RunButtonActions(Instance& button, uint16_t conditionMask);
  void UpdateBoundTexts(Instance& clip);
  void SetButtonState(Instance& button, int state);

  std::shared_ptr<const Movie> movie_;
  std::shared_ptr<Instance> root_;
  uint64_t nextSerial_ = 1;
  uint64_t tick_ = 0;
  struct Queued {
    std::weak_ptr<Instance> target;
    ActionBlock code;
  };
  std::vector<Queued> queue_;
  std::unordered_set<const void*> initDone_;
  std::function<void(const std::string&)> trace_;
  std::weak_ptr<Instance> hover_;
  bool mouseDown_ = false;
  double mouseX_ = 0, mouseY_ = 0;

 public:
  // Shared by the interpreter between scripts.
  std::unordered_map<std::string, Value> globals;
  void Trace(const std::string& s) { if (trace_) trace_(s); }
  uint64_t instructionBudget = 0;
};

}  // namespace lumadex::swf
