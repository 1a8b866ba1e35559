// AsBroadcaster: listener lists for any object (Key, Mouse, Stage and the author's own).
#include "player/swf/avm1/builtins/Builtins.h"

namespace lumadex::swf::avm1 {

namespace {

// Keeps a list of listeners in an object's _listeners property and calls a named method on them.
// Initialize copies the three listener methods onto an object and gives it an empty list; adding,
// removing and broadcasting then find that list again by property name at each call. Without an
// array there, adding and removing answer false and broadcasting answers undefined.
ArrayObject* Listeners(Vm& vm, Object* o) { return AsArray(vm.GetProperty(o, "_listeners")); }

Value AddListener(Vm& vm, Value self, Args args) {
  Object* o = self.AsObject();
  if (!o) return Value::Bool(false);
  ArrayObject* list = Listeners(vm, o);
  if (!list) return Value::Bool(false);
  // A listener already present is not added twice, yet the answer is still true.
  for (uint32_t i = 0; i < list->Length(); ++i)
    if (Vm::StrictEquals(list->Get(i), args[0])) return Value::Bool(true);
  list->Push(args[0]);
  return Value::Bool(true);
}

Value RemoveListener(Vm& vm, Value self, Args args) {
  Object* o = self.AsObject();
  ArrayObject* list = o ? Listeners(vm, o) : nullptr;
  if (!list) return Value::Bool(false);
  std::vector<Value> e = list->Elements();
  for (size_t i = 0; i < e.size(); ++i) {
    if (Vm::StrictEquals(e[i], args[0])) {
      e.erase(e.begin() + static_cast<long>(i));
      list->Assign(e);
      return Value::Bool(true);
    }
  }
  return Value::Bool(false);
}

Value BroadcastMessage(Vm& vm, Value self, Args args) {
  Object* o = self.AsObject();
  ArrayObject* list = o ? Listeners(vm, o) : nullptr;
  if (!list || args.empty()) return Value();
  std::string name = vm.ToString(args[0]);
  std::vector<Value> rest(args.begin() + 1, args.end());
  // Listeners added or removed by a handler take effect from the next message.
  std::vector<Value> targets = list->Elements();
  for (const Value& t : targets) {
    if (vm.aborting) break;
    vm.CallMethod(t, name, Args(rest));
    if (vm.Throwing()) break;
  }
  // Tells whether there were listeners when the message started, even if a throw or an abort cut
  // the round short.
  return Value::Bool(!targets.empty());
}

Value Initialize(Vm& vm, Value, Args args) {
  Object* o = args[0].AsObject();
  if (!o) return Value();
  // The methods are looked up on the global class at each call, so InstallAsBroadcaster has to run
  // first; without the class they would be defined as undefined.
  Object* bc = vm.GetProperty(vm.global(), "AsBroadcaster").AsObject();
  for (const char* m : {"broadcastMessage", "addListener", "removeListener"}) {
    Value fn = bc ? vm.GetProperty(bc, m) : Value();
    o->Define(m, fn, kDontEnum);
  }
  // Initializing an object again replaces its list, which drops the listeners it had.
  o->Define("_listeners", Value::Obj(vm.NewArray()), kDontEnum);
  return Value();
}

Value Construct(Vm&, Value self, Args) { return self; }

}  // namespace

void MakeBroadcaster(Vm& vm, Object* o) {
  // Args refers to this local, so it must outlive the call.
  Value arg = Value::Obj(o);
  Initialize(vm, Value(), Args(&arg, 1));
}

void InstallAsBroadcaster(Vm& vm) {
  Object* proto = NewProto(vm, "AsBroadcaster");
  FunctionObject* ctor = vm.DefineClass(vm.global(), "AsBroadcaster", Construct, Construct, proto);
  vm.DefineMethod(ctor, "initialize", Initialize);
  vm.DefineMethod(ctor, "addListener", AddListener);
  vm.DefineMethod(ctor, "removeListener", RemoveListener);
  vm.DefineMethod(ctor, "broadcastMessage", BroadcastMessage);
}

}  // namespace lumadex::swf::avm1
