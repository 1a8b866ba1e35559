// flash.display.BitmapData for scripts, and MovieClip.attachBitmap that shows one. A
// BitmapData owns an image of premultiplied pixels (render/PixelOps.h does the pixel
// work); an attached clip shares the image, so what a script draws shows at the next
// frame. Sizes follow Flash's limits (2880 pixels a side before SWF 10; 8191 a side and
// 16,777,215 pixels from SWF 10); an invalid size makes an unusable object whose width
// and height read -1, as after dispose(). All live bitmaps together hold at most
// kPixelBudget bytes: beyond it a new one is made unusable the same way.
#include <atomic>
#include <cmath>
#include <memory>

#include "player/swf/avm1/builtins/BitmapDataObject.h"
#include "player/swf/display/Runtime.h"
#include "player/swf/render/Bitmap.h"
#include "player/swf/render/PixelOps.h"

namespace lumadex::swf::avm1 {

namespace {

// Implements BitmapData objects that own a shared Image, together with the script methods that
// read, draw on, copy and dispose of it. Pixels enter through Create or Adopt, which add their
// size to a process-wide byte count, and leave through Dispose, which subtracts it. Methods fetch
// the object with Usable and answer -1 or undefined when there is no usable image. AttachBitmap
// hands the same Image to a display child, so drawing and disposal reach the clip too.
constexpr size_t kPixelBudget = 256u << 20;
std::atomic<size_t> g_liveBytes{0};

}  // namespace

// This only tests and reserves nothing; the count rises in Adopt. Four bitmaps of 16,777,215
// pixels take 268,435,440 bytes and just fit the 268,435,456 allowed.
bool BitmapDataObject::Affordable(size_t bytes) { return g_liveBytes.load() + bytes <= kPixelBudget; }

bool BitmapDataObject::Create(int w, int h, bool isTransparent, uint32_t fill) {
  // The old image goes first, so its bytes are not counted against the new one. If the new size
  // does not fit, the object is left without an image.
  Dispose();
  // The sides are widened before multiplying so the product is not computed in int. Callers must
  // pass positive sizes, which Construct ensures through ValidSize.
  const size_t bytes = static_cast<size_t>(w) * static_cast<size_t>(h) * 4;
  if (!Affordable(bytes)) return false;
  auto img = std::make_shared<Image>();
  img->width = w;
  img->height = h;
  img->opaque = !isTransparent;
  img->bgra.resize(bytes);
  Adopt(std::move(img), isTransparent);
  // The local pointer has been moved from by now, so the fill goes through the member.
  FillPixels(*image, {0, 0, w, h}, fill, isTransparent);
  return true;
}

// Takes over a finished image without testing the budget, so callers ask Affordable first. The
// size is remembered in bytes_ so that Dispose gives back exactly what was added here.
void BitmapDataObject::Adopt(std::shared_ptr<Image> img, bool isTransparent) {
  Dispose();
  bytes_ = img->bgra.size();
  g_liveBytes += bytes_;
  image = std::move(img);
  transparent = isTransparent;
}

void BitmapDataObject::Dispose() {
  if (!image) return;
  g_liveBytes -= bytes_;
  bytes_ = 0;
  // Attached clips may still hold this Image, so it is emptied in place and not merely released.
  // Its sides become 0 along with the buffer, so they do not describe pixels that are gone.
  image->width = image->height = 0;
  image->bgra.clear();
  image->bgra.shrink_to_fit();
  image->serial = NewImageSerial();
  image.reset();
}

BitmapDataObject* NewBitmapDataObject(Vm& vm) {
  return vm.heap().New<BitmapDataObject>(vm.realm().protos["BitmapData"]);
}

bool IsBitmapData(const Value& v) { return Bmd(v) != nullptr; }

std::shared_ptr<const Image> BitmapDataImage(const Value& v) {
  BitmapDataObject* b = Usable(v);
  return b ? b->image : nullptr;
}

namespace {

bool ValidSize(int version, double w, double h) {
  // Written as negated comparisons so that NaN is refused as well. A side of 0.5 is refused, not
  // rounded up.
  if (!(w >= 1) || !(h >= 1)) return false;
  if (version >= 10) return w <= 8191 && h <= 8191 && w * h <= 16777215;
  return w <= 2880 && h <= 2880;
}

int32_t Int(Vm& vm, const Value& v) { return vm.ToInt32(v); }

Value Construct(Vm& vm, Value self, Args args) {
  BitmapDataObject* b = Bmd(self);
  if (!b) return Value();
  const double w = vm.ToNumber(args[0]), h = vm.ToNumber(args[1]);
  // The size is checked as doubles before the casts to int below, which keeps those in range;
  // 100.7 passes and becomes 100. On failure the object exists but has no image.
  if (!ValidSize(vm.Version(), w, h)) return Value();
  const bool transparent = args.size() > 2 ? vm.ToBool(args[2]) : true;
  // The default fill is opaque white.
  const uint32_t fill = args.size() > 3 ? static_cast<uint32_t>(Int(vm, args[3])) : 0xffffffffu;
  b->Create(static_cast<int>(w), static_cast<int>(h), transparent, fill);
  return Value();
}

Value LoadBitmap(Vm& vm, Value, Args args) {
  Runtime* rt = Runtime::Of(vm);
  if (!rt || args.empty()) return Value();
  const Movie& movie = rt->movie();
  const Character* ch = movie.Find(movie.ExportedId(vm.ToString(args[0])));
  // The kind test has to come before the cast to BitmapDef on the next line.
  if (!ch || ch->kind != CharKind::kBitmap) return Value();
  std::shared_ptr<Image> img = DecodeBitmap(*static_cast<const BitmapDef*>(ch), movie.jpegTables);
  // Library bitmaps are held to the larger size limits whatever the movie's version. Size and
  // budget are both tested before an object is made, so a failure yields undefined and not an
  // unusable bitmap.
  if (!img || !ValidSize(10, img->width, img->height) ||
      !BitmapDataObject::Affordable(img->bgra.size()))
    return Value();
  img->serial = NewImageSerial();
  auto* b = NewBitmapDataObject(vm);
  b->Adopt(std::move(img), true);
  return Value::Obj(b);
}

Value Width(Vm&, Value self, Args) {
  BitmapDataObject* b = Usable(self);
  return Value::Number(b ? b->image->width : -1);
}

Value Height(Vm&, Value self, Args) {
  BitmapDataObject* b = Usable(self);
  return Value::Number(b ? b->image->height : -1);
}

Value Transparent(Vm&, Value self, Args) {
  BitmapDataObject* b = Usable(self);
  return b ? Value::Bool(b->transparent) : Value::Number(-1);
}

Value RectangleOf(Vm& vm, Value self, Args) {
  BitmapDataObject* b = Usable(self);
  if (!b) return Value::Number(-1);
  return NewRectangle(vm, 0, 0, b->image->width, b->image->height);
}

Value GetPixel(Vm& vm, Value self, Args args) {
  BitmapDataObject* b = Usable(self);
  if (!b || args.size() < 2) return Value::Number(-1);
  return Value::Number(GetPixel32(*b->image, Int(vm, args[0]), Int(vm, args[1])) & 0xffffff);
}

Value GetPixel32Fn(Vm& vm, Value self, Args args) {
  BitmapDataObject* b = Usable(self);
  if (!b || args.size() < 2) return Value::Number(-1);
  // The colour is returned as a signed number, so opaque black, 0xff000000, reads as -16777216.
  return Value::Number(static_cast<int32_t>(GetPixel32(*b->image, Int(vm, args[0]), Int(vm, args[1]))));
}

// setPixel keeps the pixel's alpha and takes the new colour.
Value SetPixel(Vm& vm, Value self, Args args) {
  BitmapDataObject* b = Usable(self);
  if (!b || args.size() < 3) return Value::Number(-1);
  const int x = Int(vm, args[0]), y = Int(vm, args[1]);
  // The alpha is read first and joined to the low 24 bits of the argument, so any alpha bits a
  // script passes are dropped.
  const uint32_t alpha = GetPixel32(*b->image, x, y) & 0xff000000u;
  SetPixel32(*b->image, x, y, alpha | (static_cast<uint32_t>(Int(vm, args[2])) & 0xffffff), b->transparent);
  return Value::Number(0);
}

Value SetPixel32Fn(Vm& vm, Value self, Args args) {
  BitmapDataObject* b = Usable(self);
  if (!b || args.size() < 3) return Value::Number(-1);
  SetPixel32(*b->image, Int(vm, args[0]), Int(vm, args[1]), static_cast<uint32_t>(Int(vm, args[2])), b->transparent);
  return Value::Number(0);
}

Value FillRect(Vm& vm, Value self, Args args) {
  BitmapDataObject* b = Usable(self);
  if (!b || args.size() < 2) return Value::Number(-1);
  PixelRect r;
  if (!RectArg(vm, args[0], r)) return Value::Number(-2);
  FillPixels(*b->image, r, static_cast<uint32_t>(Int(vm, args[1])), b->transparent);
  return Value::Number(0);
}

// colorTransform(rect, transform): the transform must be a flash.geom.ColorTransform.
// The player answers -1 when it has transformed.
Value ColorTransformFn(Vm& vm, Value self, Args args) {
  BitmapDataObject* b = Usable(self);
  if (!b || args.size() < 2) return Value::Number(-1);
  PixelRect r;
  if (!RectArg(vm, args[0], r)) return Value::Number(-2);
  Object* cx = args[1].AsObject();
  Object* cxProto = vm.realm().protos["ColorTransform"];
  bool isTransform = false;
  // Walks the prototype chain, so objects of a class derived from ColorTransform are accepted too.
  for (Object* p = cx ? cx->Proto() : nullptr; p && !isTransform; p = p->Proto()) isTransform = p == cxProto;
  if (!isTransform) return Value::Number(-3);
  TransformPixels(*b->image, r, ColorTransformOf(vm, args[1]));
  return Value::Number(-1);
}

// copyPixels(source, sourceRect, destPoint, [alphaBitmap, alphaPoint,] mergeAlpha)
Value CopyPixels(Vm& vm, Value self, Args args) {
  BitmapDataObject* b = Usable(self);
  if (!b || args.size() < 3) return Value::Number(-1);
  // The codes separate a value that is no BitmapData (-2) from one without a usable image (-3); a
  // bad rectangle gives -4.
  if (!IsBitmapData(args[0])) return Value::Number(-2);
  BitmapDataObject* src = Usable(args[0]);
  if (!src) return Value::Number(-3);
  PixelRect r;
  if (!RectArg(vm, args[1], r)) return Value::Number(-4);
  int dx = 0, dy = 0;
  PointArg(vm, args[2], dx, dy);
  const bool merge = vm.ToBool(args[5]);
  // Merging is asked for only when the source has transparency.
  CopyPixelRect(*b->image, *src->image, r, dx, dy, merge && src->transparent, b->transparent);
  return Value::Number(0);
}

Value Clone(Vm& vm, Value self, Args) {
  BitmapDataObject* b = Usable(self);
  if (!b || !BitmapDataObject::Affordable(b->image->bgra.size())) return Value();
  auto copy = std::make_shared<Image>(*b->image);
  // Copying the Image copied its serial as well, so the clone needs one of its own.
  copy->serial = NewImageSerial();
  auto* c = NewBitmapDataObject(vm);
  c->Adopt(std::move(copy), b->transparent);
  return Value::Obj(c);
}

Value Dispose(Vm&, Value self, Args) {
  // Uses Bmd and not Usable, so disposing twice is accepted; the second call finds no image and
  // returns.
  if (BitmapDataObject* b = Bmd(self)) b->Dispose();
  return Value();
}

// attachBitmap(bitmap, depth, [pixelSnapping, smoothing]): a child at `depth` showing it.
Value AttachBitmap(Vm& vm, Value self, Args args) {
  Object* o = self.AsObject();
  if (o) o = o->Live();
  auto* clip = o && o->Kind() == ObjectKind::kDisplay ? static_cast<Instance*>(o) : nullptr;
  BitmapDataObject* b = Usable(args[0]);
  Runtime* rt = Runtime::Of(vm);
  if (!clip || !b || !rt || args.size() < 2) return Value();
  const double depth = vm.ToNumber(args[1]);
  if (!std::isfinite(depth)) return Value();
  // Infinite and NaN depths were turned away above, and the clamp to 2e9 either way keeps the cast
  // within int.
  Instance* child = rt->CreateEmpty(*clip, "", static_cast<int>(std::clamp(depth, -2e9, 2e9)));
  if (!child) return Value();
  // The pointer is shared, not the pixels copied; this is why Dispose empties the Image itself.
  child->bitmap = b->image;
  child->bitmapSmoothing = vm.ToBool(args[3]);
  return Value();
}

}  // namespace

void InstallBitmapData(Vm& vm) {
  Realm& r = vm.realm();
  Object* proto = NewProto(vm, "BitmapData");
  // Allocation yields an object without an image; Construct then gives it one if the size and
  // budget allow.
  r.allocators.emplace_back(proto, [](Vm& v, Object* p) -> Object* { return v.heap().New<BitmapDataObject>(p); });
  FunctionObject* ctor = vm.DefineClass(FlashPackage(vm, "display"), "BitmapData", Construct, Construct, proto);
  vm.DefineMethod(ctor, "loadBitmap", LoadBitmap);
  const uint16_t flags = kDontDelete;  // enumerable, as the player has them
  proto->DefineAccessor("width", vm.NewNative(Width), nullptr, flags);
  proto->DefineAccessor("height", vm.NewNative(Height), nullptr, flags);
  proto->DefineAccessor("transparent", vm.NewNative(Transparent), nullptr, flags);
  proto->DefineAccessor("rectangle", vm.NewNative(RectangleOf), nullptr, flags);
  struct {
    const char* name;
    NativeFn fn;
  } methods[] = {{"getPixel", GetPixel},   {"getPixel32", GetPixel32Fn},         {"setPixel", SetPixel},
                 {"setPixel32", SetPixel32Fn}, {"fillRect", FillRect},         {"colorTransform", ColorTransformFn},
                 {"copyPixels", CopyPixels}, {"clone", Clone},                 {"dispose", Dispose}};
  for (const auto& m : methods) vm.DefineMethod(proto, m.name, m.fn);
  InstallBitmapDataMethods(vm, proto);
  vm.DefineMethod(r.movieClipProto, "attachBitmap", AttachBitmap, kVersion8);
}

}  // namespace lumadex::swf::avm1
