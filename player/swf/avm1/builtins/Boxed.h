#pragma once
// Objects that wrap a primitive: new String("a"), new Number(1), new Boolean(true), and the
// object a primitive becomes where an object is needed.
#include "player/swf/avm1/Object.h"
#include "player/swf/avm1/Text.h"
#include "player/swf/avm1/Vm.h"

namespace lumadex::swf::avm1 {

class BoxedObject : public Object {
 public:
  BoxedObject(Object* proto, ObjectKind kind, Value v) : Object(proto), value(v), kind_(kind) {}
  ObjectKind Kind() const override { return kind_; }
  // Sets the wrapped value; a String object gets its `length` (UTF-16 units) as an own
  // property, hidden and undeletable but writable, as Flash's String constructor makes it.
  void SetValue(Value v) {
    value = v;
    if (kind_ == ObjectKind::kString)
      Define("length", Value::Number(static_cast<double>(Utf16Length(v.AsString()))), kDontEnum | kDontDelete);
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
