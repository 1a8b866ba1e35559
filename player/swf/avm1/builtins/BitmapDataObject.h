#pragma once
// The script object behind flash.display.BitmapData, shared by the files that implement
// its methods. It owns an image of premultiplied pixels (render/PixelOps.h does the pixel
// work); a clip the bitmap is attached to shares the image.
#include <cstdint>
#include <memory>

#include "player/swf/avm1/builtins/Builtins.h"
#include "player/swf/render/Bitmap.h"
#include "player/swf/render/PixelOps.h"

namespace lumadex::swf::avm1 {

class BitmapDataObject : public Object {
 public:
  explicit BitmapDataObject(Object* proto) : Object(proto) {}
  ~BitmapDataObject() override { Dispose(); }
  ObjectKind Kind() const override { return ObjectKind::kNative; }
  size_t Footprint() const override { return sizeof(*this) + bytes_; }

  // Whether `bytes` more pixels fit in what all live bitmaps may hold together.
  static bool Affordable(size_t bytes);
  // False (and nothing held) when the pixel budget is spent.
  bool Create(int w, int h, bool transparent, uint32_t fill);
  void Adopt(std::shared_ptr<Image> img, bool isTransparent);
  // Clips that show the image keep an empty one: they draw nothing from now on.
  void Dispose();

  std::shared_ptr<Image> image;
  bool transparent = true;

 private:
  size_t bytes_ = 0;
};

inline BitmapDataObject* Bmd(const Value& v) {
  Object* o = v.AsObject();
  return o ? dynamic_cast<BitmapDataObject*>(o) : nullptr;
}

// A usable (not disposed) BitmapData, else null.
inline BitmapDataObject* Usable(const Value& v) {
  BitmapDataObject* b = Bmd(v);
  return b && b->image ? b : nullptr;
}

// BitmapData's methods check their arguments in order and answer a failure with a
// negative number: -1 for too few arguments (or a disposed bitmap), then -2, -3, ... for
// the first bad argument, as the player does.

// A rectangle argument: an object with x, y, width and height, as whole pixels.
bool RectArg(Vm& vm, const Value& v, PixelRect& out);
// A point argument that must be an object with x and y.
bool StrictPointArg(Vm& vm, const Value& v, int& x, int& y);
// A destination point: an object's x and y as whole pixels, (0, 0) for anything else.
void PointArg(Vm& vm, const Value& v, int& x, int& y);

// A new BitmapData object holding nothing yet.
BitmapDataObject* NewBitmapDataObject(Vm& vm);

// BitmapData's methods beyond the basic pixel access (BitmapDataMethods.cpp).
void InstallBitmapDataMethods(Vm& vm, Object* proto);

}  // namespace lumadex::swf::avm1
