// TextField.StyleSheet: CSS styles by selector for HTML text. A sheet keeps its styles
// as property tables (names as scripts see them: fontFamily, marginLeft, ...): parseCSS
// and setStyle add them, getStyle gives a copy, transform turns one into the TextFormat
// HTML text gets, and load reads a CSS file (onData parses it, onLoad tells the result).
#include <algorithm>

#include "player/swf/avm1/builtins/Builtins.h"
#include "player/swf/avm1/builtins/DataLoading.h"
#include "player/swf/avm1/builtins/TextClasses.h"
#include "player/swf/text/StyleSheet.h"

namespace lumadex::swf::avm1 {

namespace {

// Limits the selectors in one sheet. At the limit new selectors are dropped silently, while known
// ones can still be replaced.
constexpr size_t kMaxStyles = 4096;

// Styles are held as text, not as script values, so there is nothing here for the collector to
// trace. Lookup by selector is a linear search.
class StyleSheetObject : public Object {
 public:
  using Object::Object;
  ObjectKind Kind() const override { return ObjectKind::kNative; }
  // Counts a flat 256 bytes per style, whatever its real size.
  size_t Footprint() const override { return sizeof(StyleSheetObject) + styles.size() * 256; }
  // Selectors in the order they were first given.
  std::vector<std::pair<std::string, CssStyle>> styles;

