// Camera and Microphone: the saver has no capture devices, so get() finds none (null) and
// names is empty; the classes and their prototypes exist as Flash's do.
#include "player/swf/avm1/builtins/Builtins.h"

namespace lumadex::swf::avm1 {

namespace {

Value Null(Vm&, Value, Args) { return Value::Null(); }
Value Nothing(Vm&, Value, Args) { return Value(); }
Value Self(Vm&, Value self, Args) { return self; }

void InstallDevice(Vm& vm, const char* name, std::initializer_list<const char*> setters) {
  Object* proto = NewProto(vm, name);
  FunctionObject* ctor = vm.DefineClass(vm.global(), name, Self, nullptr, proto);
  vm.DefineMethod(ctor, "get", Null);
  ctor->Define("names", Value::Obj(vm.NewArray()), kDontEnum);
  for (const char* s : setters) vm.DefineMethod(proto, s, Nothing);
}

}  // namespace

void InstallDevices(Vm& vm) {
  InstallDevice(vm, "Camera", {"setMode", "setMotionLevel", "setQuality", "setKeyFrameInterval", "setLoopback"});
  InstallDevice(vm, "Microphone", {"setGain", "setRate", "setSilenceLevel", "setUseEchoSuppression"});
}

}  // namespace lumadex::swf::avm1
