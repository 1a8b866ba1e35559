// TextFormat: the formatting of a span of text as scripts read and give it. Every
// attribute is null until set; the setters convert as Flash does (sizes, margins,
// indents and leading to whole pixels, rounded half to even in movies of version 8 and
// later, cut toward zero before; margins never below zero), the constructor's arguments
// are cut toward zero. getTextExtent measures a text in the format.
#include <cmath>
#include <limits>

#include "player/swf/avm1/builtins/Builtins.h"
#include "player/swf/avm1/builtins/TextClasses.h"
#include "player/swf/display/Runtime.h"
#include "player/swf/text/Encoding.h"
#include "player/swf/text/Fonts.h"
#include "player/swf/text/Layout.h"

namespace lumadex::swf::avm1 {

namespace {

// Backs script TextFormat objects with a native TextFormat whose attributes are optionals, an
// empty one being what scripts read as null. Get and Set are templates over Attr that pick the
// attribute in a switch and leave the conversion to helpers such as Pixels, Text and Flag; the
// constructor goes through Init, which has its own rules for numbers. AsTextFormat and
// NewTextFormat carry formats between scripts and the text field's methods. All of it depends on
// the allocator registered in InstallTextFormat, which makes `new` produce the native object.
constexpr const char* kAlignNames[] = {"left", "right", "center", "justify"};
// Bounds the work and memory one assignment can cause, since a script object may report any
// length.
constexpr uint32_t kMaxTabStops = 1024;

// Undefined and null alike mean "not set"; 0, false and an empty string are real values and are
// stored.
bool Unset(const Value& v) { return v.IsUndefined() || v.IsNull(); }

bool RoundsHalfEven(Vm& vm) { return vm.Version() >= 8; }

// The position in kAlignNames is the TextAlign value, here and in the getter, so the array must
// keep the enum's order, with "right" before "center".
std::optional<TextAlign> AlignFrom(Vm& vm, const Value& v) {
  if (Unset(v)) return std::nullopt;
  std::string s = vm.ToString(v);
  for (int i = 0; i < 4; ++i)
    if (EqualsFolded(s, kAlignNames[i])) return static_cast<TextAlign>(i);
  return std::nullopt;
}

// The fraction is cut and a number that is not finite gives 0, which is black. Unlike the text
// field's colors, the value is not masked to 24 bits here.
uint32_t ColorFrom(Vm& vm, const Value& v) {
  double d = vm.ToNumber(v);
  return std::isfinite(d) ? Vm::ToUint32(std::trunc(d)) : 0;
}

Value Opt(Vm& vm, const std::optional<std::string>& s) { return s ? vm.Str(*s) : Value::Null(); }
Value Opt(const std::optional<int>& n) { return n ? Value::Number(*n) : Value::Null(); }
Value Opt(const std::optional<bool>& b) { return b ? Value::Bool(*b) : Value::Null(); }

TextFormatObject* Self(const Value& self) { return AsTextFormat(self); }

// ---- one accessor pair per attribute

enum class Attr {
  kFont, kSize, kColor, kUrl, kTarget, kBold, kItalic, kUnderline, kAlign, kLeftMargin, kRightMargin,
  kIndent, kLeading, kBlockIndent, kTabStops, kBullet, kKerning, kLetterSpacing, kDisplay
};

// A `this` that is no TextFormat reads as undefined, whereas an attribute not set reads as null,
// so scripts can tell the two apart.
template <Attr A>
Value Get(Vm& vm, Value self, Args) {
  TextFormatObject* o = Self(self);
  if (!o) return Value();
  const TextFormat& f = o->format;
  switch (A) {
    case Attr::kFont: return Opt(vm, f.font);
    case Attr::kSize: return Opt(f.size);
    case Attr::kColor: return f.color ? Value::Number(*f.color) : Value::Null();
    case Attr::kUrl: return Opt(vm, f.url);
    case Attr::kTarget: return Opt(vm, f.target);
    case Attr::kBold: return Opt(f.bold);
    case Attr::kItalic: return Opt(f.italic);
    case Attr::kUnderline: return Opt(f.underline);
    case Attr::kAlign: return f.align ? vm.Str(kAlignNames[static_cast<int>(*f.align)]) : Value::Null();
    case Attr::kLeftMargin: return Opt(f.leftMargin);
    case Attr::kRightMargin: return Opt(f.rightMargin);
    case Attr::kIndent: return Opt(f.indent);
    case Attr::kLeading: return Opt(f.leading);
    case Attr::kBlockIndent: return Opt(f.blockIndent);
    case Attr::kTabStops: {
      // Each read builds a new array. Changing an element of it leaves the format as it is until
      // the array is assigned back.
      if (!f.tabStops) return Value::Null();
      std::vector<Value> items;
      for (int t : *f.tabStops) items.push_back(Value::Number(t));
      return Value::Obj(vm.NewArray(items));
    }
    case Attr::kBullet: return Opt(f.bullet);
    case Attr::kKerning: return Opt(f.kerning);
    case Attr::kLetterSpacing: return f.letterSpacing ? Value::Number(*f.letterSpacing) : Value::Null();
    // The display is a plain string that starts as "block", so unlike the optionals it does not
    // read as null.
    case Attr::kDisplay: return vm.Str(o->display);
  }
  return Value();
}

std::optional<int> Pixels(Vm& vm, const Value& v, bool margin) {
  if (Unset(v)) return std::nullopt;
  double d = vm.ToNumber(v);
  // Written as a negated comparison so that NaN is caught as well: a margin of -5 or "abc" becomes
  // 0, while a size of "abc" stays NaN and turns into the smallest 32-bit integer in PixelValue.
  if (margin && !(d >= 0)) d = 0;
  // The movie's version decides the rounding: 2.5 gives 2 in any version, but 3.5 gives 4 from
  // version 8 on and 3 before.
  return PixelValue(d, RoundsHalfEven(vm));
}

std::optional<std::string> Text(Vm& vm, const Value& v) {
  if (Unset(v)) return std::nullopt;
  return vm.ToString(v);
}

std::optional<bool> Flag(Vm& vm, const Value& v) {
  if (Unset(v)) return std::nullopt;
  return vm.ToBool(v);
}

// There are three outcomes: null or undefined unsets the attribute, an object is read like an
// array, and other values, such as 5 or "10,20", give a list that is set but empty.
std::optional<std::vector<int>> TabStops(Vm& vm, const Value& v) {
  if (Unset(v)) return std::nullopt;
  std::vector<int> stops;
  if (v.IsObject()) {
    double n = vm.ToNumber(vm.GetMember(v, "length"));
    // A length that is NaN, infinite, zero or negative counts as no elements, and 5000 is cut to
    // 1024. The limit is applied before the cast, which would be undefined for a double too large
    // for uint32_t.
    uint32_t count = std::isfinite(n) && n > 0 ? static_cast<uint32_t>(std::min<double>(n, kMaxTabStops)) : 0;
    vm.Charge(count);
    // Reading or converting an element can run script code, so the loop ends once something has
    // been thrown. The stops read up to then are still returned.
    for (uint32_t i = 0; i < count && !vm.Throwing(); ++i)
      stops.push_back(PixelValue(vm.ToNumber(vm.GetMember(v, std::to_string(i))), RoundsHalfEven(vm)));
  }
  return stops;
}

template <Attr A>
Value Set(Vm& vm, Value self, Args args) {
  TextFormatObject* o = Self(self);
  if (!o) return Value();
  TextFormat& f = o->format;
  const Value& v = args[0];
  switch (A) {
    case Attr::kFont: f.font = Text(vm, v); break;
    case Attr::kSize: f.size = Pixels(vm, v, false); break;
    case Attr::kColor:
      if (Unset(v)) f.color.reset();
      else f.color = ColorFrom(vm, v);
      break;
    case Attr::kUrl: f.url = Text(vm, v); break;
    case Attr::kTarget: f.target = Text(vm, v); break;
    case Attr::kBold: f.bold = Flag(vm, v); break;
    case Attr::kItalic: f.italic = Flag(vm, v); break;
    case Attr::kUnderline: f.underline = Flag(vm, v); break;
    case Attr::kAlign:
      // Only a known alignment changes it; anything else (null too) leaves it.
      if (auto a = AlignFrom(vm, v)) f.align = a;
      break;
    case Attr::kLeftMargin: f.leftMargin = Pixels(vm, v, true); break;
    case Attr::kRightMargin: f.rightMargin = Pixels(vm, v, true); break;
    case Attr::kIndent: f.indent = Pixels(vm, v, false); break;
    case Attr::kLeading: f.leading = Pixels(vm, v, false); break;
    case Attr::kBlockIndent: f.blockIndent = Pixels(vm, v, false); break;
    case Attr::kTabStops: f.tabStops = TabStops(vm, v); break;
    case Attr::kBullet: f.bullet = Flag(vm, v); break;
    case Attr::kKerning: f.kerning = Flag(vm, v); break;
    case Attr::kLetterSpacing:
      if (Unset(v)) f.letterSpacing.reset();
      else f.letterSpacing = vm.ToNumber(v);
      break;
    case Attr::kDisplay: {
      std::string s = Unset(v) ? "" : vm.ToString(v);
      // The comparison is exact, so "INLINE" gives "block", as do null, undefined and unknown
      // words.
      o->display = s == "inline" || s == "none" ? s : "block";
      break;
    }
  }
  return Value();
}

// new TextFormat(font, size, color, bold, italic, underline, url, target, align,
// leftMargin, rightMargin, indent, leading): numbers are cut toward zero, margins may be
// negative here, an unknown alignment stays null.
void Init(Vm& vm, TextFormatObject* o, Args args) {
  TextFormat& f = o->format;
  // Unlike Pixels, this looks at neither the movie's version nor the sign: 7.9 gives 7 and a
  // margin of -3.5 gives -3. The arguments are read by position without a count, which relies on a
  // missing one reading as undefined.
  auto whole = [&](size_t i) -> std::optional<int> {
    if (Unset(args[i])) return std::nullopt;
    return PixelValue(vm.ToNumber(args[i]), false);
  };
  f.font = Text(vm, args[0]);
  f.size = whole(1);
  if (!Unset(args[2])) f.color = ColorFrom(vm, args[2]);
  f.bold = Flag(vm, args[3]);
  f.italic = Flag(vm, args[4]);
  f.underline = Flag(vm, args[5]);
  f.url = Text(vm, args[6]);
  f.target = Text(vm, args[7]);
  f.align = AlignFrom(vm, args[8]);
  f.leftMargin = whole(9);
  f.rightMargin = whole(10);
  f.indent = whole(11);
  f.leading = whole(12);
}

// Serves both for `new` and for a plain call. The object already exists at this point; a `this` of
// another kind is left untouched.
Value Construct(Vm& vm, Value self, Args args) {
  if (TextFormatObject* o = Self(self)) Init(vm, o, args);
  return Value();
}

// getTextExtent(text[, width]): the text's size in this format, in pixels, as one line
// or wrapped at `width`; with the size of the field that would just hold it.
Value GetTextExtent(Vm& vm, Value self, Args args) {
  TextFormatObject* o = Self(self);
  if (!o || args.empty()) return Value();
  std::u16string text = Utf8ToUtf16(vm.ToString(args[0]));
  vm.Charge(text.size());
  // The attributes that are set are laid over a default Format, so those left null are measured
  // with its values.
  Format base;
  o->format.ApplyTo(base);
  int32_t wrap = 0;
  if (args.size() > 1 && !Unset(args[1])) {
    double w = vm.ToNumber(args[1]);
    // The width becomes twips, so 100.5 pixels give 2010. The cap of 1e6 pixels gives 20000000,
    // well within 32 bits. A width that is zero, negative or not finite leaves `wrap` at 0, which
    // means one line.
    if (std::isfinite(w) && w > 0) wrap = static_cast<int32_t>(std::min(w, 1e6) * 20);
  }
  std::shared_ptr<FontLibrary> fonts = TextFonts(vm);
  if (!fonts) return Value();
  TextExtent e = MeasureText(*fonts, base, text, false, wrap);
  Object* out = vm.NewObject();
  // Dividing by 20.0 keeps the fraction, so 250 twips are reported as 12.5; integer division would
  // give 12.
  auto px = [](int32_t twips) { return Value::Number(twips / 20.0); };
  out->Put("ascent", px(e.ascent));
  out->Put("descent", px(e.descent));
  out->Put("width", px(e.width));
  out->Put("height", px(e.height));
  out->Put("textFieldHeight", px(e.fieldHeight));
  // When wrapping, the field is as wide as the caller asked, whatever the longest line measures.
  out->Put("textFieldWidth", wrap > 0 ? px(wrap) : px(e.fieldWidth));
  return Value::Obj(out);
}

}  // namespace

// The kind alone does not identify a TextFormat, since other native classes can share kNative; the
// dynamic_cast settles it. The kind test just spares most objects the cast.
TextFormatObject* AsTextFormat(const Value& v) {
  Object* o = v.AsObject();
  return o && o->Kind() == ObjectKind::kNative ? dynamic_cast<TextFormatObject*>(o) : nullptr;
}

// Allocates the object directly, without running the constructor, and copies `tf`, so later
// changes to the object do not reach the format it was made from.
Value NewTextFormat(Vm& vm, const TextFormat& tf) {
  Object* proto = vm.realm().protos["TextFormat"];
  auto* o = vm.heap().New<TextFormatObject>(proto);
  o->format = tf;
  return Value::Obj(o);
}

int32_t PixelValue(double d, bool round) {
  if (!std::isfinite(d)) return std::numeric_limits<int32_t>::min();
  // nearbyint rounds halves to even in the default rounding mode.
  double r = round ? std::nearbyint(d) : std::trunc(d);
  // The range is checked while the number is still a double, because casting one that does not fit
  // is undefined. Cutting 2147483647.4 gives 2147483647, which passes; 2147483648 gives
  // -2147483648.
  if (r < std::numeric_limits<int32_t>::min() || r > std::numeric_limits<int32_t>::max())
    return std::numeric_limits<int32_t>::min();
  return static_cast<int32_t>(r);
}

void InstallTextFormat(Vm& vm) {
  Realm& r = vm.realm();
  Object* proto = NewProto(vm, "TextFormat");
  // Ties the native type to this prototype: without the entry `new TextFormat` would not yield a
  // TextFormatObject, AsTextFormat would return null, and the constructor and accessors would do
  // nothing.
  r.allocators.emplace_back(proto, [](Vm& v, Object* p) -> Object* { return v.heap().New<TextFormatObject>(p); });
  vm.DefineClass(vm.global(), "TextFormat", Construct, Construct, proto);
  struct {
    const char* name;
    NativeFn get, set;
  } const attrs[] = {
      {"font", Get<Attr::kFont>, Set<Attr::kFont>},
      {"size", Get<Attr::kSize>, Set<Attr::kSize>},
      {"color", Get<Attr::kColor>, Set<Attr::kColor>},
      {"url", Get<Attr::kUrl>, Set<Attr::kUrl>},
      {"target", Get<Attr::kTarget>, Set<Attr::kTarget>},
      {"bold", Get<Attr::kBold>, Set<Attr::kBold>},
      {"italic", Get<Attr::kItalic>, Set<Attr::kItalic>},
      {"underline", Get<Attr::kUnderline>, Set<Attr::kUnderline>},
      {"align", Get<Attr::kAlign>, Set<Attr::kAlign>},
      {"leftMargin", Get<Attr::kLeftMargin>, Set<Attr::kLeftMargin>},
      {"rightMargin", Get<Attr::kRightMargin>, Set<Attr::kRightMargin>},
      {"indent", Get<Attr::kIndent>, Set<Attr::kIndent>},
      {"leading", Get<Attr::kLeading>, Set<Attr::kLeading>},
      {"blockIndent", Get<Attr::kBlockIndent>, Set<Attr::kBlockIndent>},
      {"tabStops", Get<Attr::kTabStops>, Set<Attr::kTabStops>},
      {"bullet", Get<Attr::kBullet>, Set<Attr::kBullet>},
      {"kerning", Get<Attr::kKerning>, Set<Attr::kKerning>},
      {"letterSpacing", Get<Attr::kLetterSpacing>, Set<Attr::kLetterSpacing>},
      {"display", Get<Attr::kDisplay>, Set<Attr::kDisplay>},
  };
  for (const auto& a : attrs) proto->DefineAccessor(a.name, vm.NewNative(a.get), vm.NewNative(a.set));
  vm.DefineMethod(proto, "getTextExtent", GetTextExtent);
}

}  // namespace lumadex::swf::avm1
