// Math.
#include <cmath>
#include <limits>

#include "player/swf/avm1/builtins/Builtins.h"
#include "player/swf/display/Runtime.h"

namespace lumadex::swf::avm1 {

namespace {

constexpr double kNaN = std::numeric_limits<double>::quiet_NaN();

// Every Math function takes its first two arguments as numbers, in order, before it
// acts (Flash converts both even for one-argument functions, and no more even for min
// and max); a missing one is NaN.
struct Operands {
  double a = kNaN, b = kNaN;
  size_t count = 0;
};

bool Take(Vm& vm, Args args, Operands& out) {
  out.count = args.size();
  if (!args.empty()) out.a = vm.ToNumber(args[0]);
  if (vm.Throwing()) return false;
  if (args.size() > 1) out.b = vm.ToNumber(args[1]);
  return !vm.Throwing();
}

template <double (*F)(double)>
Value Unary(Vm& vm, Value, Args args) {
  Operands o;
  if (!Take(vm, args, o)) return Value();
  return Value::Number(F(o.a));
}

template <double (*F)(double, double)>
Value Binary(Vm& vm, Value, Args args) {
  Operands o;
  if (!Take(vm, args, o)) return Value();
  return Value::Number(F(o.a, o.b));
}

double Round(double d) { return std::floor(d + 0.5); }
double Atan2(double y, double x) { return std::atan2(y, x); }
double Pow(double x, double y) { return std::pow(x, y); }

// min and max of nothing are the infinities; of one number, NaN (the missing second).
Value Max(Vm& vm, Value, Args args) {
  Operands o;
  if (!Take(vm, args, o)) return Value();
  if (o.count == 0) return Value::Number(-std::numeric_limits<double>::infinity());
  if (std::isnan(o.a) || std::isnan(o.b)) return Value::Number(kNaN);
  return Value::Number(o.a > o.b ? o.a : o.b);
}

Value Min(Vm& vm, Value, Args args) {
  Operands o;
  if (!Take(vm, args, o)) return Value();
  if (o.count == 0) return Value::Number(std::numeric_limits<double>::infinity());
  if (std::isnan(o.a) || std::isnan(o.b)) return Value::Number(kNaN);
  return Value::Number(o.a < o.b ? o.a : o.b);
}

Value Random(Vm& vm, Value, Args args) {
  Operands o;
  if (!Take(vm, args, o)) return Value();
  Runtime* rt = Runtime::Of(vm);
  uint32_t r = rt ? rt->Random() : 0;
  return Value::Number(static_cast<double>(r) / 4294967296.0);
}

}  // namespace

void InstallMath(Vm& vm) {
  Object* math = vm.NewObject();
  vm.global()->Define("Math", Value::Obj(math), kDontEnum);
  // Math's functions are hidden, fixed and read-only, as its constants.
  struct {
    const char* name;
    NativeFn fn;
  } fns[] = {{"abs", Unary<std::fabs>},   {"acos", Unary<std::acos>}, {"asin", Unary<std::asin>},
             {"atan", Unary<std::atan>},  {"ceil", Unary<std::ceil>}, {"cos", Unary<std::cos>},
             {"exp", Unary<std::exp>},    {"floor", Unary<std::floor>}, {"log", Unary<std::log>},
             {"round", Unary<Round>},     {"sin", Unary<std::sin>},   {"sqrt", Unary<std::sqrt>},
             {"tan", Unary<std::tan>},    {"atan2", Binary<Atan2>},   {"pow", Binary<Pow>},
             {"max", Max},                {"min", Min},               {"random", Random}};
  for (const auto& f : fns) vm.DefineMethod(math, f.name, f.fn, kDontDelete | kReadOnly);
  const std::pair<const char*, double> constants[] = {
      {"E", 2.718281828459045},    {"LN10", 2.302585092994046},   {"LN2", 0.6931471805599453},
      {"LOG10E", 0.4342944819032518}, {"LOG2E", 1.4426950408889634}, {"PI", 3.141592653589793},
      {"SQRT1_2", 0.7071067811865476}, {"SQRT2", 1.4142135623730951}};
  for (const auto& [name, v] : constants) math->Define(name, Value::Number(v), kDontEnum | kDontDelete | kReadOnly);
}

}  // namespace lumadex::swf::avm1
