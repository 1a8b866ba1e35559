// TextField for scripts: the class, its methods (formats, replacing text, depth and
// removal, listeners), TextField.getFontList and MovieClip.createTextField. The
// properties are in TextFieldProperties.cpp; the field's state is its model
// (text/TextField.h), which everything here reads and writes.
#include <algorithm>
#include <cmath>
#include <set>

#include "player/swf/avm1/builtins/Builtins.h"
#include "player/swf/avm1/builtins/TextClasses.h"
#include "player/swf/display/Runtime.h"
#include "player/swf/display/TextBinding.h"
#include "player/swf/text/Encoding.h"
#include "player/swf/text/FaceNames.h"
#include "player/swf/text/Fonts.h"
#include "player/swf/text/TextField.h"

namespace lumadex::swf::avm1 {

namespace {

Runtime& Rt(Vm& vm) { return *Runtime::Of(vm); }

Instance* Clip(const Value& self) {
  Object* o = self.AsObject();
  if (o) o = o->Live();
  return o && o->Kind() == ObjectKind::kDisplay ? static_cast<Instance*>(o) : nullptr;
}

// An index argument as a position in the text (negative counts as 0).
size_t Index(Vm& vm, const Value& v, size_t length) {
  double d = vm.ToNumber(v);
  if (!(d > 0)) return 0;
  return static_cast<size_t>(std::min(d, static_cast<double>(length)));
}

// The range the leading index arguments of getTextFormat and setTextFormat name: none is
// the whole text, one is the character there, two are begin and end.
void Range(Vm& vm, Args args, size_t count, size_t length, size_t& begin, size_t& end) {
  begin = 0;
  end = length;
  if (count >= 1) {
    begin = Index(vm, args[0], length);
    end = std::min(begin + 1, length);
  }
  if (count >= 2) end = std::max(begin, Index(vm, args[1], length));
}

Value GetTextFormat(Vm& vm, Value self, Args args) {
  Instance* i = TextFieldInstance(self);
  if (!i || !i->field) return Value();
  const FormattedText& text = i->field->Content();
  size_t b, e;
  Range(vm, args, std::min<size_t>(args.size(), 2), text.Size(), b, e);
  return NewTextFormat(vm, text.GetFormat(b, e));
}

Value SetTextFormat(Vm& vm, Value self, Args args) {
  Instance* i = TextFieldInstance(self);
  if (!i || !i->field || args.empty()) return Value();
  // The format is the last argument; the ones before it name the range.
  const size_t count = std::min<size_t>(args.size() - 1, 2);
  TextFormatObject* tf = AsTextFormat(args[count]);
  if (!tf) return Value();
  size_t b, e;
  Range(vm, args, count, i->field->Length(), b, e);
  if (b < e) i->field->SetTextFormat(b, e, tf->format);
  return Value();
}

Value GetNewTextFormat(Vm& vm, Value self, Args) {
  Instance* i = TextFieldInstance(self);
  return i && i->field ? NewTextFormat(vm, i->field->GetNewTextFormat()) : Value();
}

Value SetNewTextFormat(Vm&, Value self, Args args) {
  Instance* i = TextFieldInstance(self);
  if (!i || !i->field) return Value();
  if (TextFormatObject* tf = AsTextFormat(args[0])) i->field->SetNewTextFormat(tf->format);
  return Value();
}

Value ReplaceSel(Vm& vm, Value self, Args args) {
  Instance* i = TextFieldInstance(self);
  if (!i || !i->field || args.empty()) return Value();
  std::string s = vm.ToString(args[0]);
  vm.Charge(s.size());
  i->field->ReplaceSel(s);
  TextFieldChanged(Rt(vm), *i);
  return Value();
}

Value ReplaceText(Vm& vm, Value self, Args args) {
  Instance* i = TextFieldInstance(self);
  if (!i || !i->field || args.size() < 3) return Value();
  const size_t n = i->field->Length();
  size_t b = Index(vm, args[0], n), e = Index(vm, args[1], n);
  std::string s = vm.ToString(args[2]);
  vm.Charge(s.size());
  if (e < b) return Value();
  i->field->ReplaceText(b, e, s);
  TextFieldChanged(Rt(vm), *i);
  return Value();
}

Value GetDepth(Vm&, Value self, Args) {
  Instance* i = TextFieldInstance(self);
  return i ? Value::Number(i->depth) : Value();
}

Value RemoveTextField(Vm& vm, Value self, Args) {
  if (Instance* i = TextFieldInstance(self)) Rt(vm).RemoveByScript(*i);
  return Value();
}

// The names of the fonts text may use: the movie's embedded fonts, then the system's
// generic faces.
Value GetFontList(Vm& vm, Value, Args) {
  std::vector<Value> names;
  std::set<std::string> seen;
  if (Runtime* rt = Runtime::Of(vm)) {
    for (const auto& [id, ch] : rt->movie().dictionary) {
      if (!ch || ch->kind != CharKind::kFont) continue;
      std::string name = FontNameToUtf8(static_cast<const FontDef*>(ch.get())->name, rt->movie().version);
      if (!name.empty() && seen.insert(name).second) names.push_back(vm.Str(name));
    }
  }
  for (const char* generic : {"_sans", "_serif", "_typewriter"}) names.push_back(vm.Str(generic));
  return Value::Obj(vm.NewArray(names));
}

// clip.createTextField(name, depth, x, y, width, height): an empty field there. Movies of
// version 8 and later get the field back.
Value CreateTextField(Vm& vm, Value self, Args args) {
  Instance* c = Clip(self);
  if (!c || args.size() < 6) return Value();
  std::string name = vm.ToString(args[0]);
  double d = vm.ToNumber(args[1]);
  int depth = std::isfinite(d) ? static_cast<int>(std::clamp(d, -2e9, 2e9)) : 0;
  double box[4];
  for (size_t k = 0; k < 4; ++k) {
    double v = vm.ToNumber(args[2 + k]);
    box[k] = std::isfinite(v) ? std::clamp(v, -1e7, 1e7) : 0;
  }
  Instance* f = Rt(vm).CreateTextField(*c, name, depth, box[0] * 20, box[1] * 20, std::max(0.0, box[2]) * 20,
                                       std::max(0.0, box[3]) * 20);
  if (!f || vm.Version() < 8) return Value();
  return Value::Obj(f);
}

}  // namespace

Instance* TextFieldInstance(const Value& v) {
  Instance* i = Clip(v);
  return i && i->CharacterKind() == CharKind::kEditText ? i : nullptr;
}

std::shared_ptr<FontLibrary> TextFonts(Vm& vm) {
  Runtime* rt = Runtime::Of(vm);
  if (!rt) return nullptr;
  if (!rt->fonts) rt->fonts = std::make_shared<FontLibrary>(rt->movieShared(), nullptr);
  return rt->fonts;
}

void InstallTextField(Vm& vm) {
  Realm& r = vm.realm();
  r.textFieldProto = NewProto(vm, "TextField");
  FunctionObject* ctor =
      vm.DefineClass(vm.global(), "TextField", [](Vm&, Value self, Args) { return self; }, nullptr, r.textFieldProto);
  vm.DefineMethod(ctor, "getFontList", GetFontList);
  const uint16_t v6 = kDontDelete | kVersion6;
  struct {
    const char* name;
    NativeFn fn;
    uint16_t flags;
  } const methods[] = {{"replaceSel", ReplaceSel, v6},
                       {"getTextFormat", GetTextFormat, v6},
                       {"setTextFormat", SetTextFormat, v6},
                       {"removeTextField", RemoveTextField, v6},
                       {"getNewTextFormat", GetNewTextFormat, v6},
                       {"setNewTextFormat", SetNewTextFormat, v6},
                       {"getDepth", GetDepth, v6},
                       {"replaceText", ReplaceText, kDontDelete | kVersion7}};
  for (const auto& m : methods) vm.DefineMethod(r.textFieldProto, m.name, m.fn, m.flags);
  // addListener, removeListener and broadcastMessage; each field has its own listeners.
  MakeBroadcaster(vm, r.textFieldProto);
  InstallTextFieldProperties(vm, r.textFieldProto);
  vm.DefineMethod(r.movieClipProto, "createTextField", CreateTextField, kDontDelete | kVersion6);
  InstallTextFormat(vm);
  InstallStyleSheet(vm, ctor);
}

}  // namespace lumadex::swf::avm1
