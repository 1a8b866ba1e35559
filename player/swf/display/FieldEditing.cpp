// The user and text fields: a click gives a selectable field the focus and places the
// caret (a click elsewhere takes the focus away), and keys, typed characters and editing
// commands edit the focused field, which then tells its onChanged handlers.
#include <algorithm>

#include "player/swf/display/Runtime.h"
#include "player/swf/display/TextBinding.h"
#include "player/swf/text/TextField.h"

namespace lumadex::swf {

using avm1::Value;

Instance* Runtime::TextFieldAt(Instance& clip, const Matrix& parentWorld, double x, double y) {
  for (auto it = clip.children.rbegin(); it != clip.children.rend(); ++it) {
    Instance& c = *it->second;
    if (c.removed || c.unloading || !c.place.visible || c.place.clipDepth) continue;
    Matrix w = parentWorld * c.place.matrix;
    if (c.field) {
      if (HitTest(c, w, x, y, false)) return &c;
      continue;
    }
    if (!c.IsTimeline()) continue;
    if (Instance* inner = TextFieldAt(c, w, x, y)) return inner;
  }
  return nullptr;
}

void Runtime::MouseFocus(double x, double y) {
  Instance* field = nullptr;
  if (!hover_)
    for (auto it = levels_.rbegin(); it != levels_.rend() && !field; ++it)
      field = TextFieldAt(*it->second, it->second->place.matrix, x, y);
  if (field && (field->field->Selectable() || field->field->Editable())) {
    ChangeFocus(field, false);
    int at = CaretAt(*field, x, y);
    field->field->SetSelection(at, at);
    selectionShown = true;
    selecting_ = field;
    selectAnchor_ = at;
    return;
  }
  if (FocusedObject()) ChangeFocus(nullptr, false);
}

int Runtime::CaretAt(Instance& field, double x, double y) {
  double lx = x, ly = y;
  WorldMatrix(field).Inverse().Apply(lx, ly);
  auto twips = [](double v) { return static_cast<int32_t>(std::clamp(v, -2e9, 2e9)); };
  return field.field->CaretIndexAt(twips(lx), twips(ly));
}

void Runtime::DragSelect(double x, double y) {
  if (!selecting_) return;
  if (selecting_->removed || selecting_ != FocusedObject() || !mouseDown_) {
    selecting_ = nullptr;
    return;
  }
  selecting_->field->SetSelection(selectAnchor_, CaretAt(*selecting_, x, y));
}

Instance* Runtime::EditedField() {
  Instance* f = FocusedObject();
  return f && f->field ? f : nullptr;
}

void Runtime::FieldChanged(Instance& field) {
  selectionShown = true;
  TextFieldChanged(*this, field);
  // The field's own handler hears it first, then the listeners it was given.
  QueueCall(&field, Value(), "onChanged", {Value::Obj(&field)});
  Value broadcast = vm_->GetProperty(&field, "broadcastMessage");
  if (broadcast.IsObject()) QueueCall(&field, broadcast, "", {vm_->Str("onChanged"), Value::Obj(&field)});
}

void Runtime::TypeIntoFocusedField(uint32_t codepoint) {
  Instance* f = EditedField();
  if (!f) return;
  // A character typed while composing takes the preedit's place.
  bool changed = f->field->Composing() && f->field->SetComposition("", -1);
  if (f->field->Type(codepoint)) changed = true;
  if (changed) FieldChanged(*f);
}

void Runtime::ImePreedit(const std::string& utf8, int cursor) {
  RefreshBudget();
  Instance* f = EditedField();
  if (!f || !f->field->Editable()) return;
  // The preedit is no edit of the user's yet: handlers hear of it once it is committed.
  if (f->field->SetComposition(utf8, cursor)) selectionShown = true;
}

void Runtime::TextControl(const std::string& command, std::string& clipboard) {
  RefreshBudget();
  Instance* f = EditedField();
  if (!f) return;
  TextField& tf = *f->field;
  using K = TextField::Key;
  bool changed = false;
  if (command == "SelectAll") tf.SelectAll();
  else if (command == "Copy") tf.Copy(clipboard);
  else if (command == "Cut") changed = tf.Cut(clipboard);
  else if (command == "Paste") changed = tf.Paste(clipboard);
  else if (command == "Backspace") changed = tf.Press(K::kBackspace);
  else if (command == "Delete") changed = tf.Press(K::kDelete);
  else if (command == "Enter") changed = tf.Press(K::kEnter);
  else if (command == "MoveLeft") tf.Press(K::kLeft);
  else if (command == "MoveRight") tf.Press(K::kRight);
  else if (command == "MoveLeftLine" || command == "MoveLineStart") tf.Press(K::kHome);
  else if (command == "MoveRightLine" || command == "MoveLineEnd") tf.Press(K::kEnd);
  else return;
  selectionShown = true;
  if (changed) FieldChanged(*f);
  RunQueue();
}

}  // namespace lumadex::swf
