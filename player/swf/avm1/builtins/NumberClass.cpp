// Number and Boolean: conversion functions, wrapper objects, toString with a radix.
#include <cmath>
#include <limits>

#include "player/swf/avm1/builtins/Boxed.h"
#include "player/swf/avm1/builtins/Builtins.h"

namespace lumadex::swf::avm1 {

namespace {

// Converts values to numbers and booleans and wraps them in BoxedObject. A plain call returns a
// primitive, while the construct form fills the box the allocator made, or makes a new one when
// self is not a box of the right kind. The valueOf and toString methods unwrap self through
// Primitive, which passes a value of another kind through unchanged, so they also work on bare
// primitives. The install functions set the realm's prototypes, which Vm::ToObject needs for
// boxing.
Value Primitive(const Value& self, ObjectKind k) {
  if (Object* o = self.AsObject(); o && o->Kind() == k) return static_cast<BoxedObject*>(o)->value;
  return self;
}

Value NumberCall(Vm& vm, Value, Args args) { return Value::Number(args.empty() ? 0 : vm.ToNumber(args[0])); }

Value NumberConstruct(Vm& vm, Value self, Args args) {
  Value n = Value::Number(args.empty() ? 0 : vm.ToNumber(args[0]));
  if (Object* o = self.AsObject(); o && o->Kind() == ObjectKind::kNumber) {
    // Filled in place, so the object being constructed keeps its identity.
    static_cast<BoxedObject*>(o)->value = n;
    return self;
  }
  return Value::Obj(vm.ToObject(n));
}

Value NumberValueOf(Vm&, Value self, Args) { return Primitive(self, ObjectKind::kNumber); }

Value NumberToString(Vm& vm, Value self, Args args) {
  Value v = Primitive(self, ObjectKind::kNumber);
  double d = v.IsNumber() ? v.n : vm.ToNumber(v);
  int radix = args.empty() || args[0].IsUndefined() ? 10 : IntArg(vm, args[0]);
  // A radix outside 2 to 36 is not an error: toString(1) and toString(37) print in decimal, like
  // toString(10).
  if (radix < 2 || radix > 36 || radix == 10) return vm.Str(Vm::NumberToString(d));
  // NaN and the infinities have no digits to split, so they are printed by name before the integer
  // conversion.
  if (!std::isfinite(d)) return vm.Str(Vm::NumberToString(d));
  // Other radixes print the integer part.
  int64_t n = static_cast<int64_t>(Vm::ToInt32(d));
  bool neg = n < 0;
  // The 32-bit result was widened to 64 bits, so even -2147483648 can be negated without overflow.
  uint64_t u = static_cast<uint64_t>(neg ? -n : n);
  std::string out;
  // Digits come out lowest first and are put in front. 255 in radix 16 gives 15 twice, so "ff";
  // -10 in radix 2 gives "1010" and then the sign. The test is at the end so that 0 still prints
  // "0".
  do {
    int digit = static_cast<int>(u % static_cast<uint64_t>(radix));
    out.insert(out.begin(), static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10));
    u /= static_cast<uint64_t>(radix);
  } while (u);
  if (neg) out.insert(out.begin(), '-');
  return vm.Str(out);
}

Value BooleanCall(Vm& vm, Value, Args args) { return Value::Bool(!args.empty() && vm.ToBool(args[0])); }

Value BooleanConstruct(Vm& vm, Value self, Args args) {
  Value b = Value::Bool(!args.empty() && vm.ToBool(args[0]));
  if (Object* o = self.AsObject(); o && o->Kind() == ObjectKind::kBoolean) {
    static_cast<BoxedObject*>(o)->value = b;
    return self;
  }
  return Value::Obj(vm.ToObject(b));
}

Value BooleanValueOf(Vm&, Value self, Args) { return Primitive(self, ObjectKind::kBoolean); }

Value BooleanToString(Vm& vm, Value self, Args) {
  Value v = Primitive(self, ObjectKind::kBoolean);
  return vm.Str(vm.ToBool(v) ? "true" : "false");
}

}  // namespace

void InstallNumber(Vm& vm) {
  Realm& r = vm.realm();
  // The prototype is itself a box holding 0, so valueOf on it gives 0.
  r.numberProto = vm.heap().New<BoxedObject>(r.objectProto, ObjectKind::kNumber, Value::Number(0));
  r.allocators.emplace_back(r.numberProto, [](Vm& v, Object* proto) -> Object* {
    return v.heap().New<BoxedObject>(proto, ObjectKind::kNumber, Value::Number(0));
  });
  FunctionObject* ctor = vm.DefineClass(vm.global(), "Number", NumberCall, NumberConstruct, r.numberProto);
  vm.DefineMethod(r.numberProto, "valueOf", NumberValueOf);
  vm.DefineMethod(r.numberProto, "toString", NumberToString);
  const uint16_t constant = kDontEnum | kDontDelete | kReadOnly;
  ctor->Define("MAX_VALUE", Value::Number(std::numeric_limits<double>::max()), constant);
  // denorm_min is the smallest positive double; numeric_limits min() would give the smallest
  // normal one, which is larger.
  ctor->Define("MIN_VALUE", Value::Number(std::numeric_limits<double>::denorm_min()), constant);
  ctor->Define("NaN", Value::Number(std::numeric_limits<double>::quiet_NaN()), constant);
  ctor->Define("NEGATIVE_INFINITY", Value::Number(-std::numeric_limits<double>::infinity()), constant);
  ctor->Define("POSITIVE_INFINITY", Value::Number(std::numeric_limits<double>::infinity()), constant);
}

void InstallBoolean(Vm& vm) {
  Realm& r = vm.realm();
  // Like Number's prototype, this one is a box, holding false.
  r.booleanProto = vm.heap().New<BoxedObject>(r.objectProto, ObjectKind::kBoolean, Value::Bool(false));
  r.allocators.emplace_back(r.booleanProto, [](Vm& v, Object* proto) -> Object* {
    return v.heap().New<BoxedObject>(proto, ObjectKind::kBoolean, Value::Bool(false));
  });
  vm.DefineClass(vm.global(), "Boolean", BooleanCall, BooleanConstruct, r.booleanProto);
  vm.DefineMethod(r.booleanProto, "valueOf", BooleanValueOf);
  vm.DefineMethod(r.booleanProto, "toString", BooleanToString);
}

}  // namespace lumadex::swf::avm1
