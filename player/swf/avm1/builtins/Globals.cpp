// The global functions: number parsing, escape/unescape, timers, ASSetPropFlags and the
// player's version.
#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <limits>

#include "player/swf/avm1/Text.h"
#include "player/swf/avm1/builtins/Builtins.h"
#include "player/swf/display/Runtime.h"

namespace lumadex::swf::avm1 {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

int DigitValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'z') return c - 'a' + 10;
  if (c >= 'A' && c <= 'Z') return c - 'A' + 10;
  return 99;
}

// parseInt as Flash does it. Without a radix, "0x" at the very start means hexadecimal
// and a string that is wholly [sign]0 and octal digits is octal; after "0x" come optional
// white space and a sign. A sign straight before "0x" is dropped together with the "0",
// so the digits start at the 'x' (NaN in base 10). Elsewhere white space and a sign
// lead the digits.
Value ParseInt(Vm& vm, Value, Args args) {
  if (args.empty()) return Value();
  std::string s = vm.ToString(args[0]);
  if (vm.Throwing()) return Value();
  int radix = 0;  // none given
  if (args.size() > 1) {
    radix = IntArg(vm, args[1]);
    if (vm.Throwing()) return Value();
    if (radix < 2 || radix > 36) return Value::Number(kNaN);
  }
  auto isX = [&](size_t i) { return i < s.size() && (s[i] == 'x' || s[i] == 'X'); };
  auto isSign = [&](size_t i) { return i < s.size() && (s[i] == '-' || s[i] == '+'); };
  size_t i = 0;
  bool neg = false;
  auto spaceAndSign = [&] {
    while (i < s.size() && IsSpace(s[i])) ++i;
    if (isSign(i)) neg = s[i++] == '-';
  };
  if (!s.empty() && s[0] == '0' && isX(1)) {
    i = 2;
    if (!radix) radix = 16;
    spaceAndSign();
  } else if (isSign(0) && s.size() > 1 && s[1] == '0' && isX(2)) {
    i = 2;
  } else {
    if (!radix) {
      size_t k = isSign(0) ? 1 : 0;
      bool octal = k < s.size() && s[k] == '0';
      for (size_t m = k; octal && m < s.size(); ++m) octal = s[m] >= '0' && s[m] <= '7';
      if (octal) radix = 8;
    }
    spaceAndSign();
  }
  if (!radix) radix = 10;
  double v = 0;
  bool any = false;
  for (; i < s.size(); ++i) {
    int d = DigitValue(s[i]);
    if (d >= radix) break;
    v = v * radix + d;
    any = true;
  }
  vm.Charge(s.size() / 64);
  if (!any) return Value::Number(kNaN);
  return Value::Number(neg ? -v : v);
}

Value ParseFloat(Vm& vm, Value, Args args) {
  std::string s = vm.ToString(args[0]);
  size_t i = 0;
  while (i < s.size() && IsSpace(s[i])) ++i;
  size_t start = i, k = i;
  if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
  bool any = false;
  while (k < s.size() && s[k] >= '0' && s[k] <= '9') ++k, any = true;
  if (k < s.size() && s[k] == '.') {
    ++k;
    while (k < s.size() && s[k] >= '0' && s[k] <= '9') ++k, any = true;
  }
  if (!any) return Value::Number(kNaN);
  if (k < s.size() && (s[k] == 'e' || s[k] == 'E')) {
    size_t e = k + 1;
    if (e < s.size() && (s[e] == '+' || s[e] == '-')) ++e;
    size_t digits = e;
    while (e < s.size() && s[e] >= '0' && s[e] <= '9') ++e;
    if (e > digits) k = e;
  }
  return Value::Number(std::strtod(s.substr(start, k - start).c_str(), nullptr));
}

// A missing argument is NaN here (an undefined one follows the version's conversion).
double NumberArg(Vm& vm, Args args) { return args.empty() ? kNaN : vm.ToNumber(args[0]); }
Value IsNaN(Vm& vm, Value, Args args) { return Value::Bool(std::isnan(NumberArg(vm, args))); }
Value IsFinite(Vm& vm, Value, Args args) { return Value::Bool(std::isfinite(NumberArg(vm, args))); }

// The global trace function (not the Trace action compilers emit; Flash's start-up
// script defines it from the native table).
Value TraceFn(Vm& vm, Value, Args args) {
  std::string line = args[0].IsUndefined() ? "undefined" : vm.ToString(args[0]);
  // The trace log ends a line at each carriage return as at each line feed.
  std::replace(line.begin(), line.end(), '\r', '\n');
  if (!vm.Throwing()) vm.host().Trace(line);
  return Value();
}

Value Escape(Vm& vm, Value, Args args) {
  std::string s = vm.ToString(args[0]);
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (unsigned char c : s) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      out += static_cast<char>(c);
    } else {
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return vm.Str(out);
}

