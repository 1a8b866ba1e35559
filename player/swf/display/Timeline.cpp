// Timelines: placing and removing what frames hold, going to frames (a backward goto
// rebuilds the display list as a forward run would have left it), and the per-frame step
// of each timeline.
#include <algorithm>
#include <cmath>

#include "base/Text.h"
#include "player/swf/avm1/Interpreter.h"
#include "player/swf/display/Runtime.h"
#include "player/swf/display/TextBinding.h"
#include "player/swf/sound/MovieSound.h"
#include "player/swf/video/VideoDisplay.h"

namespace lumadex::swf {

using avm1::Value;

namespace {

// A sprite that places itself (directly or through others) would nest without end.
constexpr int kMaxNesting = 64;

enum class PlaceOp { kIgnore, kNew, kModify };

PlaceOp Classify(const PlaceState* existing, const PlaceTag& p) {
  if (p.hasChar) {
    if (existing && !p.move) return PlaceOp::kIgnore;  // the depth is taken: refused
    if (p.move && existing && existing->charId == p.charId) return PlaceOp::kModify;
    return PlaceOp::kNew;
  }
  if (p.move && existing) return PlaceOp::kModify;
  return PlaceOp::kIgnore;
}

void ApplyFields(PlaceState& s, const PlaceTag& p, bool keepTransform) {
  if (p.hasMatrix && !keepTransform) s.matrix = p.matrix;
  if (p.hasCx && !keepTransform) s.cx = p.cx;
  if (p.hasRatio) s.ratio = p.ratio;
  if (p.hasName) s.name = p.name;
  if (p.hasClipDepth) s.clipDepth = p.clipDepth + kTimelineDepthOffset;
  ApplyPlaceEffects(s.effects, p);
  if (p.hasVisible) s.visible = p.visible;
}

PlaceState NewState(const PlaceState* existing, const PlaceTag& p, int frame) {
  // A "move" that swaps the character keeps the old object's placement.
  PlaceState s = (p.move && existing) ? *existing : PlaceState{};
  s.charId = p.charId;
  s.placedFrame = frame;
  s.clipActions = p.clipActions;
  ApplyFields(s, p, false);
  return s;
}

}  // namespace

avm1::Object* Runtime::ProtoFor(const Character* def) {
  avm1::Realm& r = vm_->realm();
  if (!def || def->kind == CharKind::kSprite) return r.movieClipProto;
  if (def->kind == CharKind::kButton) return r.buttonProto;
  if (def->kind == CharKind::kEditText) return r.textFieldProto;
  if (def->kind == CharKind::kVideo) {
    auto it = r.protos.find("Video");
    if (it != r.protos.end()) return it->second;
  }
  return r.objectProto;
}

Instance* Runtime::NewInstance(const Character* def, Instance* parent, int depth) {
  if ((def && def->kind == CharKind::kSound) || (parent && parent->nesting + 1 > kMaxNesting)) return nullptr;
  auto* i = heap_.New<Instance>(this, ProtoFor(def));
  i->def = def;
  i->parent = parent;
  i->depth = depth;
  i->nesting = parent ? parent->nesting + 1 : 0;
  i->serial = nextSerial_++;
  i->bornTick = tick_;
  i->movie = parent && parent->movie ? parent->movie : movie_.get();
  if (def && def->kind == CharKind::kSprite) i->timeline = &static_cast<const SpriteDef*>(def)->timeline;
  if (def && def->kind == CharKind::kEditText) InitTextField(*this, *i);
  if (def && def->kind == CharKind::kVideo) i->video = std::make_shared<video::VideoDisplay>(static_cast<const VideoDef*>(def));
  return i;
}

void Runtime::NameUnnamed(Instance& inst) {
  if (!inst.place.name.empty()) return;
  switch (inst.CharacterKind()) {
    case CharKind::kSprite: case CharKind::kButton: case CharKind::kEditText: case CharKind::kVideo:
      inst.place.name = "instance" + std::to_string(++unnamedCount_);
      break;
    default: break;
  }
}

void Runtime::CallNow(const Value& fn, Instance& self) {
  avm1::VersionScope version(*vm_, VersionOf(&self));
  vm_->Call(fn, Value::Obj(&self), {});
  if (vm_->Throwing()) Trace("Warning: Uncaught exception, " + vm_->ToString(vm_->TakeException()));
  vm_->aborting = false;
}

// A new display object's start: its class (registered with Object.registerClass) is
// constructed, its events fire and its first frame runs.
void Runtime::InitInstance(Instance& clip, bool runFirstFrame, avm1::Object* init, bool byScript) {
  if (clip.CharacterKind() == CharKind::kButton) {
    SetButtonState(clip, 0);
    if (!byScript && !leftButtons_.empty()) TakeOverLeftButton(clip);
  }
  if (!clip.IsTimeline()) return;
  execList_.push_back(&clip);
  // A registered class takes the clip over: its prototype, and its constructor runs.
  avm1::Object* ctor = nullptr;
  if (clip.def && clip.movie) {
    auto name = clip.movie->exportNames.find(clip.def->id);
    if (name != clip.movie->exportNames.end()) {
      auto it = registeredClasses.find(base::LowerAscii(name->second));
      if (it != registeredClasses.end()) ctor = it->second;
    }
    // A class registered under another name the same symbol is exported as counts too:
    // the class belongs to the symbol, whichever name attached it.
    for (auto it = registeredClasses.begin(); !ctor && it != registeredClasses.end(); ++it)
      if (clip.def->id && clip.movie->ExportedId(it->first) == clip.def->id) ctor = it->second;
  }
  if (ctor)
    if (avm1::Object* proto = vm_->GetProperty(ctor, "prototype").AsObject()) clip.SetProto(proto);
  // A clip a script makes has its first frame's objects before anything else: the init
  // object's _width and _height scale them, and its constructor finds them.
  if (byScript && runFirstFrame && clip.frame < 0 && clip.TotalFrames() > 0) RunFrameTags(clip, 0, true);
  // The init object's properties, newest first as for..in gives them, through the class's
  // setters.
  if (init)
    for (const std::string& key : vm_->EnumerableKeys(init)) vm_->SetProperty(&clip, key, vm_->GetProperty(init, key));
  FireClipEvent(clip, kEventInitialize, nullptr);
  if (byScript) {
    // Without a class of its own, a clip a script makes calls its onConstruct.
    Value fn = ctor ? Value::Obj(ctor) : vm_->GetProperty(&clip, "onConstruct");
    if (fn.IsObject() && !clip.removed) CallNow(fn, clip);
  } else if (ctor) {
    Queued q;
    q.clip = &clip;
    q.fn = Value::Obj(ctor);
    queue_.push_back(std::move(q));
  }
  FireClipEvent(clip, kEventConstruct, nullptr);
  if (runFirstFrame && clip.frame < 0 && clip.TotalFrames() > 0) RunFrameTags(clip, 0, true);
  FireClipEvent(clip, kEventLoad, "onLoad");
  clip.loaded = true;
}

void Runtime::RunFrameTags(Instance& clip, int f, bool actions) {
  if (!clip.timeline || f < 0 || f >= clip.TotalFrames()) return;
  clip.frame = f;
  for (const ControlTag& t : clip.timeline->frames[static_cast<size_t>(f)].tags) {
    if (clip.removed) return;
    switch (t.kind) {
      case ControlTag::kPlace: ApplyPlace(clip, t.place, f); break;
      case ControlTag::kRemove: RemoveAt(clip, t.depth + kTimelineDepthOffset); break;
      case ControlTag::kBackground: background = t.color; break;
      case ControlTag::kDoAction:
        if (t.initAction) {
          // Init actions run once per movie, as soon as their frame is reached.
          if (initDone_.insert(t.actions.get()).second) avm1::Interpreter::RunActions(*vm_, *this, &clip, t.actions);
        } else if (actions) {
          QueueActions(&clip, t.actions);
        }
        break;
      case ControlTag::kStartSound: break;  // the sound layer starts it (FrameEntered)
    }
  }
  if (actions && sound) sound->FrameEntered(clip, f);
}

void Runtime::ApplyPlace(Instance& clip, const PlaceTag& p, int frame) {
  const int depth = p.depth + kTimelineDepthOffset;
  auto it = clip.children.find(depth);
  Instance* existing = it == clip.children.end() ? nullptr : it->second;
  if (existing && existing->scriptOwned) existing = nullptr;  // not the timeline's any more
  if (existing && p.hasChar && !p.move) {
    // A new object cannot go where one stands already; Flash says so in its log.
    Trace("Warning: Failed to place object at depth " + std::to_string(p.depth) + ".");
    return;
  }
  switch (Classify(existing ? &existing->place : nullptr, p)) {
    case PlaceOp::kIgnore: return;
    case PlaceOp::kModify:
      ApplyFields(existing->place, p, existing->transformedByScript);
      if (p.hasMatrix && !existing->transformedByScript) existing->transformKnown = false;
      return;
    case PlaceOp::kNew: break;
  }
  const Character* def = clip.movie ? clip.movie->Find(p.charId) : movie_->Find(p.charId);
  if (!def) return;  // an undefined character: the tag has nothing to place
  // A depth a script's object holds is not taken over by the timeline.
  if (it != clip.children.end() && it->second->scriptOwned) return;
  PlaceState st = NewState(existing ? &existing->place : nullptr, p, frame);
  Instance* inst = NewInstance(def, &clip, depth);
  if (!inst) return;
  if (existing) RemoveAt(clip, depth);
  inst->place = std::move(st);
  NameUnnamed(*inst);
  clip.children[depth] = inst;
  InitInstance(*inst, true);
}

void Runtime::Detach(Instance& inst) {
  std::vector<Instance*> stack{&inst};
  while (!stack.empty()) {
    Instance* i = stack.back();
    stack.pop_back();
    if (!i->removed) i->removedPath = i->TargetPath(false);
    i->removed = true;
    if (hover_ == i) hover_ = nullptr;
    if (pressed_ == i) pressed_ = nullptr;
    if (drag_.clip == i) drag_.clip = nullptr;
    // A mask and the object it masks part when either goes.
    if (i->masker) i->masker->maskee = nullptr;
    if (i->maskee) i->maskee->masker = nullptr;
    i->masker = i->maskee = nullptr;
    for (auto& [d, c] : i->children) stack.push_back(c);
  }
}

void Runtime::RemoveAt(Instance& clip, int depth) {
  auto it = clip.children.find(depth);
  if (it == clip.children.end()) return;
  Instance* inst = it->second;
  clip.children.erase(it);
  // A button under the mouse hands its state to one placed again there this frame.
  if (inst->CharacterKind() == CharKind::kButton && (inst == hover_ || inst == pressed_))
    leftButtons_.push_back({clip.serial, depth, inst->place.charId, inst == hover_, inst == pressed_, inst->buttonState});
  if (inst->unloading) {  // its handlers are queued already
    Detach(*inst);
    return;
  }
  // Its unload events run when the queue comes to them, the handler being the one it has
  // now.
  bool handlers = false;
  for (const auto& ca : inst->place.clipActions)
    if ((ca.events & kEventUnload) && ca.actions && !ca.actions->empty()) {
      Queued q;
      q.clip = inst;
      q.code = ca.actions;
      q.unload = true;
      queue_.push_back(std::move(q));
      handlers = true;
    }
  if (Value fn = vm_->GetProperty(inst, "onUnload"); fn.IsObject()) {
    Queued q;
    q.clip = inst;
    q.fn = fn;
    q.unload = true;
    queue_.push_back(std::move(q));
    handlers = true;
  }
  if (!handlers) {
    Detach(*inst);
    return;
  }
  // With handlers to run it stays until the next frame begins, moved from depth d to
  // -32769 - d (timeline depth 1 goes to -16386), below whatever scripts or the timeline
  // may place meanwhile. One that waited there already gives way.
  const int shifted = 2 * kTimelineDepthOffset - 1 - depth;
  if (auto old = clip.children.find(shifted); old != clip.children.end()) {
    Instance* earlier = old->second;
    clip.children.erase(old);
    Detach(*earlier);
  }
  inst->depth = shifted;
  inst->unloading = true;
  clip.children[shifted] = inst;
  unloading_.push_back(inst);
}

void Runtime::FinishUnloads() {
  std::vector<Instance*> gone;
  gone.swap(unloading_);
  for (Instance* inst : gone) {
    if (inst->removed) continue;
    if (Instance* parent = inst->parent) {
      auto it = parent->children.find(inst->depth);
      if (it != parent->children.end() && it->second == inst) parent->children.erase(it);
    }
    Detach(*inst);
  }
}

bool Runtime::Unloading(const Instance* i) {
  for (const Instance* p = i; p; p = p->parent)
    if (p->unloading) return true;
  return false;
}

void Runtime::TakeOverLeftButton(Instance& button) {
  if (!button.parent) return;
  for (auto it = leftButtons_.begin(); it != leftButtons_.end(); ++it) {
    if (it->parentSerial != button.parent->serial || it->depth != button.depth || it->charId != button.place.charId)
      continue;
    if (it->hovered && !hover_) hover_ = &button;
    if (it->pressed && !pressed_) pressed_ = &button;
    SetButtonState(button, it->state);
    leftButtons_.erase(it);
    return;
  }
}

void Runtime::Rebuild(Instance& clip, int target) {
  std::map<int, PlaceState> sim;
  for (int f = 0; f <= target; ++f) {
    for (const ControlTag& t : clip.timeline->frames[static_cast<size_t>(f)].tags) {
      if (t.kind == ControlTag::kRemove) {
        sim.erase(t.depth + kTimelineDepthOffset);
      } else if (t.kind == ControlTag::kPlace) {
        const PlaceTag& p = t.place;
        int d = p.depth + kTimelineDepthOffset;
        auto it = sim.find(d);
        PlaceState* ex = it == sim.end() ? nullptr : &it->second;
        switch (Classify(ex, p)) {
          case PlaceOp::kIgnore: break;
          case PlaceOp::kModify: ApplyFields(*ex, p, false); break;
          case PlaceOp::kNew:
            if (clip.movie->Find(p.charId)) sim[d] = NewState(ex, p, f);
            break;
        }
      } else if (t.kind == ControlTag::kBackground) {
        background = t.color;
      } else if (t.kind == ControlTag::kDoAction && t.initAction) {
        if (initDone_.insert(t.actions.get()).second) avm1::Interpreter::RunActions(*vm_, *this, &clip, t.actions);
      }
    }
  }
  // Keep the instances that a forward run would still have (same character placed by the
  // same frame); everything else the timeline placed is removed and made afresh. What
  // scripts made stays.
  std::vector<int> depths;
  for (auto& [d, c] : clip.children) depths.push_back(d);
  for (int d : depths) {
    Instance* inst = clip.children[d];
    if (inst->scriptOwned || inst->unloading) continue;
    auto s = sim.find(d);
    if (s == sim.end() || s->second.charId != inst->place.charId || s->second.placedFrame != inst->place.placedFrame) {
      RemoveAt(clip, d);
    } else if (!inst->transformedByScript) {
      std::string name = inst->place.name;
      inst->place = s->second;
      if (inst->place.name.empty()) inst->place.name = name;
      inst->transformKnown = false;
    }
  }
  clip.frame = target;
  for (auto& [d, st] : sim) {
    if (clip.children.count(d)) continue;
    Instance* inst = NewInstance(clip.movie->Find(st.charId), &clip, d);
    if (!inst) continue;
    inst->place = st;
    NameUnnamed(*inst);
    clip.children[d] = inst;
    InitInstance(*inst, true);
  }
  for (const ControlTag& t : clip.timeline->frames[static_cast<size_t>(target)].tags)
    if (t.kind == ControlTag::kDoAction && !t.initAction) QueueActions(&clip, t.actions);
  if (sound) sound->FrameEntered(clip, target);
}

void Runtime::Goto(Instance& clip, int frame, bool play) {
  // A goto replays tags and creates objects: scripts pay for it from their budget, so two
  // frames that jump to each other cannot keep a frame busy.
  vm_->Charge(256);
  int total = clip.TotalFrames();
  if (total == 0 || clip.removed) return;
  frame = std::clamp(frame, 0, total - 1);
  clip.playing = play;
  if (frame == clip.frame) return;
  if (frame > clip.frame) {
    for (int f = clip.frame + 1; f <= frame && !clip.removed; ++f) RunFrameTags(clip, f, f == frame);
  } else {
    Rebuild(clip, frame);
  }
}

void Runtime::RunFrame(Instance& clip) {
  FireClipEvent(clip, kEventEnterFrame, "onEnterFrame");
  if (!clip.playing || clip.removed) return;
  int total = clip.TotalFrames();
  if (total <= 1) return;
  int next = clip.frame + 1;
  if (next < total) {
    RunFrameTags(clip, next, true);
  } else if (&clip == root_ && !loop) {
    clip.playing = false;
  } else if (!clip.timeline->holdsAtEnd) {
    Rebuild(clip, 0);
  }
}

int Runtime::FrameFor(Instance& clip, const Value& v, Instance** target) {
  *target = &clip;
  if (v.IsNumber() || v.IsBool()) {
    double d = vm_->ToNumber(v);
    if (!std::isfinite(d)) return -1;
    return static_cast<int>(std::clamp(std::floor(d), -1e9, 1e9)) - 1;
  }
  std::string s = vm_->ToString(v);
  size_t colon = s.rfind(':');
  if (colon != std::string::npos) {
    Instance* t = ResolvePath(&clip, s.substr(0, colon));
    if (!t) return -1;
    *target = t;
    s = s.substr(colon + 1);
  }
  if (!s.empty() && std::all_of(s.begin(), s.end(), [](char c) { return c >= '0' && c <= '9'; }) && s.size() < 9)
    return std::atoi(s.c_str()) - 1;
  if (!(*target)->timeline) return -1;
  return (*target)->timeline->FindLabel(s);
}

void Runtime::CallFrame(avm1::Activation& a, const Value& frameValue) {
  Instance* clip = avm1::TargetClip(a);
  if (!clip) return;
  Instance* target = clip;
  int f;
  if (frameValue.IsNumber()) {
    // A frame number wraps around as a 32-bit unsigned one: 4294967299 is frame 3.
    f = static_cast<int>(static_cast<int64_t>(avm1::Vm::ToUint32(frameValue.n)) - 1);
  } else {
    f = FrameFor(*clip, frameValue, &target);
  }
  if (!target || !target->timeline || f < 0 || f >= target->TotalFrames()) return;
  for (const ControlTag& t : target->timeline->frames[static_cast<size_t>(f)].tags)
    if (t.kind == ControlTag::kDoAction && !t.initAction) avm1::Interpreter::RunActions(*vm_, *this, target, t.actions);
}

}  // namespace lumadex::swf
