// flash.geom.Point and flash.geom.Rectangle, and the `flash` package objects that the
// other flash.* classes share. A constructor called without arguments gives zeros; with
// any argument it stores each argument as given, undefined included, as Flash does.
#include <algorithm>
#include <cmath>

#include "player/swf/avm1/builtins/GeomSupport.h"

namespace lumadex::swf::avm1 {

using geom::Field;
using geom::Get;
using geom::Put;

namespace {

// Fills a new object's fields in the order of names. Having no arguments at all is the only case
// that gives zeros: new Rectangle() becomes 0, 0, 0, 0, while new Rectangle(5) takes x from
// args[0] and still goes on to args[1] through args[3] for the rest. The values are stored without
// conversion to numbers, so a string stays a string until a method does arithmetic on it.
void StoreFields(Vm& vm, Object* o, Args args, std::initializer_list<const char*> names) {
  size_t k = 0;
  for (const char* n : names) {
    vm.SetProperty(o, n, args.size() == 0 ? Value::Number(0) : args[k]);
    ++k;
  }
}

// ---- Point

Value PointConstruct(Vm& vm, Value self, Args args) {
  if (Object* o = self.AsObject()) StoreFields(vm, o, args, {"x", "y"});
  return Value();
}

Value PointToString(Vm& vm, Value self, Args) {
  Object* o = self.AsObject();
  if (!o) return Value();
  return vm.Str("(" + Field(vm, o, "x") + ", " + Field(vm, o, "y") + ")");
}

// Worked out from x and y at every read, so it follows direct writes to either field: (3, 4) gives
// 5.
Value PointLength(Vm& vm, Value self, Args) {
  const double x = Get(vm, self, "x"), y = Get(vm, self, "y");
  return Value::Number(std::sqrt(x * x + y * y));
}

// Builds a fresh point and leaves both operands as they were.
Value PointAdd(Vm& vm, Value self, Args args) {
  return NewPoint(vm, Get(vm, self, "x") + Get(vm, args[0], "x"), Get(vm, self, "y") + Get(vm, args[0], "y"));
}

Value PointSubtract(Vm& vm, Value self, Args args) {
  return NewPoint(vm, Get(vm, self, "x") - Get(vm, args[0], "x"), Get(vm, self, "y") - Get(vm, args[0], "y"));
}

// Copies the raw values instead of going through Get and NewPoint, so a field that holds a string
// or undefined keeps that type in the copy. If self is not an object, both fields are undefined.
Value PointClone(Vm& vm, Value self, Args) {
  Object* o = vm.NewObject(vm.realm().protos["Point"]);
  Object* s = self.AsObject();
  vm.SetProperty(o, "x", s ? vm.GetProperty(s, "x") : Value());
  vm.SetProperty(o, "y", s ? vm.GetProperty(s, "y") : Value());
  return Value::Obj(o);
}

// The class check comes first, so an argument that fails it is unequal whatever its x and y hold.
// A coordinate that reads as NaN makes the result false even when a point is compared with itself.
Value PointEquals(Vm& vm, Value self, Args args) {
  if (!geom::IsA(vm, args[0], "Point")) return Value::Bool(false);
  return Value::Bool(Get(vm, self, "x") == Get(vm, args[0], "x") && Get(vm, self, "y") == Get(vm, args[0], "y"));
}

// Scales the point in place to the length in args[0] and keeps its direction: (3, 4) with 10 has
// length 5, so the factor is 2 and the result (6, 8).
Value PointNormalize(Vm& vm, Value self, Args args) {
  Object* o = self.AsObject();
  if (!o) return Value();
  const double x = Get(vm, o, "x"), y = Get(vm, o, "y");
  const double len = std::sqrt(x * x + y * y);
  // A point at the origin has no direction and would divide by zero, and a NaN length fails this
  // test too; in both cases the fields stay untouched.
  if (len > 0) {
    const double f = vm.ToNumber(args[0]) / len;
    Put(vm, o, "x", x * f);
    Put(vm, o, "y", y * f);
  }
  return Value();
}

Value PointOffset(Vm& vm, Value self, Args args) {
  Object* o = self.AsObject();
  if (!o) return Value();
  Put(vm, o, "x", Get(vm, o, "x") + vm.ToNumber(args[0]));
  Put(vm, o, "y", Get(vm, o, "y") + vm.ToNumber(args[1]));
  return Value();
}

// Called on the class and not on an instance, so both points come from the arguments and self is
// ignored.
Value PointDistance(Vm& vm, Value, Args args) {
  const double dx = Get(vm, args[0], "x") - Get(vm, args[1], "x");
  const double dy = Get(vm, args[0], "y") - Get(vm, args[1], "y");
  return Value::Number(std::sqrt(dx * dx + dy * dy));
}

// interpolate(p1, p2, f): f = 1 gives p1, f = 0 gives p2.
Value PointInterpolate(Vm& vm, Value, Args args) {
  // The factor is not clamped. Between x = 10 in the first point and x = 0 in the second, 0.25
  // gives 2.5 and 2 gives 20, beyond the first point.
  const double f = vm.ToNumber(args[2]);
  const double x2 = Get(vm, args[1], "x"), y2 = Get(vm, args[1], "y");
  return NewPoint(vm, x2 + f * (Get(vm, args[0], "x") - x2), y2 + f * (Get(vm, args[0], "y") - y2));
}

// The angle is in radians, as std::cos and std::sin take it; a length of 2 at angle 0 gives (2,
// 0).
Value PointPolar(Vm& vm, Value, Args args) {
  const double len = vm.ToNumber(args[0]), angle = vm.ToNumber(args[1]);
  return NewPoint(vm, len * std::cos(angle), len * std::sin(angle));
}

// ---- Rectangle

Value RectangleConstruct(Vm& vm, Value self, Args args) {
  if (Object* o = self.AsObject()) StoreFields(vm, o, args, {"x", "y", "width", "height"});
  return Value();
}

// Numeric snapshot of a rectangle's four stored fields. Later writes to the script object do not
// show in it, so a method can compute from the old values while it stores new ones.
struct Box {
  double x, y, w, h;
  double Right() const { return x + w; }
  double Bottom() const { return y + h; }
  // Written as negated comparisons so that a NaN width or height counts as empty, just like zero
  // and negative ones; w <= 0 would let NaN through.
  bool Empty() const { return !(w > 0) || !(h > 0); }
};

Box BoxOf(Vm& vm, const Value& v) {
  return {Get(vm, v, "x"), Get(vm, v, "y"), Get(vm, v, "width"), Get(vm, v, "height")};
}

Value RectangleToString(Vm& vm, Value self, Args) {
  Object* o = self.AsObject();
  if (!o) return Value();
  // Prints each field by its own string conversion, without turning it into a number first.
  auto f = [&](const char* n) { return vm.ToString(vm.GetProperty(o, n)); };
  return vm.Str("(x=" + f("x") + ", y=" + f("y") + ", w=" + f("width") + ", h=" + f("height") + ")");
}

Value RectangleIsEmpty(Vm& vm, Value self, Args) { return Value::Bool(BoxOf(vm, self).Empty()); }

// Resets the position as well as the size, although a zero width or height alone would already
// make isEmpty true.
Value RectangleSetEmpty(Vm& vm, Value self, Args) {
  if (Object* o = self.AsObject())
    for (const char* n : {"x", "y", "width", "height"}) Put(vm, o, n, 0);
  return Value();
}

// Copies raw values, so fields that are not numbers survive. The union method also uses it to
// return one operand as a separate object.
Value RectangleClone(Vm& vm, Value self, Args) {
  Object* o = vm.NewObject(vm.realm().protos["Rectangle"]);
  Object* s = self.AsObject();
  for (const char* n : {"x", "y", "width", "height"}) vm.SetProperty(o, n, s ? vm.GetProperty(s, n) : Value());
  return Value::Obj(o);
}

// The left and top edges belong to the rectangle, the right and bottom ones do not: with x = 0 and
// width = 10, 0 is inside and 10 is outside. Hence an empty rectangle contains no point.
bool Contains(const Box& b, double x, double y) { return x >= b.x && y >= b.y && x < b.Right() && y < b.Bottom(); }

Value RectangleContains(Vm& vm, Value self, Args args) {
  return Value::Bool(Contains(BoxOf(vm, self), vm.ToNumber(args[0]), vm.ToNumber(args[1])));
}

Value RectangleContainsPoint(Vm& vm, Value self, Args args) {
  return Value::Bool(Contains(BoxOf(vm, self), Get(vm, args[0], "x"), Get(vm, args[0], "y")));
}

// Unlike the point test, this one includes the right and bottom edges, so a rectangle contains an
// identical one. Emptiness is not checked: a zero-width rectangle at x = 10 passes the horizontal
// test against one spanning 0 to 10.
Value RectangleContainsRectangle(Vm& vm, Value self, Args args) {
  const Box b = BoxOf(vm, self), r = BoxOf(vm, args[0]);
  return Value::Bool(r.x >= b.x && r.y >= b.y && r.Right() <= b.Right() && r.Bottom() <= b.Bottom());
}

Value RectangleEquals(Vm& vm, Value self, Args args) {
  if (!geom::IsA(vm, args[0], "Rectangle")) return Value::Bool(false);
  const Box b = BoxOf(vm, self), r = BoxOf(vm, args[0]);
  return Value::Bool(b.x == r.x && b.y == r.y && b.w == r.w && b.h == r.h);
}

// Moves all four edges outwards around a fixed centre: x = 10, width = 20 with dx = 5 becomes x =
// 5, width = 30. Negative amounts shrink it, and nothing stops the size at zero: dx = -15 gives x
// = 25, width = -10, which then counts as empty.
void Grow(Vm& vm, Object* o, double dx, double dy) {
  const Box b = BoxOf(vm, Value::Obj(o));
  Put(vm, o, "x", b.x - dx);
  Put(vm, o, "width", b.w + 2 * dx);
  Put(vm, o, "y", b.y - dy);
  Put(vm, o, "height", b.h + 2 * dy);
}

Value RectangleInflate(Vm& vm, Value self, Args args) {
  if (Object* o = self.AsObject()) Grow(vm, o, vm.ToNumber(args[0]), vm.ToNumber(args[1]));
  return Value();
}

Value RectangleInflatePoint(Vm& vm, Value self, Args args) {
  if (Object* o = self.AsObject()) Grow(vm, o, Get(vm, args[0], "x"), Get(vm, args[0], "y"));
  return Value();
}

// Shifts the position only; width and height stay, so the right and bottom edges move along.
void Move(Vm& vm, Object* o, double dx, double dy) {
  Put(vm, o, "x", Get(vm, o, "x") + dx);
  Put(vm, o, "y", Get(vm, o, "y") + dy);
}

Value RectangleOffset(Vm& vm, Value self, Args args) {
  if (Object* o = self.AsObject()) Move(vm, o, vm.ToNumber(args[0]), vm.ToNumber(args[1]));
  return Value();
}

Value RectangleOffsetPoint(Vm& vm, Value self, Args args) {
  if (Object* o = self.AsObject()) Move(vm, o, Get(vm, args[0], "x"), Get(vm, args[0], "y"));
  return Value();
}

// Returns a new rectangle made of the larger of the near edges and the smaller of the far ones.
// Spans 0 to 10 and 5 to 20 overlap from 5 to 10, giving x = 5, width = 5.
Value RectangleIntersection(Vm& vm, Value self, Args args) {
  const Box b = BoxOf(vm, self), r = BoxOf(vm, args[0]);
  if (b.Empty() || r.Empty()) return NewRectangle(vm, 0, 0, 0, 0);
  const double x = std::max(b.x, r.x), y = std::max(b.y, r.y);
  const double right = std::min(b.Right(), r.Right()), bottom = std::min(b.Bottom(), r.Bottom());
  // Rectangles that merely touch have right equal to x, and they give the all-zero rectangle, not
  // a zero-width one at the shared edge.
  if (!(right > x) || !(bottom > y)) return NewRectangle(vm, 0, 0, 0, 0);
  return NewRectangle(vm, x, y, right - x, bottom - y);
}

// Uses the same strict edge tests as the intersection, so the two agree: spans 0 to 10 and 10 to
// 20 do not intersect.
Value RectangleIntersects(Vm& vm, Value self, Args args) {
  const Box b = BoxOf(vm, self), r = BoxOf(vm, args[0]);
  if (b.Empty() || r.Empty()) return Value::Bool(false);
  return Value::Bool(std::min(b.Right(), r.Right()) > std::max(b.x, r.x) &&
                     std::min(b.Bottom(), r.Bottom()) > std::max(b.y, r.y));
}

Value RectangleUnion(Vm& vm, Value self, Args args) {
  const Box b = BoxOf(vm, self), r = BoxOf(vm, args[0]);
  // An empty operand must not stretch the result towards its position, so the other one is cloned.
  // If both are empty, the argument's fields are returned as they stand; an argument that is no
  // object gives zeros.
  if (b.Empty()) return args[0].AsObject() ? RectangleClone(vm, args[0], Args()) : NewRectangle(vm, 0, 0, 0, 0);
  if (r.Empty()) return RectangleClone(vm, self, Args());
  const double x = std::min(b.x, r.x), y = std::min(b.y, r.y);
  // The bounding box also covers any gap between the two: spans 0 to 10 and 20 to 30 give x = 0,
  // width = 30.
  return NewRectangle(vm, x, y, std::max(b.Right(), r.Right()) - x, std::max(b.Bottom(), r.Bottom()) - y);
}

// The derived properties: left/top move one edge and keep the other where it was.
Value RectLeft(Vm& vm, Value self, Args) { return Value::Number(Get(vm, self, "x")); }
Value RectSetLeft(Vm& vm, Value self, Args args) {
  if (Object* o = self.AsObject()) {
    const double v = vm.ToNumber(args[0]);
    // The width has to be written before x because it needs the old x. With x = 10, width = 20,
    // setting left to 5 stores width 20 + 10 - 5 = 25 and then x = 5, so the right edge stays at
    // 30; with x written first the width would remain 20.
    Put(vm, o, "width", Get(vm, o, "width") + Get(vm, o, "x") - v);
    Put(vm, o, "x", v);
  }
  return Value();
}
Value RectTop(Vm& vm, Value self, Args) { return Value::Number(Get(vm, self, "y")); }
Value RectSetTop(Vm& vm, Value self, Args args) {
  if (Object* o = self.AsObject()) {
    const double v = vm.ToNumber(args[0]);
    // Same order as for left: the height is computed from the old y, which keeps the bottom edge
    // in place.
    Put(vm, o, "height", Get(vm, o, "height") + Get(vm, o, "y") - v);
    Put(vm, o, "y", v);
  }
  return Value();
}
Value RectRight(Vm& vm, Value self, Args) { return Value::Number(BoxOf(vm, self).Right()); }
// The left edge stays and the width absorbs the change. A value left of x gives a negative width:
// x = 10 with right set to 5 stores -5.
Value RectSetRight(Vm& vm, Value self, Args args) {
  if (Object* o = self.AsObject()) Put(vm, o, "width", vm.ToNumber(args[0]) - Get(vm, o, "x"));
  return Value();
}
Value RectBottom(Vm& vm, Value self, Args) { return Value::Number(BoxOf(vm, self).Bottom()); }
Value RectSetBottom(Vm& vm, Value self, Args args) {
  if (Object* o = self.AsObject()) Put(vm, o, "height", vm.ToNumber(args[0]) - Get(vm, o, "y"));
  return Value();
}
// Each read makes a new point, so changing the returned object does not move the rectangle; only
// assigning to the property does. The same goes for bottomRight and size.
Value RectTopLeft(Vm& vm, Value self, Args) { return NewPoint(vm, Get(vm, self, "x"), Get(vm, self, "y")); }
Value RectSetTopLeft(Vm& vm, Value self, Args args) {
  if (Object* o = self.AsObject()) {
    // Both sizes are stored before the position, since they are derived from the old x and y; the
    // bottom right corner therefore stays where it was.
    const double px = Get(vm, args[0], "x"), py = Get(vm, args[0], "y");
    Put(vm, o, "width", Get(vm, o, "width") + Get(vm, o, "x") - px);
    Put(vm, o, "height", Get(vm, o, "height") + Get(vm, o, "y") - py);
    Put(vm, o, "x", px);
    Put(vm, o, "y", py);
  }
  return Value();
}
Value RectBottomRight(Vm& vm, Value self, Args) {
  const Box b = BoxOf(vm, self);
  return NewPoint(vm, b.Right(), b.Bottom());
}
// Resizes only: x and y stay, and the point's coordinates become the new right and bottom edges.
Value RectSetBottomRight(Vm& vm, Value self, Args args) {
  if (Object* o = self.AsObject()) {
    Put(vm, o, "width", Get(vm, args[0], "x") - Get(vm, o, "x"));
    Put(vm, o, "height", Get(vm, args[0], "y") - Get(vm, o, "y"));
  }
  return Value();
}
Value RectSize(Vm& vm, Value self, Args) { return NewPoint(vm, Get(vm, self, "width"), Get(vm, self, "height")); }
// The point's x is taken as the width and its y as the height; the position is not touched.
Value RectSetSize(Vm& vm, Value self, Args args) {
  if (Object* o = self.AsObject()) {
    Put(vm, o, "width", Get(vm, args[0], "x"));
    Put(vm, o, "height", Get(vm, args[0], "y"));
  }
  return Value();
}

}  // namespace

// Finds or creates the named package object under the global flash object. Repeated calls with one
// name give the same object as long as it is still in place, which lets separate installers add
// their classes to it.
Object* FlashPackage(Vm& vm, std::string_view name) {
  // The flash package came with Flash 8: older movies do not see it.
  const Property* own = vm.global()->FindOwn("flash", true);
  // An accessor or a value that is not an object does not count as the package; a new object is
  // then defined under the name.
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

// Creates the object natively and runs the constructor function on it directly, so script that
// replaces the Rectangle class in the package does not change what the methods here return. Four
// arguments are always passed, so the values are stored as given.
Value NewRectangle(Vm& vm, double x, double y, double w, double h) {
  Object* o = vm.NewObject(vm.realm().protos["Rectangle"]);
  const Value args[] = {Value::Number(x), Value::Number(y), Value::Number(w), Value::Number(h)};
  RectangleConstruct(vm, Value::Obj(o), Args(args, 4));
  return Value::Obj(o);
}

// Works like NewRectangle, with the Point prototype and two fields.
Value NewPoint(Vm& vm, double x, double y) {
  Object* o = vm.NewObject(vm.realm().protos["Point"]);
  const Value args[] = {Value::Number(x), Value::Number(y)};
  PointConstruct(vm, Value::Obj(o), Args(args, 2));
  return Value::Obj(o);
}

namespace geom {

void InstallPointAndRectangle(Vm& vm, Object* package) {
  Object* point = NewProto(vm, "Point");
  Object* pointClass = vm.DefineClass(package, "Point", PointConstruct, PointConstruct, point);
  vm.DefineMethod(point, "toString", PointToString);
  vm.DefineMethod(point, "add", PointAdd);
  vm.DefineMethod(point, "subtract", PointSubtract);
  vm.DefineMethod(point, "clone", PointClone);
  vm.DefineMethod(point, "equals", PointEquals);
  vm.DefineMethod(point, "normalize", PointNormalize);
  vm.DefineMethod(point, "offset", PointOffset);
  // Defined with no setter, unlike the rectangle's derived properties below, which all have one.
  point->DefineAccessor("length", vm.NewNative(PointLength), nullptr, kDontEnum);
  // These three go on the class object itself, not the prototype, as they work without an
  // instance; they are skipped if no class object came back.
  if (pointClass) {
    vm.DefineMethod(pointClass, "distance", PointDistance);
    vm.DefineMethod(pointClass, "interpolate", PointInterpolate);
    vm.DefineMethod(pointClass, "polar", PointPolar);
  }

  Object* rect = NewProto(vm, "Rectangle");
  vm.DefineClass(package, "Rectangle", RectangleConstruct, RectangleConstruct, rect);
  vm.DefineMethod(rect, "toString", RectangleToString);
  vm.DefineMethod(rect, "isEmpty", RectangleIsEmpty);
  vm.DefineMethod(rect, "setEmpty", RectangleSetEmpty);
  vm.DefineMethod(rect, "clone", RectangleClone);
  vm.DefineMethod(rect, "contains", RectangleContains);
  vm.DefineMethod(rect, "containsPoint", RectangleContainsPoint);
  vm.DefineMethod(rect, "containsRectangle", RectangleContainsRectangle);
  vm.DefineMethod(rect, "equals", RectangleEquals);
  vm.DefineMethod(rect, "inflate", RectangleInflate);
  vm.DefineMethod(rect, "inflatePoint", RectangleInflatePoint);
  vm.DefineMethod(rect, "offset", RectangleOffset);
  vm.DefineMethod(rect, "offsetPoint", RectangleOffsetPoint);
  vm.DefineMethod(rect, "intersection", RectangleIntersection);
  vm.DefineMethod(rect, "intersects", RectangleIntersects);
  vm.DefineMethod(rect, "union", RectangleUnion);
  struct Accessor {
    const char* name;
    NativeFn get, set;
  };
  // Pairs each derived property with its getter and setter. None of them has storage of its own:
  // all read and write x, y, width and height, so they cannot drift apart from those fields.
  static const Accessor kAccessors[] = {
      {"left", RectLeft, RectSetLeft},         {"top", RectTop, RectSetTop},
      {"right", RectRight, RectSetRight},      {"bottom", RectBottom, RectSetBottom},
      {"topLeft", RectTopLeft, RectSetTopLeft}, {"bottomRight", RectBottomRight, RectSetBottomRight},
      {"size", RectSize, RectSetSize},
  };
  for (const Accessor& a : kAccessors) rect->DefineAccessor(a.name, vm.NewNative(a.get), vm.NewNative(a.set), kDontEnum);
}

}  // namespace geom

// Gets the package object first, because all four installers define their classes on that one
// object.
void InstallGeom(Vm& vm) {
  Object* package = FlashPackage(vm, "geom");
  geom::InstallPointAndRectangle(vm, package);
  geom::InstallMatrix(vm, package);
  geom::InstallColorTransform(vm, package);
  geom::InstallTransform(vm, package);
}

}  // namespace lumadex::swf::avm1
