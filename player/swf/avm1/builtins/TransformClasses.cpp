// flash.geom.ColorTransform (eight plain properties: multipliers and offsets) and
// flash.geom.Transform, the view of one display object's matrix and colour transform
// that MovieClip.transform gives.
#include <cmath>

#include "player/swf/avm1/builtins/GeomSupport.h"
#include "player/swf/display/Runtime.h"

namespace lumadex::swf::avm1 {

using geom::Get;
using geom::Put;

namespace {

// The order is shared: entry k is a channel's multiplier and k + 4 its offset, and the arrays in
// NewColorTransform and ColorTransformOf list their fields the same way. Changing one means
// changing all three.
constexpr const char* kCx[] = {"redMultiplier", "greenMultiplier", "blueMultiplier", "alphaMultiplier",
                               "redOffset",     "greenOffset",     "blueOffset",     "alphaOffset"};

// ---- ColorTransform

Value CxConstruct(Vm& vm, Value self, Args args) {
  Object* o = self.AsObject();
  if (!o) return Value();
  // Each undefined argument falls back to the neutral value, 1 for the four multipliers and 0 for
  // the four offsets. Given only 0.5, the object halves red and leaves the rest alone.
  for (size_t k = 0; k < 8; ++k)
    Put(vm, o, kCx[k], args[k].IsUndefined() ? (k < 4 ? 1 : 0) : vm.ToNumber(args[k]));
  return Value();
}

Value CxToString(Vm& vm, Value self, Args) {
  Object* o = self.AsObject();
  if (!o) return Value();
  std::string s = "(";
  for (size_t k = 0; k < 8; ++k) s += (k ? ", " : "") + geom::Field(vm, o, kCx[k]);
  return vm.Str(s + ")");
}

Value CxGetRgb(Vm& vm, Value self, Args) {
  // The value is worked out from the offset properties on each read and not stored, so it follows
  // later changes to them. Offsets 0x33, 0x66 and 0x99 give 0x336699.
  auto part = [&](const char* n) { return static_cast<uint32_t>(Vm::ToInt32(Get(vm, self, n))); };
  const uint32_t rgb = (part("redOffset") << 16 | part("greenOffset") << 8 | part("blueOffset")) & 0xFFFFFF;
  return Value::Number(rgb);
}

// Setting a colour makes the transform paint everything in it: no multipliers, the
// colour's channels as offsets. Alpha stays.
Value CxSetRgb(Vm& vm, Value self, Args args) {
  Object* o = self.AsObject();
  if (!o) return Value();
  const uint32_t rgb = static_cast<uint32_t>(Vm::ToInt32(vm.ToNumber(args[0])));
  // Only indices 0 to 2 are cleared, so alphaMultiplier at index 3 keeps its value. Setting
  // 0xFF8000 then gives the offsets 255, 128 and 0.
  for (size_t k = 0; k < 3; ++k) Put(vm, o, kCx[k], 0);
  Put(vm, o, "redOffset", (rgb >> 16) & 0xFF);
  Put(vm, o, "greenOffset", (rgb >> 8) & 0xFF);
  Put(vm, o, "blueOffset", rgb & 0xFF);
  return Value();
}

// a.concat(b): b applies first, then a.
Value CxConcat(Vm& vm, Value self, Args args) {
  Object* o = self.AsObject();
  if (!o) return Value();
  double m[8], n[8];
  // Both operands are read in full before anything is written, so a.concat(a) does not pick up
  // half-updated values.
  for (size_t k = 0; k < 8; ++k) {
    m[k] = Get(vm, self, kCx[k]);
    n[k] = Get(vm, args[0], kCx[k]);
  }
  for (size_t k = 0; k < 4; ++k) {
    // b's offset passes through a's multiplier before a's offset is added. With a at multiplier
    // 0.5 and offset 10, and b at 2 and 20, the result is offset 10 + 20 * 0.5 = 20 and multiplier
    // 1.
    Put(vm, o, kCx[k + 4], m[k + 4] + n[k + 4] * m[k]);
    Put(vm, o, kCx[k], m[k] * n[k]);
  }
  return Value();
}

Value NewColorTransform(Vm& vm, const CxForm& cx) {
  Object* o = vm.NewObject(vm.realm().protos["ColorTransform"]);
  const double f[] = {cx.rm, cx.gm, cx.bm, cx.am, cx.ra, cx.ga, cx.ba, cx.aa};
  for (size_t k = 0; k < 8; ++k) Put(vm, o, kCx[k], f[k]);
  return Value::Obj(o);
}

// ---- Transform

class TransformObject : public Object {
 public:
  explicit TransformObject(Object* proto) : Object(proto) {}
  ObjectKind Kind() const override { return ObjectKind::kNative; }
  // Keeps the display object's memory valid while a script holds the Transform, even after the
  // object has left the stage.
  void Trace(Tracer& t) override {
    Object::Trace(t);
    t.Mark(clip);
  }
  size_t Footprint() const override { return Object::Footprint() + sizeof(TransformObject) - sizeof(Object); }

