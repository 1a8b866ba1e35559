// flash.geom.Point, flash.geom.Rectangle and flash.geom.ColorTransform as the bitmap
// classes take them: plain objects whose fields the constructors set (x, y, width,
// height; the eight multipliers and offsets), with their basic methods. The `flash`
// package objects are made here and shared with the other flash.* classes.
#include <cmath>

#include "player/swf/avm1/builtins/Builtins.h"

namespace lumadex::swf::avm1 {

namespace {

double Num(Vm& vm, const Value& v, double dflt) { return v.IsUndefined() ? dflt : vm.ToNumber(v); }

Value PointConstruct(Vm& vm, Value self, Args args) {
  Object* o = self.AsObject();
  if (!o) return Value();
  vm.SetProperty(o, "x", Value::Number(Num(vm, args[0], 0)));
  vm.SetProperty(o, "y", Value::Number(Num(vm, args[1], 0)));
  return Value();
}

Value PointToString(Vm& vm, Value self, Args) {
  Object* o = self.AsObject();
  if (!o) return Value();
  return vm.Str("(x=" + vm.ToString(vm.GetProperty(o, "x")) + ", y=" + vm.ToString(vm.GetProperty(o, "y")) + ")");
}

Value RectangleConstruct(Vm& vm, Value self, Args args) {
  Object* o = self.AsObject();
  if (!o) return Value();
  static const char* const kFields[] = {"x", "y", "width", "height"};
  for (size_t k = 0; k < 4; ++k) vm.SetProperty(o, kFields[k], Value::Number(Num(vm, args[k], 0)));
  return Value();
}

Value RectangleToString(Vm& vm, Value self, Args) {
  Object* o = self.AsObject();
  if (!o) return Value();
  auto f = [&](const char* n) { return vm.ToString(vm.GetProperty(o, n)); };
  return vm.Str("(x=" + f("x") + ", y=" + f("y") + ", w=" + f("width") + ", h=" + f("height") + ")");
}

Value RectangleIsEmpty(Vm& vm, Value self, Args) {
  Object* o = self.AsObject();
  if (!o) return Value();
  return Value::Bool(!(vm.ToNumber(vm.GetProperty(o, "width")) > 0) || !(vm.ToNumber(vm.GetProperty(o, "height")) > 0));
}

constexpr const char* kCxFields[] = {"redMultiplier", "greenMultiplier", "blueMultiplier", "alphaMultiplier",
                                     "redOffset",     "greenOffset",     "blueOffset",     "alphaOffset"};

Value ColorTransformConstruct(Vm& vm, Value self, Args args) {
  Object* o = self.AsObject();
  if (!o) return Value();
  for (size_t k = 0; k < 8; ++k) vm.SetProperty(o, kCxFields[k], Value::Number(Num(vm, args[k], k < 4 ? 1 : 0)));
  return Value();
}

}  // namespace

Object* FlashPackage(Vm& vm, std::string_view name) {
  // The flash package came with Flash 8: older movies do not see it.
  const Property* own = vm.global()->FindOwn("flash", true);
  Object* flash = own && !own->isAccessor ? own->value.AsObject() : nullptr;
  if (!flash) {
    flash = vm.NewObject();
    vm.global()->Define("flash", Value::Obj(flash), kDontEnum | kVersion8);
  }
  Object* pkg = flash->FindOwn(name, true) ? vm.GetProperty(flash, name).AsObject() : nullptr;
  if (!pkg) {
    pkg = vm.NewObject();
    flash->Define(name, Value::Obj(pkg), kDontEnum);
  }
  return pkg;
}

CxForm ColorTransformOf(Vm& vm, const Value& v) {
  CxForm cx;
  Object* o = v.AsObject();
  if (!o) return cx;
  float* fields[] = {&cx.rm, &cx.gm, &cx.bm, &cx.am, &cx.ra, &cx.ga, &cx.ba, &cx.aa};
  for (size_t k = 0; k < 8; ++k) {
    const double d = vm.ToNumber(vm.GetProperty(o, kCxFields[k]));
    *fields[k] = std::isfinite(d) ? static_cast<float>(std::clamp(d, -1e6, 1e6)) : 0;
  }
  return cx;
}

Value NewRectangle(Vm& vm, double x, double y, double w, double h) {
  Object* o = vm.NewObject(vm.realm().protos["Rectangle"]);
  const Value args[] = {Value::Number(x), Value::Number(y), Value::Number(w), Value::Number(h)};
  RectangleConstruct(vm, Value::Obj(o), Args(args, 4));
  return Value::Obj(o);
}

Value NewPoint(Vm& vm, double x, double y) {
  Object* o = vm.NewObject(vm.realm().protos["Point"]);
  const Value args[] = {Value::Number(x), Value::Number(y)};
  PointConstruct(vm, Value::Obj(o), Args(args, 2));
  return Value::Obj(o);
}

void InstallGeom(Vm& vm) {
  Object* geom = FlashPackage(vm, "geom");
  Object* point = NewProto(vm, "Point");
  vm.DefineClass(geom, "Point", PointConstruct, PointConstruct, point);
  vm.DefineMethod(point, "toString", PointToString);
  Object* rect = NewProto(vm, "Rectangle");
  vm.DefineClass(geom, "Rectangle", RectangleConstruct, RectangleConstruct, rect);
  vm.DefineMethod(rect, "toString", RectangleToString);
  vm.DefineMethod(rect, "isEmpty", RectangleIsEmpty);
  Object* cx = NewProto(vm, "ColorTransform");
  vm.DefineClass(geom, "ColorTransform", ColorTransformConstruct, ColorTransformConstruct, cx);
}

}  // namespace lumadex::swf::avm1
