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

void BindTextFields(Runtime& rt, Instance& clip) {
  avm1::Vm& vm = rt.vm();
  for (auto& [d, c] : clip.children) {
    if (c->CharacterKind() == CharKind::kEditText) {
      const auto* e = static_cast<const EditTextDef*>(c->def);
      if (e->variable.empty()) continue;
      std::string path, name = e->variable;
      size_t sep = name.find_last_of(":.");
      if (sep != std::string::npos) {
        path = name.substr(0, sep);
        name = name.substr(sep + 1);
      }
      Instance* owner = path.empty() ? &clip : rt.ResolvePath(&clip, path);
      if (!owner || name.empty()) continue;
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
