// Function: call and apply.
#include "player/swf/avm1/builtins/Builtins.h"

namespace lumadex::swf::avm1 {

namespace {

// Function(x) gives x back; Function() a bare object, with no prototype at all.
Value FunctionCall(Vm& vm, Value, Args args) {
  if (!args.empty()) return args[0];
  Object* o = vm.NewObject(nullptr);
  o->SetHasProtoProperty(false);
  return Value::Obj(o);
}

Value Call(Vm& vm, Value self, Args args) {
  std::vector<Value> rest(args.size() > 1 ? args.begin() + 1 : args.end(), args.end());
  Value thisArg = args.empty() ? Value() : args[0];
  return vm.Call(self, thisArg, Args(rest));
}

Value Apply(Vm& vm, Value self, Args args) {
  std::vector<Value> list;
  if (Object* o = args[1].AsObject()) {
    // Any object with a length works as the argument list.
    double n = vm.ToNumber(vm.GetProperty(o, "length"));
    if (n > 0) {
      size_t count = n > 65536 ? 65536 : static_cast<size_t>(n);
      vm.Charge(count);
      for (size_t i = 0; i < count; ++i) list.push_back(vm.GetProperty(o, std::to_string(i)));
    }
  }
  return vm.Call(self, args.empty() ? Value() : args[0], Args(list));
}

}  // namespace

void InstallFunction(Vm& vm) {
  Realm& r = vm.realm();
  Object* proto = r.functionProto;
  r.functionCtor = vm.DefineClass(vm.global(), "Function", FunctionCall, FunctionCall, proto);
  vm.DefineMethod(proto, "call", Call);
  vm.DefineMethod(proto, "apply", Apply);
}

}  // namespace lumadex::swf::avm1
