/*
 * Keeps text fields and the script variables they are bound to in step, in both directions.
 * BindTextFields walks the clip tree and pulls each variable's value into its field, while
 * TextFieldChanged pushes a field's new text out. Both find the variable through VariableOwner,
 * and both record the agreed value in the instance's text, which the next pull compares against to
 * skip unchanged fields.
 */
#include "player/swf/display/TextBinding.h"

#include "player/swf/avm1/ArrayObject.h"
#include "player/swf/display/Runtime.h"
#include "player/swf/text/Encoding.h"
#include "player/swf/text/Fonts.h"
#include "player/swf/text/TextField.h"

namespace lumadex::swf {

namespace {

// The clip that holds a field's variable and the variable's name ("path:name",
// "path.name" or "name", relative to the field's parent); null when there is none.
avm1::Object* VariableOwner(Runtime& rt, Instance& field, std::string& name) {
  if (!field.field || !field.parent) return nullptr;
  name = field.field->Variable();
  if (name.empty()) return nullptr;
  std::string path;
  // The last separator of either kind splits the name: "a.b:score" gives path "a.b" and variable
  // "score".
  size_t sep = name.find_last_of(":.");
  if (sep != std::string::npos) {
    path = name.substr(0, sep);
    name = name.substr(sep + 1);
  }
  Instance* owner = path.empty() ? field.parent : rt.ResolvePath(field.parent, path);
  return owner && !name.empty() ? owner : nullptr;
}

}  // namespace

const EditTextDef& ScriptTextFieldDef() {
  static const EditTextDef def;
  return def;
}

void InitTextField(Runtime& rt, Instance& field) {
  auto* e = static_cast<const EditTextDef*>(field.def);
  // The font library is made when the first text field needs it, then shared by later ones.
  if (!rt.fonts) rt.fonts = std::make_shared<FontLibrary>(rt.movieShared(), nullptr);
  field.field = std::make_shared<TextField>(rt.fonts, *e);
  field.text = e->initialText;
  // Each field broadcasts its events (onChanged, onScroller) to listeners of its own.
  field.Define("_listeners", avm1::Value::Obj(rt.vm().NewArray()), avm1::kDontEnum);
}

void BindTextFields(Runtime& rt, Instance& clip) {
  avm1::Vm& vm = rt.vm();
  for (auto& [d, c] : clip.children) {
    if (c->CharacterKind() == CharKind::kEditText) {
      std::string name;
      avm1::Object* owner = VariableOwner(rt, *c, name);
      if (!owner) continue;
      // Whether names match by case is asked of the VM under the owner's version, so the scope
      // must open before the lookup.
      avm1::VersionScope version(vm, rt.VersionOf(static_cast<Instance*>(owner)));
      avm1::Property* p = owner->FindOwn(name, vm.CaseSensitive());
      if (!p) {
        // The variable does not exist yet, so the field's text becomes its first value. One that
        // exists but is undefined, or is an accessor, is left alone.
        owner->Put(name, vm.Str(c->text), 0, vm.CaseSensitive());
      } else if (!p->value.IsUndefined() && !p->isAccessor) {
        std::string v = vm.ToString(p->value);
        if (v != c->text) {
          if (c->field->Html()) c->field->SetHtmlText(v);
          else c->field->SetText(v);
        }
        c->text = std::move(v);
      }
    } else if (!c->children.empty()) {
      BindTextFields(rt, *c);
    }
  }
}

void TextFieldChanged(Runtime& rt, Instance& field) {
  std::string name;
  avm1::Object* owner = VariableOwner(rt, field, name);
  if (!owner) return;
  avm1::Vm& vm = rt.vm();
  std::string text = field.field->Html() ? field.field->HtmlText() : field.field->Text();
  vm.SetProperty(owner, name, vm.Str(text));
  // Recorded so that the next BindTextFields finds variable and field equal and does not set the
  // text again.
  field.text = std::move(text);
}

}  // namespace lumadex::swf
