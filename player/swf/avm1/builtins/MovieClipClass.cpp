// MovieClip: timeline control, clips made and removed by scripts, depths, bounds,
// coordinates, hit tests and dragging.
#include <cmath>

#include "player/swf/avm1/builtins/Builtins.h"
#include "player/swf/display/Runtime.h"

namespace lumadex::swf::avm1 {

namespace {

Instance* Clip(const Value& self) {
  Object* o = self.AsObject();
  if (o) o = o->Live();
  return o && o->Kind() == ObjectKind::kDisplay ? static_cast<Instance*>(o) : nullptr;
}

Runtime& Rt(Vm& vm) { return *Runtime::Of(vm); }

// A frame number counts as a 32-bit integer (wrapping) from 1; frames before the first
// are no frames at all, those past the last mean the last.
void GotoValue(Vm& vm, Instance* c, const Value& frame, bool play) {
  if (!c || !c->IsTimeline()) return;
  Instance* target = c;
  if (frame.IsNumber()) {
    // The frame number wraps as a 32-bit integer, and so does the index below it: frame 0
    // and negative ones go nowhere, 4294967298 is frame 2, -2147483648 wraps past the end
    // (to the last frame, as every number past the end does).
    const auto index = static_cast<int32_t>(static_cast<uint32_t>(Vm::ToInt32(frame.n)) - 1u);
    if (index >= 0) Rt(vm).Goto(*c, index, play);
    return;
  }
  int f = Rt(vm).FrameFor(*c, frame, &target);
  if (f < 0) return;
  Rt(vm).Goto(*target, f, play);
}

Value Play(Vm&, Value self, Args) {
  if (Instance* c = Clip(self)) c->playing = true;
  return Value();
}

Value Stop(Vm&, Value self, Args) {
  if (Instance* c = Clip(self)) c->playing = false;
  return Value();
}

Value NextFrame(Vm& vm, Value self, Args) {
  if (Instance* c = Clip(self); c && c->IsTimeline()) Rt(vm).Goto(*c, c->frame + 1, false);
  return Value();
}

Value PrevFrame(Vm& vm, Value self, Args) {
  if (Instance* c = Clip(self); c && c->IsTimeline()) Rt(vm).Goto(*c, c->frame - 1, false);
  return Value();
}

Value GotoAndPlay(Vm& vm, Value self, Args args) {
  GotoValue(vm, Clip(self), args[args.size() > 1 ? 1 : 0], true);
  return Value();
}

Value GotoAndStop(Vm& vm, Value self, Args args) {
  GotoValue(vm, Clip(self), args[args.size() > 1 ? 1 : 0], false);
  return Value();
}

// A depth argument wraps as a 32-bit integer (2^32 is depth 0).
int Depth(Vm& vm, const Value& v) { return IntArg(vm, v); }

Value DuplicateMovieClip(Vm& vm, Value self, Args args) {
  Instance* c = Clip(self);
  if (!c || args.size() < 2) return Value();
  // The name converts before the depth (each may run a script's toString or valueOf).
  const std::string name = vm.ToString(args[0]);
  const int depth = Depth(vm, args[1]);
  Instance* d = Rt(vm).Duplicate(*c, name, depth, args[2].AsObject());
  return d ? Value::Obj(d) : Value();
}

Value RemoveMovieClip(Vm& vm, Value self, Args) {
  if (Instance* c = Clip(self)) Rt(vm).RemoveByScript(*c);
  return Value();
}

Value AttachMovie(Vm& vm, Value self, Args args) {
  Instance* c = Clip(self);
  if (!c || args.size() < 3) return Value();
  // Arguments convert in order (valueOf and toString may run for each).
  std::string id = vm.ToString(args[0]);
  std::string name = vm.ToString(args[1]);
  const auto depth = Depth(vm, args[2]);
  Instance* d = Rt(vm).AttachMovie(*c, id, name, depth, args[3].AsObject());
  return d ? Value::Obj(d) : Value();
}

Value CreateEmptyMovieClip(Vm& vm, Value self, Args args) {
  Instance* c = Clip(self);
  if (!c || args.size() < 2) return Value();
  const std::string name = vm.ToString(args[0]);
  const int depth = Depth(vm, args[1]);
  Instance* d = Rt(vm).CreateEmpty(*c, name, depth);
  return d ? Value::Obj(d) : Value();
}

Value GetDepth(Vm&, Value self, Args) {
  Instance* c = Clip(self);
  return c ? Value::Number(c->depth) : Value();
}

// swapDepths(clip or target path or depth): undefined leaves the clip where it is; a depth
// wraps as a 32-bit integer and must lie in the range scripts may swap to.
Value SwapDepths(Vm& vm, Value self, Args args) {
  constexpr int32_t kMinSwapDepth = -16384, kMaxSwapDepth = 2130690044;
  Instance* c = Clip(self);
  if (!c || args.empty() || args[0].IsUndefined()) return Value();
  Instance* other = Clip(args[0]);
  if (!other && args[0].IsString()) other = Rt(vm).ResolvePath(c, args[0].s->str());
  if (other) {
    if (other->parent == c->parent && other != c) Rt(vm).SwapDepths(*c, other->depth);
    return Value();
  }
  const int32_t depth = vm.ToInt32(args[0]);
  if (vm.Throwing() || depth < kMinSwapDepth || depth > kMaxSwapDepth) return Value();
  Rt(vm).SwapDepths(*c, depth);
  return Value();
}

Value GetNextHighestDepth(Vm&, Value self, Args) {
  Instance* c = Clip(self);
  if (!c) return Value();
  int next = 0;
  if (!c->children.empty()) next = std::max(0, c->children.rbegin()->first + 1);
  return Value::Number(next);
}

Value GetInstanceAtDepth(Vm& vm, Value self, Args args) {
  Instance* c = Clip(self);
  if (!c || args.empty()) return Value();
  auto it = c->children.find(Depth(vm, args[0]));
  if (it == c->children.end()) return Value();
  // Shapes answer with their parent, as Flash gives no object for them.
  Instance* i = it->second;
  return Value::Obj(i->IsTimeline() || i->CharacterKind() == CharKind::kButton ||
                            i->CharacterKind() == CharKind::kEditText
                        ? i
                        : c);
}

// A clip named by a slash path ("/", "../a", "a/b", "a:b") from `from`; dots are part of
// names here. Null for the empty path and for names that lead nowhere.
Instance* SlashPathClip(Runtime& rt, Instance* from, std::string_view path, bool caseSensitive) {
  if (path.empty()) return nullptr;
  Instance* cur = from;
  size_t i = 0;
  if (path[0] == '/') cur = rt.RootOf(from), i = 1;
  while (cur && i < path.size()) {
    size_t j = path.find_first_of("/:", i);
    if (j == std::string_view::npos) j = path.size();
    std::string_view part = path.substr(i, j - i);
    if (part == "..") cur = cur->parent;
    else if (!part.empty()) cur = cur->ChildByName(part, caseSensitive);
    i = j + 1;
  }
  return cur;
}

// The box around `c` in the space of the clip `args[0]` names (its own without one): the
// box in its own space, carried over as a box (so a turned clip's box grows).
Value GetBounds(Vm& vm, Value self, Args args) {
  Instance* c = Clip(self);
  if (!c) return Value();
  Runtime& rt = Rt(vm);
  Rect b = rt.Bounds(*c, Matrix{});
  bool transformed = false;
  if (!args.empty()) {
    Instance* space = Clip(args[0]);
    if (!space) {
      const std::string path = vm.ToString(args[0]);
      if (vm.Throwing()) return Value();
      space = SlashPathClip(rt, c, path, vm.CaseSensitive());
    }
    if (!space) return Value();
    transformed = space != c;
    if (transformed && b.xmin != Runtime::kFarBounds) {
      const Matrix m = rt.WorldMatrix(*space).Inverse() * rt.WorldMatrix(*c);
      b = Runtime::TransformRect(b, m);
    }
  }
  Object* o = vm.NewObject();
  // Only a box carried into another clip's space goes through single precision.
  if (vm.Version() >= 8 || rt.movie().version >= 8) rt.boundsInSingles = true;
  const bool singles = rt.boundsInSingles && transformed;
  auto px = [singles](int32_t tw) {
    return Value::Number((singles ? static_cast<double>(static_cast<float>(tw)) : tw) / 20.0);
  };
  vm.SetProperty(o, "xMin", px(b.xmin));
  vm.SetProperty(o, "xMax", px(b.xmax));
  vm.SetProperty(o, "yMin", px(b.ymin));
  vm.SetProperty(o, "yMax", px(b.ymax));
  return Value::Obj(o);
}

// localToGlobal / globalToLocal: the point's own x and y must both be numbers, else it
// stays as it is (so does it when the clip's matrix cannot be inverted). The result is in
// whole twips, as the player keeps positions.
void Transform(Vm& vm, Instance* c, const Value& point, bool toGlobal) {
  Object* p = point.AsObject();
  if (!c || !p) return;
  const bool cs = vm.CaseSensitive();
  const Property* px = p->FindOwn("x", cs);
  const Property* py = p->FindOwn("y", cs);
  if (!px || !py || px->isAccessor || py->isAccessor || !px->value.IsNumber() || !py->value.IsNumber()) return;
  double x = px->value.n * 20, y = py->value.n * 20;
  Matrix m = Rt(vm).WorldMatrix(*c);
  if (!toGlobal && std::fabs(m.Det()) < 1e-12) return;
  (toGlobal ? m : m.Inverse()).Apply(x, y);
  vm.SetProperty(p, "x", Value::Number(std::round(x) / 20));
  vm.SetProperty(p, "y", Value::Number(std::round(y) / 20));
}

Value LocalToGlobal(Vm& vm, Value self, Args args) {
  Transform(vm, Clip(self), args[0], true);
  return Value();
}

Value GlobalToLocal(Vm& vm, Value self, Args args) {
  Transform(vm, Clip(self), args[0], false);
  return Value();
}

// A clip's own box carried to the stage (an empty clip keeps its far values).
Rect StageBox(Runtime& rt, const Instance& i) {
  const Rect b = rt.Bounds(i, Matrix{});
  return b.xmin == Runtime::kFarBounds ? b : Runtime::TransformRect(b, rt.WorldMatrix(i));
}

Value HitTest(Vm& vm, Value self, Args args) {
  Instance* c = Clip(self);
  if (!c || c->removed) return Value::Bool(false);
  Runtime& rt = Rt(vm);
  if (args.size() >= 2) {
    // The point is in the coordinates of the clip's level (whatever _lockroot says), which
    // may itself be moved.
    double x = vm.ToNumber(args[0]) * 20, y = vm.ToNumber(args[1]) * 20;
    if (!std::isfinite(x) || !std::isfinite(y)) return Value::Bool(false);
    const Instance* level = c;
    while (level->parent) level = level->parent;
    rt.WorldMatrix(*level).Apply(x, y);
    return Value::Bool(rt.HitTestPoint(*c, x, y, vm.ToBool(args[2])));
  }
  // Another clip, or a target path from this one: their boxes on the stage overlap.
  Instance* other = Clip(args[0]);
  if (!other && !args.empty()) {
    const std::string path = vm.ToString(args[0]);
    if (vm.Throwing() || path.empty()) return Value::Bool(false);
    other = rt.ResolvePath(c, path);
  }
  if (!other) return Value::Bool(false);
  const Rect a = StageBox(rt, *c), b = StageBox(rt, *other);
  return Value::Bool(a.xmin <= b.xmax && b.xmin <= a.xmax && a.ymin <= b.ymax && b.ymin <= a.ymax);
}

Value StartDrag(Vm& vm, Value self, Args args) {
  Instance* c = Clip(self);
  if (!c) return Value();
  bool lock = vm.ToBool(args[0]);
  if (args.size() >= 5) {
    auto tw = [&](const Value& v) {
      double d = vm.ToNumber(v);
      return static_cast<int32_t>(std::isfinite(d) ? std::clamp(d * 20, -1e9, 1e9) : 0);
    };
    Rect r{tw(args[1]), tw(args[3]), tw(args[2]), tw(args[4])};
    if (r.xmin > r.xmax) std::swap(r.xmin, r.xmax);
    if (r.ymin > r.ymax) std::swap(r.ymin, r.ymax);
    Rt(vm).StartDrag(*c, lock, &r);
  } else {
    Rt(vm).StartDrag(*c, lock, nullptr);
  }
  return Value();
}

Value StopDrag(Vm& vm, Value, Args) {
  Rt(vm).StopDrag();
  return Value();
}

Value GetBytes(Vm& vm, Value self, Args) {
  Instance* c = Clip(self);
  if (!c) return Value();
  return Value::Number(Runtime::Of(vm)->ProgressOf(c).loaded);
}

Value LoadMovie(Vm& vm, Value self, Args args) {
  Instance* c = Clip(self);
  if (!c || args.empty()) return Value();
  const std::string url = vm.ToString(args[0]);
  if (url.empty()) Rt(vm).UnloadClip(c, -1);
  else Rt(vm).QueueClipLoad(nullptr, c, -1, url);
  return Value();
}

Value UnloadMovie(Vm& vm, Value self, Args) {
  if (Instance* c = Clip(self)) Rt(vm).UnloadClip(c, -1);
  return Value();
}

// A picture loaded into the clip has no version: -1.
Value GetSwfVersion(Vm&, Value self, Args) {
  Instance* c = Clip(self);
  if (!c) return Value();
  if (c->bitmap && c->loadedBytes >= 0) return Value::Number(-1);
  return Value::Number(c->movie ? c->movie->version : -1);
}

Value GetUrl(Vm& vm, Value self, Args args) {
  std::string url = vm.ToString(args[0]);
  std::string window = args.size() > 1 ? vm.ToString(args[1]) : "";
  Rt(vm).GetUrl(url, window, 0, Clip(self));
  return Value();
}

}  // namespace

void InstallMovieClip(Vm& vm) {
  Realm& r = vm.realm();
  r.movieClipProto = NewProto(vm, "MovieClip");
  vm.DefineClass(vm.global(), "MovieClip", [](Vm&, Value self, Args) { return self; }, nullptr, r.movieClipProto);
  struct {
    const char* name;
    NativeFn fn;
  } methods[] = {{"play", Play},
                 {"stop", Stop},
                 {"nextFrame", NextFrame},
                 {"prevFrame", PrevFrame},
                 {"gotoAndPlay", GotoAndPlay},
                 {"gotoAndStop", GotoAndStop},
                 {"duplicateMovieClip", DuplicateMovieClip},
                 {"removeMovieClip", RemoveMovieClip},
                 {"attachMovie", AttachMovie},
                 {"createEmptyMovieClip", CreateEmptyMovieClip},
                 {"getDepth", GetDepth},
                 {"swapDepths", SwapDepths},
                 {"getNextHighestDepth", GetNextHighestDepth},
                 {"getInstanceAtDepth", GetInstanceAtDepth},
                 {"getBounds", GetBounds},
                 {"getRect", GetBounds},
                 {"localToGlobal", LocalToGlobal},
                 {"globalToLocal", GlobalToLocal},
                 {"hitTest", HitTest},
                 {"startDrag", StartDrag},
                 {"stopDrag", StopDrag},
                 {"getBytesLoaded", GetBytes},
                 {"getBytesTotal", GetBytes},
                 {"loadMovie", LoadMovie},
                 {"unloadMovie", UnloadMovie},
                 {"getSWFVersion", GetSwfVersion},
                 {"getURL", GetUrl},
                 {"getTextSnapshot", MovieClipTextSnapshot}};
  for (const auto& m : methods) vm.DefineMethod(r.movieClipProto, m.name, m.fn);
  // Methods that came with later players are hidden from older movies.
  for (const char* name : {"getDepth", "createEmptyMovieClip"})
    if (Property* p = r.movieClipProto->FindOwn(name, true)) p->flags |= kVersion6;
  r.movieClipProto->Define("enabled", Value::Bool(true), kDontEnum | kDontDelete);
  r.movieClipProto->Define("useHandCursor", Value::Bool(true), kDontEnum | kDontDelete);
}

}  // namespace lumadex::swf::avm1
