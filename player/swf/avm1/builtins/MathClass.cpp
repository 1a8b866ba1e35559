// Math.
#include <cmath>
#include <limits>

#include "player/swf/avm1/builtins/Builtins.h"
#include "player/swf/display/Runtime.h"

namespace lumadex::swf::avm1 {

namespace {

// Every argument is converted (valueOf runs for each), the first one is used.
template <double (*F)(double)>
Value Unary(Vm& vm, Value, Args args) {
  // With no argument the result is NaN and F never runs.
  if (args.empty()) return Value::Number(std::numeric_limits<double>::quiet_NaN());
  double first = vm.ToNumber(args[0]);
  // The extra values are thrown away; the calls stay because a script's valueOf may have side
  // effects, and all of them finish before F runs.
  for (size_t i = 1; i < args.size(); ++i) vm.ToNumber(args[i]);
  return Value::Number(F(first));
}

// Halves go towards positive infinity: 2.5 gives 3, but -2.5 gives floor(-2.0) = -2, where
// std::round would give -3.
double Round(double d) { return std::floor(d + 0.5); }

Value Atan2(Vm& vm, Value, Args args) {
  // A lone argument is not converted, so its valueOf does not run.
  if (args.size() < 2) return Value::Number(std::numeric_limits<double>::quiet_NaN());
  // Declarators are evaluated left to right, so y converts before x; as arguments of one call
  // their order would be unspecified.
  double y = vm.ToNumber(args[0]), x = vm.ToNumber(args[1]);
  for (size_t i = 2; i < args.size(); ++i) vm.ToNumber(args[i]);
  return Value::Number(std::atan2(y, x));
}

Value Pow(Vm& vm, Value, Args args) {
  if (args.size() < 2) return Value::Number(std::numeric_limits<double>::quiet_NaN());
  double b = vm.ToNumber(args[0]), e = vm.ToNumber(args[1]);
  for (size_t i = 2; i < args.size(); ++i) vm.ToNumber(args[i]);
  return Value::Number(std::pow(b, e));
}

Value Max(Vm& vm, Value, Args args) {
  double r = -std::numeric_limits<double>::infinity();
  for (const Value& v : args) {
    double d = vm.ToNumber(v);
    // NaN ends the scan at once, so in max(3, NaN, 5) the 5 is never converted.
    if (std::isnan(d)) return Value::Number(d);
    if (d > r) r = d;
  }
  // Still negative infinity when there were no arguments.
  return Value::Number(r);
}

Value Min(Vm& vm, Value, Args args) {
  // Positive infinity is the start value, so min() without arguments returns it and any finite
  // number replaces it.
  double r = std::numeric_limits<double>::infinity();
  for (const Value& v : args) {
    double d = vm.ToNumber(v);
    if (std::isnan(d)) return Value::Number(d);
    if (d < r) r = d;
  }
  return Value::Number(r);
}

Value Random(Vm& vm, Value, Args) {
  Runtime* rt = Runtime::Of(vm);
  uint32_t r = rt ? rt->Random() : 0;
  // Dividing a 32-bit value by 2^32 keeps the result at 0 or above and below 1: the largest,
  // 4294967295, gives just under 1. Without a runtime the result is 0.
  return Value::Number(static_cast<double>(r) / 4294967296.0);
}

}  // namespace

void InstallMath(Vm& vm) {
  Object* math = vm.NewObject();
  vm.global()->Define("Math", Value::Obj(math), kDontEnum);
  // The template parameter's type, double (*)(double), picks the double overload of each std
  // function.
  struct {
    const char* name;
    NativeFn fn;
  } fns[] = {{"abs", Unary<std::fabs>},   {"acos", Unary<std::acos>}, {"asin", Unary<std::asin>},
             {"atan", Unary<std::atan>},  {"ceil", Unary<std::ceil>}, {"cos", Unary<std::cos>},
             {"exp", Unary<std::exp>},    {"floor", Unary<std::floor>}, {"log", Unary<std::log>},
             {"round", Unary<Round>},     {"sin", Unary<std::sin>},   {"sqrt", Unary<std::sqrt>},
             {"tan", Unary<std::tan>},    {"atan2", Atan2},           {"pow", Pow},
             {"max", Max},                {"min", Min},               {"random", Random}};
  for (const auto& f : fns) vm.DefineMethod(math, f.name, f.fn);
  const std::pair<const char*, double> constants[] = {
      {"E", 2.718281828459045},    {"LN10", 2.302585092994046},   {"LN2", 0.6931471805599453},
      {"LOG10E", 0.4342944819032518}, {"LOG2E", 1.4426950408889634}, {"PI", 3.141592653589793},
      {"SQRT1_2", 0.7071067811865476}, {"SQRT2", 1.4142135623730951}};
  for (const auto& [name, v] : constants) math->Define(name, Value::Number(v), kDontEnum | kDontDelete | kReadOnly);
}

}  // namespace lumadex::swf::avm1
