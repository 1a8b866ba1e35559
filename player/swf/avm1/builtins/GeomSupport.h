#pragma once
// Shared pieces of the flash.geom classes. Flash keeps their state in plain properties
// (x, y, a, tx, ...), so the methods read and write those properties, and a script may
// call a constructor on any object to fill it in.
#include <string>

#include "player/swf/avm1/builtins/Builtins.h"

namespace lumadex::swf::avm1::geom {

inline double Get(Vm& vm, Object* o, std::string_view name) {
  return o ? vm.ToNumber(vm.GetProperty(o, name)) : vm.ToNumber(Value());
}
inline double Get(Vm& vm, const Value& v, std::string_view name) { return Get(vm, v.AsObject(), name); }
inline void Put(Vm& vm, Object* o, std::string_view name, double d) { vm.SetProperty(o, name, Value::Number(d)); }
// "name=value" as the toString methods list the raw properties.
inline std::string Field(Vm& vm, Object* o, std::string_view name) {
  return std::string(name) + "=" + vm.ToString(vm.GetProperty(o, name));
}
// Whether v is an object made by the class whose prototype is registered as `proto`.
inline bool IsA(Vm& vm, const Value& v, const char* proto) {
  Object* o = v.AsObject();
  auto it = vm.realm().protos.find(proto);
  Object* p = it == vm.realm().protos.end() ? nullptr : it->second;
  for (Object* q = o ? o->Proto() : nullptr; q && p; q = q->Proto())
    if (q == p) return true;
  return false;
}

void InstallPointAndRectangle(Vm& vm, Object* package);
void InstallMatrix(Vm& vm, Object* package);
void InstallColorTransform(Vm& vm, Object* package);
void InstallTransform(Vm& vm, Object* package);

}  // namespace lumadex::swf::avm1::geom
