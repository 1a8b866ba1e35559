// Array: construction and every method of Flash 8's Array, sort and sortOn with their
// option flags.
#include <algorithm>
#include <cmath>
#include <unordered_set>

#include "base/Text.h"
#include "player/swf/avm1/builtins/Builtins.h"

namespace lumadex::swf::avm1 {

namespace {

// Gives scripts the Array class on top of ArrayObject: InstallArray registers the prototype, the
// constructor and the native methods that the script then calls. A method first turns self into an
// ArrayObject, and apart from toString and the constructor it answers undefined when that fails.
// Shift, splice, reverse and the sorts edit a copy of the elements and hand it back with Assign.
// Sort and sortOn share one path: they build a comparator over indices, SortIndices orders the
// indices, and FinishSort applies the remaining flags and writes the array or returns the indices.
// Work that grows with the array is charged to the VM's budget.
enum SortFlag : int32_t {
  kCaseInsensitive = 1,
  kDescending = 2,
  kUniqueSort = 4,
  kReturnIndexedArray = 8,
  kNumeric = 16,
};

// Arrays being turned into text right now: an array that holds itself prints empty there
// instead of recursing for ever.
std::unordered_set<const Object*>& Joining() {
  // One set serves the whole process; an array is in it only while its own Join is running.
  static std::unordered_set<const Object*> s;
  return s;
}

// Fills a new array from the constructor's arguments: a single whole number is the
// length (a negative one too), anything else the elements.
void Fill(ArrayObject* a, Args args) {
  if (args.size() == 1 && args[0].IsNumber()) {
    double n = args[0].n;
    // The upper bound is exclusive because 4294967296 no longer fits the uint32_t cast. NaN and
    // fractions fail both range tests and become an element, so 3 gives length 3 while 2.5 gives
    // one element holding 2.5.
    if (n >= 0 && n == std::floor(n) && n < 4294967296.0) a->SetLength(static_cast<uint32_t>(n));
    else if (n < 0 && n == std::floor(n) && n >= -2147483648.0) a->SetNegativeLength(static_cast<int32_t>(n));
    else a->Push(args[0]);
    return;
  }
  a->Assign(std::vector<Value>(args.begin(), args.end()));
}

Value ArrayCall(Vm& vm, Value, Args args) {
  ArrayObject* a = vm.NewArray();
  Fill(a, args);
  return Value::Obj(a);
}

// When self is already an ArrayObject, as the allocator registered in InstallArray makes it, it is
// filled in place. Any other self falls back to the plain call, which returns a fresh array.
Value ArrayConstruct(Vm& vm, Value self, Args args) {
  ArrayObject* a = AsArray(self);
  if (!a) return ArrayCall(vm, self, args);
  Fill(a, args);
  return self;
}

std::string Join(Vm& vm, ArrayObject* a, const std::string& sep) {
  // A failed insert means this array is already being joined further up the stack. With a = [1, a]
  // the inner call returns an empty string and the result is "1,".
  if (!Joining().insert(a).second) return "";
  std::string out;
  uint32_t n = a->Length();
  vm.Charge(n);
  // Converting an element can run script, so the loop stops once that script throws or the VM
  // aborts. It leaves by the loop condition or a break, not a return, so that the erase below
  // still runs; otherwise the array would print empty from then on.
  for (uint32_t i = 0; i < n && !vm.Throwing() && !vm.aborting; ++i) {
    if (i) out += sep;
    out += vm.ToString(a->Get(i));
    // Caps the text at about 64 MiB. The test follows the append, so the last element may carry it
    // past that.
    if (out.size() > (64u << 20)) break;
  }
  Joining().erase(a);
  return out;
}

Value JoinMethod(Vm& vm, Value self, Args args) {
  ArrayObject* a = AsArray(self);
  if (!a) return Value();
  std::string sep = args.empty() || args[0].IsUndefined() ? "," : vm.ToString(args[0]);
  return vm.Str(Join(vm, a, sep));
}

Value ToStringMethod(Vm& vm, Value self, Args) {
  ArrayObject* a = AsArray(self);
  if (!a) return vm.Str("[object Object]");
  return vm.Str(Join(vm, a, ","));
}

Value Push(Vm& vm, Value self, Args args) {
  ArrayObject* a = AsArray(self);
  if (!a) return Value();
  vm.Charge(args.size());
  for (const Value& v : args) a->Push(v);
  return Value::Number(a->Length());
}

Value Pop(Vm&, Value self, Args) {
  ArrayObject* a = AsArray(self);
  if (!a || a->Length() == 0) return Value();
  Value v = a->Get(a->Length() - 1);
  a->SetLength(a->Length() - 1);
  return v;
}

Value Shift(Vm& vm, Value self, Args) {
  ArrayObject* a = AsArray(self);
  if (!a || a->Length() == 0) return Value();
  // Removing the first element moves all the others, so the cost is linear in the length and is
  // charged as such.
  std::vector<Value> e = a->Elements();
  vm.Charge(e.size());
  Value first = e.front();
  e.erase(e.begin());
  a->Assign(e);
  return first;
}

Value Unshift(Vm& vm, Value self, Args args) {
  ArrayObject* a = AsArray(self);
  if (!a) return Value();
  // Element by element from the end, as property assignments and deletes: each element
  // moves up (a hole becomes an undefined element), its old slot is deleted unless it
  // may not be, and the new values take the first slots unless they are read-only. An
  // element that is recreated so enumerates after the others and loses its flags.
  const uint32_t len = a->Length();
  // Limits the new elements so that len + n stays within 0xFFFFFFFE and the index sums below do
  // not wrap.
  const uint32_t n = static_cast<uint32_t>(std::min<size_t>(args.size(), 0xFFFFFFFEu - len));
  vm.Charge(static_cast<uint64_t>(len) + n);
  // Checked before the first move, so that running out of budget leaves the array as it was rather
  // than half shifted.
  if (vm.BudgetSpent()) return Value();
  if (n) {
    // Going down from the end means a slot is read before anything is stored over it. For [a, b]
    // and one new value, b goes to slot 2, then a to slot 1, and slot 0 is free for the value.
    for (uint32_t i = len; i-- > 0;) {
      a->Store(i + n, a->Get(i));
      a->Delete(i);
    }
  }
  for (uint32_t j = 0; j < n; ++j) a->Store(j, args[j]);
  a->SetLength(len + n);
  return Value::Number(a->Length());
}

// An index argument: negative counts from the end; clamped to 0..len.
uint32_t Clamp(Vm& vm, const Value& v, uint32_t len, uint32_t otherwise) {
  if (v.IsUndefined()) return otherwise;
  double d = vm.ToNumber(v);
  if (std::isnan(d)) return 0;
  // Clamping is done on the double, so infinite or huge values are in range before the cast. With
  // len 5, -2 gives 3, -9 gives 0, 7.9 gives 5 and NaN gives 0.
  d = std::trunc(d);
  if (d < 0) d = std::max(0.0, len + d);
  return static_cast<uint32_t>(std::min<double>(d, len));
}

Value Slice(Vm& vm, Value self, Args args) {
  ArrayObject* a = AsArray(self);
  if (!a) return Value();
  uint32_t len = a->Length();
  // A missing end means the length. When from is not below to, the loop does not run and the
  // result is an empty array.
  uint32_t from = Clamp(vm, args[0], len, 0), to = Clamp(vm, args[1], len, len);
  std::vector<Value> out;
  for (uint32_t i = from; i < to; ++i) out.push_back(a->Get(i));
  vm.Charge(out.size());
  return Value::Obj(vm.NewArray(out));
}

Value Splice(Vm& vm, Value self, Args args) {
  ArrayObject* a = AsArray(self);
  if (!a || args.empty()) return Value();
  std::vector<Value> e = a->Elements();
  uint32_t len = static_cast<uint32_t>(e.size());
  uint32_t start = Clamp(vm, args[0], len, 0);
  // With no second argument everything from start onwards is removed.
  uint32_t count = len - start;
  if (args.size() >= 2) {
    double d = vm.ToNumber(args[1]);
    // The cap at len - start keeps the iterator ranges below inside the copy; NaN and negative
    // counts remove nothing.
    count = std::isnan(d) || d < 0 ? 0 : static_cast<uint32_t>(std::min<double>(d, len - start));
  }
  std::vector<Value> removed(e.begin() + start, e.begin() + start + count);
  e.erase(e.begin() + start, e.begin() + start + count);
  // The insertion comes after the erase, so the new values take the place of the removed ones: [a,
  // b, c, d] with start 1, count 2 and value x becomes [a, x, d], and [b, c] is returned.
  if (args.size() > 2) e.insert(e.begin() + start, args.begin() + 2, args.end());
  vm.Charge(e.size());
  a->Assign(e);
  return Value::Obj(vm.NewArray(removed));
}

Value Concat(Vm& vm, Value self, Args args) {
  ArrayObject* a = AsArray(self);
  if (!a) return Value();
  std::vector<Value> out = a->Elements();
  for (const Value& v : args) {
    // An array argument is opened one level only; an array inside it is appended as a single
    // element.
    if (ArrayObject* other = AsArray(v)) {
      std::vector<Value> e = other->Elements();
      out.insert(out.end(), e.begin(), e.end());
    } else {
      out.push_back(v);
    }
  }
  vm.Charge(out.size());
  return Value::Obj(vm.NewArray(out));
}

Value Reverse(Vm& vm, Value self, Args) {
  ArrayObject* a = AsArray(self);
  if (!a) return Value();
  std::vector<Value> e = a->Elements();
  vm.Charge(e.size());
  std::reverse(e.begin(), e.end());
  a->Assign(e);
  return self;
}

// Compares two values by the sort flags; <0, 0, >0.
int CompareByFlags(Vm& vm, const Value& x, const Value& y, int32_t flags) {
  // Numeric comparison takes precedence, and the case flag is then ignored. Numerically 9 comes
  // before 10, while as text "10" comes before "9". NaN goes after the numbers, and two NaNs count
  // as equal, which keeps the order consistent.
  if (flags & kNumeric) {
    double a = vm.ToNumber(x), b = vm.ToNumber(y);
    if (std::isnan(a) || std::isnan(b)) {
      if (std::isnan(a) && std::isnan(b)) return 0;
      return std::isnan(a) ? 1 : -1;
    }
    return a < b ? -1 : a > b ? 1 : 0;
  }
  std::string a = vm.ToString(x), b = vm.ToString(y);
  if (flags & kCaseInsensitive) {
    a = base::LowerAscii(a);
    b = base::LowerAscii(b);
  }
  return a.compare(b) < 0 ? -1 : a.compare(b) > 0 ? 1 : 0;
}

// Sorts `order` (indices into values) by `cmp`; false when the comparator threw.
template <class Cmp>
bool SortIndices(Vm& vm, std::vector<uint32_t>& order, Cmp cmp) {
  vm.Charge(order.size() * 4);
  bool failed = false;
  std::stable_sort(order.begin(), order.end(), [&](uint32_t i, uint32_t j) {
    // A sort cannot be left halfway, so after a failure the remaining comparisons answer false at
    // once and no more script runs. Callers then discard the order and leave the array alone.
    if (failed) return false;
    int c = cmp(i, j);
    if (vm.Throwing() || vm.aborting) failed = true;
    return c < 0;
  });
  return !failed;
}

// Puts the sorted result in place, or returns the index array (RETURNINDEXEDARRAY); 0 when
// UNIQUESORT found equal elements.
Value FinishSort(Vm& vm, ArrayObject* a, const std::vector<Value>& values, std::vector<uint32_t>& order, int32_t flags,
                 const std::function<int(uint32_t, uint32_t)>& cmp) {
  if (flags & kUniqueSort) {
    // Equal elements are neighbours once sorted, so comparing adjacent pairs is enough. This runs
    // before anything is written, so the array keeps its old order when 0 is returned.
    for (size_t k = 1; k < order.size(); ++k)
      if (cmp(order[k - 1], order[k]) == 0) return Value::Number(0);
  }
  // Descending is the ascending order turned round, which also reverses the order among equal
  // elements. For [3, 1, 2] compared numerically the order 1, 2, 0 becomes 0, 2, 1, and those
  // indices are the result if the index array is asked for.
  if (flags & kDescending) std::reverse(order.begin(), order.end());
  if (flags & kReturnIndexedArray) {
    std::vector<Value> idx;
    for (uint32_t i : order) idx.push_back(Value::Number(i));
    return Value::Obj(vm.NewArray(idx));
  }
  std::vector<Value> sorted;
  for (uint32_t i : order) sorted.push_back(values[i]);
  a->Assign(sorted);
  return Value::Obj(a);
}

Value Sort(Vm& vm, Value self, Args args) {
  ArrayObject* a = AsArray(self);
  if (!a) return Value();
  Value fn;
  int32_t flags = 0;
  size_t k = 0;
  // The flags are the second argument after a comparison function and the first without one. With
  // a function, the numeric and case flags have no effect, since only FinishSort looks at the
  // flags.
  if (args[0].IsObject() && args[0].o->Kind() == ObjectKind::kFunction) {
    fn = args[0];
    k = 1;
  }
  if (args.size() > k) flags = IntArg(vm, args[k]);
  std::vector<Value> values = a->Elements();
  // Indices are sorted instead of values, so the array stays untouched until FinishSort and the
  // original positions are at hand for an index result.
  std::vector<uint32_t> order(values.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  std::function<int(uint32_t, uint32_t)> cmp;
  if (fn.IsObject()) {
    cmp = [&](uint32_t i, uint32_t j) {
      Value pair[2] = {values[i], values[j]};
      double r = vm.ToNumber(vm.Call(fn, Value(), Args(pair, 2)));
      // A NaN result fails both tests and counts as equal.
      return r < 0 ? -1 : r > 0 ? 1 : 0;
    };
  } else {
    cmp = [&](uint32_t i, uint32_t j) { return CompareByFlags(vm, values[i], values[j], flags); };
  }
  if (!SortIndices(vm, order, cmp)) return Value();
  return FinishSort(vm, a, values, order, flags, cmp);
}

Value SortOn(Vm& vm, Value self, Args args) {
  ArrayObject* a = AsArray(self);
  if (!a || args.empty()) return Value();
  std::vector<std::string> fields;
  std::vector<int32_t> fieldFlags;
  if (ArrayObject* names = AsArray(args[0])) {
    for (const Value& v : names->Elements()) fields.push_back(vm.ToString(v));
  } else {
    fields.push_back(vm.ToString(args[0]));
  }
  int32_t flags = 0;
  if (ArrayObject* fl = AsArray(args[1])) {
    for (const Value& v : fl->Elements()) fieldFlags.push_back(IntArg(vm, v));
    // A flag list whose length differs from the field list is dropped whole, and the sort runs
    // with flags 0. This also keeps fieldFlags[f] in range in the comparator.
    if (fieldFlags.size() != fields.size()) fieldFlags.clear();
  } else if (!args[1].IsUndefined()) {
    flags = IntArg(vm, args[1]);
  }
  std::vector<Value> values = a->Elements();
  std::vector<uint32_t> order(values.size());
  for (uint32_t i = 0; i < order.size(); ++i) order[i] = i;
  auto field = [&](uint32_t i, const std::string& f) {
    Object* o = values[i].AsObject();
    // An element that is not an object compares as if the field were undefined.
    return o ? vm.GetProperty(o, f) : Value();
  };
  std::function<int(uint32_t, uint32_t)> cmp = [&](uint32_t i, uint32_t j) {
    for (size_t f = 0; f < fields.size(); ++f) {
      int32_t fl = fieldFlags.empty() ? flags : fieldFlags[f];
      int c = CompareByFlags(vm, field(i, fields[f]), field(j, fields[f]), fl);
      // With a flag per field the direction can differ between fields, so it is applied here.
      // Flags 16 and 18 sort numerically ascending by the first field and break ties by the
      // second, descending.
      if (!fieldFlags.empty() && (fl & kDescending)) c = -c;
      if (c) return c;
    }
    return 0;
  };
  if (!SortIndices(vm, order, cmp)) return Value();
  // Directions per field are already in the comparator, so the descending flag is masked out to
  // keep FinishSort from reversing the whole result again.
  return FinishSort(vm, a, values, order, fieldFlags.empty() ? flags : (flags & ~kDescending), cmp);
}

}  // namespace

void InstallArray(Vm& vm) {
  Realm& r = vm.realm();
  r.arrayProto = vm.heap().New<ArrayObject>(r.objectProto);
  // Objects allocated for this prototype are real ArrayObjects, which is what lets ArrayConstruct
  // fill self in place.
  r.allocators.emplace_back(r.arrayProto, [](Vm& v, Object* proto) -> Object* {
    return v.heap().New<ArrayObject>(proto);
  });
  Object* proto = r.arrayProto;
  r.arrayCtor = vm.DefineClass(vm.global(), "Array", ArrayCall, ArrayConstruct, proto);
  struct {
    const char* name;
    NativeFn fn;
  } methods[] = {{"push", Push},     {"pop", Pop},       {"shift", Shift},     {"unshift", Unshift},
                 {"slice", Slice},   {"splice", Splice}, {"concat", Concat},   {"join", JoinMethod},
                 {"reverse", Reverse}, {"sort", Sort},   {"sortOn", SortOn},   {"toString", ToStringMethod}};
  for (const auto& m : methods) vm.DefineMethod(proto, m.name, m.fn);
  const std::pair<const char*, int> constants[] = {{"CASEINSENSITIVE", kCaseInsensitive}, {"DESCENDING", kDescending},
                                                   {"UNIQUESORT", kUniqueSort}, {"RETURNINDEXEDARRAY", kReturnIndexedArray},
                                                   {"NUMERIC", kNumeric}};
  for (const auto& [name, v] : constants)
    r.arrayCtor->Define(name, Value::Number(v), kDontEnum | kDontDelete | kReadOnly);
}

}  // namespace lumadex::swf::avm1
