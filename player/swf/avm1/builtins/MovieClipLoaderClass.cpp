// MovieClipLoader: loads movies and pictures into clips and levels (loadClip, unloadClip,
// getProgress) and tells its listeners how the load goes (onLoadStart, onLoadProgress,
// onLoadComplete, onLoadError, onLoadInit). A loader is a broadcaster that listens to
// itself, so handlers may be set on it directly.
#include <cmath>

#include "player/swf/avm1/ArrayObject.h"
#include "player/swf/avm1/builtins/Builtins.h"
#include "player/swf/display/Runtime.h"

namespace lumadex::swf::avm1 {

namespace {

// Where a load goes: a clip, or a level by number (a clip that is a level's root counts
// as that level). False when the value names neither.
bool Target(Vm& vm, const Value& v, Instance*& clip, int& level) {
  Runtime* rt = Runtime::Of(vm);
  clip = nullptr;
  level = -1;
  if (!rt) return false;
  if (v.IsNumber()) {
    const double d = std::floor(v.n);
    if (!(d >= 0 && d <= 2130706428)) return false;
    level = static_cast<int>(d);
    return true;
  }
  if (v.IsString()) {
    clip = rt->ResolvePath(rt->RootInstance(), vm.ToString(v));
    return clip != nullptr;
  }
  Object* o = v.AsObject();
  if (o) o = o->Live();
  if (!o || o->Kind() != ObjectKind::kDisplay) return false;
  clip = static_cast<Instance*>(o);
  return clip->IsClip();
}

Value Construct(Vm& vm, Value self, Args) {
  Object* o = self.AsObject();
  if (!o) return self;
  MakeBroadcaster(vm, o);
  if (ArrayObject* listeners = AsArray(vm.GetProperty(o, "_listeners"))) listeners->Push(self);
  return self;
}

// loadClip(url, target): true when the load is under way.
Value LoadClip(Vm& vm, Value self, Args args) {
  if (args.size() < 2) return Value();
  Runtime* rt = Runtime::Of(vm);
  if (!rt || !args[0].IsString()) return Value::Bool(false);
  Instance* clip;
  int level;
  if (!Target(vm, args[1], clip, level)) return Value::Bool(false);
  return Value::Bool(rt->QueueClipLoad(self.AsObject(), clip, level, vm.ToString(args[0])));
}

Value UnloadClip(Vm& vm, Value, Args args) {
  Runtime* rt = Runtime::Of(vm);
  Instance* clip;
  int level;
  if (!rt || args.empty() || !Target(vm, args[0], clip, level)) return Value::Bool(false);
  rt->UnloadClip(clip, level);
  return Value::Bool(true);
}

// getProgress(target): {bytesLoaded, bytesTotal} of what was loaded into it.
Value GetProgress(Vm& vm, Value, Args args) {
  Runtime* rt = Runtime::Of(vm);
  Instance* clip;
  int level;
  if (!rt || args.empty() || !Target(vm, args[0], clip, level)) return Value();
  if (!clip) {
    avm1::Object* l = rt->Level(level);
    if (!l) return Value();
    clip = static_cast<Instance*>(l);
  }
  Runtime::LoadProgress p = rt->ProgressOf(clip);
  Object* out = vm.NewObject();
  out->Put("bytesLoaded", Value::Number(p.loaded));
  out->Put("bytesTotal", Value::Number(p.total));
  return Value::Obj(out);
}

}  // namespace

void InstallMovieClipLoader(Vm& vm) {
  Object* proto = NewProto(vm, "MovieClipLoader");
  vm.DefineClass(vm.global(), "MovieClipLoader", Construct, Construct, proto);
  vm.DefineMethod(proto, "loadClip", LoadClip);
  vm.DefineMethod(proto, "unloadClip", UnloadClip);
  vm.DefineMethod(proto, "getProgress", GetProgress);
}

}  // namespace lumadex::swf::avm1
