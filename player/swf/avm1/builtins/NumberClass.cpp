// Number and Boolean: conversion functions, wrapper objects, toString with a radix.
#include <cmath>
#include <cstdint>
#include <string>
#include <limits>

#include "player/swf/avm1/builtins/Boxed.h"
#include "player/swf/avm1/builtins/Builtins.h"

namespace lumadex::swf::avm1 {

namespace {

Value Primitive(const Value& self, ObjectKind k) {
  if (Object* o = self.AsObject(); o && o->Kind() == k) return static_cast<BoxedObject*>(o)->value;
  return self;
}

Value NumberCall(Vm& vm, Value, Args args) { return Value::Number(args.empty() ? 0 : vm.ToNumber(args[0])); }

Value NumberConstruct(Vm& vm, Value self, Args args) {
  Value n = Value::Number(args.empty() ? 0 : vm.ToNumber(args[0]));
  if (Object* o = self.AsObject(); o && o->Kind() == ObjectKind::kNumber) {
    static_cast<BoxedObject*>(o)->value = n;
    return self;
  }
  return Value::Obj(vm.ToObject(n));
}

Value NumberValueOf(Vm&, Value self, Args) { return Primitive(self, ObjectKind::kNumber); }

// toString(radix): radix 10 or one outside 2..36 gives the usual text; any other radix
// prints the number's integer part, taken as Flash converts to a 32-bit integer (NaN,
// infinities and out-of-range numbers become INT32_MIN), with C's remainders: the digits
// of INT32_MIN, which has no positive twin, come out as the characters before '0'.
Value NumberToString(Vm& vm, Value self, Args args) {
  Value v = Primitive(self, ObjectKind::kNumber);
  double d = v.IsNumber() ? v.n : vm.ToNumber(v);
  int radix = args.empty() || args[0].IsUndefined() ? 10 : IntArg(vm, args[0]);
  if (vm.Throwing()) return Value();
  if (radix < 2 || radix > 36 || radix == 10) return vm.Str(Vm::NumberToString(d));
  int32_t n = d > -2147483649.0 && d < 2147483648.0 ? static_cast<int32_t>(d) : INT32_MIN;
  const bool neg = n < 0;
  if (neg) n = static_cast<int32_t>(0u - static_cast<uint32_t>(n));
  std::string out;
  do {
    int digit = n % radix;
    out.insert(out.begin(), static_cast<char>(digit < 10 ? '0' + digit : 'a' + digit - 10));
    n /= radix;
  } while (n != 0);
  if (neg) out.insert(out.begin(), '-');
  return vm.Str(out);
}

// Boolean() without an argument is undefined.
Value BooleanCall(Vm& vm, Value, Args args) {
  if (args.empty()) return Value();
  return Value::Bool(vm.ToBool(args[0]));
}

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
  r.numberProto = vm.heap().New<BoxedObject>(r.objectProto, ObjectKind::kNumber, Value::Number(0));
  r.allocators.emplace_back(r.numberProto, [](Vm& v, Object* proto) -> Object* {
    return v.heap().New<BoxedObject>(proto, ObjectKind::kNumber, Value::Number(0));
  });
  FunctionObject* ctor = vm.DefineClass(vm.global(), "Number", NumberCall, NumberConstruct, r.numberProto);
  vm.DefineMethod(r.numberProto, "valueOf", NumberValueOf);
  vm.DefineMethod(r.numberProto, "toString", NumberToString);
  const uint16_t constant = kDontEnum | kDontDelete | kReadOnly;
  ctor->Define("MAX_VALUE", Value::Number(std::numeric_limits<double>::max()), constant);
  ctor->Define("MIN_VALUE", Value::Number(std::numeric_limits<double>::denorm_min()), constant);
  ctor->Define("NaN", Value::Number(std::numeric_limits<double>::quiet_NaN()), constant);
  ctor->Define("NEGATIVE_INFINITY", Value::Number(-std::numeric_limits<double>::infinity()), constant);
  ctor->Define("POSITIVE_INFINITY", Value::Number(std::numeric_limits<double>::infinity()), constant);
}

void InstallBoolean(Vm& vm) {
  Realm& r = vm.realm();
  r.booleanProto = vm.heap().New<BoxedObject>(r.objectProto, ObjectKind::kBoolean, Value::Bool(false));
  r.allocators.emplace_back(r.booleanProto, [](Vm& v, Object* proto) -> Object* {
    return v.heap().New<BoxedObject>(proto, ObjectKind::kBoolean, Value::Bool(false));
  });
  vm.DefineClass(vm.global(), "Boolean", BooleanCall, BooleanConstruct, r.booleanProto);
  vm.DefineMethod(r.booleanProto, "valueOf", BooleanValueOf);
  vm.DefineMethod(r.booleanProto, "toString", BooleanToString);
}

}  // namespace lumadex::swf::avm1
