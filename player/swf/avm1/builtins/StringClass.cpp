// String: the methods of string values and String objects, indexed in UTF-16 units as Flash
// indexes them.
#include <algorithm>
#include <cmath>

#include "player/swf/avm1/Text.h"
#include "player/swf/avm1/builtins/Boxed.h"
#include "player/swf/avm1/builtins/Builtins.h"

namespace lumadex::swf::avm1 {

namespace {

// A String object gives the text in its box, without a call to any toString a script put on it;
// any other self is converted, so these methods work on other values too. Each call makes its own
// UTF-16 copy, which callers may change freely.
std::u16string This(Vm& vm, const Value& self) {
  if (Object* o = self.AsObject(); o && o->Kind() == ObjectKind::kString)
    return ToUtf16(static_cast<BoxedObject*>(o)->value.AsString());
  return ToUtf16(vm.ToString(self));
}

Value Out(Vm& vm, const std::u16string& s) { return vm.Str(FromUtf16(s)); }

// NaN becomes 0 and fractions are cut towards zero, -1.7 to -1. Infinities pass through, so
// callers must check or clamp the result as a double before casting it to size_t.
double Num(Vm& vm, const Value& v) {
  double d = vm.ToNumber(v);
  return std::isnan(d) ? 0 : std::trunc(d);
}

// String(x) called as a function gives a plain string, not an object. No argument gives the empty
// string, while an explicit undefined goes through the usual conversion.
Value StringCall(Vm& vm, Value, Args args) {
  if (args.empty()) return Value::Str(vm.Empty());
  return vm.ToStringValue(args[0]);
}

Value StringConstruct(Vm& vm, Value self, Args args) {
  Value s = args.empty() ? Value::Str(vm.Empty()) : vm.ToStringValue(args[0]);
  // A self that is already a String box, such as the allocator in InstallString makes, is filled
  // in place and keeps its identity and prototype. Any other self gets a new object.
  if (Object* o = self.AsObject(); o && o->Kind() == ObjectKind::kString) {
    static_cast<BoxedObject*>(o)->value = s;
    return self;
  }
  return Value::Obj(vm.ToObject(s));
}

Value ValueOf(Vm& vm, Value self, Args) {
  if (Object* o = self.AsObject(); o && o->Kind() == ObjectKind::kString) return static_cast<BoxedObject*>(o)->value;
  return vm.ToStringValue(self);
}

Value CharAt(Vm& vm, Value self, Args args) {
  std::u16string s = This(vm, self);
  double i = Num(vm, args[0]);
  if (i < 0 || i >= static_cast<double>(s.size())) return Value::Str(vm.Empty());
  return Out(vm, s.substr(static_cast<size_t>(i), 1));
}

Value CharCodeAt(Vm& vm, Value self, Args args) {
  std::u16string s = This(vm, self);
  double i = Num(vm, args[0]);
  // Out of range gives NaN here, where charAt gives the empty string.
  if (i < 0 || i >= static_cast<double>(s.size())) return Value::Number(NAN);
  return Value::Number(s[static_cast<size_t>(i)]);
}

Value Concat(Vm& vm, Value self, Args args) {
  // No index is needed, so the arguments are joined in the VM's own string form without a trip
  // through UTF-16.
  std::string s = FromUtf16(This(vm, self));
  for (const Value& v : args) s += vm.ToString(v);
  return vm.Str(std::move(s));
}

Value FromCharCode(Vm& vm, Value, Args args) {
  std::u16string s;
  for (const Value& v : args) {
    // Codes wrap to 16 bits: 65601 gives 65, "A", and 65536 gives 0, which ends the string just as
    // a plain 0 does.
    uint32_t c = Vm::ToUint32(vm.ToNumber(v)) & 0xFFFF;
    if (c == 0) break;  // a zero ends the string, as in Flash
    s += static_cast<char16_t>(c);
  }
  return Out(vm, s);
}

Value IndexOf(Vm& vm, Value self, Args args) {
  std::u16string s = This(vm, self);
  std::u16string needle = ToUtf16(vm.ToString(args[0]));
  double from = args.size() > 1 ? Num(vm, args[1]) : 0;
  if (from < 0) from = 0;
  // A start past the end finds only the empty needle, reported at the string's length. Returning
  // here also keeps a huge or infinite start away from the cast below.
  if (from > static_cast<double>(s.size())) return Value::Number(needle.empty() ? static_cast<double>(s.size()) : -1);
  size_t at = s.find(needle, static_cast<size_t>(from));
  return Value::Number(at == std::u16string::npos ? -1 : static_cast<double>(at));
}

Value LastIndexOf(Vm& vm, Value self, Args args) {
  std::u16string s = This(vm, self);
  std::u16string needle = ToUtf16(vm.ToString(args[0]));
  // Without a second argument the search begins at the very end.
  size_t from = std::u16string::npos;
  if (args.size() > 1) {
    double d = Num(vm, args[1]);
    // A negative start finds nothing, not even a match at index 0.
    if (d < 0) return Value::Number(-1);
    from = static_cast<size_t>(std::min<double>(d, static_cast<double>(s.size())));
  }
  size_t at = s.rfind(needle, from);
  return Value::Number(at == std::u16string::npos ? -1 : static_cast<double>(at));
}

Value Slice(Vm& vm, Value self, Args args) {
  std::u16string s = This(vm, self);
  double len = static_cast<double>(s.size());
  // Negative positions count from the end and stop at 0. For "hello", slice(-3, -1) gives from 2
  // and to 4, so "ll".
  auto pos = [&](const Value& v, double otherwise) {
    if (v.IsUndefined()) return otherwise;
    double d = Num(vm, v);
    if (d < 0) d = std::max(0.0, len + d);
    return std::min(d, len);
  };
  double from = pos(args[0], 0), to = pos(args[1], len);
  if (from >= to) return Value::Str(vm.Empty());
  return Out(vm, s.substr(static_cast<size_t>(from), static_cast<size_t>(to - from)));
}

Value Substring(Vm& vm, Value self, Args args) {
  std::u16string s = This(vm, self);
  double len = static_cast<double>(s.size());
  // Unlike in slice, negative positions become 0 and ends in the wrong order are swapped:
  // "hello".substring(4, 1) takes 1 to 4, "ell".
  auto pos = [&](const Value& v, double otherwise) {
    if (v.IsUndefined()) return otherwise;
    return std::clamp(Num(vm, v), 0.0, len);
  };
  double from = pos(args[0], 0), to = pos(args[1], len);
  if (from > to) std::swap(from, to);
  return Out(vm, s.substr(static_cast<size_t>(from), static_cast<size_t>(to - from)));
}

Value Substr(Vm& vm, Value self, Args args) {
  std::u16string s = This(vm, self);
  double len = static_cast<double>(s.size());
  double from = Num(vm, args[0]);
  if (from < 0) from = std::max(0.0, len + from);
  from = std::min(from, len);
  double count = args.size() > 1 && !args[1].IsUndefined() ? Num(vm, args[1]) : len - from;
  if (count < 0) {
    // A negative count counts from the end of the string; reaching the end gives nothing.
    count += len;
    // For "abcdef", substr(1, -3) turns the count into 3 and gives "bcd"; substr(3, -3) also gets
    // 3, but 3 + 3 reaches the end, so the result is empty.
    if (count < 0 || from + count >= len) return Value::Str(vm.Empty());
  }
  count = std::min(count, len - from);
  if (count <= 0) return Value::Str(vm.Empty());
  return Out(vm, s.substr(static_cast<size_t>(from), static_cast<size_t>(count)));
}

Value Split(Vm& vm, Value self, Args args) {
  std::u16string s = This(vm, self);
  ArrayObject* out = vm.NewArray();
  double limit = args.size() > 1 && !args[1].IsUndefined() ? vm.ToNumber(args[1]) : 4294967295.0;
  // Written so that NaN fails it too: NaN, 0 and negative limits give an empty array. The limit is
  // not truncated, so 1.5 still lets a second piece in.
  if (!(limit >= 1)) return Value::Obj(out);
  if (args[0].IsUndefined()) {
    out->Push(Out(vm, s));
    return Value::Obj(out);
  }
  std::u16string sep = ToUtf16(vm.ToString(args[0]));
  vm.Charge(s.size());
  // Handled apart because find would match an empty separator at start each time and never
  // advance. Each UTF-16 unit becomes a piece, so a surrogate pair is split in two, and an empty
  // string gives no pieces.
  if (sep.empty()) {
    for (size_t i = 0; i < s.size() && out->Length() < limit; ++i) out->Push(Out(vm, s.substr(i, 1)));
    return Value::Obj(out);
  }
  size_t start = 0;
  // Empty pieces are kept: "a,,b," split at "," gives "a", "", "b" and "". Once the limit is
  // reached, the rest of the text is dropped.
  while (out->Length() < limit) {
    size_t at = s.find(sep, start);
    if (at == std::u16string::npos) {
      out->Push(Out(vm, s.substr(start)));
      break;
    }
    out->Push(Out(vm, s.substr(start, at - start)));
    start = at + sep.size();
  }
  return Value::Obj(out);
}

// Maps one unit to one unit, so the length never changes; letters outside these Latin, Greek and
// Cyrillic ranges stay as they are. 0xF7 is the division sign and 0x3C2 the final sigma, neither
// with a capital 32 below.
char16_t Upper(char16_t c) {
  if (c >= 'a' && c <= 'z') return static_cast<char16_t>(c - 32);
  if ((c >= 0xE0 && c <= 0xFE && c != 0xF7)) return static_cast<char16_t>(c - 32);
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return static_cast<char16_t>(c - 32);
  if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 32);
  // These Cyrillic letters sit 80 above their capitals, not 32: 0x451 becomes 0x401.
  if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 80);
  return c;
}

