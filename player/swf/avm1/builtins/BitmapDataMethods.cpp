// BitmapData's methods that test and combine pixels (compare, hitTest, threshold, merge,
// scroll, getColorBoundsRect), over render/BitmapOps.h, and the argument readers all the
// BitmapData methods share.
#include <algorithm>
#include <cmath>
#include <string>

#include "player/swf/avm1/builtins/BitmapDataObject.h"
#include "player/swf/render/BitmapOps.h"
#include "player/swf/render/Turbulence.h"

namespace lumadex::swf::avm1 {

namespace {

int32_t Int(Vm& vm, const Value& v) { return vm.ToInt32(v); }
uint32_t Uint(Vm& vm, const Value& v) { return static_cast<uint32_t>(vm.ToInt32(v)); }
Value Code(int code) { return Value::Number(code); }

bool HasAll(Vm& vm, Object* o, std::initializer_list<const char*> names) {
  for (const char* n : names)
    if (!vm.HasProperty(o, n)) return false;
  return true;
}

// compare(other): 0 when equal, else a new bitmap of the differences; -2 for what is not
// a usable bitmap, -3 and -4 for another width or height.
Value Compare(Vm& vm, Value self, Args args) {
  BitmapDataObject* b = Usable(self);
  if (!b || args.empty()) return Code(-1);
  BitmapDataObject* other = Usable(args[0]);
  if (!other) return Code(-2);
  const Image &ia = *b->image, &ib = *other->image;
  if (ia.width != ib.width) return Code(-3);
  if (ia.height != ib.height) return Code(-4);
  if (!BitmapDataObject::Affordable(ia.bgra.size())) return Code(0);
  BitmapDataObject* out = NewBitmapDataObject(vm);
  out->Create(ia.width, ia.height, true, 0);
  if (!ComparePixels(ia, ib, *out->image)) {
    out->Dispose();
    return Code(0);
  }
  return Value::Obj(out);
}

// hitTest(firstPoint, firstAlphaThreshold, secondObject, [secondBitmapPoint,
// secondAlphaThreshold]): the second object a point, a rectangle or a bitmap.
Value HitTest(Vm& vm, Value self, Args args) {
  BitmapDataObject* b = Usable(self);
  if (!b || args.size() < 3) return Code(-1);
  int fx = 0, fy = 0;
  if (!StrictPointArg(vm, args[0], fx, fy)) return Code(-2);
  const int firstThreshold = Int(vm, args[1]);
  const Image& img = *b->image;
  if (IsBitmapData(args[2])) {
    BitmapDataObject* other = Usable(args[2]);
    if (!other) return Code(-3);
    int sx = 0, sy = 0;
    if (args.size() > 3 && !StrictPointArg(vm, args[3], sx, sy)) return Code(-4);
    const int secondThreshold = args.size() > 4 ? Int(vm, args[4]) : 1;
    return Value::Bool(BitmapsHit(img, fx, fy, firstThreshold, *other->image, sx, sy, secondThreshold));
  }
  Object* o = args[2].AsObject();
  if (o && HasAll(vm, o, {"x", "y", "width", "height"})) {
    PixelRect r;
    RectArg(vm, args[2], r);
    r.x -= fx;
    r.y -= fy;
    const PixelRect c = ClipToImage(img, r);
    for (int y = c.y; y < c.y + c.h; ++y)
      for (int x = c.x; x < c.x + c.w; ++x)
        if (PixelHit(img, x, y, firstThreshold)) return Value::Bool(true);
    return Value::Bool(false);
  }
  int px = 0, py = 0;
  if (!StrictPointArg(vm, args[2], px, py)) return Code(-3);
  return Value::Bool(PixelHit(img, px - fx, py - fy, firstThreshold));
}

// The source bitmap and rectangle that threshold, merge and copyPixels begin with: 0 when
// both are good, else the code to answer.
int SourceArgs(Vm& vm, Args args, BitmapDataObject*& src, PixelRect& r) {
  if (!IsBitmapData(args[0])) return -2;
  src = Usable(args[0]);
  if (!src) return -3;
  if (!RectArg(vm, args[1], r)) return -4;
  return 0;
}

ThresholdOp OpFrom(const std::string& s) {
  if (s == "<=") return ThresholdOp::kLessEqual;
  if (s == ">") return ThresholdOp::kGreater;
  if (s == ">=") return ThresholdOp::kGreaterEqual;
  if (s == "==") return ThresholdOp::kEqual;
  if (s == "!=") return ThresholdOp::kNotEqual;
  return ThresholdOp::kLess;  // "<" and anything unknown
}

// threshold(source, rect, point, operation, threshold, [color, mask, copySource]): the
// number of pixels that passed.
Value Threshold(Vm& vm, Value self, Args args) {
  BitmapDataObject* b = Usable(self);
  if (!b || args.size() < 5) return Code(-1);
  BitmapDataObject* src = nullptr;
  PixelRect r;
  if (int code = SourceArgs(vm, args, src, r)) return Code(code);
  int dx = 0, dy = 0;
  PointArg(vm, args[2], dx, dy);
  const ThresholdOp op = OpFrom(args[3].IsString() ? vm.ToString(args[3]) : std::string());
  const uint32_t threshold = Uint(vm, args[4]);
  const uint32_t color = args.size() > 5 ? Uint(vm, args[5]) : 0;
  const uint32_t mask = args.size() > 6 ? Uint(vm, args[6]) : 0xffffffffu;
  const bool copySource = args.size() > 7 && vm.ToBool(args[7]);
  vm.Charge(static_cast<uint64_t>(std::max(0, r.w)) * std::max(0, r.h) / 64);
  return Value::Number(
      ThresholdPixels(*b->image, *src->image, r, dx, dy, op, threshold, color, mask, copySource));
}

// merge(source, rect, point, redMultiplier, greenMultiplier, blueMultiplier,
// [alphaMultiplier = 256]); the player answers -1 when it has merged.
Value Merge(Vm& vm, Value self, Args args) {
  BitmapDataObject* b = Usable(self);
  if (!b || args.size() < 6) return Code(-1);
  BitmapDataObject* src = nullptr;
  PixelRect r;
  if (int code = SourceArgs(vm, args, src, r)) return Code(code);
  int dx = 0, dy = 0;
  PointArg(vm, args[2], dx, dy);
  int mult[4];
  for (int c = 0; c < 4; ++c) mult[c] = 3 + c < static_cast<int>(args.size()) ? std::clamp(Int(vm, args[3 + c]), 0, 256) : 256;
  MergePixels(*b->image, *src->image, r, dx, dy, mult, b->transparent);
  return Code(-1);
}

// pixelDissolve(source, rect, point, [randomSeed, numPixels = a 30th of the rectangle,
// fillColor]): the seed to go on with.
Value PixelDissolve(Vm& vm, Value self, Args args) {
  BitmapDataObject* b = Usable(self);
  if (!b || args.size() < 3) return Code(-1);
  BitmapDataObject* src = nullptr;
  PixelRect r;
  if (int code = SourceArgs(vm, args, src, r)) return Code(code);
  int dx = 0, dy = 0;
  PointArg(vm, args[2], dx, dy);
  const uint32_t seed = args.size() > 3 ? Uint(vm, args[3]) : 0;
  const int64_t area = static_cast<int64_t>(std::max(0, r.w)) * std::max(0, r.h);
  const int64_t count = args.size() > 4 ? Int(vm, args[4]) : area / 30;
  const uint32_t fill = args.size() > 5 ? Uint(vm, args[5]) : 0;
  vm.Charge(static_cast<uint64_t>(std::clamp<int64_t>(count, 0, area)) / 16);
  return Value::Number(
      DissolvePixels(*b->image, *src->image, r, dx, dy, seed, count, src == b, fill, b->transparent));
}

// perlinNoise(baseX, baseY, numOctaves, randomSeed, stitch, fractalNoise,
// [channelOptions = 7, grayScale = false, offsets]): offsets is an array of points, one
// per octave.
Value PerlinNoiseMethod(Vm& vm, Value self, Args args) {
  BitmapDataObject* b = Usable(self);
  if (!b || args.size() < 6) return Code(-1);
  NoiseParams p;
  p.baseX = vm.ToNumber(args[0]);
  p.baseY = vm.ToNumber(args[1]);
  if (!std::isfinite(p.baseX)) p.baseX = 0;
  if (!std::isfinite(p.baseY)) p.baseY = 0;
  p.octaves = std::clamp(Int(vm, args[2]), 0, 32);
  p.seed = Int(vm, args[3]);
  p.stitch = vm.ToBool(args[4]);
  p.fractal = vm.ToBool(args[5]);
  p.channels = args.size() > 6 ? Int(vm, args[6]) : 7;
  p.gray = args.size() > 7 && vm.ToBool(args[7]);
  if (Object* list = args[8].AsObject()) {
    const int n = std::clamp(vm.ToInt32(vm.GetProperty(list, "length")), 0, p.octaves);
    for (int k = 0; k < n; ++k) {
      Object* pt = vm.GetProperty(list, std::to_string(k)).AsObject();
      double x = pt ? vm.ToNumber(vm.GetProperty(pt, "x")) : 0, y = pt ? vm.ToNumber(vm.GetProperty(pt, "y")) : 0;
      p.offsets.emplace_back(std::isfinite(x) ? x : 0, std::isfinite(y) ? y : 0);
    }
  }
  // Noise is dear (a lattice lookup per pixel, octave and channel): more than a frame's
  // budget is not drawn at all, so that no movie stalls the player with it.
  const Image& img = *b->image;
  vm.Charge(static_cast<uint64_t>(img.width) * img.height * static_cast<uint64_t>(std::max(1, p.octaves)) / 32);
  if (vm.BudgetSpent()) return Value();
  PerlinNoise(*b->image, b->transparent, p);
  return Value();
}

Value Scroll(Vm& vm, Value self, Args args) {
  BitmapDataObject* b = Usable(self);
  if (!b || args.size() < 2) return Code(-1);
  ScrollPixels(*b->image, Int(vm, args[0]), Int(vm, args[1]));
  return Code(0);
}

// getColorBoundsRect(mask, color, [findColor = true]).
Value GetColorBoundsRect(Vm& vm, Value self, Args args) {
  BitmapDataObject* b = Usable(self);
  if (!b || args.size() < 2) return Code(-1);
  const bool find = args.size() < 3 || vm.ToBool(args[2]);
  const PixelRect r = ColorBounds(*b->image, Uint(vm, args[0]), Uint(vm, args[1]), find);
  return NewRectangle(vm, r.x, r.y, r.w, r.h);
}

}  // namespace

bool RectArg(Vm& vm, const Value& v, PixelRect& out) {
  Object* o = v.AsObject();
  if (!o || !HasAll(vm, o, {"x", "y", "width", "height"})) return false;
  auto f = [&](const char* n) { return vm.ToInt32(vm.GetProperty(o, n)); };
  out = {f("x"), f("y"), f("width"), f("height")};
  return true;
}

bool StrictPointArg(Vm& vm, const Value& v, int& x, int& y) {
  Object* o = v.AsObject();
  if (!o || !HasAll(vm, o, {"x", "y"})) return false;
  x = vm.ToInt32(vm.GetProperty(o, "x"));
  y = vm.ToInt32(vm.GetProperty(o, "y"));
  return true;
}

void PointArg(Vm& vm, const Value& v, int& x, int& y) {
  x = y = 0;
  if (Object* o = v.AsObject()) {
    x = vm.ToInt32(vm.GetProperty(o, "x"));
    y = vm.ToInt32(vm.GetProperty(o, "y"));
  }
}

void InstallBitmapDataMethods(Vm& vm, Object* proto) {
  struct {
    const char* name;
    NativeFn fn;
  } methods[] = {{"compare", Compare}, {"hitTest", HitTest}, {"threshold", Threshold},
                 {"merge", Merge},     {"scroll", Scroll},   {"getColorBoundsRect", GetColorBoundsRect},
                 {"pixelDissolve", PixelDissolve}, {"perlinNoise", PerlinNoiseMethod}};
  for (const auto& m : methods) vm.DefineMethod(proto, m.name, m.fn);
}

}  // namespace lumadex::swf::avm1
