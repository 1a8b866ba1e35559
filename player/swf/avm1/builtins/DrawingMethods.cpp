// MovieClip's drawing methods: moveTo, lineTo, curveTo, beginFill, beginGradientFill,
// lineStyle, lineGradientStyle, endFill and clear, drawing into the clip's Drawing.
#include <algorithm>
#include <cmath>
#include <optional>
#include <string>

#include "player/swf/avm1/ArrayObject.h"
#include "player/swf/avm1/builtins/Builtins.h"
#include "player/swf/display/Drawing.h"
#include "player/swf/display/Runtime.h"

namespace lumadex::swf::avm1 {

namespace {

// Gradients hold at most this many colours; further ones are left out.
constexpr uint32_t kMaxGradientStops = 15;

Instance* Clip(const Value& self) {
  Object* o = self.AsObject();
  if (o) o = o->Live();
  return o && o->Kind() == ObjectKind::kDisplay ? static_cast<Instance*>(o) : nullptr;
}

// The clip's drawing, made on first use; null for what is not a movie clip.
Drawing* DrawingOf(const Value& self) {
  Instance* c = Clip(self);
  if (!c || !c->IsClip()) return nullptr;
  if (!c->drawing) c->drawing = std::make_shared<Drawing>();
  return c->drawing.get();
}

// Pixels to twips, for coordinates far beyond any stage kept within range.
int32_t Twips(Vm& vm, const Value& v) {
  const double d = vm.ToNumber(v) * 20;
  if (!std::isfinite(d)) return 0;
  return static_cast<int32_t>(std::lround(std::clamp(d, -1.0e8, 1.0e8)));
}

// 0..100 (percent) to a byte, rounded down (50 % is 127).
uint8_t AlphaByte(Vm& vm, const Value& v, double absent) {
  double a = v.IsUndefined() ? absent : vm.ToNumber(v);
  if (std::isnan(a)) a = 0;
  return static_cast<uint8_t>(std::clamp(a, 0.0, 100.0) * 255 / 100);
}

Rgba Color(Vm& vm, const Value& rgb, uint8_t alpha) {
  const uint32_t c = static_cast<uint32_t>(IntArg(vm, rgb));
  return Rgba{static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c), alpha};
}

// A matrix member; a missing or non-numeric one counts as 0.
double Member(Vm& vm, Object* o, const char* name) {
  const double d = vm.ToNumber(vm.GetProperty(o, name));
  return std::isnan(d) ? 0 : d;
}

// The gradient's matrix, mapping the gradient square (-16384..16384) into the clip's
// twips. Scripts give it as a box {matrixType: "box", x, y, w, h, r}, as {a, b, c, d, tx,
// ty} (a flash.geom.Matrix among others, in pixels), or as the 3x3 {a, b, d, e, g, h}.
Matrix GradientMatrix(Vm& vm, Object* m) {
  Matrix out;
  if (vm.ToString(vm.GetProperty(m, "matrixType")) == "box") {
    const double x = Member(vm, m, "x"), y = Member(vm, m, "y");
    const double w = Member(vm, m, "w"), h = Member(vm, m, "h"), r = Member(vm, m, "r");
    const double cs = std::cos(r), sn = std::sin(r);
    out.a = cs * w / 1638.4;
    out.b = sn * w / 1638.4;
    out.c = -sn * h / 1638.4;
    out.d = cs * h / 1638.4;
    out.tx = (x + w / 2) * 20;
    out.ty = (y + h / 2) * 20;
  } else if (vm.HasProperty(m, "tx")) {
    out.a = Member(vm, m, "a");
    out.b = Member(vm, m, "b");
    out.c = Member(vm, m, "c");
    out.d = Member(vm, m, "d");
    out.tx = Member(vm, m, "tx") * 20;
    out.ty = Member(vm, m, "ty") * 20;
  } else {
    out.a = Member(vm, m, "a");
    out.b = Member(vm, m, "b");
    out.c = Member(vm, m, "d");
    out.d = Member(vm, m, "e");
    out.tx = Member(vm, m, "g") * 20;
    out.ty = Member(vm, m, "h") * 20;
  }
  for (double* v : {&out.a, &out.b, &out.c, &out.d, &out.tx, &out.ty})
    if (!std::isfinite(*v)) *v = 0;
  return out;
}

// (type, colors, alphas, ratios, matrix[, spreadMethod, interpolationMethod,
// focalPointRatio]) to a gradient fill; none when the arguments do not make one.
std::optional<FillStyle> GradientFill(Vm& vm, Args args) {
  if (args.size() < 5 || args.size() > 8) return std::nullopt;
  const std::string type = args[0].IsString() ? vm.ToString(args[0]) : std::string();
  if (type != "linear" && type != "radial") return std::nullopt;
  ArrayObject* colors = AsArray(args[1]);
  ArrayObject* alphas = AsArray(args[2]);
  ArrayObject* ratios = AsArray(args[3]);
  Object* matrix = args[4].AsObject();
  if (!colors || !alphas || !ratios || !matrix) return std::nullopt;
  const uint32_t n = colors->Length();
  if (alphas->Length() != n || ratios->Length() != n || n == 0) return std::nullopt;
  FillStyle f;
  f.type = type == "linear" ? FillStyle::kLinear : FillStyle::kRadial;
  for (uint32_t k = 0; k < n && k < kMaxGradientStops; ++k) {
    double r = vm.ToNumber(ratios->Get(k));
    if (std::isnan(r)) r = 0;
    if (r <= -1 || r >= 256) return std::nullopt;
    GradientStop s;
    s.ratio = static_cast<uint8_t>(std::clamp(std::trunc(r), 0.0, 255.0));
    s.color = Color(vm, colors->Get(k), AlphaByte(vm, alphas->Get(k), 0));
    f.stops.push_back(s);
  }
  f.matrix = GradientMatrix(vm, matrix);
  const std::string spread = args.size() > 5 ? vm.ToString(args[5]) : std::string();
  f.spread = spread == "reflect" ? 1 : spread == "repeat" ? 2 : 0;
  f.interpolation = args.size() > 6 && vm.ToString(args[6]) == "linearRGB" ? 1 : 0;
  if (f.type == FillStyle::kRadial && args.size() > 7) {
    double focal = vm.ToNumber(args[7]);
    if (std::isfinite(focal) && focal != 0) {
      f.type = FillStyle::kFocal;
      f.focal = static_cast<float>(std::clamp(focal, -1.0, 1.0));
    }
  }
  return f;
}

Value MoveTo(Vm& vm, Value self, Args args) {
  if (args.size() < 2) return Value();
  if (Drawing* d = DrawingOf(self)) d->MoveTo(Twips(vm, args[0]), Twips(vm, args[1]));
  return Value();
}

Value LineTo(Vm& vm, Value self, Args args) {
  if (args.size() < 2) return Value();
  if (Drawing* d = DrawingOf(self)) d->LineTo(Twips(vm, args[0]), Twips(vm, args[1]));
  return Value();
}

Value CurveTo(Vm& vm, Value self, Args args) {
  if (args.size() < 4) return Value();
  if (Drawing* d = DrawingOf(self))
    d->CurveTo(Twips(vm, args[0]), Twips(vm, args[1]), Twips(vm, args[2]), Twips(vm, args[3]));
  return Value();
}

// beginFill(rgb, alpha): without a colour the open fill ends and none starts.
Value BeginFill(Vm& vm, Value self, Args args) {
  Drawing* d = DrawingOf(self);
  if (!d) return Value();
  if (args.empty() || args[0].IsUndefined()) {
    d->BeginFill(std::nullopt);
    return Value();
  }
  FillStyle f;
  f.color = Color(vm, args[0], AlphaByte(vm, args[1], 100));
  d->BeginFill(f);
  return Value();
}

// A null type leaves the fill as it is; any other call that makes no gradient ends the
// open fill and starts none.
Value BeginGradientFill(Vm& vm, Value self, Args args) {
  Drawing* d = DrawingOf(self);
  if (!d || args[0].IsNull()) return Value();
  d->BeginFill(GradientFill(vm, args));
  return Value();
}

Value EndFill(Vm&, Value self, Args) {
  if (Drawing* d = DrawingOf(self)) d->EndFill();
  return Value();
}

// lineStyle(thickness, rgb, alpha, pixelHinting, noScale, capsStyle, jointStyle,
// miterLimit): without a thickness, lines are no longer drawn.
Value LineStyleMethod(Vm& vm, Value self, Args args) {
  Drawing* d = DrawingOf(self);
  if (!d) return Value();
  if (args.empty() || args[0].IsUndefined()) {
    d->SetLineStyle(std::nullopt);
    return Value();
  }
  double thickness = vm.ToNumber(args[0]);
  if (std::isnan(thickness)) thickness = 0;
  LineStyle l;
  l.width = static_cast<uint16_t>(std::lround(std::clamp(thickness, 0.0, 255.0) * 20));
  l.color = Color(vm, args[1], AlphaByte(vm, args[2], 100));
  l.pixelHinting = vm.ToBool(args[3]);
  if (args.size() > 4) {
    const std::string scale = vm.ToString(args[4]);
    l.noHScale = scale == "none" || scale == "horizontal";
    l.noVScale = scale == "none" || scale == "vertical";
  }
  if (args.size() > 5) {
    const std::string caps = vm.ToString(args[5]);
    const uint8_t cap = caps == "none" ? LineStyle::kNoCap : caps == "square" ? LineStyle::kSquareCap : LineStyle::kRoundCap;
    l.startCap = l.endCap = cap;
  }
  if (args.size() > 6) {
    const std::string joint = vm.ToString(args[6]);
    l.join = joint == "miter" ? LineStyle::kMiterJoin : joint == "bevel" ? LineStyle::kBevelJoin : LineStyle::kRoundJoin;
  }
  if (args.size() > 7) {
    const double limit = vm.ToNumber(args[7]);
    l.miterLimit = std::isnan(limit) ? 3.0f : static_cast<float>(std::clamp(limit, 1.0, 255.0));
  }
  d->SetLineStyle(l);
  return Value();
}

// lineGradientStyle(type, colors, alphas, ratios, matrix, ...): the current line style
// strokes with the gradient; arguments that make none leave it as it is.
Value LineGradientStyle(Vm& vm, Value self, Args args) {
  Drawing* d = DrawingOf(self);
  if (!d) return Value();
  if (std::optional<FillStyle> f = GradientFill(vm, args)) d->SetLineFill(*f);
  return Value();
}

Value Clear(Vm&, Value self, Args) {
  if (Drawing* d = DrawingOf(self)) d->Clear();
  return Value();
}

}  // namespace

void InstallDrawing(Vm& vm) {
  Realm& r = vm.realm();
  struct M {
    const char* name;
    NativeFn fn;
  };
  const M methods[] = {{"moveTo", MoveTo},       {"lineTo", LineTo},
                       {"curveTo", CurveTo},     {"beginFill", BeginFill},
                       {"beginGradientFill", BeginGradientFill},
                       {"endFill", EndFill},     {"lineStyle", LineStyleMethod},
                       {"lineGradientStyle", LineGradientStyle},
                       {"clear", Clear}};
  for (const auto& m : methods) vm.DefineMethod(r.movieClipProto, m.name, m.fn);
}

}  // namespace lumadex::swf::avm1
