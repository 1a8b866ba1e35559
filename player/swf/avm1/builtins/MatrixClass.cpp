// flash.geom.Matrix: an affine transform kept in the properties a, b, c, d, tx, ty.
// A point (x, y) maps to (a*x + c*y + tx, b*x + d*y + ty); m1.concat(m2) applies m1
// first, then m2.
#include <cmath>

#include "player/swf/avm1/builtins/GeomSupport.h"

namespace lumadex::swf::avm1 {

using geom::Get;
using geom::Put;

namespace {

constexpr const char* kFields[] = {"a", "b", "c", "d", "tx", "ty"};

struct M {
  double a, b, c, d, tx, ty;
};

M Read(Vm& vm, const Value& v) {
  return {Get(vm, v, "a"), Get(vm, v, "b"), Get(vm, v, "c"), Get(vm, v, "d"), Get(vm, v, "tx"), Get(vm, v, "ty")};
}

void Write(Vm& vm, Object* o, const M& m) {
  const double f[] = {m.a, m.b, m.c, m.d, m.tx, m.ty};
  for (size_t k = 0; k < 6; ++k) Put(vm, o, kFields[k], f[k]);
}

// m then n.
M Then(const M& m, const M& n) {
  return {m.a * n.a + m.b * n.c,          m.a * n.b + m.b * n.d,          m.c * n.a + m.d * n.c,
          m.c * n.b + m.d * n.d,          m.tx * n.a + m.ty * n.c + n.tx, m.tx * n.b + m.ty * n.d + n.ty};
}

Value Construct(Vm& vm, Value self, Args args) {
  Object* o = self.AsObject();
  if (!o) return Value();
  if (args.size() == 0) {
    Write(vm, o, {1, 0, 0, 1, 0, 0});
  } else {
    for (size_t k = 0; k < 6; ++k) vm.SetProperty(o, kFields[k], args[k]);
  }
  return Value();
}

Value ToString(Vm& vm, Value self, Args) {
  Object* o = self.AsObject();
  if (!o) return Value();
  std::string s = "(";
  for (size_t k = 0; k < 6; ++k) s += (k ? ", " : "") + geom::Field(vm, o, kFields[k]);
  return vm.Str(s + ")");
}

Value Identity(Vm& vm, Value self, Args) {
  if (Object* o = self.AsObject()) Write(vm, o, {1, 0, 0, 1, 0, 0});
  return Value();
}

Value Clone(Vm& vm, Value self, Args) {
  Object* o = vm.NewObject(vm.realm().protos["Matrix"]);
  Object* s = self.AsObject();
  for (const char* f : kFields) vm.SetProperty(o, f, s ? vm.GetProperty(s, f) : Value());
  return Value::Obj(o);
}

Value Concat(Vm& vm, Value self, Args args) {
  if (Object* o = self.AsObject()) Write(vm, o, Then(Read(vm, self), Read(vm, args[0])));
  return Value();
}

Value Invert(Vm& vm, Value self, Args) {
  Object* o = self.AsObject();
  if (!o) return Value();
  const M m = Read(vm, self);
  const double det = m.a * m.d - m.b * m.c;
  const double a = m.d / det, b = -m.b / det, c = -m.c / det, d = m.a / det;
  Write(vm, o, {a, b, c, d, -(a * m.tx + c * m.ty), -(b * m.tx + d * m.ty)});
  return Value();
}

Value Rotate(Vm& vm, Value self, Args args) {
  Object* o = self.AsObject();
  if (!o) return Value();
  const double q = vm.ToNumber(args[0]);
  const double cs = std::cos(q), sn = std::sin(q);
  Write(vm, o, Then(Read(vm, self), {cs, sn, -sn, cs, 0, 0}));
  return Value();
}

Value Scale(Vm& vm, Value self, Args args) {
  Object* o = self.AsObject();
  if (!o) return Value();
  const double sx = vm.ToNumber(args[0]), sy = vm.ToNumber(args[1]);
  const M m = Read(vm, self);
  Write(vm, o, {m.a * sx, m.b * sy, m.c * sx, m.d * sy, m.tx * sx, m.ty * sy});
  return Value();
}

Value Translate(Vm& vm, Value self, Args args) {
  Object* o = self.AsObject();
  if (!o) return Value();
  Put(vm, o, "tx", Get(vm, o, "tx") + vm.ToNumber(args[0]));
  Put(vm, o, "ty", Get(vm, o, "ty") + vm.ToNumber(args[1]));
  return Value();
}

// Optional trailing arguments left out count as zero; one given as undefined converts.
double Optional(Vm& vm, Args args, size_t k) { return args.size() > k ? vm.ToNumber(args[k]) : 0; }

// createBox(scaleX, scaleY, rotation, tx, ty): rotated, then scaled, then moved.
Value CreateBox(Vm& vm, Value self, Args args) {
  Object* o = self.AsObject();
  if (!o) return Value();
  const double sx = vm.ToNumber(args[0]), sy = vm.ToNumber(args[1]), q = vm.ToNumber(args[2]);
  const double cs = std::cos(q), sn = std::sin(q);
  Write(vm, o, {sx * cs, sy * sn, -sx * sn, sy * cs, Optional(vm, args, 3), Optional(vm, args, 4)});
  return Value();
}

// createGradientBox(width, height, rotation, x, y): the gradient square (1638.4 units
// across) fitted to the box.
Value CreateGradientBox(Vm& vm, Value self, Args args) {
  Object* o = self.AsObject();
  if (!o) return Value();
  const double w = vm.ToNumber(args[0]), h = vm.ToNumber(args[1]), q = Optional(vm, args, 2);
  const double sx = w / 1638.4, sy = h / 1638.4, cs = std::cos(q), sn = std::sin(q);
  Write(vm, o,
        {sx * cs, sy * sn, -sx * sn, sy * cs, Optional(vm, args, 3) + w / 2, Optional(vm, args, 4) + h / 2});
  return Value();
}

Value TransformPoint(Vm& vm, Value self, Args args) {
  const M m = Read(vm, self);
  const double x = Get(vm, args[0], "x"), y = Get(vm, args[0], "y");
  return NewPoint(vm, m.a * x + m.c * y + m.tx, m.b * x + m.d * y + m.ty);
}

Value DeltaTransformPoint(Vm& vm, Value self, Args args) {
  const M m = Read(vm, self);
  const double x = Get(vm, args[0], "x"), y = Get(vm, args[0], "y");
  return NewPoint(vm, m.a * x + m.c * y, m.b * x + m.d * y);
}

}  // namespace

namespace geom {

void InstallMatrix(Vm& vm, Object* package) {
  Object* proto = NewProto(vm, "Matrix");
  vm.DefineClass(package, "Matrix", Construct, Construct, proto);
  struct Method {
    const char* name;
    NativeFn fn;
  };
  static const Method kMethods[] = {
      {"toString", ToString},
      {"identity", Identity},
      {"clone", Clone},
      {"concat", Concat},
      {"invert", Invert},
      {"rotate", Rotate},
      {"scale", Scale},
      {"translate", Translate},
      {"createBox", CreateBox},
      {"createGradientBox", CreateGradientBox},
      {"transformPoint", TransformPoint},
      {"deltaTransformPoint", DeltaTransformPoint},
  };
  for (const Method& m : kMethods) vm.DefineMethod(proto, m.name, m.fn);
}

}  // namespace geom

}  // namespace lumadex::swf::avm1
