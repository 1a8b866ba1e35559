#pragma once
// Functions: built-in ones implemented in C++ and script functions defined by
// DefineFunction / DefineFunction2, which keep the scope chain they were defined in
// (closures), and scope chains themselves.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "player/swf/avm1/Object.h"

namespace lumadex::swf::avm1 {

// The arguments of a call. Reading past the end gives undefined.
class Args {
 public:
  Args() = default;
  Args(const Value* p, size_t n) : p_(p), n_(n) {}
  explicit Args(const std::vector<Value>& v) : p_(v.data()), n_(v.size()) {}
  size_t size() const { return n_; }
  bool empty() const { return n_ == 0; }
  Value operator[](size_t i) const { return i < n_ ? p_[i] : Value(); }
  const Value* begin() const { return p_; }
  const Value* end() const { return p_ + n_; }

 private:
  const Value* p_ = nullptr;
  size_t n_ = 0;
};

using NativeFn = Value (*)(Vm& vm, Value self, Args args);

// One link of a scope chain: the object whose properties are variables at that level.
class Scope : public Cell {
 public:
  enum Kind : uint8_t { kGlobal, kTarget, kLocal, kWith };
  Scope(Scope* parent, Kind kind, Object* object) : parent(parent), kind(kind), object(object) {}
  Scope* parent;
  Kind kind;
  Object* object;
  void Trace(Tracer& t) override {
    t.Mark(parent);
    t.Mark(object);
  }
  size_t Footprint() const override { return sizeof(Scope); }
};

// A constant pool as ConstantPool set it, shared by the functions defined under it.
class ConstantPool : public Cell {
 public:
  std::vector<const String*> strings;
  void Trace(Tracer& t) override {
    for (const String* s : strings) t.Mark(s);
  }
  size_t Footprint() const override { return sizeof(ConstantPool) + strings.capacity() * sizeof(void*); }
};

// The bytes of a script, kept alive by the movie that holds them.
using Code = std::shared_ptr<const std::vector<uint8_t>>;

// DefineFunction2 flags.
enum FunctionFlag : uint16_t {
  kPreloadThis = 0x0001,
  kSuppressThis = 0x0002,
  kPreloadArguments = 0x0004,
  kSuppressArguments = 0x0008,
  kPreloadSuper = 0x0010,
  kSuppressSuper = 0x0020,
  kPreloadRoot = 0x0040,
  kPreloadParent = 0x0080,
  kPreloadGlobal = 0x0100,
};

struct ScriptBody {
  Code code;
  size_t start = 0, size = 0;        // the body within code
  std::string name;
  std::vector<std::string> params;
  std::vector<uint8_t> paramRegisters;  // DefineFunction2: register per parameter, 0 = by name
  bool v2 = false;
  uint8_t registerCount = 4;
  uint16_t flags = 0;
  int swfVersion = 0;                // of the movie the code comes from
};

class FunctionObject : public Object {
 public:
  explicit FunctionObject(Object* proto) : Object(proto) {}
  ObjectKind Kind() const override { return ObjectKind::kFunction; }
  const char* TypeName() const override { return "function"; }

  // Built-in: `native` runs for calls; `construct`, when set, for `new` (and super())
  // instead of it.
  NativeFn native = nullptr;
  NativeFn construct = nullptr;

  // Script function.
  std::shared_ptr<const ScriptBody> body;
  Scope* scope = nullptr;            // where it was defined
  ConstantPool* pool = nullptr;      // the constant pool in force there
  Object* definedIn = nullptr;       // the timeline (clip) the definition ran on

  bool IsScript() const { return body != nullptr; }

  void Trace(Tracer& t) override {
    Object::Trace(t);
    t.Mark(scope);
    t.Mark(pool);
    t.Mark(definedIn);
  }
  size_t Footprint() const override { return Object::Footprint() + sizeof(FunctionObject) - sizeof(Object); }
};

// `super` inside a method: property reads start at `base` (the prototype above the one
// the method was found in), calls keep `self` as this.
class SuperObject : public Object {
 public:
  SuperObject(Object* self, Object* base) : Object(nullptr), self(self), base(base) {}
  ObjectKind Kind() const override { return ObjectKind::kSuper; }
  Object* self;
  Object* base;
  void Trace(Tracer& t) override {
    Object::Trace(t);
    t.Mark(self);
    t.Mark(base);
  }
};

}  // namespace lumadex::swf::avm1
