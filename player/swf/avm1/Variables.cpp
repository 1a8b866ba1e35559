// Variables and target paths: the scope chain (locals, with objects, the timeline, the
// globals) and the path forms "a:b", "/a/b:c", "a.b.c", "../x", "_root.mc", "_level1".
#include <cstdlib>

#include "player/swf/avm1/Interpreter.h"
#include "player/swf/display/Instance.h"
#include "player/swf/display/Runtime.h"

namespace lumadex::swf::avm1 {

namespace {

bool Is(std::string_view name, std::string_view what, bool cs) { return cs ? name == what : EqualsFolded(name, what); }

// "_level12" -> 12; -1 when not a level name.
int LevelNumber(std::string_view name) {
  if (name.size() < 7 || !EqualsFolded(name.substr(0, 6), "_level")) return -1;
  int n = 0;
  for (size_t i = 6; i < name.size(); ++i) {
    if (name[i] < '0' || name[i] > '9' || n > 100000) return -1;
    n = n * 10 + (name[i] - '0');
  }
  return n;
}

Object* RootFor(Activation& a) { return a.rt.RootOf(TargetClip(a)); }

// Whether a scope of the chain holds a variable stored under `name`.
bool StoredInScope(Activation& a, std::string_view name) {
  const bool cs = a.vm.CaseSensitive();
  for (Scope* s = a.scope; s; s = s->parent) {
    Object* o = ScopeObject(a, s);
    if (o && o->FindOwn(name, cs)) return true;
  }
  return false;
}

// The names every scope answers before its variables. _root, _global and _levelN give
// way to a variable a script stored under the same name.
bool SpecialName(Activation& a, std::string_view name, Value& out) {
  const bool cs = a.vm.CaseSensitive();
  if (!name.empty() && name[0] == '_' && StoredInScope(a, name)) return false;
  if (Is(name, "this", cs)) {
    // A DefineFunction2 body that takes `this` in a register (or not at all) has no
    // variable of that name.
    const ScriptBody* body = a.callee && a.callee->body ? a.callee->body.get() : nullptr;
    if (body && body->v2 && (body->flags & (kPreloadThis | kSuppressThis))) return false;
    out = a.self;
    return true;
  }
  if (Is(name, "_root", cs)) {
    out = Value::Obj(RootFor(a));
    return true;
  }
  if (a.version >= 6 && Is(name, "_global", cs)) {
    out = Value::Obj(a.vm.global());
    return true;
  }
  if (int n = LevelNumber(name); n >= 0) {
    out = Value::Obj(a.vm.host().Level(n));
    return true;
  }
  return false;
}

// A path segment from `cur`.
Object* Step(Activation& a, Object* cur, std::string_view seg) {
  const bool cs = a.vm.CaseSensitive();
  if (seg.empty() || Is(seg, "this", cs) || seg == ".") return cur;
  if (seg == ".." || Is(seg, "_parent", cs)) {
    if (cur && cur->Kind() == ObjectKind::kDisplay) return static_cast<Instance*>(cur)->parent;
    return cur ? a.vm.GetProperty(cur, "_parent").AsObject() : nullptr;
  }
  if (Is(seg, "_root", cs)) return a.rt.RootOf(cur && cur->Kind() == ObjectKind::kDisplay ? static_cast<Instance*>(cur) : TargetClip(a));
  if (int n = LevelNumber(seg); n >= 0) return a.vm.host().Level(n);
  if (a.version >= 6 && Is(seg, "_global", cs)) return a.vm.global();
  if (!cur) return nullptr;
  return a.vm.GetProperty(cur, seg).AsObject();
}

// Resolves the object part of a path. `fromScope`: the first segment may be a variable.
Object* ResolvePath(Activation& a, std::string_view path, bool& ok) {
  ok = true;
  Object* cur = TargetClip(a);
  size_t i = 0;
  if (!path.empty() && path[0] == '/') {
    cur = RootFor(a);
    i = 1;
  }
  bool first = i == 0;
  while (i < path.size()) {
    size_t j = path.find_first_of("/.", i);
    if (path.compare(i, 2, "..") == 0) j = i + 2;
    if (j == std::string_view::npos) j = path.size();
    std::string_view seg = path.substr(i, j - i);
    if (first && !seg.empty() && seg != ".." ) {
      // The first name of a path is looked up as a variable as well.
      Value special;
      if (SpecialName(a, seg, special)) {
        cur = special.AsObject();
      } else {
        Object* child = cur ? Step(a, cur, seg) : nullptr;
        if (!child) {
          Value v = GetVariable(a, std::string(seg));
          child = v.AsObject();
        }
        cur = child;
      }
    } else {
      cur = Step(a, cur, seg);
    }
    first = false;
    if (!cur) {
      ok = false;
      return nullptr;
    }
    i = j < path.size() ? j + 1 : j;
  }
  return cur;
}

// Splits "path:name" and "path.name" (the last separator); false for plain names.
bool SplitPath(const std::string& name, std::string& path, std::string& var) {
  size_t colon = name.rfind(':');
  if (colon != std::string::npos) {
    path = name.substr(0, colon);
    var = name.substr(colon + 1);
    return true;
  }
  size_t dot = name.rfind('.');
  size_t slash = name.find('/');
  if (dot != std::string::npos && dot + 1 < name.size() && name[dot + 1] != '.') {
    path = name.substr(0, dot);
    var = name.substr(dot + 1);
    return true;
  }
  if (slash != std::string::npos) {
    // A slash path without a variable names a clip.
    path = name;
    var.clear();
    return true;
  }
  return false;
}

}  // namespace

Instance* TargetClip(Activation& a) {
  if (a.target && !a.target->removed) return a.target;
  if (a.baseClip && !a.baseClip->removed) return a.baseClip;
  return a.rt.RootInstance();
}

Object* ScopeObject(Activation& a, const Scope* s) {
  // The timeline of an action list, or its tellTarget target, removed while the code runs
  // (a goto or removeMovieClip took it away) stands for what now has its path, or else
  // for the timeline the code falls back on: the base clip, or the root once that is gone
  // too. (Timelines further up the chain, those closures keep, are left as they are.)
  const bool own = s == a.baseScope || s->parent == a.baseScope;
  if (s->kind != Scope::kTarget || !own) return s->object;
  Object* live = s->object->Live();
  return live ? live : TargetClip(a);
}

Value GetVariable(Activation& a, const std::string& name) { return GetVariable(a, name, nullptr); }

Value GetVariable(Activation& a, const std::string& name, Object** foundIn) {
  if (foundIn) *foundIn = nullptr;
  Value special;
  if (SpecialName(a, name, special)) return special;
  std::string path, var;
  if (SplitPath(name, path, var)) {
    bool ok = false;
    Object* o = ResolvePath(a, path, ok);
    if (!ok || !o) return Value();
    if (var.empty()) return Value::Obj(o);
    return a.vm.GetProperty(o, var);
  }
  for (Scope* s = a.scope; s; s = s->parent) {
    Object* holder = nullptr;
    Object* scopeObject = ScopeObject(a, s);
    Value v = a.vm.GetProperty(scopeObject, name, &holder, false);
    if (holder) {
      if (foundIn && s->kind != Scope::kGlobal) *foundIn = scopeObject;
      return v;
    }
  }
  return Value();
}

void SetVariable(Activation& a, const std::string& name, const Value& v) {
  std::string path, var;
  if (SplitPath(name, path, var)) {
    bool ok = false;
    Object* o = ResolvePath(a, path, ok);
    if (ok && o && !var.empty()) a.vm.SetProperty(o, var, v);
    return;
  }
  const bool cs = a.vm.CaseSensitive();
  for (Scope* s = a.scope; s; s = s->parent) {
    if (s->kind == Scope::kTarget) {
      a.vm.SetProperty(ScopeObject(a, s), name, v);
      return;
    }
    if (s->kind == Scope::kGlobal) break;
    bool has = s->kind == Scope::kWith ? a.vm.HasProperty(s->object, name)
                                        : (s->object->FindOwn(name, cs) != nullptr || s->object->HasComputed(a.vm, name));
    if (has) {
      a.vm.SetProperty(s->object, name, v);
      return;
    }
  }
  a.vm.SetProperty(TargetClip(a), name, v);
}

void DefineLocal(Activation& a, const std::string& name, const Value& v) {
  // An object of an enclosing `with` that has the name as its own property takes the value.
  const bool cs = a.vm.CaseSensitive();
  for (Scope* s = a.scope; s && s->kind == Scope::kWith; s = s->parent) {
    Object* o = s->object;
    if (o && (o->FindOwn(name, cs) || o->HasComputed(a.vm, name))) {
      a.vm.SetProperty(o, name, v);
      return;
    }
  }
  if (a.locals) {
    a.locals->Put(name, v, 0, a.vm.CaseSensitive());
    return;
  }
  // Outside functions, `var /path:name` sets the variable the path names.
  std::string path, var;
  if (SplitPath(name, path, var)) {
    if (var.empty()) return;
    bool ok = false;
    Object* o = ResolvePath(a, path, ok);
    if (ok && o) a.vm.SetProperty(o, var, v);
    return;
  }
  for (Scope* s = a.scope; s; s = s->parent) {
    if (s->kind == Scope::kTarget) {
      a.vm.SetProperty(ScopeObject(a, s), name, v);
      return;
    }
  }
  a.vm.SetProperty(TargetClip(a), name, v);
}

void DeclareVariable(Activation& a, const std::string& name) {
  const bool cs = a.vm.CaseSensitive();
  if (a.locals) {
    if (!a.locals->FindOwn(name, cs)) a.locals->Put(name, Value(), 0, cs);
    return;
  }
  Object* o = TargetClip(a);
  std::string path, var = name;
  if (SplitPath(name, path, var)) {
    bool ok = false;
    o = var.empty() ? nullptr : ResolvePath(a, path, ok);
    if (!ok) o = nullptr;
  }
  // On a timeline, a name the object already has, even through its prototypes, is left.
  if (o && !a.vm.HasProperty(o, var)) a.vm.SetProperty(o, var, Value());
}

Object* ResolveTarget(Activation& a, const std::string& path) {
  if (path.empty()) return TargetClip(a);
  std::string p = path, var;
  // "a/b:c" names a variable; as a target the part before the colon counts.
  size_t colon = p.rfind(':');
  if (colon != std::string::npos) p = p.substr(0, colon);
  bool ok = false;
  Object* o = ResolvePath(a, p, ok);
  return ok ? o : nullptr;
}

Object* ResolveTargetValue(Activation& a, const Value& v) {
  if (v.IsObject()) return v.o;
  if (v.IsUndefined()) return TargetClip(a);
  return ResolveTarget(a, a.vm.ToString(v));
}

}  // namespace lumadex::swf::avm1
