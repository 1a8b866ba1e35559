// Object: the root of every prototype chain, and the methods every object has.
#include "base/Text.h"
#include "player/swf/avm1/builtins/Boxed.h"
#include "player/swf/avm1/builtins/Builtins.h"
#include "player/swf/display/Runtime.h"

namespace lumadex::swf::avm1 {

namespace {

// Supplies object creation, boxing and the property methods scripts inherit from the root
// prototype. Object called or constructed with a value goes through Vm::ToObject, which returns
// objects as they are and boxes primitives; null and undefined give a plain object instead. The
// property methods work on own properties and fail with false on a non-object self. registerClass
// differs in that it stores its result in the runtime, not on an object.
Value ObjectCall(Vm& vm, Value, Args args) {
  if (args.empty() || args[0].IsNullish()) return Value::Obj(vm.NewObject());
  return Value::Obj(vm.ToObject(args[0]));
}

Value ObjectConstruct(Vm& vm, Value self, Args args) {
  if (!args.empty() && !args[0].IsNullish()) return Value::Obj(vm.ToObject(args[0]));
  return self;
}

Value ToStringMethod(Vm& vm, Value self, Args) {
  Object* o = self.AsObject();
  if (o && o->Kind() == ObjectKind::kFunction) return vm.Str("[type Function]");
  return vm.Str("[object Object]");
}

Value ValueOf(Vm&, Value self, Args) { return self; }

Value HasOwnProperty(Vm& vm, Value self, Args args) {
  Object* o = self.AsObject();
  if (!o || args.empty()) return Value::Bool(false);
  return Value::Bool(vm.HasOwnProperty(o, vm.ToString(args[0])));
}

Value IsPropertyEnumerable(Vm& vm, Value self, Args args) {
  Object* o = self.AsObject();
  if (!o || args.empty()) return Value::Bool(false);
  std::string name = vm.ToString(args[0]);
  // A stored property answers from its own flags, and the computed ones are looked at only if
  // there is none.
  if (const Property* p = o->FindOwn(name, vm.CaseSensitive())) return Value::Bool(!(p->flags & kDontEnum));
  if (o->HasComputed(vm, name)) {
    // Having a computed property is not enough: it counts as enumerable only if the object also
    // lists it among its computed keys.
    std::vector<std::string> keys;
    o->ComputedKeys(vm, keys);
    for (const auto& k : keys)
      if (k == name) return Value::Bool(true);
  }
  return Value::Bool(false);
}

Value IsPrototypeOf(Vm&, Value self, Args args) {
  Object* proto = self.AsObject();
  Object* o = args[0].AsObject();
  if (!proto || !o) return Value::Bool(false);
  int hops = 0;
  // The walk starts at the prototype, so an object is not normally its own prototype. The limit of
  // 256 steps ends it on a chain that loops; a prototype further up than that is not found.
  for (Object* p = o->Proto(); p && hops < 256; p = p->Proto(), ++hops)
    if (p == proto) return Value::Bool(true);
  return Value::Bool(false);
}

Value AddProperty(Vm& vm, Value self, Args args) {
  Object* o = self.AsObject();
  if (!o || args.size() < 2) return Value::Bool(false);
  std::string name = vm.ToString(args[0]);
  Object* getter = args[1].AsObject();
  if (name.empty() || !getter || getter->Kind() != ObjectKind::kFunction) return Value::Bool(false);
  Object* setter = nullptr;
  // The setter must be a function, or null for a property without one. Anything else refuses the
  // call before the object has been changed.
  if (args[2].IsObject() && args[2].o->Kind() == ObjectKind::kFunction) setter = args[2].o;
  else if (!args[2].IsNull()) return Value::Bool(false);
  if (Property* p = o->FindOwn(name, vm.CaseSensitive())) {
    // An existing property is turned into an accessor in place, so its flags stay as they were,
    // whereas a new one starts with none.
    p->isAccessor = true;
    p->getter = getter;
    p->setter = setter;
    // The value stays underneath: a getter or setter past its recursion limit uses it.
  } else {
    o->DefineAccessor(name, getter, setter, 0);
  }
  return Value::Bool(true);
}

Value WatchMethod(Vm& vm, Value self, Args args) {
  Object* o = self.AsObject();
  if (!o || args.size() < 2) return Value::Bool(false);
  Object* cb = args[1].AsObject();
  if (!cb || cb->Kind() != ObjectKind::kFunction) return Value::Bool(false);
  // The third argument is stored with the watch beside the name and the callback.
  o->AddWatch({vm.ToString(args[0]), cb, args[2]});
  return Value::Bool(true);
}

Value Unwatch(Vm& vm, Value self, Args args) {
  Object* o = self.AsObject();
  if (!o || args.empty()) return Value::Bool(false);
  return Value::Bool(o->RemoveWatch(vm.ToString(args[0]), vm.CaseSensitive()));
}

Value RegisterClass(Vm& vm, Value, Args args) {
  Runtime* rt = Runtime::Of(vm);
  if (!rt || args.size() < 2) return Value::Bool(false);
  // Keys are in lower case, so registering "Ball" and then "ball" replaces the first entry.
  std::string name = base::LowerAscii(vm.ToString(args[0]));
  if (name.empty()) return Value::Bool(false);
  // A second argument that is not an object, such as null, removes the registration, and the call
  // still returns true.
  if (Object* ctor = args[1].AsObject()) rt->registeredClasses[name] = ctor;
  else rt->registeredClasses.erase(name);
  return Value::Bool(true);
}

}  // namespace

// Each call on a primitive makes a new box, so two boxes of the same value are different objects.
// Null and undefined give a null pointer, which callers must rule out first, as ObjectCall does.
// The realm's prototypes must be set before anything is boxed.
Object* Vm::ToObject(const Value& v) {
  switch (v.type) {
    case Value::kObject: return v.o;
    case Value::kString: {
      auto* box = heap().New<BoxedObject>(realm().stringProto, ObjectKind::kString, v);
      box->SetValue(v);
      return box;
    }
    case Value::kNumber: return heap().New<BoxedObject>(realm().numberProto, ObjectKind::kNumber, v);
    case Value::kBool: return heap().New<BoxedObject>(realm().booleanProto, ObjectKind::kBoolean, v);
    default: return nullptr;
  }
}

void InstallObject(Vm& vm) {
  Realm& r = vm.realm();
  // The realm's object prototype must already exist; it is filled here, not replaced, so objects
  // already linked to it gain these methods.
  Object* proto = r.objectProto;
  r.objectCtor = vm.DefineClass(vm.global(), "Object", ObjectCall, ObjectConstruct, proto);
  vm.DefineMethod(proto, "toString", ToStringMethod);
  vm.DefineMethod(proto, "valueOf", ValueOf);
  // From here on the methods carry the version 6 flag; toString and valueOf above are defined
  // without it.
  vm.DefineMethod(proto, "hasOwnProperty", HasOwnProperty, kVersion6);
  vm.DefineMethod(proto, "isPropertyEnumerable", IsPropertyEnumerable, kVersion6);
  vm.DefineMethod(proto, "isPrototypeOf", IsPrototypeOf, kVersion6);
  vm.DefineMethod(proto, "addProperty", AddProperty, kVersion6);
  vm.DefineMethod(proto, "watch", WatchMethod, kVersion6);
  vm.DefineMethod(proto, "unwatch", Unwatch, kVersion6);
  vm.DefineMethod(r.objectCtor, "registerClass", RegisterClass, kVersion6);
}

}  // namespace lumadex::swf::avm1
