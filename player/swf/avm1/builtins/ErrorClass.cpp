// Error: message, name and toString.
#include "player/swf/avm1/builtins/Builtins.h"

namespace lumadex::swf::avm1 {

namespace {

// Gives scripts the Error class. A plain call makes a fresh object and passes it to ErrorConstruct
// as self, so both ways share one rule: message is set on the object when an argument other than
// undefined is given, and otherwise reads as the prototype's "Error".
Value ErrorConstruct(Vm& vm, Value self, Args args) {
  Object* o = self.AsObject();
  if (!o) o = vm.NewObject(vm.realm().errorProto);
  if (!args.empty() && !args[0].IsUndefined()) vm.SetProperty(o, "message", args[0]);
  return Value::Obj(o);
}

Value ErrorCall(Vm& vm, Value, Args args) {
  Object* o = vm.NewObject(vm.realm().errorProto);
  return ErrorConstruct(vm, Value::Obj(o), args);
}

Value ErrorToString(Vm& vm, Value self, Args) {
  Object* o = self.AsObject();
  if (!o) return vm.Str("Error");
  // Only message is used; name plays no part in the text.
  return vm.ToStringValue(vm.GetProperty(o, "message"));
}

}  // namespace

void InstallError(Vm& vm) {
  Realm& r = vm.realm();
  r.errorProto = NewProto(vm, "Error");
  vm.DefineClass(vm.global(), "Error", ErrorCall, ErrorConstruct, r.errorProto);
  r.errorProto->Define("message", vm.Str("Error"), kDontEnum);
  r.errorProto->Define("name", vm.Str("Error"), kDontEnum);
  vm.DefineMethod(r.errorProto, "toString", ErrorToString);
}

}  // namespace lumadex::swf::avm1
