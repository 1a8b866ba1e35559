#include "player/swf/display/TextBinding.h"

#include "player/swf/display/Runtime.h"

namespace lumadex::swf {

namespace {

std::string StripHtml(const std::string& s) {
  std::string out;
  bool inTag = false;
  for (size_t i = 0; i < s.size(); ++i) {
    char c = s[i];
    if (inTag) {
      if (c == '>') inTag = false;
      continue;
    }
    if (c == '<') {
      // Paragraph and line-break tags end a line.
      if (s.compare(i, 3, "<br") == 0 || s.compare(i, 3, "<BR") == 0 || s.compare(i, 4, "</p>") == 0 ||
          s.compare(i, 4, "</P>") == 0)
        out.push_back('\n');
      inTag = true;
      continue;
    }
    if (c == '&') {
      static const std::pair<const char*, char> ents[] = {
          {"&lt;", '<'}, {"&gt;", '>'}, {"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}, {"&nbsp;", ' '}};
      bool done = false;
      for (auto& [name, ch] : ents) {
        size_t len = std::char_traits<char>::length(name);
        if (s.compare(i, len, name) == 0) {
          out.push_back(ch);
          i += len - 1;
          done = true;
          break;
        }
      }
      if (done) continue;
    }
    out.push_back(c);
  }
  while (!out.empty() && out.back() == '\n') out.pop_back();
  return out;
}

}  // namespace

void InitTextField(Runtime&, Instance& field) {
  auto* e = static_cast<const EditTextDef*>(field.def);
  field.text = e->html ? StripHtml(e->initialText) : e->initialText;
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
        c->text = vm.ToString(p->value);
      }
    } else if (!c->children.empty()) {
      BindTextFields(rt, *c);
    }
  }
}

}  // namespace lumadex::swf
