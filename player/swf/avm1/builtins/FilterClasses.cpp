// flash.filters for scripts: BitmapFilter and its nine subclasses, whose properties are
// accessors on the prototypes over a model Filter (model/Effects.h) kept in each object,
// and MovieClip.filters, which reads and writes a clip's filters as copies. Values are
// kept the way the player keeps them: colours as 24-bit numbers, alphas as bytes, sizes
// clamped to their ranges, angles in degrees modulo 360 (stored as radians).
#include <algorithm>
#include <array>
#include <cmath>
#include <string>

#include "player/swf/avm1/builtins/Builtins.h"
#include "player/swf/display/Runtime.h"
#include "player/swf/render/Bitmap.h"

namespace lumadex::swf::avm1 {

namespace {

// Turns script reads and writes of filter properties into changes of a Filter, through one pair of
// switches, GetProp and SetProp, shared by the nine classes. Tables list each class's properties;
// a constructor feeds its arguments through SetProp in table order, and InstallFilters defines
// accessors from the same tables. Assigning MovieClip.filters converts the script objects with
// ToModel, and reading it builds new ones with FromModel. FilterType, kClassNames and the
// constructor list are indexed by the same number and must keep the same order.
constexpr double kPi = 3.14159265358979323846;
// Sizes the stop arrays in FilterObject, so a count must be held to this before it serves as a
// loop bound; SetProp and FromModel both do so.
constexpr int kMaxStops = 16;
constexpr int kMaxKernelSide = 15;
// A convolution matrix longer than any kernel is cut here (a script may pass any length).
constexpr uint32_t kMaxMatrixLength = 4096;

// The classes, in the order of FilterType; the base class has no type.
constexpr const char* kClassNames[] = {"DropShadowFilter", "BlurFilter",        "GlowFilter",
                                       "BevelFilter",      "GradientGlowFilter", "ConvolutionFilter",
                                       "ColorMatrixFilter", "GradientBevelFilter", "DisplacementMapFilter"};

// The script's side of a filter: the model plus the values that scripts see in another form than
// the renderer does, such as full 32-bit components and a bitmap object in place of its image.
// ToModel folds these back into a Filter.
class FilterObject : public Object {
 public:
  explicit FilterObject(Object* proto) : Object(proto) {}
  ObjectKind Kind() const override { return ObjectKind::kNative; }
  // The kernel is counted by capacity, since its storage lies outside the object: 4096 floats add
  // 16384 bytes.
  size_t Footprint() const override { return sizeof(*this) + f.kernel.capacity() * sizeof(float); }
  // mapBitmap is held in a C++ field, not in a script property, so the collector learns of it only
  // if it is traced here.
  void Trace(Tracer& t) override {
    Object::Trace(t);
    mapBitmap.Trace(t);
  }

