// Color: a script's view of a display object's colour transform (Flash 5's way to tint a
// clip). The transform is kept as the file format keeps it: multipliers in 8.8 fixed
// point and offsets as 16-bit integers, so what scripts read back is what the player draws.
#include <cmath>

#include "player/swf/avm1/Interpreter.h"
#include "player/swf/avm1/builtins/Builtins.h"
#include "player/swf/display/Runtime.h"

namespace lumadex::swf::avm1 {

namespace {

// The display object a Color controls: its `target` (a clip, or a path from the timeline
// whose script runs; an empty one names none), looked up again on every call.
Instance* Target(Vm& vm, const Value& self) {
  Object* o = self.AsObject();
  if (!o) return nullptr;
  Value t = vm.GetProperty(o, "target");
  Object* clip = t.AsObject();
  if (clip) clip = clip->Live();
  if (clip) return clip->Kind() == ObjectKind::kDisplay ? static_cast<Instance*>(clip) : nullptr;
  if (!t.IsString() || t.s->str().empty()) return nullptr;  // an empty path names no clip
  Runtime* rt = Runtime::Of(vm);
  if (!rt || vm.activations.empty()) return nullptr;
  Instance* from = vm.activations.back()->target;
  return from ? rt->ResolvePath(from, t.s->str()) : nullptr;
}

// A number as Flash stores it in a 16-bit field: NaN and the infinities are 0, the rest
// cut to an integer and wrapped.
int16_t Wrap16(double d) {
  if (!std::isfinite(d)) return 0;
  return static_cast<int16_t>(static_cast<uint16_t>(static_cast<int64_t>(std::fmod(std::trunc(d), 65536.0))));
}

double Percent(float mult) { return std::round(mult * 256.0) * 100.0 / 256.0; }
double Offset(float add) { return std::round(add); }

Value Construct(Vm& vm, Value self, Args args) {
  if (Object* o = self.AsObject()) o->Put("target", args[0]);
  (void)vm;
  return self;
}

Value GetRgb(Vm& vm, Value self, Args) {
  Instance* i = Target(vm, self);
  if (!i) return Value();
  const CxForm& cx = i->place.cx;
  const int32_t r = static_cast<int32_t>(Offset(cx.ra)), g = static_cast<int32_t>(Offset(cx.ga)),
                b = static_cast<int32_t>(Offset(cx.ba));
  return Value::Number(static_cast<double>(static_cast<int32_t>(
      static_cast<uint32_t>(r) << 16 | static_cast<uint32_t>(g) << 8 | static_cast<uint32_t>(b))));
}

Value SetRgb(Vm& vm, Value self, Args args) {
  Instance* i = Target(vm, self);
  if (!i) return Value();
  const uint32_t rgb = static_cast<uint32_t>(Vm::ToInt32(vm.ToNumber(args[0])));
  CxForm& cx = i->place.cx;
  cx.rm = cx.gm = cx.bm = 0;
  cx.ra = static_cast<float>((rgb >> 16) & 0xFF);
  cx.ga = static_cast<float>((rgb >> 8) & 0xFF);
  cx.ba = static_cast<float>(rgb & 0xFF);
  i->transformedByScript = true;
  return Value();
}

struct Field {
  const char* name;
  float CxForm::*member;
  bool multiplier;
};
constexpr Field kFields[] = {
    {"ra", &CxForm::rm, true},  {"ga", &CxForm::gm, true},  {"ba", &CxForm::bm, true},  {"aa", &CxForm::am, true},
    {"rb", &CxForm::ra, false}, {"gb", &CxForm::ga, false}, {"bb", &CxForm::ba, false}, {"ab", &CxForm::aa, false},
};

Value GetTransform(Vm& vm, Value self, Args) {
  Instance* i = Target(vm, self);
  if (!i) return Value();
  Object* out = vm.NewObject();
  for (const Field& f : kFields) {
    const float v = i->place.cx.*f.member;
    out->Put(f.name, Value::Number(f.multiplier ? Percent(v) : Offset(v)));
  }
  return Value::Obj(out);
}

// Only the fields the object has itself change; the others stay.
Value SetTransform(Vm& vm, Value self, Args args) {
  Instance* i = Target(vm, self);
  Object* in = args[0].AsObject();
  if (!i || !in) return Value();
  const bool cs = vm.CaseSensitive();
  for (const Field& f : kFields) {
    if (!in->FindOwn(f.name, cs)) continue;
    const double d = vm.ToNumber(vm.GetProperty(in, f.name));
    if (vm.Throwing()) return Value();
    i->place.cx.*f.member = f.multiplier ? static_cast<float>(Wrap16(d * 256.0 / 100.0) / 256.0)
                                         : static_cast<float>(Wrap16(d));
  }
  i->transformedByScript = true;
  return Value();
}

}  // namespace

void InstallColor(Vm& vm) {
  Object* proto = NewProto(vm, "Color");
  vm.DefineClass(vm.global(), "Color", Construct, Construct, proto);
  vm.DefineMethod(proto, "getRGB", GetRgb);
  vm.DefineMethod(proto, "setRGB", SetRgb);
  vm.DefineMethod(proto, "getTransform", GetTransform);
  vm.DefineMethod(proto, "setTransform", SetTransform);
}

}  // namespace lumadex::swf::avm1
