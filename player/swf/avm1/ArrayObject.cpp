/*
 * Stores a script array in two parts: a dense vector for the low indexes and an ordered map for
 * those far beyond it. A sequence number beside each element records when it was created, and 0 in
 * the dense part marks a hole. Attribute flags sit in a map of their own, and the length is kept
 * apart from the storage, so it can exceed what is stored. The computed-property methods turn
 * names into indexes or "length" and pass them to the index methods, where Store and Delete
 * respect the flags while Set and Remove ignore them.
 */
#include "player/swf/avm1/ArrayObject.h"

#include <cmath>

#include "player/swf/avm1/Vm.h"

namespace lumadex::swf::avm1 {

namespace {
// An index this far past the dense part is kept sparse, so that a[4000000000] = 1 does
// not allocate gigabytes.
constexpr uint32_t kDenseGap = 1024;
// Indexes from 16777216 up stay sparse even when they directly follow the dense part.
constexpr uint32_t kDenseMax = 1u << 24;
}  // namespace

// Accepts only the canonical decimal form, so "7" is an index but "07", "-1" and "" are not. The
// largest index is 4294967294, which keeps index + 1 within 32 bits as a length.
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

// Growing allocates nothing: the new positions are simply absent. Shrinking drops elements and
// their flags from n up, so none reappear if the length grows again.
void ArrayObject::SetLength(uint32_t n) {
  if (n < dense_.size()) {
    dense_.resize(n);
    seq_.resize(n);
  }
  if (!sparse_.empty()) sparse_.erase(sparse_.lower_bound(n), sparse_.end());
  if (!flags_.empty()) flags_.erase(flags_.lower_bound(n), flags_.end());
  length_ = n;
}

// The length is signed and wider than 32 bits to allow this. The array is left empty, and the next
// Set brings the length back to index + 1.
void ArrayObject::SetNegativeLength(int32_t n) {
  SetLength(0);
  length_ = n;
}

uint16_t ArrayObject::ElementFlags(uint32_t i) const {
  if (flags_.empty()) return 0;
  auto it = flags_.find(i);
  return it == flags_.end() ? 0 : it->second;
}

// Flags exist only for present elements and zero is never stored, so an empty map means that no
// element is restricted.
void ArrayObject::SetElementFlags(uint32_t i, uint16_t flags) {
  if (!Has(i)) return;
  if (flags) flags_[i] = flags;
  else flags_.erase(i);
}

bool ArrayObject::Store(uint32_t i, const Value& v) {
  if (Has(i) && (ElementFlags(i) & kReadOnly)) return false;
  Set(i, v);
  return true;
}

bool ArrayObject::Delete(uint32_t i) {
  if (!Has(i) || (ElementFlags(i) & kDontDelete)) return false;
  Remove(i);
  return true;
}

bool ArrayObject::Has(uint32_t i) const {
  if (i < dense_.size()) return seq_[i] != 0;
  return sparse_.count(i) != 0;
}

Value ArrayObject::Get(uint32_t i) const {
  if (i < dense_.size()) return dense_[i];
  auto it = sparse_.find(i);
  return it == sparse_.end() ? Value() : it->second.v;
}

// With 10 dense slots, index 1034 still extends the dense part and leaves holes at 10 to 1033,
// while 1035 goes to the sparse map. Sparse keys thus always lie beyond the dense part, which lets
// lookups choose by index alone. Overwriting an element keeps its sequence number; filling a hole
// takes a new one.
void ArrayObject::Set(uint32_t i, const Value& v) {
  if (i < dense_.size()) {
    dense_[i] = v;
    if (!seq_[i]) seq_[i] = NextSeq();
  } else if (i <= dense_.size() + kDenseGap && i < kDenseMax) {
    dense_.resize(static_cast<size_t>(i) + 1);
    seq_.resize(static_cast<size_t>(i) + 1);
    dense_[i] = v;
    seq_[i] = NextSeq();
    // Elements kept sparse that the dense part now reaches move over.
    while (!sparse_.empty() && sparse_.begin()->first <= dense_.size() + kDenseGap &&
           sparse_.begin()->first < kDenseMax) {
      // Each move lengthens the dense part and may bring the next key within reach, hence the
      // loop. The sequence number moves along, so the creation order survives.
      auto it = sparse_.begin();
      dense_.resize(static_cast<size_t>(it->first) + 1);
      seq_.resize(static_cast<size_t>(it->first) + 1);
      dense_[it->first] = it->second.v;
      seq_[it->first] = it->second.seq;
      sparse_.erase(it);
    }
  } else {
    auto [it, added] = sparse_.try_emplace(i, Sparse{v, 0});
    if (added) it->second.seq = NextSeq();
    else it->second.v = v;
  }
  if (static_cast<int64_t>(i) >= length_) length_ = static_cast<int64_t>(i) + 1;
}

// Leaves a hole and the length unchanged. The flags go too, so an element set here later starts
// unrestricted.
void ArrayObject::Remove(uint32_t i) {
  if (!flags_.empty()) flags_.erase(i);
  if (i < dense_.size()) {
    dense_[i] = Value();
    seq_[i] = 0;
  } else {
    sparse_.erase(i);
  }
}

std::vector<Value> ArrayObject::Elements() const {
  std::vector<Value> out;
  const uint32_t n = Length();
  out.reserve(n);
  for (uint32_t i = 0; i < n; ++i) out.push_back(Get(i));
  return out;
}

void ArrayObject::Assign(const std::vector<Value>& items) {
  dense_.clear();
  seq_.clear();
  sparse_.clear();
  flags_.clear();
  length_ = 0;
  if (items.size() < kDenseMax) {
    dense_ = items;
    seq_.resize(items.size());
    for (uint32_t& s : seq_) s = NextSeq();
    length_ = static_cast<uint32_t>(items.size());
  }
}

bool ArrayObject::GetComputed(Vm& vm, std::string_view name, Value& out) {
  // A property the script added under the same name (addProperty("length", ...)) hides the
  // element or the length from reads; the array's own methods still see theirs.
  if (!Properties().empty() && FindOwn(name, vm.CaseSensitive())) return false;
  uint32_t i;
  if (ParseIndex(name, i)) {
    // A hole counts as not found, unlike an element that holds undefined.
    if (!Has(i)) return false;
    out = Get(i);
    return true;
  }
  if (vm.CaseSensitive() ? name == "length" : EqualsFolded(name, "length")) {
    out = Value::Number(static_cast<double>(length_));
    return true;
  }
  return false;
}

bool ArrayObject::SetComputed(Vm& vm, std::string_view name, const Value& v) {
  uint32_t i;
  if (ParseIndex(name, i)) {
    // A refused write to a read-only element still returns true, because the name was handled
    // here.
    Store(i, v);
    return true;
  }
  if (vm.CaseSensitive() ? name == "length" : EqualsFolded(name, "length")) {
    double d = vm.ToNumber(v);
    // Fractions are cut (2.7 gives 2) and large values capped at 4294967295; negative, infinite
    // and NaN lengths are ignored.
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
  return ParseIndex(name, i) && Delete(i);
}

void ArrayObject::ComputedKeys(Vm&, std::vector<std::string>& keys) {
  for (size_t i = 0; i < dense_.size(); ++i)
    if (seq_[i] && !(ElementFlags(static_cast<uint32_t>(i)) & kDontEnum)) keys.push_back(std::to_string(i));
  for (const auto& [i, e] : sparse_)
    if (!(ElementFlags(i) & kDontEnum)) keys.push_back(std::to_string(i));
}

// Pairs come out in index order, each with its sequence number; sorting by that number gives
// creation order.
void ArrayObject::OrderedComputedKeys(Vm&, std::vector<std::pair<uint32_t, std::string>>& keys) {
  auto hidden = [&](uint32_t i) { return !flags_.empty() && (ElementFlags(i) & kDontEnum); };
  for (size_t i = 0; i < dense_.size(); ++i)
    if (seq_[i] && !hidden(static_cast<uint32_t>(i))) keys.emplace_back(seq_[i], std::to_string(i));
  for (const auto& [i, e] : sparse_)
    if (!hidden(i)) keys.emplace_back(e.seq, std::to_string(i));
}

void ArrayObject::Trace(Tracer& t) {
  Object::Trace(t);
  for (const Value& v : dense_) v.Trace(t);
  for (const auto& [i, e] : sparse_) e.v.Trace(t);
}

size_t ArrayObject::Footprint() const {
  return Object::Footprint() + dense_.capacity() * sizeof(Value) + seq_.capacity() * sizeof(uint32_t) +
         sparse_.size() * 56 + flags_.size() * 48;
}

}  // namespace lumadex::swf::avm1
