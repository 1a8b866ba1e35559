#pragma once
// Objects that wrap a primitive: new String("a"), new Number(1), new Boolean(true), and the
// object a primitive becomes where an object is needed.
#include "player/swf/avm1/Object.h"
#include "player/swf/avm1/Text.h"
#include "player/swf/avm1/Vm.h"

namespace lumadex::swf::avm1 {

class BoxedObject : public Object {
 public:
  BoxedObject(Object* proto, ObjectKind kind, Value v) : Object(proto), kind_(kind), value(v) {}
  ObjectKind Kind() const override { return kind_; }
  // A String object's length, in UTF-16 units.
  bool GetComputed(Vm& vm, std::string_view name, Value& out) override {
    if (kind_ != ObjectKind::kString) return false;
    if (vm.CaseSensitive() ? name != "length" : !EqualsFolded(name, "length")) return false;
    out = Value::Number(static_cast<double>(Utf16Length(value.AsString())));
    return true;
  }
  void Trace(Tracer& t) override {
    Object::Trace(t);
    value.Trace(t);
  }
  Value value;

 private:
  ObjectKind kind_;
};

}  // namespace lumadex::swf::avm1
