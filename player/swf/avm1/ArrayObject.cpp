#include "player/swf/avm1/ArrayObject.h"

#include <cmath>

#include "player/swf/avm1/Vm.h"

namespace lumadex::swf::avm1 {

namespace {
// An index this far past the dense part is kept sparse, so that a[4000000000] = 1 does
// not allocate gigabytes.
constexpr uint32_t kDenseGap = 1024;
constexpr uint32_t kDenseMax = 1u << 24;
}  // namespace

bool ArrayObject::ParseIndex(std::string_view name, uint32_t& index) {
  if (name.empty() || name.size() > 10) return false;
  if (name.size() > 1 && name[0] == '0') return false;
  uint64_t v = 0;
  for (char c : name) {
    if (c < '0' || c > '9') return false;
    v = v * 10 + static_cast<uint64_t>(c - '0');
  }
  if (v >= 0xFFFFFFFFull) return false;
  index = static_cast<uint32_t>(v);
  return true;
}

void ArrayObject::SetLength(uint32_t n) {
  if (n < dense_.size()) {
    dense_.resize(n);
    present_.resize(n);
  }
  if (!sparse_.empty()) sparse_.erase(sparse_.lower_bound(n), sparse_.end());
  length_ = n;
}

bool ArrayObject::Has(uint32_t i) const {
  if (i < dense_.size()) return present_[i];
  return sparse_.count(i) != 0;
}

Value ArrayObject::Get(uint32_t i) const {
  if (i < dense_.size()) return dense_[i];
  auto it = sparse_.find(i);
  return it == sparse_.end() ? Value() : it->second;
}

void ArrayObject::Set(uint32_t i, const Value& v) {
  if (i < dense_.size()) {
    dense_[i] = v;
    present_[i] = true;
  } else if (i <= dense_.size() + kDenseGap && i < kDenseMax) {
    dense_.resize(static_cast<size_t>(i) + 1);
    present_.resize(static_cast<size_t>(i) + 1);
    dense_[i] = v;
    present_[i] = true;
    // Elements kept sparse that the dense part now reaches move over.
    while (!sparse_.empty() && sparse_.begin()->first <= dense_.size() + kDenseGap &&
           sparse_.begin()->first < kDenseMax) {
      auto it = sparse_.begin();
      dense_.resize(static_cast<size_t>(it->first) + 1);
      present_.resize(static_cast<size_t>(it->first) + 1);
      dense_[it->first] = it->second;
      present_[it->first] = true;
      sparse_.erase(it);
    }
  } else {
    sparse_[i] = v;
  }
  if (i >= length_) length_ = i + 1;
}

void ArrayObject::Remove(uint32_t i) {
  if (i < dense_.size()) {
    dense_[i] = Value();
    present_[i] = false;
  } else {
    sparse_.erase(i);
  }
}

std::vector<Value> ArrayObject::Elements() const {
  std::vector<Value> out;
  out.reserve(length_);
  for (uint32_t i = 0; i < length_; ++i) out.push_back(Get(i));
  return out;
}

void ArrayObject::Assign(const std::vector<Value>& items) {
  dense_.clear();
  present_.clear();
  sparse_.clear();
  length_ = 0;
  if (items.size() < kDenseMax) {
    dense_ = items;
    present_.assign(items.size(), true);
    length_ = static_cast<uint32_t>(items.size());
  }
}

bool ArrayObject::GetComputed(Vm& vm, std::string_view name, Value& out) {
  uint32_t i;
  if (ParseIndex(name, i)) {
    if (!Has(i)) return false;
    out = Get(i);
    return true;
  }
  if (vm.CaseSensitive() ? name == "length" : EqualsFolded(name, "length")) {
    out = Value::Number(length_);
    return true;
  }
  return false;
}

bool ArrayObject::SetComputed(Vm& vm, std::string_view name, const Value& v) {
  uint32_t i;
  if (ParseIndex(name, i)) {
    Set(i, v);
    return true;
  }
  if (vm.CaseSensitive() ? name == "length" : EqualsFolded(name, "length")) {
    double d = vm.ToNumber(v);
    if (std::isfinite(d) && d >= 0) SetLength(static_cast<uint32_t>(std::min(d, 4294967295.0)));
    return true;
  }
  return false;
}

bool ArrayObject::HasComputed(Vm& vm, std::string_view name) {
  uint32_t i;
  if (ParseIndex(name, i)) return Has(i);
  return vm.CaseSensitive() ? name == "length" : EqualsFolded(name, "length");
}

bool ArrayObject::DeleteComputed(Vm&, std::string_view name) {
  uint32_t i;
  if (!ParseIndex(name, i) || !Has(i)) return false;
  Remove(i);
  return true;
}

void ArrayObject::ComputedKeys(Vm&, std::vector<std::string>& keys) {
  for (size_t i = 0; i < dense_.size(); ++i)
    if (present_[i]) keys.push_back(std::to_string(i));
  for (const auto& [i, v] : sparse_) keys.push_back(std::to_string(i));
}

void ArrayObject::Trace(Tracer& t) {
  Object::Trace(t);
  for (const Value& v : dense_) v.Trace(t);
  for (const auto& [i, v] : sparse_) v.Trace(t);
}

size_t ArrayObject::Footprint() const {
  return Object::Footprint() + dense_.capacity() * sizeof(Value) + sparse_.size() * 48;
}

}  // namespace lumadex::swf::avm1
