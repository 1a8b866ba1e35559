#pragma once
// Arrays: elements by index, dense while they stay close together and sparse beyond,
// with the `length` that scripts see. Elements never set are holes: they read as
// undefined, and for..in and hasOwnProperty do not see them.
#include <cstdint>
#include <map>
#include <string>
#include <vector>

#include "player/swf/avm1/Object.h"

namespace lumadex::swf::avm1 {

class ArrayObject : public Object {
 public:
  explicit ArrayObject(Object* proto) : Object(proto) {}
  ObjectKind Kind() const override { return ObjectKind::kArray; }

  uint32_t Length() const { return length_; }
  void SetLength(uint32_t n);
  bool Has(uint32_t i) const;
  Value Get(uint32_t i) const;
  void Set(uint32_t i, const Value& v);
  void Remove(uint32_t i);        // leaves a hole
  void Push(const Value& v) { Set(length_, v); }
  // All elements 0..length-1, holes as undefined.
  std::vector<Value> Elements() const;
  void Assign(const std::vector<Value>& items);

  // "3" -> 3; false for names that are not canonical array indices.
  static bool ParseIndex(std::string_view name, uint32_t& index);

  bool GetComputed(Vm& vm, std::string_view name, Value& out) override;
  bool SetComputed(Vm& vm, std::string_view name, const Value& v) override;
  bool HasComputed(Vm& vm, std::string_view name) override;
  bool DeleteComputed(Vm& vm, std::string_view name) override;
  void ComputedKeys(Vm& vm, std::vector<std::string>& keys) override;

  void Trace(Tracer& t) override;
  size_t Footprint() const override;

 private:
  std::vector<Value> dense_;
  std::vector<bool> present_;
  std::map<uint32_t, Value> sparse_;
  uint32_t length_ = 0;
};

}  // namespace lumadex::swf::avm1