  // Replaces a known selector's style whole, without merging, and keeps its place: setting only
  // color over a style with color and fontSize loses fontSize.
  void SetStyle(const std::string& name, CssStyle style) {
    auto it = std::find_if(styles.begin(), styles.end(), [&](const auto& s) { return s.first == name; });
    if (it != styles.end()) it->second = std::move(style);
    else if (styles.size() < kMaxStyles) styles.emplace_back(name, std::move(style));
  }
};

// Other native classes report kNative as well, so the kind alone does not prove the type and the
// dynamic_cast must decide.
StyleSheetObject* Sheet(const Value& v) {
  Object* o = v.AsObject();
  return o && o->Kind() == ObjectKind::kNative ? dynamic_cast<StyleSheetObject*>(o) : nullptr;
}

// A script object's enumerable properties as a style, every value as text.
CssStyle StyleFrom(Vm& vm, Object* o) {
  CssStyle style;
  for (const std::string& key : vm.EnumerableKeys(o)) {
    vm.Charge(1);
    Value v = vm.GetProperty(o, key);
    // Reading a property can run script code that throws. The loop then stops, and the style holds
    // what was read so far.
    if (vm.Throwing()) break;
    style[key] = vm.ToString(v);
  }
  return style;
}

Value ParseCssMethod(Vm& vm, Value self, Args args) {
  StyleSheetObject* s = Sheet(self);
  if (!s) return Value();
  std::string css = vm.ToString(args[0]);
  vm.Charge(css.size());
  // Rules are gathered here first, so text that fails to parse leaves the sheet untouched.
  std::vector<std::pair<std::string, CssStyle>> rules;
  bool ok = ParseCss(css, rules);
  // A style sheet takes a text's rules only when all of it is CSS.
  if (ok)
    for (auto& [selector, style] : rules) s->SetStyle(selector, std::move(style));
  return Value::Bool(ok);
}

Value SetStyle(Vm& vm, Value self, Args args) {
  StyleSheetObject* s = Sheet(self);
  if (!s || args.empty()) return Value();
  std::string name = vm.ToString(args[0]);
  // A second argument that is not an object, such as null or a missing one, removes the selector's
  // style.
  if (Object* o = args[1].AsObject()) {
    s->SetStyle(name, StyleFrom(vm, o));
  } else {
    s->styles.erase(std::remove_if(s->styles.begin(), s->styles.end(), [&](const auto& e) { return e.first == name; }),
                    s->styles.end());
  }
  return Value();
}

Value GetStyle(Vm& vm, Value self, Args args) {
  StyleSheetObject* s = Sheet(self);
  if (!s) return Value();
  std::string name = vm.ToString(args[0]);
  for (const auto& [selector, style] : s->styles) {
    if (selector != name) continue;
    // The script gets a new object, so changing it does not touch the sheet until it is passed to
    // setStyle. An unknown selector gives null.
    Object* o = vm.NewObject();
    for (const auto& [k, v] : style) o->Put(k, vm.Str(v));
    return Value::Obj(o);
  }
  return Value::Null();
}

Value GetStyleNames(Vm& vm, Value self, Args) {
  StyleSheetObject* s = Sheet(self);
  if (!s) return Value();
  std::vector<Value> names;
  for (const auto& entry : s->styles) names.push_back(vm.Str(entry.first));
  return Value::Obj(vm.NewArray(names));
}

Value Clear(Vm&, Value self, Args) {
  if (StyleSheetObject* s = Sheet(self)) s->styles.clear();
  return Value();
}

// Uses only its argument, not the sheet, and converts it just as StyleSheetStyles converts stored
// styles.
Value Transform(Vm& vm, Value, Args args) {
  Object* o = args[0].AsObject();
  if (!o) return Value::Null();
  return NewTextFormat(vm, StyleToTextFormat(StyleFrom(vm, o)));
}

Value Load(Vm& vm, Value self, Args args) {
  Object* o = self.AsObject();
  return Value::Bool(o && StartDataLoad(vm, o, args[0]));
}

// Undefined data means the load failed: parsing is skipped and onLoad hears false.
Value OnData(Vm& vm, Value self, Args args) {
  Value ok = Value::Bool(false);
  if (!args[0].IsUndefined()) {
    // Called by name, so a script's own parseCSS is used if it has one. If it throws, neither
    // loaded nor onLoad follows.
    ok = vm.CallMethod(self, "parseCSS", args);
    if (vm.Throwing()) return Value();
    // Tells that the text arrived, not that it parsed: it is set even when parseCSS returned
    // false, which only onLoad hears.
    if (Object* o = self.AsObject()) vm.SetProperty(o, "loaded", Value::Bool(true));
  }
  vm.CallMethod(self, "onLoad", Args(&ok, 1));
  return Value();
}

// Nothing to set up: the allocator registered in InstallStyleSheet has already made the sheet.
Value Construct(Vm&, Value self, Args) { return self; }

}  // namespace

// Builds a new map at each call, a snapshot that later changes to the sheet do not reach. An
// object that is not a style sheet gives null.
std::shared_ptr<const std::map<std::string, TextFormat>> StyleSheetStyles(Vm&, Object* sheet) {
  StyleSheetObject* s = sheet ? Sheet(Value::Obj(sheet)) : nullptr;
  if (!s) return nullptr;
  auto out = std::make_shared<std::map<std::string, TextFormat>>();
  for (const auto& [selector, style] : s->styles) (*out)[selector] = StyleToTextFormat(style);
  return out;
}

void InstallStyleSheet(Vm& vm, Object* textFieldCtor) {
  Realm& r = vm.realm();
  Object* proto = NewProto(vm, "TextField.StyleSheet");
  r.allocators.emplace_back(proto, [](Vm& v, Object* p) -> Object* { return v.heap().New<StyleSheetObject>(p); });
  // The class hangs on the TextField constructor, which therefore has to exist before this runs.
  vm.DefineClass(textFieldCtor, "StyleSheet", Construct, Construct, proto);
  struct {
    const char* name;
    NativeFn fn;
  } const methods[] = {{"parseCSS", ParseCssMethod}, {"setStyle", SetStyle},   {"getStyle", GetStyle},
                       {"getStyleNames", GetStyleNames}, {"clear", Clear},   {"transform", Transform},
                       {"load", Load},                 {"onData", OnData}};
  for (const auto& m : methods) vm.DefineMethod(proto, m.name, m.fn);
  // An empty default, so that OnData has an onLoad to call when the script sets none.
  vm.DefineMethod(proto, "onLoad", [](Vm&, Value, Args) { return Value(); });
}

}  // namespace lumadex::swf::avm1
