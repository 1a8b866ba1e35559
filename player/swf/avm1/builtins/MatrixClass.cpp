// flash.geom.Matrix: a 2D affine matrix kept in six ordinary properties (a, b, c, d, tx,
// ty) that its methods read and write as numbers. new Matrix() is the identity; with
// arguments each property takes its argument as given (undefined when missing).
#include <cmath>

#include "player/swf/avm1/builtins/Builtins.h"

namespace lumadex::swf::avm1 {

namespace {

// Read and Write pair these names by index with the members of M, so both must keep the same
// order.
constexpr const char* kFields[6] = {"a", "b", "c", "d", "tx", "ty"};
// A gradient box maps this many twips-per-pixel units onto the box (Flash's gradient square
// is 32768 twips, 1638.4 pixels, wide).
constexpr double kGradientSize = 1638.4;

// Maps a point as x' = a*x + c*y + tx and y' = b*x + d*y + ty.
struct M {
  double a, b, c, d, tx, ty;
};

// Fields may hold any script value, since Construct stores its arguments unconverted; the
// conversion to numbers happens here, in kFields order.
M Read(Vm& vm, Object* o) {
  double v[6];
  for (int i = 0; i < 6; ++i) v[i] = vm.ToNumber(vm.GetProperty(o, kFields[i]));
  return {v[0], v[1], v[2], v[3], v[4], v[5]};
}

void Write(Vm& vm, Object* o, const M& m) {
  const double v[6] = {m.a, m.b, m.c, m.d, m.tx, m.ty};
  for (int i = 0; i < 6; ++i) vm.SetProperty(o, kFields[i], Value::Number(v[i]));
}

// a·b: `a` applied first, then `b`.
M Concat(const M& x, const M& y) {
  // Order matters: scaling by 2 and then moving by 10 gives tx = 0*1 + 0*0 + 10 = 10, while moving
  // first gives tx = 10*2 + 0*0 + 0 = 20.
  return {x.a * y.a + x.b * y.c,         x.a * y.b + x.b * y.d,         x.c * y.a + x.d * y.c,
          x.c * y.b + x.d * y.d,         x.tx * y.a + x.ty * y.c + y.tx, x.tx * y.b + x.ty * y.d + y.ty};
}

double Num(Vm& vm, const Value& v) { return vm.ToNumber(v); }
// Only undefined takes the default; null still goes through ToNumber.
double NumOr(Vm& vm, const Value& v, double otherwise) { return v.IsUndefined() ? otherwise : vm.ToNumber(v); }

Value Construct(Vm& vm, Value self, Args args) {
  Object* o = self.AsObject();
  if (!o) return Value();
  if (args.empty()) {
    Write(vm, o, {1, 0, 0, 1, 0, 0});
  } else {
    // All six fields are set however few arguments came, and a string stays a string until a
    // method calls Read.
    for (int i = 0; i < 6; ++i) vm.SetProperty(o, kFields[i], args[static_cast<size_t>(i)]);
  }
  return self;
}

// Prints the fields as they are stored, without Read, so a field that holds no number shows its
// own text. The identity reads (a=1, b=0, c=0, d=1, tx=0, ty=0).
Value ToString(Vm& vm, Value self, Args) {
  Object* o = self.AsObject();
  if (!o) return Value();
  std::string s = "(";
  for (int i = 0; i < 6; ++i) {
    if (i) s += ", ";
    s += std::string(kFields[i]) + "=" + vm.ToString(vm.GetProperty(o, kFields[i]));
  }
  return vm.Str(s + ")");
}

Value Identity(Vm& vm, Value self, Args) {
  if (Object* o = self.AsObject()) Write(vm, o, {1, 0, 0, 1, 0, 0});
  return Value();
}

Value Clone(Vm& vm, Value self, Args) {
  Object* o = self.AsObject();
  if (!o) return Value();
  std::vector<Value> fields;
  for (const char* f : kFields) fields.push_back(vm.GetProperty(o, f));
  // The class is looked up on each call, so the copy is built by whatever the package's Matrix
  // property holds then. Six arguments are passed, so Construct stores the raw values and does not
  // fall back to the identity.
  return vm.Construct(vm.GetProperty(FlashPackage(vm, "geom"), "Matrix"), Args(fields));
}

Value Scale(Vm& vm, Value self, Args args) {
  Object* o = self.AsObject();
  if (!o) return Value();
  // The arguments convert before the matrix is read, so changes a valueOf makes to the fields are
  // included in the product.
  const double sx = Num(vm, args[0]), sy = Num(vm, args[1]);
  M m = Read(vm, o);
  // The scale applies after the existing transform, so the translation is scaled too: tx 10 with
  // sx 2 becomes 20.
  Write(vm, o, {m.a * sx, m.b * sy, m.c * sx, m.d * sy, m.tx * sx, m.ty * sy});
  return Value();
}

Value Rotate(Vm& vm, Value self, Args args) {
  Object* o = self.AsObject();
  if (!o) return Value();
  const double q = Num(vm, args[0]);
  const double cs = std::cos(q), sn = std::sin(q);
  // The rotation comes second, so it also turns the translation: a quarter turn takes tx 10, ty 0
  // to about tx 0, ty 10.
  Write(vm, o, Concat(Read(vm, o), {cs, sn, -sn, cs, 0, 0}));
  return Value();
}

Value Translate(Vm& vm, Value self, Args args) {
  Object* o = self.AsObject();
  if (!o) return Value();
  // Unlike in Scale, the fields are read before the arguments convert, so a field changed by a
  // valueOf is overwritten by the Write below.
  M m = Read(vm, o);
  m.tx += Num(vm, args[0]);
  m.ty += Num(vm, args[1]);
  Write(vm, o, m);
  return Value();
}

Value ConcatMethod(Vm& vm, Value self, Args args) {
  Object* o = self.AsObject();
  Object* other = args[0].AsObject();
  if (!o || !other) return Value();
  // Both matrices are read before anything is written, so a matrix can be concatenated with
  // itself. The other object is left unchanged.
  Write(vm, o, Concat(Read(vm, o), Read(vm, other)));
  return Value();
}

Value Invert(Vm& vm, Value self, Args) {
  Object* o = self.AsObject();
  if (!o) return Value();
  M m = Read(vm, o);
  const double det = m.a * m.d - m.b * m.c;
  // A zero determinant gets no special case: the divisions yield NaN or infinities, and these are
  // stored.
  M r{m.d / det, -m.b / det, -m.c / det, m.a / det, 0, 0};
  // The translation must cancel the old one after the inverse linear part has applied. For a = d =
  // 2, tx = 10 the inverse has a = 0.5 and tx = -(0.5*10) = -5, so x 0 goes to 10 and back to 5 -
  // 5 = 0.
  r.tx = -(r.a * m.tx + r.c * m.ty);
  r.ty = -(r.b * m.tx + r.d * m.ty);
  Write(vm, o, r);
  return Value();
}

Value CreateBox(Vm& vm, Value self, Args args) {
  Object* o = self.AsObject();
  if (!o) return Value();
  const double sx = Num(vm, args[0]), sy = Num(vm, args[1]), q = Num(vm, args[2]);
  const double cs = std::cos(q), sn = std::sin(q);
  // Equals Concat of the rotation and then the scale, which is why b carries sy and c carries sx.
  // The old fields are replaced without being read.
  Write(vm, o, {cs * sx, sn * sy, -sn * sx, cs * sy, NumOr(vm, args[3], 0), NumOr(vm, args[4], 0)});
  return Value();
}

Value CreateGradientBox(Vm& vm, Value self, Args args) {
  Object* o = self.AsObject();
  if (!o) return Value();
  const double w = Num(vm, args[0]), h = Num(vm, args[1]), q = NumOr(vm, args[2], 0);
  const double cs = std::cos(q), sn = std::sin(q);
  const double sx = w / kGradientSize, sy = h / kGradientSize;
  // The gradient square is centred on the origin, so half the size is added to put its corner at
  // the given position. With w = 200 and no rotation, x from -819.2 to 819.2 maps to -100 to 100,
  // then to 0 to 200.
  Write(vm, o, {cs * sx, sn * sy, -sn * sx, cs * sy, NumOr(vm, args[3], 0) + w / 2, NumOr(vm, args[4], 0) + h / 2});
  return Value();
}

Value Apply(Vm& vm, Value self, Args args, bool translate) {
  Object* o = self.AsObject();
  if (!o) return Value();
  M m = Read(vm, o);
  Object* p = args[0].AsObject();
  // Without an object to read, both coordinates are NaN, so the caller still gets a point, with
  // NaN in it.
  const double x = p ? vm.ToNumber(vm.GetProperty(p, "x")) : std::nan("");
  const double y = p ? vm.ToNumber(vm.GetProperty(p, "y")) : std::nan("");
  // Leaving out tx and ty transforms a distance instead of a position: with a = d = 2 and tx = 10,
  // the point (3, 4) becomes (16, 8), the distance (6, 8).
  return NewPoint(vm, m.a * x + m.c * y + (translate ? m.tx : 0), m.b * x + m.d * y + (translate ? m.ty : 0));
}

Value TransformPoint(Vm& vm, Value self, Args args) { return Apply(vm, self, args, true); }
Value DeltaTransformPoint(Vm& vm, Value self, Args args) { return Apply(vm, self, args, false); }

}  // namespace

void InstallMatrix(Vm& vm) {
  Object* proto = NewProto(vm, "Matrix");
  // Construct fills both function slots of the class.
  vm.DefineClass(FlashPackage(vm, "geom"), "Matrix", Construct, Construct, proto);
  const struct {
    const char* name;
    NativeFn fn;
  } methods[] = {{"toString", ToString},
                 {"identity", Identity},
                 {"clone", Clone},
                 {"scale", Scale},
                 {"rotate", Rotate},
                 {"translate", Translate},
                 {"concat", ConcatMethod},
                 {"invert", Invert},
                 {"createBox", CreateBox},
                 {"createGradientBox", CreateGradientBox},
                 {"transformPoint", TransformPoint},
                 {"deltaTransformPoint", DeltaTransformPoint}};
  for (const auto& m : methods) vm.DefineMethod(proto, m.name, m.fn);
}

}  // namespace lumadex::swf::avm1
