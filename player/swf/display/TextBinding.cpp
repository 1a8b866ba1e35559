#include "player/swf/display/TextBinding.h"

#include "player/swf/display/Runtime.h"
#include "player/swf/text/Encoding.h"
#include "player/swf/text/Fonts.h"
#include "player/swf/text/TextField.h"

namespace lumadex::swf {

void InitTextField(Runtime& rt, Instance& field) {
  auto* e = static_cast<const EditTextDef*>(field.def);
  if (!rt.fonts) rt.fonts = std::make_shared<FontLibrary>(rt.movieShared(), nullptr);
  field.field = std::make_shared<TextField>(rt.fonts, *e);
  field.text = e->initialText;
}

namespace {

// The clip that holds a field's variable and the variable's name; null when the path
// leads nowhere.
Instance* VariableOwner(Runtime& rt, Instance& clip, const std::string& variable, std::string& name) {
  std::string path;
  name = variable;
  size_t sep = name.find_last_of(":.");
  if (sep != std::string::npos) {
    path = name.substr(0, sep);
    name = name.substr(sep + 1);
  }
  Instance* owner = path.empty() ? &clip : rt.ResolvePath(&clip, path);
  return owner && !name.empty() ? owner : nullptr;
}

}  // namespace

void StoreFieldVariable(Runtime& rt, Instance& field) {
  if (!field.field || !field.parent) return;
  std::string variable = field.field->Variable();
  if (variable.empty() && field.CharacterKind() == CharKind::kEditText)
    variable = static_cast<const EditTextDef*>(field.def)->variable;
  std::string name;
  Instance* owner = variable.empty() ? nullptr : VariableOwner(rt, *field.parent, variable, name);
  field.text = field.field->Html() ? field.field->HtmlText() : field.field->Text();
  if (!owner) return;
  avm1::Vm& vm = rt.vm();
  avm1::VersionScope version(vm, rt.VersionOf(owner));
  vm.SetProperty(owner, name, vm.Str(field.text));
}

void BindTextFields(Runtime& rt, Instance& clip) {
  avm1::Vm& vm = rt.vm();
  for (auto& [d, c] : clip.children) {
    if (c->CharacterKind() == CharKind::kEditText) {
      const auto* e = static_cast<const EditTextDef*>(c->def);
      if (e->variable.empty()) continue;
      std::string name;
      Instance* owner = VariableOwner(rt, clip, e->variable, name);
      if (!owner) continue;
      avm1::VersionScope version(vm, rt.VersionOf(owner));
      avm1::Property* p = owner->FindOwn(name, vm.CaseSensitive());
      if (!p) {
        owner->Put(name, vm.Str(c->text), 0, vm.CaseSensitive());
      } else if (!p->value.IsUndefined() && !p->isAccessor) {
        std::string v = vm.ToString(p->value);
        if (v != c->text && c->field) {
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

}  // namespace lumadex::swf