Value Unescape(Vm& vm, Value, Args args) {
  std::string s = vm.ToString(args[0]);
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] == '%' && i + 2 < s.size() && DigitValue(s[i + 1]) < 16 && DigitValue(s[i + 2]) < 16) {
      out += static_cast<char>(DigitValue(s[i + 1]) * 16 + DigitValue(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return vm.Str(out);
}

Value GetTimer(Vm& vm, Value, Args) { return Value::Number(std::floor(vm.host().TimerMs())); }

// setInterval(fn, ms, args...) or setInterval(object, "method", ms, args...).
Value AddTimer(Vm& vm, Args args, bool once) {
  Runtime* rt = Runtime::Of(vm);
  if (!rt || args.size() < 2) return Value();
  Object* first = args[0].AsObject();
  if (!first) return Value();
  if (first->Kind() == ObjectKind::kFunction) {
    std::vector<Value> rest(args.begin() + 2, args.end());
    return Value::Number(rt->AddTimer(nullptr, args[0], "", vm.ToNumber(args[1]), rest, once));
  }
  if (args.size() < 3) return Value();
  std::vector<Value> rest(args.begin() + 3, args.end());
  std::string method = vm.ToString(args[1]);
  const double interval = vm.ToNumber(args[2]);
  return Value::Number(rt->AddTimer(first, Value(), method, interval, rest, once));
}

Value SetInterval(Vm& vm, Value, Args args) { return AddTimer(vm, args, false); }
Value SetTimeout(Vm& vm, Value, Args args) { return AddTimer(vm, args, true); }

Value ClearTimer(Vm& vm, Value, Args args) {
  Runtime* rt = Runtime::Of(vm);
  if (rt && !args.empty()) rt->RemoveTimer(IntArg(vm, args[0]));
  return Value();
}

Value GetVersion(Vm& vm, Value, Args) { return vm.Str("WIN 8,0,22,0"); }

Value AsSetPropFlags(Vm& vm, Value, Args args) {
  Object* o = args[0].AsObject();
  if (!o) return Value();
  // The flags convert in order (valueOf may run for each).
  const auto set = static_cast<uint16_t>(IntArg(vm, args[2]));
  const auto clear = static_cast<uint16_t>(IntArg(vm, args[3]));
  SetPropFlags(vm, o, args[1], set, clear);
  return Value();
}

Value UpdateAfterEvent(Vm&, Value, Args) { return Value(); }

}  // namespace

int32_t IntArg(Vm& vm, const Value& v) { return Vm::ToInt32(vm.ToNumber(v)); }

Object* NewProto(Vm& vm, std::string_view name, Object* parent) {
  Object* p = vm.NewObject(parent ? parent : vm.realm().objectProto);
  vm.realm().protos[std::string(name)] = p;
  return p;
}

void SetPropFlags(Vm& vm, Object* o, const Value& names, uint16_t set, uint16_t clear) {
  std::vector<std::string> list;
  // Null names every property; anything else is converted to text ("a,b"), undefined too.
  bool all = names.IsNull();
  if (ArrayObject* arr = AsArray(names)) {
    for (const Value& v : arr->Elements()) list.push_back(vm.ToString(v));
  } else if (!all) {
    std::string s = vm.ToString(names);
    size_t start = 0;
    while (start <= s.size()) {
      size_t comma = s.find(',', start);
      if (comma == std::string::npos) comma = s.size();
      list.push_back(s.substr(start, comma - start));
      start = comma + 1;
    }
  }
  const bool cs = vm.CaseSensitive();
  for (Property& p : o->Properties()) {
    bool hit = all;
    for (const auto& n : list)
      if (cs ? n == p.name : EqualsFolded(n, p.name)) hit = true;
    if (hit) p.flags = static_cast<uint16_t>((p.flags & ~clear) | set);
  }
  // An array's elements take flags by their index names too.
  if (ArrayObject* arr = o->Kind() == ObjectKind::kArray ? static_cast<ArrayObject*>(o) : nullptr) {
    auto apply = [&](uint32_t i) {
      arr->SetElementFlags(i, static_cast<uint16_t>((arr->ElementFlags(i) & ~clear) | set));
    };
    if (all) {
      vm.Charge(arr->Length());
      for (uint32_t i = 0; i < arr->Length() && !vm.BudgetSpent(); ++i) apply(i);
    } else {
      for (const auto& n : list)
        if (uint32_t i; ArrayObject::ParseIndex(n, i)) apply(i);
    }
  }
}

void InstallGlobals(Vm& vm) {
  Object* g = vm.global();
  struct {
    const char* name;
    NativeFn fn;
  } fns[] = {{"parseInt", ParseInt},       {"parseFloat", ParseFloat},     {"isNaN", IsNaN},
             {"isFinite", IsFinite},       {"escape", Escape},             {"unescape", Unescape},
             {"getTimer", GetTimer},       {"setInterval", SetInterval},   {"clearInterval", ClearTimer},
             {"setTimeout", SetTimeout},   {"clearTimeout", ClearTimer},   {"getVersion", GetVersion},
             {"ASSetPropFlags", AsSetPropFlags}, {"updateAfterEvent", UpdateAfterEvent},
             {"trace", TraceFn}};
  for (const auto& f : fns) vm.DefineMethod(g, f.name, f.fn);
  g->Define("NaN", Value::Number(kNaN), kDontEnum | kDontDelete);
  g->Define("Infinity", Value::Number(std::numeric_limits<double>::infinity()), kDontEnum | kDontDelete);
  g->Define("$version", vm.Str("WIN 8,0,22,0"), kDontEnum);
}

}  // namespace lumadex::swf::avm1
