#pragma once
// AVM1 objects: named properties in insertion order, each with its flags, a prototype
// (`__proto__`), getter/setter pairs (addProperty) and watchers (watch). Objects of the
// built-in classes (arrays, functions, display objects, ...) derive from Object and
// answer for the properties they compute through the virtual hooks below. The
// algorithms that walk prototype chains and call getters, setters and watchers are the
// Vm's (Vm.h); an Object only stores.
#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "player/swf/avm1/Heap.h"
#include "player/swf/avm1/Value.h"

namespace lumadex::swf::avm1 {

class Vm;

// Property flags, as ASSetPropFlags sets them.
enum PropFlag : uint16_t {
  kDontEnum = 1 << 0,
  kDontDelete = 1 << 1,
  kReadOnly = 1 << 2,
  // Visible only to movies of at least this SWF version.
  kVersion6 = 1 << 7,
  kVersion7 = 1 << 10,
  kVersion8 = 1 << 12,
  kVersion9 = 1 << 13,
  kVersion10 = 1 << 14,
};

// Whether a property with these flags exists for code of `swfVersion`.
inline bool VisibleToVersion(uint16_t flags, int swfVersion) {
  if ((flags & kVersion6) && swfVersion < 6) return false;
  if ((flags & kVersion7) && swfVersion < 7) return false;
  if ((flags & kVersion8) && swfVersion < 8) return false;
  if ((flags & kVersion9) && swfVersion < 9) return false;
  if ((flags & kVersion10) && swfVersion < 10) return false;
  return true;
}

// ASCII case folding for property names (movies before SWF 7 ignore case).
std::string FoldCase(std::string_view s);
bool EqualsFolded(std::string_view a, std::string_view b);

struct Property {
  std::string name;
  Value value;
  Object* getter = nullptr;   // a getter/setter pair from addProperty: value is unused
  Object* setter = nullptr;
  uint16_t flags = 0;
  bool isAccessor = false;
};

struct Watch {
  std::string name;
  Object* callback = nullptr;
  Value userData;
};

enum class ObjectKind : uint8_t {
  kPlain,
  kFunction,
  kArray,
  kString,      // boxed primitives
  kNumber,
  kBoolean,
  kDate,
  kError,
  kDisplay,     // movie clips, buttons, text fields
  kSuper,       // the `super` object of a method call
  kNative,      // other built-in classes with data of their own
};

class Object : public Cell {
 public:
  explicit Object(Object* proto = nullptr) : proto_(proto) {}

  virtual ObjectKind Kind() const { return ObjectKind::kPlain; }
  // The object a reference stands for now (display objects that were removed resolve
  // again by their path); null when it stands for nothing.
  virtual Object* Live() { return this; }
  // What typeof says.
  virtual const char* TypeName() const { return "object"; }
  // Objects whose text is not their toString's (display objects give their target path).
  virtual bool StringValue(Vm&, std::string& /*out*/) { return false; }
  Object* Proto() const { return proto_; }
  void SetProto(Object* p) { proto_ = p; }
  // False after `delete o.__proto__`: the object then has no __proto__ property at all.
  bool HasProtoProperty() const { return hasProtoProperty_; }
  void SetHasProtoProperty(bool on) { hasProtoProperty_ = on; }

  // ---- stored properties, without the prototype chain.
  Property* FindOwn(std::string_view name, bool caseSensitive);
  const Property* FindOwn(std::string_view name, bool caseSensitive) const {
    return const_cast<Object*>(this)->FindOwn(name, caseSensitive);
  }
  // Sets a plain value, creating the property when needed (flags only for a new one).
  Property& Put(std::string_view name, Value v, uint16_t flagsIfNew = 0, bool caseSensitive = true);
  // Sets a property outright: value and flags (the built-in classes define theirs so).
  void Define(std::string_view name, Value v, uint16_t flags = 0);
  void DefineAccessor(std::string_view name, Object* getter, Object* setter, uint16_t flags = 0);
  // Removes the property if it exists and may be deleted; true when it was removed.
  bool RemoveOwn(std::string_view name, bool caseSensitive);
  const std::vector<Property>& Properties() const { return props_; }
  std::vector<Property>& Properties() { return props_; }

  // ---- computed properties of built-in classes. Name lookups pass the case rule of the
  // running code. Get: true with `out` set when the object answers for the name.
  virtual bool GetComputed(Vm&, std::string_view /*name*/, Value& /*out*/) { return false; }
  // Set: true when the object handled the assignment (nothing is stored then).
  virtual bool SetComputed(Vm&, std::string_view /*name*/, const Value& /*v*/) { return false; }
  virtual bool HasComputed(Vm&, std::string_view /*name*/) { return false; }
  virtual bool DeleteComputed(Vm&, std::string_view /*name*/) { return false; }
  // Names of computed properties that for..in lists, before the stored ones.
  virtual void ComputedKeys(Vm&, std::vector<std::string>& /*keys*/) {}

  // ---- interfaces a class prototype implements (ImplementsOp): their constructors.
  const std::vector<Object*>* Interfaces() const { return interfaces_.get(); }
  void SetInterfaces(std::vector<Object*> list) {
    interfaces_ = std::make_unique<std::vector<Object*>>(std::move(list));
  }

  // ---- watchers (Object.watch).
  std::vector<Watch>* Watches() { return watches_.get(); }
  void AddWatch(Watch w);
  bool RemoveWatch(std::string_view name, bool caseSensitive);

  void Trace(Tracer& t) override;
  size_t Footprint() const override { return sizeof(Object) + props_.capacity() * sizeof(Property); }

 private:
  void Reindex();
  int Slot(std::string_view name, bool caseSensitive) const;

  Object* proto_ = nullptr;
  bool hasProtoProperty_ = true;
  std::vector<Property> props_;
  // Objects with many properties keep an index by folded name to their first slot.
  std::unique_ptr<std::unordered_map<std::string, uint32_t>> index_;
  bool indexHasFoldDuplicates_ = false;
  std::unique_ptr<std::vector<Watch>> watches_;
  std::unique_ptr<std::vector<Object*>> interfaces_;
};

}  // namespace lumadex::swf::avm1