  // Null until a display object is given. Read it through TargetOf, which finds the live instance
  // anew on each access.
  Instance* clip = nullptr;
};

// Accepts any display object, not only movie clips, and gives null for everything else.
Instance* AsClip(const Value& v) {
  Object* o = v.AsObject();
  if (o) o = o->Live();
  return o && o->Kind() == ObjectKind::kDisplay ? static_cast<Instance*>(o) : nullptr;
}

// The display object a Transform stands for now (null once it is gone for good).
Instance* TargetOf(const Value& self) {
  Object* o = self.AsObject();
  auto* t = o && o->Kind() == ObjectKind::kNative ? dynamic_cast<TransformObject*>(o) : nullptr;
  return t && t->clip ? LiveInstance(t->clip) : nullptr;
}

Value TransformConstruct(Vm&, Value self, Args args) {
  Object* o = self.AsObject();
  auto* t = o && o->Kind() == ObjectKind::kNative ? dynamic_cast<TransformObject*>(o) : nullptr;
  // An argument that is no display object leaves clip null, and the properties then read as
  // undefined and ignore writes.
  if (t) t->clip = AsClip(args[0]);
  return Value();
}

Value NewMatrix(Vm& vm, const Matrix& m) {
  Object* o = vm.NewObject(vm.realm().protos["Matrix"]);
  // Translation is kept in twips and shown in pixels, so 200 becomes 10; SetMatrixOf multiplies by
  // 20 on the way back. The other four have no unit.
  const double f[] = {m.a, m.b, m.c, m.d, m.tx / 20, m.ty / 20};
  constexpr const char* kNames[] = {"a", "b", "c", "d", "tx", "ty"};
  for (size_t k = 0; k < 6; ++k) Put(vm, o, kNames[k], f[k]);
  return Value::Obj(o);
}

Value GetMatrix(Vm& vm, Value self, Args) {
  Instance* i = TargetOf(self);
  return i ? NewMatrix(vm, i->place.matrix) : Value();
}

void SetMatrixOf(Vm& vm, Instance& i, const Value& v) {
  // A value that is not an object leaves the placement as it was.
  if (!v.AsObject()) return;
  // Any object with these properties will do, not just a Matrix. The values are gathered in a
  // local first, so the placement is replaced in one step after all the reads.
  Matrix m{Get(vm, v, "a"), Get(vm, v, "b"), Get(vm, v, "c"), Get(vm, v, "d"), Get(vm, v, "tx") * 20,
           Get(vm, v, "ty") * 20};
  // NaN and infinities become 0 one by one, so a missing property cannot bring a non-finite number
  // into the display list.
  for (double* f : {&m.a, &m.b, &m.c, &m.d, &m.tx, &m.ty})
    if (!std::isfinite(*f)) *f = 0;
  i.place.matrix = m;
  // Replacing the matrix clears transformKnown both here and in ClipSetTransform; a change of
  // colour alone leaves it. Any new code that writes place.matrix should do the same.
  i.transformKnown = false;
  i.transformedByScript = true;
}

Value SetMatrix(Vm& vm, Value self, Args args) {
  if (Instance* i = TargetOf(self)) SetMatrixOf(vm, *i, args[0]);
  return Value();
}

Value GetConcatenatedMatrix(Vm& vm, Value self, Args) {
  Instance* i = TargetOf(self);
  Runtime* rt = Runtime::Of(vm);
  return i && rt ? NewMatrix(vm, rt->WorldMatrix(*i)) : Value();
}

Value GetColorTransform(Vm& vm, Value self, Args) {
  Instance* i = TargetOf(self);
  return i ? NewColorTransform(vm, i->place.cx) : Value();
}

void SetColorTransformOf(Vm& vm, Instance& i, const Value& v) {
  // The check matters because ColorTransformOf turns a non-object into a default transform, which
  // would overwrite the present one instead of leaving it.
  if (!v.AsObject()) return;
  i.place.cx = ColorTransformOf(vm, v);
  i.transformedByScript = true;
}

Value SetColorTransform(Vm& vm, Value self, Args args) {
  if (Instance* i = TargetOf(self)) SetColorTransformOf(vm, *i, args[0]);
  return Value();
}

Value GetConcatenatedColorTransform(Vm& vm, Value self, Args) {
  Instance* i = TargetOf(self);
  if (!i) return Value();
  CxForm cx = i->place.cx;
  // Walks from the object up to the root, putting each ancestor on the left of the product. The
  // order counts, because an inner offset is scaled by the outer multipliers.
  for (Instance* p = i->parent; p; p = p->parent) cx = p->place.cx * cx;
  return NewColorTransform(vm, cx);
}

Value GetPixelBounds(Vm& vm, Value self, Args) {
  Instance* i = TargetOf(self);
  Runtime* rt = Runtime::Of(vm);
  if (!i || !rt) return Value();
  // Bounds are taken through the world matrix, so the rectangle is in stage space, unlike the
  // local matrix property.
  const Rect b = rt->Bounds(*i, rt->WorldMatrix(*i));
  // Nothing drawn covers no pixel.
  if (b.xmin == Runtime::kFarBounds && b.xmax == Runtime::kFarBounds) return NewRectangle(vm, 0, 0, 0, 0);
  return NewRectangle(vm, b.xmin / 20.0, b.ymin / 20.0, b.Width() / 20.0, b.Height() / 20.0);
}

// MovieClip.transform: a new Transform each time; setting one copies its matrix and
// colour transform onto the clip.
Value ClipGetTransform(Vm& vm, Value self, Args) {
  Instance* i = AsClip(self);
  if (!i) return Value();
  Object* proto = vm.realm().protos["Transform"];
  auto* t = vm.heap().New<TransformObject>(proto);
  // Stores the instance and not a copy of its values, so this Transform shows later changes to the
  // clip.
  t->clip = i;
  return Value::Obj(t);
}

Value ClipSetTransform(Vm& vm, Value self, Args args) {
  Instance* i = AsClip(self);
  // Only a Transform whose display object still exists is accepted; otherwise the clip is left
  // untouched. The values are copied at once, and the two objects are not linked afterwards.
  Instance* from = TargetOf(args[0]);
  if (!i || !from) return Value();
  i->place.matrix = from->place.matrix;
  i->place.cx = from->place.cx;
  i->transformKnown = false;
  i->transformedByScript = true;
  return Value();
}

}  // namespace

// Reads the eight properties from any object. A non-object gives the default CxForm. In an object,
// a missing property becomes 0, multipliers included, and so does an infinite one; finite values
// are held to plus or minus 1e6.
CxForm ColorTransformOf(Vm& vm, const Value& v) {
  CxForm cx;
  Object* o = v.AsObject();
  if (!o) return cx;
  float* fields[] = {&cx.rm, &cx.gm, &cx.bm, &cx.am, &cx.ra, &cx.ga, &cx.ba, &cx.aa};
  for (size_t k = 0; k < 8; ++k) {
    const double d = vm.ToNumber(vm.GetProperty(o, kCx[k]));
    *fields[k] = std::isfinite(d) ? static_cast<float>(std::clamp(d, -1e6, 1e6)) : 0;
  }
  return cx;
}

namespace geom {

void InstallColorTransform(Vm& vm, Object* package) {
  // No allocator is registered, unlike for Transform: a ColorTransform is an ordinary object whose
  // whole state is its eight properties.
  Object* proto = NewProto(vm, "ColorTransform");
  vm.DefineClass(package, "ColorTransform", CxConstruct, CxConstruct, proto);
  vm.DefineMethod(proto, "toString", CxToString);
  vm.DefineMethod(proto, "concat", CxConcat);
  proto->DefineAccessor("rgb", vm.NewNative(CxGetRgb), vm.NewNative(CxSetRgb), kDontEnum);
}

void InstallTransform(Vm& vm, Object* package) {
  Realm& r = vm.realm();
  Object* proto = NewProto(vm, "Transform");
  // Gives new objects the native type that TransformConstruct and TargetOf look for; on a plain
  // object the cast would yield null.
  r.allocators.emplace_back(proto, [](Vm& v, Object* p) -> Object* { return v.heap().New<TransformObject>(p); });
  vm.DefineClass(package, "Transform", TransformConstruct, TransformConstruct, proto);
  proto->DefineAccessor("matrix", vm.NewNative(GetMatrix), vm.NewNative(SetMatrix), kDontEnum);
  // The null setter makes this read-only, as it does for the other two derived properties below.
  proto->DefineAccessor("concatenatedMatrix", vm.NewNative(GetConcatenatedMatrix), nullptr, kDontEnum);
  proto->DefineAccessor("colorTransform", vm.NewNative(GetColorTransform), vm.NewNative(SetColorTransform),
                        kDontEnum);
  proto->DefineAccessor("concatenatedColorTransform", vm.NewNative(GetConcatenatedColorTransform), nullptr,
                        kDontEnum);
  proto->DefineAccessor("pixelBounds", vm.NewNative(GetPixelBounds), nullptr, kDontEnum);
  // The transform property is added only if the MovieClip prototype is already set, so that class
  // must be installed before this runs.
  if (r.movieClipProto)
    r.movieClipProto->DefineAccessor("transform", vm.NewNative(ClipGetTransform), vm.NewNative(ClipSetTransform),
                                     kDontEnum | kDontDelete | kVersion8);
}

}  // namespace geom

}  // namespace lumadex::swf::avm1
