// TextField.prototype's properties: getter/setter pairs that read and write the field's
// model (text/TextField.h) with Flash's conversions. On anything but a text field they
// read as undefined and ignore assignments. Read-only ones have no setter. Those Flash
// Player 8 added are hidden from older movies.
#include <cmath>

#include "player/swf/avm1/builtins/Builtins.h"
#include "player/swf/avm1/builtins/TextClasses.h"
#include "player/swf/display/Runtime.h"
#include "player/swf/display/TextBinding.h"
#include "player/swf/text/TextField.h"

namespace lumadex::swf::avm1 {

namespace {

// Connects script properties to the text field's model through pairs of small typed functions. The
// templates Get and Put turn such a function into a native one: they find the field behind `this`
// and call the function only when there is a model to work on. The table in
// InstallTextFieldProperties joins names, wrapped functions and version flags. Most state lives in
// the TextField, but the style sheet object is kept on the Instance, and setting text or htmlText
// also reports the change to the Runtime.
constexpr double kTwipsPerPixel = 20;

// Keeps the low 24 bits, so 0x1FF8000 is taken as 0xFF8000 and whatever lies above the red byte is
// lost.
uint32_t Color(Vm& vm, const Value& v) { return Vm::ToUint32(vm.ToNumber(v)) & 0xffffff; }

// Each property as a getter and, unless read-only, a setter.
using Getter = Value (*)(Vm&, Instance&, TextField&);
using Setter = void (*)(Vm&, Instance&, TextField&, const Value&);

// The getter is a template argument, so each property gets a plain function of its own that fits
// NativeFn without captured state. The getters receive references and need no null checks, because
// the test here covers both a `this` that is no text field and a field without a model.
template <Getter G>
Value Get(Vm& vm, Value self, Args) {
  Instance* i = TextFieldInstance(self);
  return i && i->field ? G(vm, *i, *i->field) : Value();
}

// A setter's outcome is not reported: the result is undefined whether it ran, ignored the value or
// was skipped.
template <Setter S>
Value Put(Vm& vm, Value self, Args args) {
  Instance* i = TextFieldInstance(self);
  if (i && i->field) S(vm, *i, *i->field, args[0]);
  return Value();
}

// ---- text

Value GetText(Vm& vm, Instance&, TextField& f) { return vm.Str(f.Text()); }
// The text's length is charged to the Vm before the model takes the text in. TextFieldChanged
// comes last, so that whatever it reads from the field is already the new text.
void SetText(Vm& vm, Instance& i, TextField& f, const Value& v) {
  std::string s = vm.ToString(v);
  vm.Charge(s.size());
  f.SetText(s);
  TextFieldChanged(*Runtime::Of(vm), i);
}

Value GetHtmlText(Vm& vm, Instance&, TextField& f) { return vm.Str(f.HtmlText()); }
void SetHtmlText(Vm& vm, Instance& i, TextField& f, const Value& v) {
  std::string s = vm.ToString(v);
  vm.Charge(s.size());
  // The styles are asked for again from the sheet object, so that rules it gained since it was
  // assigned can count for this text. This has to come before SetHtmlText, which would otherwise
  // work with the styles set earlier. A field not in HTML mode skips it.
  if (f.Html() && i.styleSheet) f.SetStyles(StyleSheetStyles(vm, i.styleSheet));
  f.SetHtmlText(s);
  TextFieldChanged(*Runtime::Of(vm), i);
}

Value GetLength(Vm&, Instance&, TextField& f) { return Value::Number(static_cast<double>(f.Length())); }

Value GetTextColor(Vm&, Instance&, TextField& f) { return Value::Number(f.TextColor()); }
void SetTextColor(Vm& vm, Instance&, TextField& f, const Value& v) { f.SetTextColor(Color(vm, v)); }

// The model measures in twips, and the division is done in floating point before rounding down:
// 1010 twips are 50.5 pixels and read as 50.
Value GetTextWidth(Vm&, Instance&, TextField& f) { return Value::Number(std::floor(f.TextWidth() / kTwipsPerPixel)); }
Value GetTextHeight(Vm&, Instance&, TextField& f) { return Value::Number(std::floor(f.TextHeight() / kTwipsPerPixel)); }

// ---- settings

#define LUMADEX_FLAG(Name)                                                                              \
  Value Get##Name(Vm&, Instance&, TextField& f) { return Value::Bool(f.Name()); }                      \
  void Set##Name(Vm& vm, Instance&, TextField& f, const Value& v) { f.Set##Name(vm.ToBool(v)); }
// Each of these lines makes a getter and a setter, GetWordWrap and SetWordWrap for this one. The
// name must match the model's own pair, WordWrap() and SetWordWrap(), and the table below refers
// to the generated names.
LUMADEX_FLAG(WordWrap)
LUMADEX_FLAG(Multiline)
LUMADEX_FLAG(Password)
LUMADEX_FLAG(Border)
LUMADEX_FLAG(Background)
LUMADEX_FLAG(Selectable)
LUMADEX_FLAG(EmbedFonts)
LUMADEX_FLAG(CondenseWhite)
LUMADEX_FLAG(MouseWheelEnabled)
#undef LUMADEX_FLAG

Value GetHtml(Vm&, Instance&, TextField& f) { return Value::Bool(f.Html()); }
void SetHtml(Vm& vm, Instance&, TextField& f, const Value& v) { f.SetHtml(vm.ToBool(v)); }

Value GetBorderColor(Vm&, Instance&, TextField& f) { return Value::Number(f.BorderColor()); }
void SetBorderColor(Vm& vm, Instance&, TextField& f, const Value& v) { f.SetBorderColor(Color(vm, v)); }
Value GetBackgroundColor(Vm&, Instance&, TextField& f) { return Value::Number(f.BackgroundColor()); }
void SetBackgroundColor(Vm& vm, Instance&, TextField& f, const Value& v) { f.SetBackgroundColor(Color(vm, v)); }

Value GetType(Vm& vm, Instance&, TextField& f) { return vm.Str(f.Editable() ? "input" : "dynamic"); }
// Case is ignored, so "INPUT" works. An unknown word leaves the field as it was, unlike autoSize,
// where it means "none".
void SetType(Vm& vm, Instance&, TextField& f, const Value& v) {
  std::string s = vm.ToString(v);
  if (EqualsFolded(s, "input")) f.SetEditable(true);
  else if (EqualsFolded(s, "dynamic")) f.SetEditable(false);
}

// The mode's number is the index here, so the names must stay in the order of the AutoSize values.
Value GetAutoSize(Vm& vm, Instance&, TextField& f) {
  static const char* const kNames[] = {"none", "left", "center", "right"};
  return vm.Str(kNames[static_cast<int>(f.AutoSizeMode())]);
}
void SetAutoSize(Vm& vm, Instance&, TextField& f, const Value& v) {
  // true means "left", and anything unknown "none".
  AutoSize a = AutoSize::kNone;
  // Booleans are handled before the conversion to text: true would become "true", match no name
  // and end up as "none". The number 1 is no boolean and does end up so.
  if (v.IsBool()) {
    a = v.b ? AutoSize::kLeft : AutoSize::kNone;
  } else {
    std::string s = vm.ToString(v);
    if (EqualsFolded(s, "left")) a = AutoSize::kLeft;
    else if (EqualsFolded(s, "center")) a = AutoSize::kCenter;
    else if (EqualsFolded(s, "right")) a = AutoSize::kRight;
  }
  f.SetAutoSize(a);
}

// A stored limit of 0 or less reads as null.
Value GetMaxChars(Vm&, Instance&, TextField& f) { return f.MaxChars() > 0 ? Value::Number(f.MaxChars()) : Value::Null(); }
void SetMaxChars(Vm& vm, Instance&, TextField& f, const Value& v) { f.SetMaxChars(vm.ToInt32(v)); }

Value GetRestrict(Vm& vm, Instance&, TextField& f) { return f.Restrict() ? vm.Str(*f.Restrict()) : Value::Null(); }
// Null and undefined take the restriction away, while an empty string is stored as a restriction.
// The getter therefore tests whether there is a value, not whether it is empty.
void SetRestrict(Vm& vm, Instance&, TextField& f, const Value& v) {
  if (v.IsUndefined() || v.IsNull()) f.SetRestrict(std::nullopt);
  else f.SetRestrict(vm.ToString(v));
}

Value GetVariable(Vm& vm, Instance&, TextField& f) { return f.Variable().empty() ? Value::Null() : vm.Str(f.Variable()); }
void SetVariable(Vm& vm, Instance& i, TextField& f, const Value& v) {
  f.SetVariable(v.IsUndefined() || v.IsNull() ? std::string() : vm.ToString(v));
  // The new name is set and the instance's `text` emptied before BindTextFields runs, so that
  // binding starts from the new state. Binding is done through the parent; a field without one
  // only keeps the name.
  i.text.clear();
  if (i.parent) BindTextFields(*Runtime::Of(vm), *i.parent);
}

Value GetTabIndex(Vm&, Instance&, TextField& f) { return f.TabIndex() ? Value::Number(*f.TabIndex()) : Value(); }
// Only undefined clears the index; null goes through the number conversion like other values. The
// result is unsigned, so -1 is passed on as 4294967295.
void SetTabIndex(Vm& vm, Instance&, TextField& f, const Value& v) {
  if (v.IsUndefined()) f.SetTabIndex(std::nullopt);
  else f.SetTabIndex(Vm::ToUint32(vm.ToNumber(v)));  // a field keeps it unsigned
}

Value GetStyleSheet(Vm&, Instance& i, TextField&) { return i.styleSheet ? Value::Obj(i.styleSheet) : Value(); }
void SetStyleSheet(Vm& vm, Instance& i, TextField& f, const Value& v) {
  // Anything but a style sheet takes the field's style sheet away.
  auto styles = StyleSheetStyles(vm, v.AsObject());
  // The test of `styles` must stay ahead of the move on the next line, which leaves the pointer
  // empty. The Instance keeps the script object, for reading back and for SetHtmlText, while the
  // model keeps the styles taken from it.
  i.styleSheet = styles ? v.AsObject() : nullptr;
  f.SetStyles(std::move(styles));
}

// ---- scrolling

Value GetScroll(Vm&, Instance&, TextField& f) { return Value::Number(f.Scroll()); }
void SetScroll(Vm& vm, Instance&, TextField& f, const Value& v) {
  // NaN and the infinities leave the position alone. Other values are clamped before the cast,
  // since converting a double outside the int range is undefined: 3e9 becomes 1e9, and 2.7 becomes
  // 2.
  double d = vm.ToNumber(v);
  if (std::isfinite(d)) f.SetScroll(static_cast<int>(std::clamp(d, -1e9, 1e9)));
}
Value GetMaxScroll(Vm&, Instance&, TextField& f) { return Value::Number(f.MaxScroll()); }
Value GetBottomScroll(Vm&, Instance&, TextField& f) { return Value::Number(f.BottomScroll()); }
Value GetHScroll(Vm&, Instance&, TextField& f) { return Value::Number(f.HScroll()); }
void SetHScroll(Vm& vm, Instance&, TextField& f, const Value& v) {
  double d = vm.ToNumber(v);
  if (std::isfinite(d)) f.SetHScroll(static_cast<int>(std::clamp(d, -1e9, 1e9)));
}
Value GetMaxHScroll(Vm&, Instance&, TextField& f) { return Value::Number(f.MaxHScroll()); }

// ---- rendering hints (version 8)

Value GetAntiAliasType(Vm& vm, Instance&, TextField& f) { return vm.Str(f.AdvancedAntiAlias() ? "advanced" : "normal"); }
// The match is exact here, unlike that of type and autoSize: "Advanced" changes nothing.
void SetAntiAliasType(Vm& vm, Instance&, TextField& f, const Value& v) {
  std::string s = vm.ToString(v);
  if (s == "advanced") f.SetAdvancedAntiAlias(true);
  else if (s == "normal") f.SetAdvancedAntiAlias(false);
}

// The model's value is the index, so the names must follow the order of the GridFit values.
Value GetGridFitType(Vm& vm, Instance&, TextField& f) {
  static const char* const kNames[] = {"none", "pixel", "subpixel"};
  return vm.Str(kNames[static_cast<int>(f.GridFitType())]);
}
void SetGridFitType(Vm& vm, Instance&, TextField& f, const Value& v) {
  std::string s = vm.ToString(v);
  if (s == "none") f.SetGridFitType(GridFit::kNone);
  else if (s == "pixel") f.SetGridFitType(GridFit::kPixel);
  else if (s == "subpixel") f.SetGridFitType(GridFit::kSubpixel);
}

Value GetSharpness(Vm&, Instance&, TextField& f) { return Value::Number(f.Sharpness()); }
// The number goes to the model as converted, without a range check here; NaN is passed on too.
// Thickness works the same way.
void SetSharpness(Vm& vm, Instance&, TextField& f, const Value& v) { f.SetSharpness(vm.ToNumber(v)); }
Value GetThickness(Vm&, Instance&, TextField& f) { return Value::Number(f.Thickness()); }
void SetThickness(Vm& vm, Instance&, TextField& f, const Value& v) { f.SetThickness(vm.ToNumber(v)); }

// One row of the property table. A null `set` makes a read-only property; a null `get` marks the
// one whose accessors are borrowed from MovieClip.
struct Prop {
  const char* name;
  NativeFn get, set;
  uint16_t flags;
};

}  // namespace

// The loop defines the rows from top to bottom, so moving a row changes the order scripts see.
void InstallTextFieldProperties(Vm& vm, Object* proto) {
  // for..in lists them last defined first.
  const Prop props[] = {
      {"gridFitType", Get<GetGridFitType>, Put<SetGridFitType>, kVersion8},
      {"antiAliasType", Get<GetAntiAliasType>, Put<SetAntiAliasType>, kVersion8},
      {"thickness", Get<GetThickness>, Put<SetThickness>, kVersion8},
      {"sharpness", Get<GetSharpness>, Put<SetSharpness>, kVersion8},
      {"filters", nullptr, nullptr, kVersion8},
      {"scroll", Get<GetScroll>, Put<SetScroll>, 0},
      {"maxscroll", Get<GetMaxScroll>, nullptr, 0},
      {"borderColor", Get<GetBorderColor>, Put<SetBorderColor>, 0},
      {"backgroundColor", Get<GetBackgroundColor>, Put<SetBackgroundColor>, 0},
      {"textColor", Get<GetTextColor>, Put<SetTextColor>, 0},
      {"tabIndex", Get<GetTabIndex>, Put<SetTabIndex>, 0},
      {"autoSize", Get<GetAutoSize>, Put<SetAutoSize>, 0},
      {"text", Get<GetText>, Put<SetText>, 0},
      {"type", Get<GetType>, Put<SetType>, 0},
      {"htmlText", Get<GetHtmlText>, Put<SetHtmlText>, 0},
      {"variable", Get<GetVariable>, Put<SetVariable>, 0},
      {"hscroll", Get<GetHScroll>, Put<SetHScroll>, 0},
      {"maxhscroll", Get<GetMaxHScroll>, nullptr, 0},
      {"maxChars", Get<GetMaxChars>, Put<SetMaxChars>, 0},
      {"embedFonts", Get<GetEmbedFonts>, Put<SetEmbedFonts>, 0},
      {"html", Get<GetHtml>, Put<SetHtml>, 0},
      {"border", Get<GetBorder>, Put<SetBorder>, 0},
      {"background", Get<GetBackground>, Put<SetBackground>, 0},
      {"wordWrap", Get<GetWordWrap>, Put<SetWordWrap>, 0},
      {"password", Get<GetPassword>, Put<SetPassword>, 0},
      {"multiline", Get<GetMultiline>, Put<SetMultiline>, 0},
      {"selectable", Get<GetSelectable>, Put<SetSelectable>, 0},
      {"length", Get<GetLength>, nullptr, 0},
      {"bottomScroll", Get<GetBottomScroll>, nullptr, 0},
      {"textWidth", Get<GetTextWidth>, nullptr, 0},
      {"textHeight", Get<GetTextHeight>, nullptr, 0},
      {"restrict", Get<GetRestrict>, Put<SetRestrict>, 0},
      {"condenseWhite", Get<GetCondenseWhite>, Put<SetCondenseWhite>, 0},
      {"mouseWheelEnabled", Get<GetMouseWheelEnabled>, Put<SetMouseWheelEnabled>, 0},
      {"styleSheet", Get<GetStyleSheet>, Put<SetStyleSheet>, 0},
  };
  // A text field's filters are read and written as a clip's are.
  const Property* clipFilters = vm.realm().movieClipProto->FindOwn("filters", true);
  for (const Prop& p : props) {
    Object* get = p.get ? vm.NewNative(p.get) : nullptr;
    Object* set = p.set ? vm.NewNative(p.set) : nullptr;
    // The row without a getter takes the very function objects of the clip's property instead of
    // new ones. MovieClip's prototype must therefore have its filters before this runs; if it has
    // none, both accessors stay null.
    if (!p.get && clipFilters) {
      get = clipFilters->getter;
      set = clipFilters->setter;
    }
    proto->DefineAccessor(p.name, get, set, p.flags);
  }
}

}  // namespace lumadex::swf::avm1