// The mirror of Upper. The gaps are 0xD7, the multiplication sign, and 0x3A2, which is unassigned.
char16_t Lower(char16_t c) {
  if (c >= 'A' && c <= 'Z') return static_cast<char16_t>(c + 32);
  if ((c >= 0xC0 && c <= 0xDE && c != 0xD7)) return static_cast<char16_t>(c + 32);
  if (c >= 0x391 && c <= 0x3A9 && c != 0x3A2) return static_cast<char16_t>(c + 32);
  if (c >= 0x410 && c <= 0x42F) return static_cast<char16_t>(c + 32);
  if (c >= 0x400 && c <= 0x40F) return static_cast<char16_t>(c + 80);
  return c;
}

Value ToUpperCase(Vm& vm, Value self, Args) {
  std::u16string s = This(vm, self);
  for (auto& c : s) c = Upper(c);
  return Out(vm, s);
}

Value ToLowerCase(Vm& vm, Value self, Args) {
  std::u16string s = This(vm, self);
  for (auto& c : s) c = Lower(c);
  return Out(vm, s);
}

}  // namespace

void InstallString(Vm& vm) {
  Realm& r = vm.realm();
  // The prototype is itself a String box with empty text, so the methods also work when called on
  // it directly.
  r.stringProto = vm.heap().New<BoxedObject>(r.objectProto, ObjectKind::kString, Value::Str(vm.Empty()));
  r.allocators.emplace_back(r.stringProto, [](Vm& v, Object* proto) -> Object* {
    return v.heap().New<BoxedObject>(proto, ObjectKind::kString, Value::Str(v.Empty()));
  });
  Object* proto = r.stringProto;
  FunctionObject* ctor = vm.DefineClass(vm.global(), "String", StringCall, StringConstruct, proto);
  struct {
    const char* name;
    NativeFn fn;
  } methods[] = {{"valueOf", ValueOf},         {"toString", ValueOf},       {"charAt", CharAt},
                 {"charCodeAt", CharCodeAt},   {"concat", Concat},          {"indexOf", IndexOf},
                 {"lastIndexOf", LastIndexOf}, {"slice", Slice},            {"substring", Substring},
                 {"substr", Substr},           {"split", Split},            {"toUpperCase", ToUpperCase},
                 {"toLowerCase", ToLowerCase}};
  for (const auto& m : methods) vm.DefineMethod(proto, m.name, m.fn);
  // Defined on the constructor, not the prototype, since it builds a string from its arguments and
  // ignores self.
  vm.DefineMethod(ctor, "fromCharCode", FromCharCode);
}

}  // namespace lumadex::swf::avm1
