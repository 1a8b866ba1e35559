// Video: the video objects of the timeline. attachVideo shows a NetStream's pictures
// (null detaches), clear hides the picture until the next one; smoothing and deblocking
// start as the stream defines them; width and height are the pixel size of the picture
// on show.
#include <algorithm>
#include <cmath>

#include "player/swf/avm1/builtins/Builtins.h"
#include "player/swf/avm1/builtins/NetStreamClass.h"
#include "player/swf/display/Runtime.h"
#include "player/swf/video/VideoDisplay.h"

namespace lumadex::swf::avm1 {

namespace {

// Finds the video behind a script value. The result is null for a value that is no display object
// and also for one that holds no video, such as an ordinary clip, and callers then answer
// undefined or do nothing.
video::VideoDisplay* Display(const Value& self) {
  Object* o = self.AsObject();
  if (o) o = o->Live();
  if (!o || o->Kind() != ObjectKind::kDisplay) return nullptr;
  return static_cast<Instance*>(o)->video.get();
}

Value AttachVideo(Vm&, Value self, Args args) {
  video::VideoDisplay* d = Display(self);
  if (!d) return Value();
  d->Attach(StreamPlaybackOf(args[0]));
  // The stream is also told which instance shows it, so the link is recorded on both sides.
  // Display has already succeeded, which means AsObject() and Live() cannot be null here.
  SetStreamShownIn(args[0], static_cast<Instance*>(self.AsObject()->Live()));
  return Value();
}

Value Clear(Vm&, Value self, Args) {
  if (video::VideoDisplay* d = Display(self)) d->Clear();
  return Value();
}

Value GetWidth(Vm&, Value self, Args) {
  video::VideoDisplay* d = Display(self);
  // Asked of the display on each read, so the value follows the picture and is not fixed when the
  // stream is attached.
  return d ? Value::Number(d->Width()) : Value();
}

Value GetHeight(Vm&, Value self, Args) {
  video::VideoDisplay* d = Display(self);
  return d ? Value::Number(d->Height()) : Value();
}

Value GetSmoothing(Vm&, Value self, Args) {
  video::VideoDisplay* d = Display(self);
  return d ? Value::Bool(d->smoothing) : Value();
}

Value SetSmoothing(Vm& vm, Value self, Args args) {
  if (video::VideoDisplay* d = Display(self)) d->smoothing = vm.ToBool(args[0]);
  return Value();
}

Value GetDeblocking(Vm&, Value self, Args) {
  video::VideoDisplay* d = Display(self);
  return d ? Value::Number(d->deblocking) : Value();
}

Value SetDeblocking(Vm& vm, Value self, Args args) {
  if (video::VideoDisplay* d = Display(self)) {
    double v = vm.ToNumber(args[0]);
    // Clamping comes before the cast, which then drops the fraction: 9 becomes 5, 3.9 becomes 3
    // and -2 becomes 0. NaN and infinities skip the clamp and give 0.
    d->deblocking = std::isfinite(v) ? static_cast<int>(std::clamp(v, 0.0, 5.0)) : 0;
  }
  return Value();
}

// Creates no VideoDisplay and only hands the object back, so construction by itself gives a script
// nothing to attach a stream to.
Value Construct(Vm&, Value self, Args) { return self; }

}  // namespace

void InstallVideo(Vm& vm) {
  Object* proto = NewProto(vm, "Video");
  vm.DefineClass(vm.global(), "Video", Construct, Construct, proto);
  vm.DefineMethod(proto, "attachVideo", AttachVideo);
  vm.DefineMethod(proto, "clear", Clear);
  const struct {
    const char* name;
    NativeFn get, set;
  } props[] = {{"width", GetWidth, nullptr},
               {"height", GetHeight, nullptr},
               {"smoothing", GetSmoothing, SetSmoothing},
               {"deblocking", GetDeblocking, SetDeblocking}};
  // An entry without a setter passes null on, which leaves width and height read-only.
  for (const auto& p : props)
    proto->DefineAccessor(p.name, vm.NewNative(p.get), p.set ? vm.NewNative(p.set) : nullptr, kDontEnum | kDontDelete);
}

}  // namespace lumadex::swf::avm1
