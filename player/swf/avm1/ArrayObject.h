#pragma once
// Arrays: elements by index, dense while they stay close together and sparse beyond,
// with the `length` that scripts see. Elements never set are holes: they read as
// undefined, and for..in and hasOwnProperty do not see them. for..in lists elements and
// named properties together in the order they were added.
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

  // The length elements count up to: 0 while a negative length is set.
  uint32_t Length() const { return length_ < 0 ? 0 : static_cast<uint32_t>(length_); }
  void SetLength(uint32_t n);
  // `new Array(-3)` keeps its negative length, which scripts read back; the array holds
  // nothing then.
  void SetNegativeLength(int32_t n);
  bool Has(uint32_t i) const;
  Value Get(uint32_t i) const;
  void Set(uint32_t i, const Value& v);
  void Remove(uint32_t i);        // leaves a hole
  void Push(const Value& v) { Set(length_, v); }
  // All elements 0..length-1, holes as undefined.
  std::vector<Value> Elements() const;
  void Assign(const std::vector<Value>& items);

  // Elements take the flags of ASSetPropFlags like named properties: hidden from for..in,
  // not deletable, read-only.
  uint16_t ElementFlags(uint32_t i) const;
  void SetElementFlags(uint32_t i, uint16_t flags);
  // Assignment and delete as scripts do them: false when a flag refuses.
  bool Store(uint32_t i, const Value& v);
  bool Delete(uint32_t i);

  // "3" -> 3; false for names that are not canonical array indices.
  static bool ParseIndex(std::string_view name, uint32_t& index);

  bool GetComputed(Vm& vm, std::string_view name, Value& out) override;
  bool SetComputed(Vm& vm, std::string_view name, const Value& v) override;
  bool HasComputed(Vm& vm, std::string_view name) override;
  bool DeleteComputed(Vm& vm, std::string_view name) override;
  void ComputedKeys(Vm& vm, std::vector<std::string>& keys) override;
  void OrderedComputedKeys(Vm& vm, std::vector<std::pair<uint32_t, std::string>>& keys) override;

  void Trace(Tracer& t) override;
  size_t Footprint() const override;

 private:
  struct Sparse {
    Value v;
    uint32_t seq;
  };
  std::vector<Value> dense_;
  // When each dense element was added (NextSeq); 0 for a hole.
  std::vector<uint32_t> seq_;
  std::map<uint32_t, Sparse> sparse_;
  // Flags of the few elements that have any.
  std::map<uint32_t, uint16_t> flags_;
  int64_t length_ = 0;
};

}  // namespace lumadex::swf::avm1
