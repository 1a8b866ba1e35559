// tabIndex of movie clips and buttons: a number the Tab order sorts by, kept as a 32-bit
// integer (values that do not fit, and non-numbers, become the lowest one), undefined
// until set and again once set to undefined. Buttons list it in for-in, clips do not.
// (Text fields keep theirs in the field, TextFieldProperties.cpp.)
#include <cmath>
#include <cstdint>

#include "player/swf/avm1/builtins/Builtins.h"
#include "player/swf/display/Instance.h"

namespace lumadex::swf::avm1 {

namespace {

Instance* DisplayOf(const Value& self) {
  Object* o = self.AsObject();
  return o && o->Kind() == ObjectKind::kDisplay ? LiveInstance(static_cast<Instance*>(o)) : nullptr;
}

Value GetTabIndex(Vm&, Value self, Args) {
  Instance* i = DisplayOf(self);
  return i && i->hasTabIndex ? Value::Number(i->tabIndex) : Value();
}

Value SetTabIndex(Vm& vm, Value self, Args args) {
  Instance* i = DisplayOf(self);
  if (!i) return Value();
  if (args[0].IsUndefined()) {
    i->hasTabIndex = false;
    return Value();
  }
  double d = vm.ToNumber(args[0]);
  i->hasTabIndex = true;
  i->tabIndex = std::isfinite(d) && d > -2147483649.0 && d < 2147483648.0 ? std::trunc(d) : INT32_MIN;
  return Value();
}

}  // namespace

void InstallFocusProperties(Vm& vm) {
  Realm& r = vm.realm();
  Object* getter = vm.NewNative(GetTabIndex);
  Object* setter = vm.NewNative(SetTabIndex);
  if (r.movieClipProto) r.movieClipProto->DefineAccessor("tabIndex", getter, setter, kDontEnum | kDontDelete);
  if (r.buttonProto) r.buttonProto->DefineAccessor("tabIndex", getter, setter, kDontDelete);
}

}  // namespace lumadex::swf::avm1