  bool typed = false;  // false: a plain BitmapFilter
  // Its stops, componentX, componentY and map are not what scripts read: GetProp takes those from
  // the fields below, and ToModel overwrites them.
  Filter f;
  // Gradient filters keep 16 stops whatever their count: a shorter colour list hides the
  // rest, a longer one shows them again.
  int count = 0;
  std::array<uint32_t, kMaxStops> colors{};
  // Zero until set, so a gradient given colours but no alphas has fully transparent stops, all at
  // ratio 0.
  std::array<uint8_t, kMaxStops> alphas{}, ratios{};
  int32_t componentX = 0, componentY = 0;
  Value mapBitmap;
  double angle = 0;  // radians, kept more exactly than the model's copy
};

// Null for anything but a constructed filter. The cast alone is not enough: a plain BitmapFilter,
// or an object whose constructor has not run yet, is a FilterObject too, but has no type for the
// accessors to work on.
FilterObject* AsFilter(const Value& v) {
  Object* o = v.AsObject();
  auto* fo = o ? dynamic_cast<FilterObject*>(o) : nullptr;
  return fo && fo->typed ? fo : nullptr;
}

// The values index kAccessors, whose length is taken from kRatios, so kRatios must stay last or
// that length must change with it. Shadow and plain colour have separate entries because their
// script names differ, though both are stored in f.color.
enum class Prop : uint8_t {
  kDistance, kAngle, kColor, kAlpha, kHighlightColor, kHighlightAlpha, kShadowColor, kShadowAlpha,
  kQuality, kStrength, kKnockout, kBlurX, kBlurY, kType, kInner, kHideObject,
  kMatrix, kMatrixX, kMatrixY, kDivisor, kBias, kPreserveAlpha, kClamp,
  kMapBitmap, kMapPoint, kComponentX, kComponentY, kScaleX, kScaleY, kMode,
  kColors, kAlphas, kRatios,
};

// A property and its script name; its position in a table is the position of the constructor
// argument that sets it.
struct PropName {
  Prop prop;
  const char* name;
};

// Each class's properties in the order the player defines them (and constructor order).
constexpr PropName kDropShadowProps[] = {
    {Prop::kDistance, "distance"}, {Prop::kAngle, "angle"},   {Prop::kColor, "color"},
    {Prop::kAlpha, "alpha"},       {Prop::kBlurX, "blurX"},   {Prop::kBlurY, "blurY"},
    {Prop::kStrength, "strength"}, {Prop::kQuality, "quality"}, {Prop::kInner, "inner"},
    {Prop::kKnockout, "knockout"}, {Prop::kHideObject, "hideObject"}};
constexpr PropName kBlurProps[] = {{Prop::kBlurX, "blurX"}, {Prop::kBlurY, "blurY"}, {Prop::kQuality, "quality"}};
constexpr PropName kGlowProps[] = {{Prop::kColor, "color"},       {Prop::kAlpha, "alpha"},      {Prop::kBlurX, "blurX"},
                                   {Prop::kBlurY, "blurY"},       {Prop::kStrength, "strength"}, {Prop::kQuality, "quality"},
                                   {Prop::kInner, "inner"},       {Prop::kKnockout, "knockout"}};
constexpr PropName kBevelProps[] = {
    {Prop::kDistance, "distance"},      {Prop::kAngle, "angle"},         {Prop::kHighlightColor, "highlightColor"},
    {Prop::kHighlightAlpha, "highlightAlpha"}, {Prop::kShadowColor, "shadowColor"}, {Prop::kShadowAlpha, "shadowAlpha"},
    {Prop::kBlurX, "blurX"},            {Prop::kBlurY, "blurY"},         {Prop::kStrength, "strength"},
    {Prop::kQuality, "quality"},        {Prop::kType, "type"},           {Prop::kKnockout, "knockout"}};
// colors must come before alphas and ratios: it sets the stop count, and the other two store no
// more elements than that count allows.
constexpr PropName kGradientProps[] = {
    {Prop::kDistance, "distance"}, {Prop::kAngle, "angle"},     {Prop::kColors, "colors"},
    {Prop::kAlphas, "alphas"},     {Prop::kRatios, "ratios"},   {Prop::kBlurX, "blurX"},
    {Prop::kBlurY, "blurY"},       {Prop::kStrength, "strength"}, {Prop::kQuality, "quality"},
    {Prop::kType, "type"},         {Prop::kKnockout, "knockout"}};
constexpr PropName kConvolutionProps[] = {
    {Prop::kMatrixX, "matrixX"}, {Prop::kMatrixY, "matrixY"}, {Prop::kMatrix, "matrix"},
    {Prop::kDivisor, "divisor"}, {Prop::kBias, "bias"},       {Prop::kPreserveAlpha, "preserveAlpha"},
    {Prop::kClamp, "clamp"},     {Prop::kColor, "color"},     {Prop::kAlpha, "alpha"}};
constexpr PropName kColorMatrixProps[] = {{Prop::kMatrix, "matrix"}};
constexpr PropName kDisplacementProps[] = {
    {Prop::kMapBitmap, "mapBitmap"},   {Prop::kMapPoint, "mapPoint"}, {Prop::kComponentX, "componentX"},
    {Prop::kComponentY, "componentY"}, {Prop::kScaleX, "scaleX"},     {Prop::kScaleY, "scaleY"},
    {Prop::kMode, "mode"},             {Prop::kColor, "color"},       {Prop::kAlpha, "alpha"}};

// The order the properties are defined on the prototypes (differs from the constructors').
constexpr Prop kDropShadowOrder[] = {Prop::kDistance, Prop::kAngle, Prop::kColor,    Prop::kAlpha,
                                     Prop::kQuality,  Prop::kInner, Prop::kKnockout, Prop::kBlurX,
                                     Prop::kBlurY,    Prop::kStrength, Prop::kHideObject};
constexpr Prop kGlowOrder[] = {Prop::kColor,    Prop::kAlpha, Prop::kQuality, Prop::kInner,
                               Prop::kKnockout, Prop::kBlurX, Prop::kBlurY,   Prop::kStrength};
constexpr Prop kBevelOrder[] = {Prop::kDistance,    Prop::kAngle,       Prop::kHighlightColor, Prop::kHighlightAlpha,
                                Prop::kShadowColor, Prop::kShadowAlpha, Prop::kQuality,        Prop::kStrength,
                                Prop::kKnockout,    Prop::kBlurX,       Prop::kBlurY,          Prop::kType};
constexpr Prop kGradientOrder[] = {Prop::kDistance, Prop::kAngle,   Prop::kColors,   Prop::kAlphas,
                                   Prop::kRatios,   Prop::kBlurX,   Prop::kBlurY,    Prop::kQuality,
                                   Prop::kStrength, Prop::kKnockout, Prop::kType};

// Points into the static tables above and owns nothing.
struct ClassInfo {
  const PropName* ctor;
  size_t ctorCount;
  const Prop* order;  // null: the constructor's order
  size_t orderCount;
};

ClassInfo InfoOf(FilterType t) {
  switch (t) {
    case FilterType::kDropShadow: return {kDropShadowProps, std::size(kDropShadowProps), kDropShadowOrder, std::size(kDropShadowOrder)};
    case FilterType::kBlur: return {kBlurProps, std::size(kBlurProps), nullptr, 0};
    case FilterType::kGlow: return {kGlowProps, std::size(kGlowProps), kGlowOrder, std::size(kGlowOrder)};
    case FilterType::kBevel: return {kBevelProps, std::size(kBevelProps), kBevelOrder, std::size(kBevelOrder)};
    case FilterType::kGradientGlow:
    case FilterType::kGradientBevel: return {kGradientProps, std::size(kGradientProps), kGradientOrder, std::size(kGradientOrder)};
    case FilterType::kConvolution: return {kConvolutionProps, std::size(kConvolutionProps), nullptr, 0};
    case FilterType::kColorMatrix: return {kColorMatrixProps, std::size(kColorMatrixProps), nullptr, 0};
    case FilterType::kDisplacementMap: return {kDisplacementProps, std::size(kDisplacementProps), nullptr, 0};
  }
  // Reached by a value outside the enum; with both counts 0, the loops over the tables do nothing.
  return {nullptr, 0, nullptr, 0};
}

// Searches the constructor table alone, so a property listed in a definition order must also stand
// there, or its accessor would be defined under an empty name.
const char* NameOf(const ClassInfo& info, Prop p) {
  for (size_t k = 0; k < info.ctorCount; ++k)
    if (info.ctor[k].prop == p) return info.ctor[k].name;
  return "";
}

// ---- conversions
double Clamp(double d, double lo, double hi) { return std::isnan(d) ? lo : std::clamp(d, lo, hi); }
// Red in the high byte, alpha left out: {255, 128, 0} gives 0xff8000, which is 16744448.
uint32_t Rgb(const Rgba& c) { return (uint32_t{c.r} << 16) | (uint32_t{c.g} << 8) | c.b; }
// Leaves alpha untouched, so that colour and alpha can be set in either order.
void SetRgb(Rgba& c, uint32_t rgb) {
  c.r = static_cast<uint8_t>(rgb >> 16);
  c.g = static_cast<uint8_t>(rgb >> 8);
  c.b = static_cast<uint8_t>(rgb);
}
// A single colour's alpha drops its fraction; a gradient's rounds, and takes 1 for NaN.
uint8_t AlphaByte(double d) { return static_cast<uint8_t>(Clamp(d, 0, 1) * 255); }
// Rounding matters at the halves: 0.5 is 127.5 and becomes 128 here, but 127 in AlphaByte.
uint8_t StopAlphaByte(double d) { return std::isnan(d) ? 255 : static_cast<uint8_t>(std::lround(std::clamp(d, 0.0, 1.0) * 255)); }
// An array element as a number: null and undefined are NaN.
double ElementNumber(Vm& vm, const Value& v) {
  return v.IsNullish() ? std::nan("") : vm.ToNumber(v);
}
Value Element(Vm& vm, const Value& list, uint32_t i) { return vm.GetMember(list, std::to_string(i)); }
// The list's length cut to 0..cap: 2.9 gives 2, while a negative or NaN length gives 0, so a value
// without a usable length acts as an empty list.
uint32_t LengthOf(Vm& vm, const Value& list, uint32_t cap) {
  const double n = vm.ToNumber(vm.GetMember(list, "length"));
  return static_cast<uint32_t>(Clamp(std::trunc(n), 0, cap));
}
// Builds a new array from at(0) to at(n - 1). Scripts thus get a copy, and writing into it does
// not change the filter until the array is assigned back.
Value NumberArray(Vm& vm, size_t n, auto&& at) {
  std::vector<Value> items;
  items.reserve(n);
  for (size_t i = 0; i < n; ++i) items.push_back(Value::Number(at(i)));
  return Value::Obj(vm.NewArray(items));
}

// onTop is tested first, so it hides whatever inner says.
const char* TypeName(const Filter& f) { return f.onTop ? "full" : f.inner ? "inner" : "outer"; }
// Indexed by Filter::Edge: GetProp casts the edge to an index and SetProp casts the index back, so
// the order here must match that enum.
constexpr const char* kModeNames[] = {"wrap", "clamp", "ignore", "color"};

// Pads a convolution matrix to its declared size.
void FitKernel(FilterObject& o) {
  // Grows but never shrinks. Going from 3 by 3 to 2 by 2 keeps all nine values for scripts to
  // read; ToModel cuts its own copy to four.
  const size_t need = static_cast<size_t>(o.f.matrixX) * o.f.matrixY;
  if (o.f.kernel.size() < need) o.f.kernel.resize(need, 0.0f);
}

// Reads back what was stored, not what was assigned: an alpha set to 0.5 is kept as byte 127 and
// reads as about 0.498. The caller must pass a property that the filter's class has, since nothing
// here checks it against the type.
Value GetProp(Vm& vm, FilterObject& o, Prop p) {
  Filter& f = o.f;
  switch (p) {
    case Prop::kDistance: return Value::Number(f.distance);
    // From the double, not the model's float, so the default reads as about 44.99999998.
    case Prop::kAngle: return Value::Number(o.angle * 180 / kPi);
    case Prop::kColor:
    case Prop::kShadowColor: return Value::Number(Rgb(f.color));
    case Prop::kAlpha:
    case Prop::kShadowAlpha: return Value::Number(f.color.a / 255.0);
    case Prop::kHighlightColor: return Value::Number(Rgb(f.highlight));
    case Prop::kHighlightAlpha: return Value::Number(f.highlight.a / 255.0);
    case Prop::kQuality: return Value::Number(f.passes);
    case Prop::kStrength: return Value::Number(f.strength);
    case Prop::kKnockout: return Value::Bool(f.knockout);
    case Prop::kBlurX: return Value::Number(f.blurX);
    case Prop::kBlurY: return Value::Number(f.blurY);
    case Prop::kType: return vm.Str(TypeName(f));
    case Prop::kInner: return Value::Bool(f.inner);
    case Prop::kHideObject: return Value::Bool(!f.compositeSource);
    case Prop::kMatrix:
      if (f.type == FilterType::kColorMatrix) return NumberArray(vm, 20, [&](size_t i) { return double{f.matrix[i]}; });
      // The full stored length, including zeros added as padding and values beyond matrixX *
      // matrixY.
      return NumberArray(vm, f.kernel.size(), [&](size_t i) { return double{f.kernel[i]}; });
    case Prop::kMatrixX: return Value::Number(f.matrixX);
    case Prop::kMatrixY: return Value::Number(f.matrixY);
    case Prop::kDivisor: return Value::Number(f.divisor);
    case Prop::kBias: return Value::Number(f.bias);
    case Prop::kPreserveAlpha: return Value::Bool(f.preserveAlpha);
    case Prop::kClamp: return Value::Bool(f.clamp);
    case Prop::kMapBitmap: return o.mapBitmap;
    case Prop::kMapPoint: return NewPoint(vm, f.mapX, f.mapY);
    case Prop::kComponentX: return Value::Number(o.componentX);
    case Prop::kComponentY: return Value::Number(o.componentY);
    case Prop::kScaleX: return Value::Number(f.scaleX);
    case Prop::kScaleY: return Value::Number(f.scaleY);
    case Prop::kMode: return vm.Str(kModeNames[static_cast<int>(f.edge)]);
    case Prop::kColors: return NumberArray(vm, o.count, [&](size_t i) { return static_cast<double>(o.colors[i]); });
    case Prop::kAlphas: return NumberArray(vm, o.count, [&](size_t i) { return o.alphas[i] / 255.0; });
    case Prop::kRatios: return NumberArray(vm, o.count, [&](size_t i) { return static_cast<double>(o.ratios[i]); });
  }
  return Value();
}

// Converts and stores one value, for the setters and the constructors alike. Numbers out of range
// are clamped, not refused, while null or undefined leaves the list properties as they were.
void SetProp(Vm& vm, FilterObject& o, Prop p, const Value& v) {
  Filter& f = o.f;
  auto num = [&] { return vm.ToNumber(v); };
  // Keeps the low 24 bits, so -1 becomes 0xffffff and 0x1ff0000 becomes 0xff0000.
  auto rgb = [&] { return static_cast<uint32_t>(vm.ToInt32(v)) & 0xffffff; };
  switch (p) {
    case Prop::kDistance: f.distance = static_cast<float>(std::isfinite(num()) ? num() : 0); break;
    case Prop::kAngle: {
      const double d = num();
      // fmod keeps the sign of the dividend: 405 is stored as 45 degrees, but -90 stays -90 and
      // does not become 270.
      o.angle = std::isfinite(d) ? std::fmod(d, 360.0) * kPi / 180 : 0.0;
      f.angle = static_cast<float>(o.angle);
      break;
    }
    case Prop::kColor:
    case Prop::kShadowColor: SetRgb(f.color, rgb()); break;
    case Prop::kAlpha:
    case Prop::kShadowAlpha: f.color.a = AlphaByte(num()); break;
    case Prop::kHighlightColor: SetRgb(f.highlight, rgb()); break;
    case Prop::kHighlightAlpha: f.highlight.a = AlphaByte(num()); break;
    case Prop::kQuality: f.passes = static_cast<uint8_t>(std::clamp(vm.ToInt32(v), 0, 15)); break;
    case Prop::kStrength: f.strength = static_cast<float>(Clamp(num(), 0, 255)); break;
    case Prop::kKnockout: f.knockout = vm.ToBool(v); break;
    case Prop::kBlurX: f.blurX = static_cast<float>(Clamp(num(), 0, 255)); break;
    case Prop::kBlurY: f.blurY = static_cast<float>(Clamp(num(), 0, 255)); break;
    case Prop::kType: {
      const std::string s = vm.ToString(v);
      // Any text other than the two names means "full". inner is written as well, so a former
      // "inner" does not linger behind onTop.
      f.onTop = s != "inner" && s != "outer";
      f.inner = s == "inner";
      break;
    }
    case Prop::kInner: f.inner = vm.ToBool(v); break;
    case Prop::kHideObject: f.compositeSource = !vm.ToBool(v); break;
    case Prop::kMatrix: {
      if (v.IsNullish()) break;
      if (f.type == FilterType::kColorMatrix) {
        // Reads 20 elements whatever the list's length. An undefined one is stored as NaN and
        // reads back so; ToModel turns it into 0 for drawing.
        for (uint32_t i = 0; i < 20; ++i) f.matrix[i] = static_cast<float>(ElementNumber(vm, Element(vm, v, i)));
        break;
      }
      const uint32_t n = LengthOf(vm, v, kMaxMatrixLength);
      vm.Charge(n);
      f.kernel.assign(n, 0.0f);
      for (uint32_t i = 0; i < n; ++i) f.kernel[i] = static_cast<float>(ElementNumber(vm, Element(vm, v, i)));
      // A list shorter than the declared size is filled up with zeros: five values for a 3 by 3
      // kernel get four more. A longer one stays whole.
      FitKernel(o);
      break;
    }
    case Prop::kMatrixX:
    case Prop::kMatrixY: {
      // -1 becomes 0 and 20 becomes 15, so the two sides call for at most 225 values.
      const auto side = static_cast<uint8_t>(std::clamp(vm.ToInt32(v), 0, kMaxKernelSide));
      (p == Prop::kMatrixX ? f.matrixX : f.matrixY) = side;
      FitKernel(o);
      break;
    }
    // Stored unclamped, so NaN and infinity can be read back; ToModel replaces them with 0.
    case Prop::kDivisor: f.divisor = static_cast<float>(num()); break;
    case Prop::kBias: f.bias = static_cast<float>(num()); break;
    case Prop::kPreserveAlpha: f.preserveAlpha = vm.ToBool(v); break;
    case Prop::kClamp: f.clamp = vm.ToBool(v); break;
    case Prop::kMapBitmap:
      // Any other value is ignored and the former map stays.
      if (IsBitmapData(v)) o.mapBitmap = v;
      break;
    case Prop::kMapPoint: {
      // Both coordinates or none; one that cannot be read as a number (its valueOf
      // threw) is the lowest integer, as the player's conversion leaves it.
      Object* pt = v.AsObject();
      const Value x = pt ? vm.GetProperty(pt, "x") : Value(), y = pt ? vm.GetProperty(pt, "y") : Value();
      auto coord = [&](const Value& c) {
        // An exception may be pending from reading the properties or from converting x. An object
        // is then not converted, so no more script code runs for it. In coord, 3.7 becomes 3, and
        // 3e9 is out of range and becomes -2147483648.
        const double d = vm.Throwing() && c.IsObject() ? std::nan("") : vm.ToNumber(c);
        return static_cast<float>(std::isfinite(d) && std::abs(d) < 2147483648.0 ? std::trunc(d) : -2147483648.0);
      };
      const float cx = coord(x), cy = coord(y);  // both read, even when one is missing
      const bool both = !x.IsUndefined() && !y.IsUndefined();
      f.mapX = both ? cx : 0.0f;
      f.mapY = both ? cy : 0.0f;
      break;
    }
    case Prop::kComponentX: o.componentX = vm.ToInt32(v); break;
    case Prop::kComponentY: o.componentY = vm.ToInt32(v); break;
    // Clamp answers NaN with its lower bound, so NaN gives -65535 here, where for a blur it gives
    // 0.
    case Prop::kScaleX: f.scaleX = static_cast<float>(Clamp(num(), -65535, 65535)); break;
    case Prop::kScaleY: f.scaleY = static_cast<float>(Clamp(num(), -65535, 65535)); break;
    case Prop::kMode: {
      const std::string s = vm.ToString(v);
      // Stays in force when none of the four names matches.
      f.edge = Filter::Edge::kWrap;
      for (int k = 0; k < 4; ++k)
        if (s == kModeNames[k]) f.edge = static_cast<Filter::Edge>(k);
      break;
    }
    case Prop::kColors: {
      if (v.IsNullish()) break;
      // The one property that can raise the count. Alphas and ratios left from an earlier, longer
      // list apply again to the stops it brings back.
      o.count = static_cast<int>(LengthOf(vm, v, kMaxStops));
      for (int i = 0; i < o.count; ++i)
        o.colors[i] = static_cast<uint32_t>(vm.ToInt32(Element(vm, v, static_cast<uint32_t>(i)))) & 0xffffff;
      break;
    }
    case Prop::kAlphas: {
      if (v.IsNullish()) break;
      // Goes by the colour count, not by the length of this list: with three colours, [0.5] gives
      // the bytes 128, 255 and 255, since undefined elements count as 1.
      for (int i = 0; i < o.count; ++i)
        o.alphas[i] = StopAlphaByte(ElementNumber(vm, Element(vm, v, static_cast<uint32_t>(i))));
      break;
    }
    case Prop::kRatios: {
      if (v.IsNullish()) break;
      // Can lower the count but not raise it: three colours with two ratios leave two stops.
      o.count = std::min(o.count, static_cast<int>(LengthOf(vm, v, kMaxStops)));
      for (int i = 0; i < o.count; ++i)
        o.ratios[i] = static_cast<uint8_t>(std::clamp(vm.ToInt32(Element(vm, v, static_cast<uint32_t>(i))), 0, 255));
      break;
    }
  }
}

// A NativeFn receives just the vm, self and the arguments, with nothing to tell which property is
// meant, so the property is built in as a template argument and each one has its own function.
template <Prop P>
Value Getter(Vm& vm, Value self, Args) {
  FilterObject* o = AsFilter(self);
  return o ? GetProp(vm, *o, P) : Value();
}

template <Prop P>
Value Setter(Vm& vm, Value self, Args args) {
  if (FilterObject* o = AsFilter(self); o && !args.empty()) SetProp(vm, *o, P, args[0]);
  return Value();
}

template <size_t... I>
constexpr auto MakeAccessors(std::index_sequence<I...>) {
  return std::array<std::pair<NativeFn, NativeFn>, sizeof...(I)>{
      std::pair<NativeFn, NativeFn>{Getter<static_cast<Prop>(I)>, Setter<static_cast<Prop>(I)>}...};
}
constexpr auto kAccessors = MakeAccessors(std::make_index_sequence<static_cast<size_t>(Prop::kRatios) + 1>());

// The defaults of a new filter of type t (those that differ from the model's).
void ResetFilter(FilterObject& o, FilterType t) {
  // Expects a fresh object: the stop arrays, count, components and map bitmap are not reset here.
  // Construct and NewFilter pass objects that have not been typed before.
  o.typed = true;
  o.f = Filter{};
  o.f.type = t;
  o.angle = 0.785398163;  // the player's 45 degrees
  o.f.angle = static_cast<float>(o.angle);
  switch (t) {
    case FilterType::kGlow:
      o.f.color = {255, 0, 0, 255};
      o.f.blurX = o.f.blurY = 6;
      o.f.strength = 2;
      break;
    case FilterType::kBevel:
    case FilterType::kGradientGlow:
    case FilterType::kGradientBevel: o.f.inner = true; break;
    // Black with alpha 0, so the colour has no effect until a script sets an alpha.
    case FilterType::kConvolution:
    case FilterType::kDisplacementMap: o.f.color = {0, 0, 0, 0}; break;
    default: break;
  }
}

// The type doubles as the index into kClassNames.
Object* ProtoOf(Vm& vm, FilterType t) { return vm.realm().protos[kClassNames[static_cast<int>(t)]]; }

// Fills in the object that the allocator set up by InstallFilters has made, and returns undefined.
// Called on anything but a FilterObject, as in a call without new, it does nothing.
template <FilterType T>
Value Construct(Vm& vm, Value self, Args args) {
  Object* obj = self.AsObject();
  auto* o = obj ? dynamic_cast<FilterObject*>(obj) : nullptr;
  if (!o) return Value();
  // A filter is made once. Run again on the same object (a subclass calling super twice),
  // the constructor still converts its arguments, but into a scratch filter that is
  // dropped: the object keeps what it was made with.
  Pinned<FilterObject> scratch;
  if (o->typed) {
    // Pinned because no script value refers to the scratch filter, while converting the arguments
    // can run script code and allocate.
    scratch = Pinned<FilterObject>(vm.heap(), vm.heap().New<FilterObject>(ProtoOf(vm, T)));
    o = scratch.get();
  }
  ResetFilter(*o, T);
  const ClassInfo info = InfoOf(T);
  // Starts from the defaults, so an undefined argument keeps its default: BlurFilter(undefined, 8)
  // changes blurY alone. Arguments beyond the table are ignored.
  for (size_t k = 0; k < info.ctorCount && k < args.size(); ++k)
    if (!args[k].IsUndefined()) SetProp(vm, *o, info.ctor[k].prop, args[k]);
  return Value();
}

// Leaves typed false, so AsFilter refuses the object.
Value ConstructBase(Vm&, Value, Args) { return Value(); }

FilterObject* NewFilter(Vm& vm, FilterType t) {
  auto* o = vm.heap().New<FilterObject>(ProtoOf(vm, t));
  ResetFilter(*o, t);
  return o;
}

// The copy gets the built-in prototype for its type, so an instance of a script's subclass comes
// back as the plain filter, without properties added to it. The copy and the original refer to the
// same map bitmap.
Value Clone(Vm& vm, Value self, Args) {
  FilterObject* o = AsFilter(self);
  if (!o) return Value();
  FilterObject* c = NewFilter(vm, o->f.type);
  // The copy is made field by field; a field added to FilterObject needs a line here too.
  c->f = o->f;
  c->count = o->count;
  c->colors = o->colors;
  c->alphas = o->alphas;
  c->ratios = o->ratios;
  c->componentX = o->componentX;
  c->componentY = o->componentY;
  c->mapBitmap = o->mapBitmap;
  c->angle = o->angle;
  return Value::Obj(c);
}

// ---- MovieClip.filters

float Finite(float v) { return std::isfinite(v) ? v : 0.0f; }

// What the renderer draws for a script's filter.
Filter ToModel(const FilterObject& o) {
  Filter f = o.f;
  for (float& m : f.matrix) m = Finite(m);
  // Brings the kernel to exactly matrixX * matrixY, cutting or padding it, whatever length the
  // script's list had.
  f.kernel.resize(static_cast<size_t>(f.matrixX) * f.matrixY, 0.0f);
  for (float& k : f.kernel) k = Finite(k);
  f.divisor = Finite(f.divisor);
  f.bias = Finite(f.bias);
  f.stops.clear();
  for (int i = 0; i < o.count; ++i) {
    const uint32_t c = o.colors[i];
    f.stops.push_back({o.ratios[i], {static_cast<uint8_t>(c >> 16), static_cast<uint8_t>(c >> 8), static_cast<uint8_t>(c), o.alphas[i]}});
  }
  // Keeps the low byte: 257 becomes 1 here, while scripts still read 257.
  f.componentX = static_cast<uint8_t>(o.componentX);
  f.componentY = static_cast<uint8_t>(o.componentY);
  f.map = BitmapDataImage(o.mapBitmap);  // shared: no copy of the pixels per clip
  return f;
}

FilterObject* FromModel(Vm& vm, const Filter& f) {
  FilterObject* o = NewFilter(vm, f.type);
  o->f = f;
  o->f.map.reset();
  // Widened from the model's float, so a default angle that has been through a clip reads as about
  // 45.00000125.
  o->angle = f.angle;
  // Stops past the sixteenth are dropped, as the arrays have no room for them.
  o->count = static_cast<int>(std::min<size_t>(f.stops.size(), kMaxStops));
  for (int i = 0; i < o->count; ++i) {
    const FilterStop& s = f.stops[i];
    o->colors[i] = Rgb(s.color);
    o->alphas[i] = s.color.a;
    o->ratios[i] = s.ratio;
  }
  o->componentX = f.componentX;
  o->componentY = f.componentY;
  return o;
}

// The kind is what makes the static_cast valid. It lets through any display object, not movie
// clips alone.
Instance* Clip(const Value& self) {
  Object* o = self.AsObject();
  if (o) o = o->Live();
  return o && o->Kind() == ObjectKind::kDisplay ? static_cast<Instance*>(o) : nullptr;
}

Value GetFilters(Vm& vm, Value self, Args) {
  Instance* c = Clip(self);
  if (!c) return Value();
  std::vector<Value> items;
  // A new object for each filter at each read, so clip.filters[0].blurX = 10 changes nothing on
  // screen; the script must assign the array back.
  for (const Filter& f : c->place.effects.filters) items.push_back(Value::Obj(FromModel(vm, f)));
  return Value::Obj(vm.NewArray(items));
}

// Any list of filters; what is not a filter is left out.
Value SetFilters(Vm& vm, Value self, Args args) {
  Instance* c = Clip(self);
  if (!c || args.empty()) return Value();
  // Built apart and moved in at the end, so the clip's old list stays whole while elements are
  // read. A value that is not an object leaves this empty and so removes the clip's filters.
  std::vector<Filter> filters;
  if (args[0].IsObject()) {
    const uint32_t n = LengthOf(vm, args[0], 1u << 16);
    vm.Charge(n);
    for (uint32_t i = 0; i < n; ++i)
      if (FilterObject* o = AsFilter(Element(vm, args[0], i))) filters.push_back(ToModel(*o));
  }
  c->place.effects.filters = std::move(filters);
  return Value();
}

}  // namespace

void InstallFilters(Vm& vm) {
  Realm& r = vm.realm();
  Object* pkg = FlashPackage(vm, "filters");
  Object* base = NewProto(vm, "BitmapFilter");
  // Makes the untyped FilterObject that a constructor later fills in; Construct gives up on an
  // object of another C++ type.
  r.allocators.emplace_back(base, [](Vm& v, Object* p) -> Object* { return v.heap().New<FilterObject>(p); });
  vm.DefineClass(pkg, "BitmapFilter", ConstructBase, ConstructBase, base);
  // A plain BitmapFilter has nothing to copy; the subclasses hide this with their own clone,
  // defined below.
  vm.DefineMethod(base, "clone", [](Vm&, Value, Args) { return Value(); });

  using Ctor = Value (*)(Vm&, Value, Args);
  // In the order of kClassNames: the loop below pairs the two by index, and a swap would give a
  // class another one's properties.
  constexpr Ctor kCtors[] = {Construct<FilterType::kDropShadow>,   Construct<FilterType::kBlur>,
                             Construct<FilterType::kGlow>,         Construct<FilterType::kBevel>,
                             Construct<FilterType::kGradientGlow>, Construct<FilterType::kConvolution>,
                             Construct<FilterType::kColorMatrix>,  Construct<FilterType::kGradientBevel>,
                             Construct<FilterType::kDisplacementMap>};
  for (int k = 0; k < static_cast<int>(std::size(kClassNames)); ++k) {
    const auto type = static_cast<FilterType>(k);
    Object* proto = NewProto(vm, kClassNames[k], base);
    // The same function serves for calls and for new; Construct tells them apart by self.
    vm.DefineClass(pkg, kClassNames[k], kCtors[k], kCtors[k], proto);
    // Enumerable, as the player has them.
    const ClassInfo info = InfoOf(type);
    const size_t n = info.order ? info.orderCount : info.ctorCount;
    for (size_t i = 0; i < n; ++i) {
      const Prop p = info.order ? info.order[i] : info.ctor[i].prop;
      const auto& [get, set] = kAccessors[static_cast<size_t>(p)];
      proto->DefineAccessor(NameOf(info, p), vm.NewNative(get), vm.NewNative(set), kDontDelete);
    }
    proto->Define("clone", Value::Obj(vm.NewNative(Clone)), kDontDelete);
  }
  const uint16_t flags = kDontEnum | kDontDelete | kVersion8;
  r.movieClipProto->DefineAccessor("filters", vm.NewNative(GetFilters), vm.NewNative(SetFilters), flags);
}

}  // namespace lumadex::swf::avm1
