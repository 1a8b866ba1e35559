#pragma once
// AVM1 values: undefined, null, booleans, numbers (doubles), strings and objects. A Value
// is a plain 16-byte copy; strings and objects live on the garbage-collected heap, so a
// Value held by native code stays valid until the next collection (scripts never run into
// one, see Heap.h).
#include <cstdint>
#include <string>
#include <string_view>

#include "player/swf/avm1/Heap.h"

namespace lumadex::swf::avm1 {

class Object;

// An immutable string. Text is UTF-8.
class String : public Cell {
 public:
  explicit String(std::string s) : s_(std::move(s)) {}
  const std::string& str() const { return s_; }
  size_t Footprint() const override { return sizeof(String) + s_.capacity(); }

 private:
  std::string s_;
};

struct Value {
  enum Type : uint8_t { kUndefined, kNull, kBool, kNumber, kString, kObject };

  Type type = kUndefined;
  union {
    bool b;
    double n;
    const String* s;
    Object* o;
  };

  Value() : n(0) {}
  static Value Undefined() { return Value(); }
  static Value Null() {
    Value v;
    v.type = kNull;
    return v;
  }
  static Value Bool(bool x) {
    Value v;
    v.type = kBool;
    v.b = x;
    return v;
  }
  static Value Number(double x) {
    Value v;
    v.type = kNumber;
    v.n = x;
    return v;
  }
  static Value Str(const String* x) {
    Value v;
    v.type = kString;
    v.s = x;
    return v;
  }
  static Value Obj(Object* x) {
    if (!x) return Value();
    Value v;
    v.type = kObject;
    v.o = x;
    return v;
  }

  bool IsUndefined() const { return type == kUndefined; }
  bool IsNull() const { return type == kNull; }
  bool IsNullish() const { return type == kUndefined || type == kNull; }
  bool IsNumber() const { return type == kNumber; }
  bool IsString() const { return type == kString; }
  bool IsObject() const { return type == kObject; }
  bool IsBool() const { return type == kBool; }
  Object* AsObject() const { return type == kObject ? o : nullptr; }
  const std::string& AsString() const;   // "" unless a string

  void Trace(Tracer& t) const;
};

}  // namespace lumadex::swf::avm1
