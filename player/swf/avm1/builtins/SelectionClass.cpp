// Selection: the keyboard focus as scripts see and move it, and the selection in the
// focused text field. Its listeners hear onSetFocus(oldFocus, newFocus).
#include <algorithm>
#include <cmath>
#include <limits>

#include "player/swf/avm1/builtins/Builtins.h"
#include "player/swf/display/Runtime.h"
#include "player/swf/text/TextField.h"

namespace lumadex::swf::avm1 {

namespace {

// The focused text field whose selection scripts may see; null otherwise.
TextField* SelectedField(Runtime* rt) {
  // Scripts see a selection only once selectionShown is set, as SetSelection below does, and a
  // negative SelectionBegin counts as no selection. In both cases, as when no text field has the
  // focus, the three index getters return -1.
  if (!rt || !rt->selectionShown) return nullptr;
  Instance* f = rt->FocusedObject();
  return f && f->field && f->field->SelectionBegin() >= 0 ? f->field.get() : nullptr;
}

Value GetFocus(Vm& vm, Value, Args) {
  Runtime* rt = Runtime::Of(vm);
  Instance* f = rt ? rt->FocusedObject() : nullptr;
  return f ? vm.Str(f->TargetPath(false)) : Value::Null();
}

// Undefined or null drops the focus and returns true. A target that is not found, or that
// CanTakeFocus refuses, returns false and leaves the focus as it was.
Value SetFocus(Vm& vm, Value, Args args) {
  Runtime* rt = Runtime::Of(vm);
  if (!rt) return Value::Bool(false);
  const Value& v = args[0];
  if (v.IsUndefined() || v.IsNull()) {
    rt->SetFocusByScript(nullptr);
    return Value::Bool(true);
  }
  Instance* target = nullptr;
  if (v.IsString()) {
    // A path is resolved from the root, not from the timeline of the calling script.
    target = rt->ResolvePath(&rt->root(), v.AsString());
  } else if (Object* o = v.AsObject(); o && o->Kind() == ObjectKind::kDisplay) {
    target = LiveInstance(static_cast<Instance*>(o));
  }
  if (!target || !rt->CanTakeFocus(*target)) return Value::Bool(false);
  rt->SetFocusByScript(target);
  return Value::Bool(true);
}

Value GetBeginIndex(Vm& vm, Value, Args) {
  TextField* f = SelectedField(Runtime::Of(vm));
  // The two ends may come in either order, hence min here and max in GetEndIndex. With
  // SelectionBegin 7 and SelectionEnd 3, scripts read begin 3, end 7 and caret 3.
  return Value::Number(f ? std::min(f->SelectionBegin(), f->SelectionEnd()) : -1);
}

Value GetEndIndex(Vm& vm, Value, Args) {
  TextField* f = SelectedField(Runtime::Of(vm));
  return Value::Number(f ? std::max(f->SelectionBegin(), f->SelectionEnd()) : -1);
}

Value GetCaretIndex(Vm& vm, Value, Args) {
  TextField* f = SelectedField(Runtime::Of(vm));
  return Value::Number(f ? f->SelectionEnd() : -1);
}

// A selection index: a missing or unusable one reaches the end of the text.
int IndexArg(Vm& vm, const Value& v) {
  if (v.IsUndefined()) return std::numeric_limits<int>::max();
  double d = vm.ToNumber(v);
  // NaN has to be caught here: clamp would let it through, and casting it to int is undefined.
  if (std::isnan(d)) return 0;
  // The clamp keeps the cast within int, so infinity becomes 1000000000; fractions are cut, 3.9 to
  // 3.
  return static_cast<int>(std::clamp(d, -1e9, 1e9));
}

Value SetSelection(Vm& vm, Value, Args args) {
  Runtime* rt = Runtime::Of(vm);
  Instance* f = rt ? rt->FocusedObject() : nullptr;
  if (!f || !f->field || args.size() == 0) return Value();
  f->field->SetSelection(IndexArg(vm, args[0]), IndexArg(vm, args[1]));
  // From here on the index getters may answer.
  rt->selectionShown = true;
  return Value();
}

}  // namespace

void InstallSelection(Vm& vm) {
  Object* selection = vm.NewObject();
  vm.global()->Define("Selection", Value::Obj(selection), kDontEnum);
  MakeBroadcaster(vm, selection);
  vm.DefineMethod(selection, "getFocus", GetFocus);
  vm.DefineMethod(selection, "setFocus", SetFocus);
  vm.DefineMethod(selection, "getBeginIndex", GetBeginIndex);
  vm.DefineMethod(selection, "getEndIndex", GetEndIndex);
  vm.DefineMethod(selection, "getCaretIndex", GetCaretIndex);
  vm.DefineMethod(selection, "setSelection", SetSelection);
}

}  // namespace lumadex::swf::avm1
