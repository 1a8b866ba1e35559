// MovieClip's drawing effects as scripts of SWF 8 see them: blendMode, cacheAsBitmap,
// opaqueBackground and scrollRect, accessors on MovieClip.prototype over the clip's
// display effects; and setMask, the mask a script gives a clip.
#include <algorithm>
#include <cmath>
#include <string>

#include "player/swf/avm1/Interpreter.h"
#include "player/swf/avm1/builtins/Builtins.h"
#include "player/swf/display/Runtime.h"

namespace lumadex::swf::avm1 {

namespace {

constexpr const char* kBlendNames[] = {"normal",     "layer", "multiply", "screen",   "lighten",
                                       "darken",     "difference", "add", "subtract", "invert",
                                       "alpha",      "erase", "overlay",  "hardlight"};

Instance* Clip(const Value& self) {
  Object* o = self.AsObject();
  if (o) o = o->Live();
  return o && o->Kind() == ObjectKind::kDisplay ? static_cast<Instance*>(o) : nullptr;
}

Value GetBlendMode(Vm& vm, Value self, Args) {
  Instance* c = Clip(self);
  if (!c) return Value();
  return vm.Str(kBlendNames[static_cast<int>(c->place.effects.blend) - 1]);
}

// A number picks the mode by its code (1 normal ... 14 hardlight), a string by its name;
// anything else leaves the mode as it is.
Value SetBlendMode(Vm& vm, Value self, Args args) {
  Instance* c = Clip(self);
  if (!c || args.empty()) return Value();
  const Value& v = args[0];
  if (v.IsNumber()) {
    const double d = v.n;
    if (d >= 1 && d <= 14) c->place.effects.blend = BlendModeFrom(static_cast<int>(d));
    return Value();
  }
  if (!v.IsString()) return Value();
  const std::string name = vm.ToString(v);
  for (int k = 0; k < 14; ++k)
    if (name == kBlendNames[k]) c->place.effects.blend = BlendModeFrom(k + 1);
  return Value();
}

Value GetCacheAsBitmap(Vm&, Value self, Args) {
  Instance* c = Clip(self);
  return c ? Value::Bool(c->place.effects.cacheAsBitmap) : Value();
}

Value SetCacheAsBitmap(Vm& vm, Value self, Args args) {
  if (Instance* c = Clip(self); c && !args.empty()) c->place.effects.cacheAsBitmap = vm.ToBool(args[0]);
  return Value();
}

Value GetOpaqueBackground(Vm&, Value self, Args) {
  Instance* c = Clip(self);
  if (!c || !c->place.effects.hasOpaqueBackground) return Value();
  const Rgba& k = c->place.effects.opaqueBackground;
  return Value::Number((k.r << 16) | (k.g << 8) | k.b);
}

// undefined and null take the background away; anything else is an RGB number.
Value SetOpaqueBackground(Vm& vm, Value self, Args args) {
  Instance* c = Clip(self);
  if (!c || args.empty()) return Value();
  DisplayEffects& fx = c->place.effects;
  if (args[0].IsNullish()) {
    fx.hasOpaqueBackground = false;
    return Value();
  }
  const uint32_t rgb = static_cast<uint32_t>(IntArg(vm, args[0]));
  fx.hasOpaqueBackground = true;
  fx.opaqueBackground = {static_cast<uint8_t>(rgb >> 16), static_cast<uint8_t>(rgb >> 8), static_cast<uint8_t>(rgb), 255};
  return Value();
}

Value GetScrollRect(Vm& vm, Value self, Args) {
  Instance* c = Clip(self);
  if (!c || !c->place.effects.hasScrollRect) return Value();
  const Rect& r = c->place.effects.scrollRect;
  return NewRectangle(vm, r.xmin / 20.0, r.ymin / 20.0, r.Width() / 20.0, r.Height() / 20.0);
}

// A rectangle-like object (x, y, width, height in pixels) sets the rectangle; anything
// else takes it away.
Value SetScrollRect(Vm& vm, Value self, Args args) {
  Instance* c = Clip(self);
  if (!c || args.empty()) return Value();
  DisplayEffects& fx = c->place.effects;
  Object* o = args[0].AsObject();
  fx.hasScrollRect = false;
  if (!o) return Value();
  double v[4];
  const char* names[] = {"x", "y", "width", "height"};
  for (int k = 0; k < 4; ++k) {
    v[k] = vm.ToNumber(vm.GetProperty(o, names[k]));
    if (!std::isfinite(v[k])) return Value();
  }
  auto twips = [](double px) { return static_cast<int32_t>(std::clamp(std::round(px * 20), -1e9, 1e9)); };
  fx.scrollRect = {twips(v[0]), twips(v[0] + std::max(0.0, v[2])), twips(v[1]), twips(v[1] + std::max(0.0, v[3]))};
  fx.hasScrollRect = true;
  return Value();
}

// mc.setMask(mask): the mask is a display object or a target path naming one; null or
// undefined takes the mask away. True once done; false when the path names nothing.
Value SetMask(Vm& vm, Value self, Args args) {
  Instance* c = Clip(self);
  if (!c || args.empty()) return Value();
  Runtime* rt = Runtime::Of(vm);
  Instance* mask = nullptr;
  if (!args[0].IsUndefined() && !args[0].IsNull()) {
    if (args[0].IsObject()) {
      mask = Clip(args[0]);
    } else {
      Instance* from = vm.activations.empty() ? nullptr : vm.activations.back()->target;
      mask = rt->ResolvePath(from ? from : rt->RootInstance(), vm.ToString(args[0]));
    }
    if (!mask) return Value::Bool(false);
  }
  rt->SetMask(*c, mask);
  return Value::Bool(true);
}

}  // namespace

void InstallMovieClipEffects(Vm& vm) {
  Object* proto = vm.realm().movieClipProto;
  const uint16_t flags = kDontEnum | kDontDelete | kVersion8;
  proto->DefineAccessor("blendMode", vm.NewNative(GetBlendMode), vm.NewNative(SetBlendMode), flags);
  proto->DefineAccessor("cacheAsBitmap", vm.NewNative(GetCacheAsBitmap), vm.NewNative(SetCacheAsBitmap), flags);
  proto->DefineAccessor("opaqueBackground", vm.NewNative(GetOpaqueBackground), vm.NewNative(SetOpaqueBackground),
                        flags);
  proto->DefineAccessor("scrollRect", vm.NewNative(GetScrollRect), vm.NewNative(SetScrollRect), flags);
  vm.DefineMethod(proto, "setMask", SetMask, kDontDelete | kVersion6);
}

}  // namespace lumadex::swf::avm1
