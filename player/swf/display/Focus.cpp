// Keyboard focus: which button, clip or text field has it, the handlers that hear it move
// (onKillFocus, onSetFocus, Selection's listeners), and Tab moving it in the movie's tab
// order: by tabIndex when any object sets one, else by position on the stage.
#include <algorithm>
#include <cmath>
#include <utility>

#include "player/swf/display/Runtime.h"
#include "player/swf/text/TextField.h"

namespace lumadex::swf {

using avm1::Value;

namespace {

bool IsButton(const Instance& i) { return i.CharacterKind() == CharKind::kButton; }

// A property a script may have set (tabEnabled, tabIndex, ...): undefined when not.
Value ScriptProperty(avm1::Vm& vm, Instance& i, const char* name) {
  return vm.GetProperty(&i, name, nullptr, false);
}

}  // namespace

Instance* Runtime::FocusedObject() {
  if (focus_ && focus_->removed) {
    focus_ = nullptr;
    focusTakesKeys_ = false;
  }
  return focus_;
}

bool Runtime::ActsAsButton(Instance& i) {
  if (!i.IsTimeline()) return false;
  for (const auto& ca : i.place.clipActions)
    if (ca.events & kButtonClipEvents) return true;
  avm1::VersionScope version(*vm_, VersionOf(&i));
  // (A handler counts from the time the property exists, even set to undefined.)
  for (const char* h : kButtonHandlerNames)
    if (vm_->HasProperty(&i, h)) return true;
  return false;
}

bool Runtime::CanTakeFocus(Instance& i) {
  // (A level's root never takes it.)
  if (i.removed || !i.parent) return false;
  if (i.field || IsButton(i)) return true;
  if (!i.IsTimeline()) return false;
  avm1::VersionScope version(*vm_, VersionOf(&i));
  return vm_->ToBool(ScriptProperty(*vm_, i, "focusEnabled")) || vm_->ToBool(ScriptProperty(*vm_, i, "tabEnabled")) ||
         ActsAsButton(i);
}

bool Runtime::FocusRectShown(Instance& i) {
  return (i.ownFocusRect >= 0 ? i.ownFocusRect != 0 : focusRect) && focusByTab_;
}

// Rolls the highlight that stands for the focus from whatever the mouse or the focus had
// highlighted over to `to` (a text field takes none).
void Runtime::RollFocusHighlight(Instance* to) {
  if (hover_ && !hover_->removed) {
    if (IsButton(*hover_)) SetButtonState(*hover_, 0);
    ButtonEvent(*hover_, kCondRollOut, "onRollOut", kEventRollOut);
  }
  hover_ = nullptr;
  if (to && !to->field) {
    if (IsButton(*to)) SetButtonState(*to, 1);
    ButtonEvent(*to, kCondRollOver, "onRollOver", kEventRollOver);
    hover_ = to;
  }
}

void Runtime::ChangeFocus(Instance* to, bool now) {
  Instance* from = FocusedObject();
  if (from == to) return;
  // Text being composed in the field that loses the focus becomes its text.
  if (from && from->field && from->field->CommitComposition()) FieldChanged(*from);
  focus_ = to;
  focusTakesKeys_ = to != nullptr;
  focusByTab_ = false;
  selectionShown = false;
  if (to && to->field) to->field->SetSelection(0, static_cast<int>(to->field->Length()));
  const Value oldV = from ? Value::Obj(from) : Value::Null();
  const Value newV = to ? Value::Obj(to) : Value::Null();
  auto notify = [&](avm1::Object* self, Value fn, const char* method, std::vector<Value> args) {
    if (!now) {
      QueueCall(self, fn, method, std::move(args));
      return;
    }
    if (vm_->Throwing()) return;
    if (!fn.IsObject()) fn = vm_->GetProperty(self, method);
    if (fn.IsObject()) vm_->Call(fn, Value::Obj(self), avm1::Args(args));
  };
  if (from) notify(from, Value(), "onKillFocus", {newV});
  if (to) notify(to, Value(), "onSetFocus", {oldV});
  if (avm1::Object* selection = vm_->GetProperty(vm_->global(), "Selection").AsObject()) {
    Value broadcast = vm_->GetProperty(selection, "broadcastMessage");
    if (broadcast.IsObject()) notify(selection, broadcast, "", {vm_->Str("onSetFocus"), oldV, newV});
  }
}

void Runtime::SetFocusByScript(Instance* target) {
  Instance* from = FocusedObject();
  if (from == target) return;
  // A button or clip given the focus is highlighted as if the mouse were over it; the
  // highlight of the one that loses it goes.
  if ((target && !target->field) || (hover_ && hover_ == from)) RollFocusHighlight(target);
  ChangeFocus(target, true);
}

bool Runtime::IsTabStop(Instance& i) {
  Value enabled = ScriptProperty(*vm_, i, "tabEnabled");
  if (!enabled.IsUndefined()) return vm_->ToBool(enabled);
  if (IsButton(i)) return i.enabled;
  if (i.field) return i.field->Editable();
  return ActsAsButton(i);
}

// Every object that could take the focus by Tab, parents before their children, children
// by depth; clips hide theirs when tabChildren is false.
void Runtime::CollectTabStops(Instance& clip, std::vector<Instance*>& out) {
  for (auto& [d, c] : clip.children) {
    if (c->removed || c->unloading || !c->place.visible) continue;
    if (c->field || IsButton(*c) || c->IsTimeline()) out.push_back(c);
    if (!c->IsTimeline()) continue;
    Value children = ScriptProperty(*vm_, *c, "tabChildren");
    if (!children.IsUndefined() && !vm_->ToBool(children)) continue;
    CollectTabStops(*c, out);
  }
}

Instance* Runtime::NextTabStop(bool backwards) {
  std::vector<Instance*> all;
  for (auto& [n, level] : levels_)
    if (!level->removed) CollectTabStops(*level, all);
  Instance* current = FocusedObject();

  // Custom order: the objects with a tabIndex (and tabEnabled not false), by tabIndex.
  std::vector<std::pair<double, Instance*>> custom;
  for (Instance* i : all) {
    Value index = ScriptProperty(*vm_, *i, "tabIndex");
    if (index.IsUndefined() || index.IsNull()) continue;
    Value enabled = ScriptProperty(*vm_, *i, "tabEnabled");
    if (!enabled.IsUndefined() && !vm_->ToBool(enabled)) continue;
    custom.emplace_back(vm_->ToNumber(index), i);
  }
  if (!custom.empty()) {
    std::stable_sort(custom.begin(), custom.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    const int n = static_cast<int>(custom.size());
    auto at = std::find_if(custom.begin(), custom.end(), [&](const auto& e) { return e.second == current; });
    if (at == custom.end()) return backwards ? custom.back().second : custom.front().second;
    int k = static_cast<int>(at - custom.begin());
    return custom[static_cast<size_t>((k + (backwards ? n - 1 : 1)) % n)].second;
  }

  // Automatic order: rows from the top, left to right, by the top left corner of each
  // object's box on the stage. Objects whose corners coincide count once (the first).
  struct Stop {
    double y, x;
    Instance* i;
  };
  auto corner = [&](Instance& i) {
    Rect b = Bounds(i, WorldMatrix(i));
    return std::pair<double, double>{static_cast<double>(b.ymin), static_cast<double>(b.xmin)};
  };
  std::vector<Stop> stops;
  for (Instance* i : all)
    if (IsTabStop(*i)) {
      auto [y, x] = corner(*i);
      stops.push_back({y, x, i});
    }
  if (stops.empty()) return nullptr;
  auto before = [](const Stop& a, const Stop& b) { return a.y < b.y || (a.y == b.y && a.x < b.x); };
  std::stable_sort(stops.begin(), stops.end(), before);
  // The first of each group of equal corners stands for the group.
  std::vector<Stop> unique;
  for (const Stop& s : stops)
    if (unique.empty() || before(unique.back(), s)) unique.push_back(s);
  if (!current) return backwards ? unique.back().i : unique.front().i;
  auto [cy, cx] = corner(*current);
  Stop cur{cy, cx, current};
  if (!backwards) {
    for (const Stop& s : unique)
      if (before(cur, s)) return s.i;
    return unique.front().i;
  }
  for (auto it = unique.rbegin(); it != unique.rend(); ++it)
    if (before(*it, cur)) return it->i;
  return unique.back().i;
}

void Runtime::MoveFocusByTab(bool backwards) {
  Instance* next = NextTabStop(backwards);
  if (!next) return;
  RollFocusHighlight(next);
  ChangeFocus(next, false);
  focusTakesKeys_ = true;
  focusByTab_ = true;
}

Instance* Runtime::KeyFocusTarget() {
  Instance* f = FocusedObject();
  return f && focusTakesKeys_ && !f->field ? f : nullptr;
}

}  // namespace lumadex::swf
