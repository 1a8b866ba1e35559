/*
 * Implements the object model of the script machine: strings, objects and functions, property
 * access, calls and construction. Reads and writes go through GetProperty and SetProperty, which
 * may run getters, setters and watchers through Call and so re-enter this code. The members share
 * the call depth, the list of running property calls and the aborting flag; once that flag is set,
 * Call returns undefined without running anything. Heap objects stay alive through the roots the
 * constructor registers, and walks along prototypes stop after kMaxChain steps.
 */
#include "player/swf/avm1/Vm.h"

#include <algorithm>
#include <unordered_set>

#include "player/swf/avm1/ArrayObject.h"

namespace lumadex::swf::avm1 {

namespace {
// Prototype chains are walked at most this far: scripts can make them circular.
constexpr int kMaxChain = 256;
// Interned strings are kept for the short strings that scripts use as names.
constexpr size_t kMaxInternLength = 64;
// A full table takes no new entries. Further strings are still made, but not shared.
constexpr size_t kMaxInterned = 1 << 16;

bool NameIs(std::string_view name, std::string_view what, bool cs) { return cs ? name == what : EqualsFolded(name, what); }
}  // namespace

// Marks a getter, setter or watcher of one property as running for the length of a scope.
class PropertyCallScope {
 public:
  // The name is copied, so the record does not depend on the caller's buffer. Records are removed
  // from the end, which works because these scopes nest strictly.
  PropertyCallScope(Vm& vm, Object* o, std::string_view name) : vm_(vm) {
    vm_.propertyCalls_.push_back({o, std::string(name)});
  }
  ~PropertyCallScope() { vm_.propertyCalls_.pop_back(); }

 private:
  Vm& vm_;
};

// Getters, setters and watchers of one property share a count, since a record holds just the
// object and the name. Before version 7 the limit is 1: while a setter runs, an assignment to its
// own property finds one record and is refused a second call.
bool Vm::PropertyCallAllowed(Object* o, std::string_view name) const {
  const int limit = Version() >= 7 ? kMaxPropertyCalls : 1;
  const bool cs = CaseSensitive();
  int running = 0;
  for (const PropertyCall& c : propertyCalls_)
    if (c.object == o && NameIs(c.name, name, cs) && ++running >= limit) return false;
  return true;
}

void Realm::Trace(Tracer& t) const {
  for (Object* o : {global, objectProto, functionProto, arrayProto, stringProto, numberProto, booleanProto, errorProto,
                    movieClipProto, buttonProto, textFieldProto})
    t.Mark(o);
  t.Mark(objectCtor);
  t.Mark(functionCtor);
  t.Mark(arrayCtor);
  for (const auto& [name, p] : protos) t.Mark(p);
  // AllocateFor compares these prototypes by address, so each must outlive its table entry.
  for (const auto& [p, fn] : allocators) t.Mark(p);
}

Vm::Vm(Heap& heap, Host& host, int movieVersion) : heap_(heap), host_(host), movieVersion_(movieVersion) {
  empty_ = heap_.New<String>(std::string());
  // The object prototype comes first because the function prototype inherits from it.
  realm_.objectProto = heap_.New<Object>(nullptr);
  realm_.functionProto = heap_.New<Object>(realm_.objectProto);
  // The global object is bare: no prototype, so Object's methods are not globals.
  realm_.global = heap_.New<Object>(nullptr);
  realm_.global->SetHasProtoProperty(false);
  globalScope = heap_.New<Scope>(nullptr, Scope::kGlobal, realm_.global);
  rootsId_ = heap_.AddRoots([this](Tracer& t) {
    // The table does not keep its strings alive. Emptying it before marking lets unused ones be
    // collected and leaves no entry pointing at a freed string.
    interned_.clear();
    Trace(t);
  });
}

void Vm::Trace(Tracer& t) const {
  t.Mark(empty_);
  realm_.Trace(t);
  thrown_.Trace(t);
  for (const Value& v : stack) v.Trace(t);
  for (const Value& v : globalRegisters) v.Trace(t);
  for (FunctionObject* f : callees) t.Mark(f);
  t.Mark(globalScope);
}

const String* Vm::NewString(std::string s) {
  if (s.empty()) return empty_;
  return heap_.New<String>(std::move(s));
}

// Equal text does not guarantee equal pointers: long strings, a full table and a collection in
// between each lead to a new String. Compare the text instead.
const String* Vm::Intern(std::string_view s) {
  if (s.empty()) return empty_;
  if (s.size() > kMaxInternLength) return heap_.New<String>(std::string(s));
  std::string key(s);
  auto it = interned_.find(key);
  if (it != interned_.end()) return it->second;
  const String* str = heap_.New<String>(key);
  if (interned_.size() < kMaxInterned) interned_.emplace(std::move(key), str);
  return str;
}

Object* Vm::NewObject() { return heap_.New<Object>(realm_.objectProto); }
Object* Vm::NewObject(Object* proto) { return heap_.New<Object>(proto); }

ArrayObject* Vm::NewArray() { return heap_.New<ArrayObject>(realm_.arrayProto); }

ArrayObject* Vm::NewArray(const std::vector<Value>& items) {
  ArrayObject* a = NewArray();
  a->Assign(items);
  return a;
}

// Without a construct function, Construct falls back to the plain native one.
FunctionObject* Vm::NewNative(NativeFn fn, NativeFn construct) {
  auto* f = heap_.New<FunctionObject>(realm_.functionProto);
  f->native = fn;
  f->construct = construct;
  return f;
}

FunctionObject* Vm::DefineMethod(Object* on, std::string_view name, NativeFn fn, uint16_t extraFlags) {
  FunctionObject* f = NewNative(fn);
  on->Define(name, Value::Obj(f), static_cast<uint16_t>(kDontEnum | extraFlags));
  return f;
}

// Constructor and prototype are linked both ways, which GetProperty on "prototype" in Construct
// and InstanceOf relies on. A null `on` makes the class without publishing its name.
FunctionObject* Vm::DefineClass(Object* on, std::string_view name, NativeFn call, NativeFn construct, Object* proto) {
  FunctionObject* ctor = NewNative(call, construct);
  ctor->Define("prototype", Value::Obj(proto), kDontEnum | kDontDelete);
  proto->Define("constructor", Value::Obj(ctor), kDontEnum);
  if (on) on->Define(name, Value::Obj(ctor), kDontEnum);
  return ctor;
}

// ------------------------------------------------------------------ properties

Value Vm::GetMember(const Value& base, std::string_view name) {
  // Primitives are not wrapped in objects. Their names are looked up on the matching prototype,
  // and null, undefined or a missing prototype gives undefined.
  switch (base.type) {
    case Value::kObject: return GetProperty(base.o, name);
    case Value::kString: {
      if (NameIs(name, "length", CaseSensitive())) {
        // Length in UTF-16 units, as Flash counts them.
        const std::string& s = base.s->str();
        double n = 0;
        // Continuation bytes add nothing and a four-byte lead adds 2 for its surrogate pair. One
        // two-byte and one four-byte character, 6 bytes together, give 3.
        for (size_t i = 0; i < s.size(); ++i) {
          unsigned char c = static_cast<unsigned char>(s[i]);
          if ((c & 0xC0) != 0x80) n += (c >= 0xF0) ? 2 : 1;
        }
        return Value::Number(n);
      }
      Object* p = realm_.stringProto;
      return p ? GetProperty(p, name) : Value();
    }
    case Value::kNumber: return realm_.numberProto ? GetProperty(realm_.numberProto, name) : Value();
    case Value::kBool: return realm_.booleanProto ? GetProperty(realm_.booleanProto, name) : Value();
    default: return Value();
  }
}

// Walks from the object up its prototypes and takes the first computed or visible stored property.
// holder receives the object that had it, and stays null when nothing was found or __resolve
// supplied the value; GetVariable depends on that to move on to the next scope.
Value Vm::GetProperty(Object* o, std::string_view name, Object** holder, bool useResolve) {
  if (holder) *holder = nullptr;
  if (o) o = o->Live();
  if (!o) return Value();
  const bool cs = CaseSensitive();
  const int version = Version();
  Object* self = o;
  Object* cur = o;
  // For super the search starts at base, yet getters still run with the real object as `this`, so
  // self and cur part ways here.
  if (o->Kind() == ObjectKind::kSuper) {
    auto* s = static_cast<SuperObject*>(o);
    self = s->self;
    cur = s->base;
    // super stands for the prototype above the method's: its __proto__ is that one's.
    if (NameIs(name, "__proto__", cs)) {
      if (holder) *holder = cur;
      return cur ? Value::Obj(cur->Proto()) : Value();
    }
  } else if (NameIs(name, "__proto__", cs) && o->HasProtoProperty()) {
    if (holder) *holder = o;
    return Value::Obj(o->Proto());
  }
  int hops = 0;
  for (; cur && hops < kMaxChain; ++hops, cur = cur->Proto()) {
    Value out;
    if (cur->GetComputed(*this, name, out)) {
      if (holder) *holder = cur;
      return out;
    }
    Property* p = cur->FindOwn(name, cs);
    // A property hidden from this version does not end the search; one of the same name further up
    // can still answer.
    if (p && VisibleToVersion(p->flags, version)) {
      if (holder) *holder = cur;
      if (!p->isAccessor) return p->value;
      if (!p->getter) return Value();
      // A getter that reads its own property would call itself for ever: past the limit
      // the property reads as the value stored under it.
      if (!PropertyCallAllowed(cur, name)) return p->value;
      // The getter is taken out first and p is not touched after the call, as the script may
      // change the object's properties.
      Object* getter = p->getter;
      PropertyCallScope running(*this, cur, name);
      return Call(Value::Obj(getter), Value::Obj(self), Args(), cur);
    }
  }
  // cur is null when the chain ended by itself. It is set here just when 256 objects were searched
  // and another follows.
  if (cur) {
    // A prototype chain that does not end (an object made its own prototype): Flash
    // gives up the scripts running now.
    aborting = true;
    return Value();
  }
  // Two guards stop endless recursion: the name __resolve itself is excluded, and the inner lookup
  // turns useResolve off.
  if (useResolve && !NameIs(name, "__resolve", cs)) {
    Value resolver = GetProperty(self, "__resolve", nullptr, false);
    if (resolver.IsObject() && resolver.o->Kind() == ObjectKind::kFunction) {
      Value arg = Str(std::string(name));
      return Call(resolver, Value::Obj(self), Args(&arg, 1));
    }
  }
  return Value();
}

// The setter's return value is dropped. False means there was no setter or it left an exception
// pending.
bool Vm::CallSetter(Object* setter, Object* self, const Value& v) {
  if (!setter) return false;
  Call(Value::Obj(setter), Value::Obj(self), Args(&v, 1));
  return !Throwing();
}

bool Vm::SetMember(const Value& base, std::string_view name, const Value& v) {
  if (!base.IsObject()) return false;  // primitives take no properties
  return SetProperty(base.o, name, v);
}

// Tries the targets in a fixed order: __proto__, watcher, computed property, own property,
// inherited setter, and last a new own property. The watcher must come before the others because
// it can change the value they receive. False means the assignment was refused or a script threw.
bool Vm::SetProperty(Object* o, std::string_view name, const Value& value) {
  if (o) o = o->Live();
  // A property without a name cannot be made.
  if (!o || name.empty()) return false;
  const bool cs = CaseSensitive();
  const int version = Version();
  // Writing through super changes the object itself, not the prototype that reads start from.
  if (o->Kind() == ObjectKind::kSuper) o = static_cast<SuperObject*>(o)->self;
  if (NameIs(name, "__proto__", cs)) {
    // A value that is not an object clears the prototype, since AsObject gives null for it.
    o->SetProto(value.AsObject());
    o->SetHasProtoProperty(true);
    return true;
  }
  Value v = value;
  // A watcher sees the old and the new value and decides what is stored. One that sets
  // its property again runs again, up to the limit of calls on one property; past it the
  // value is stored as given.
  if (auto* watches = o->Watches()) {
    for (size_t i = 0; i < watches->size(); ++i) {
      // Copied because the callback may add or remove watches and move the list.
      Watch w = (*watches)[i];
      if (!NameIs(w.name, name, cs)) continue;
      if (!PropertyCallAllowed(o, name)) break;
      Property* p = o->FindOwn(name, cs);
      // For an accessor the old value is given as undefined; its getter is not run.
      Value old = p && !p->isAccessor ? p->value : Value();
      Value args[4] = {Str(std::string(name)), old, v, w.userData};
      PropertyCallScope running(*this, o, name);
      v = Call(Value::Obj(w.callback), Value::Obj(o), Args(args, 4));
      // When the watcher throws, nothing is stored.
      if (Throwing()) return false;
      break;
    }
  }
  if (o->SetComputed(*this, name, v)) return true;
  if (Property* p = o->FindOwn(name, cs)) {
    if (VisibleToVersion(p->flags, version)) {
      if (p->isAccessor) {
        if (!p->setter) return false;
        if (!PropertyCallAllowed(o, name)) {
          // This is the slot GetProperty reads once its getter is past the limit, so a setter can
          // assign its own property and the getter can read it back.
          p->value = v;
          return true;
        }
        PropertyCallScope running(*this, o, name);
        return CallSetter(p->setter, o, v);
      }
      if (p->flags & kReadOnly) return false;
      p->value = v;
      return true;
    }
    // A property hidden from this version is replaced outright.
    p->value = v;
    // Clearing the flags makes the property visible to all versions and drops its other
    // restrictions too.
    p->flags = 0;
    p->isAccessor = false;
    p->getter = p->setter = nullptr;
    return true;
  }
  // A setter further up the prototype chain takes the assignment for this object.
  int hops = 0;
  // The nearest visible property decides. A plain value ends the search and is shadowed by a new
  // own property, while a setter runs with o as `this` but is counted under cur, the object that
  // owns it.
  for (Object* cur = o->Proto(); cur && hops < kMaxChain; cur = cur->Proto(), ++hops) {
    Property* p = cur->FindOwn(name, cs);
    if (p && VisibleToVersion(p->flags, version)) {
      if (p->isAccessor) {
        if (!p->setter) return false;
        if (!PropertyCallAllowed(cur, name)) {
          p->value = v;
          return true;
        }
        PropertyCallScope running(*this, cur, name);
        return CallSetter(p->setter, o, v);
      }
      break;
    }
  }
  o->Put(name, v, 0, cs);
  return true;
}

// Ignores version visibility; HasProperty adds that check.
bool Vm::HasOwnProperty(Object* o, std::string_view name) {
  if (!o) return false;
  const bool cs = CaseSensitive();
  if (NameIs(name, "__proto__", cs)) return o->HasProtoProperty();
  if (o->HasComputed(*this, name)) return true;
  return o->FindOwn(name, cs) != nullptr;
}

bool Vm::HasProperty(Object* o, std::string_view name) {
  int hops = 0;
  for (Object* cur = o; cur && hops < kMaxChain; cur = cur->Proto(), ++hops) {
    if (HasOwnProperty(cur, name)) {
      const Property* p = cur->FindOwn(name, CaseSensitive());
      // p is null for computed properties and __proto__, which have no version flags to test.
      if (!p || VisibleToVersion(p->flags, Version())) return true;
    }
  }
  return false;
}

bool Vm::DeleteMember(Object* o, std::string_view name) {
  if (!o) return false;
  const bool cs = CaseSensitive();
  if (NameIs(name, "__proto__", cs)) {
    if (!o->HasProtoProperty()) return false;
    // Both steps are needed: the name disappears and the inheritance link is cut.
    o->SetHasProtoProperty(false);
    o->SetProto(nullptr);
    return true;
  }
  if (o->DeleteComputed(*this, name)) return true;
  return o->RemoveOwn(name, cs);
}

// Nearer objects win over their prototypes. Names are compared folded when case does not matter
// but returned as first spelled: own "X" and inherited "x" give just "X".
std::vector<std::string> Vm::EnumerableKeys(Object* o) {
  std::vector<std::string> keys;
  const bool cs = CaseSensitive();
  std::unordered_set<std::string> seen;
  int hops = 0;
  std::vector<std::pair<uint32_t, std::string>> own;
  for (Object* cur = o; cur && hops < kMaxChain; cur = cur->Proto(), ++hops) {
    // One object's names in the order they were added, computed ones interleaved.
    own.clear();
    cur->OrderedComputedKeys(*this, own);
    for (const Property& p : cur->Properties()) {
      if (p.flags & kDontEnum) {
        // Hidden, yet it hides a name further up the chain.
        seen.insert(cs ? p.name : FoldCase(p.name));
        continue;
      }
      own.emplace_back(p.seq, p.name);
    }
    // Stored and computed names were gathered separately; sorting by sequence number merges them,
    // and stable sorting keeps ties in gathering order.
    std::stable_sort(own.begin(), own.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
    for (auto& [seq, name] : own) {
      std::string key = cs ? name : FoldCase(name);
      if (seen.insert(std::move(key)).second) keys.push_back(std::move(name));
    }
  }
  return keys;
}

// ------------------------------------------------------------------ calls

bool Vm::EnterCall() {
  // A false result leaves the depth unchanged, so LeaveCall must be paired with successful entries
  // alone.
  if (depth_ >= kMaxCallDepth) return false;
  ++depth_;
  return true;
}

Value Vm::Call(const Value& fn, const Value& self, Args args, Object* holder) {
  // Calling something that is not a function is no error; it gives undefined, as does any call
  // while scripts are being ended.
  if (!fn.IsObject() || fn.o->Kind() != ObjectKind::kFunction || aborting) return Value();
  auto* f = static_cast<FunctionObject*>(fn.o);
  if (!EnterCall()) {
    // Too deep: Flash Player ends the scripts running now, silently.
    aborting = true;
    return Value();
  }
  Value r;
  if (f->native) conversionCall = false;
  if (f->native) r = f->native(*this, self, args);
  else if (f->body && runner_) r = runner_(*this, f, self, args, holder, f);
  LeaveCall();
  return r;
}

// A primitive self is passed on as it is, although the function comes from its prototype. holder
// then stays null.
Value Vm::CallMethod(const Value& self, std::string_view name, Args args) {
  Object* holder = nullptr;
  Value fn;
  if (self.IsObject()) fn = GetProperty(self.o, name, &holder);
  else fn = GetMember(self, name);
  return Call(fn, self, args, holder);
}

// The nearest prototype with an allocator chooses the native kind of object. If P inherits from a
// registered prototype, that one's allocator runs but is handed P, so the new object still
// inherits from P.
Object* Vm::AllocateFor(Object* proto) {
  int hops = 0;
  for (Object* p = proto; p && hops < kMaxChain; p = p->Proto(), ++hops) {
    for (const auto& [native, alloc] : realm_.allocators)
      if (native == p) return alloc(*this, proto);
  }
  return heap_.New<Object>(proto);
}

Value Vm::Construct(const Value& fn, Args args) {
  if (!fn.IsObject() || fn.o->Kind() != ObjectKind::kFunction) return Value();
  auto* f = static_cast<FunctionObject*>(fn.o);
  // Read through GetProperty, so it may be inherited or come from a getter. If it is not an
  // object, the new object gets no prototype.
  Value protoValue = GetProperty(f, "prototype");
  Object* proto = protoValue.AsObject();
  Object* obj = AllocateFor(proto);
  if (f->IsScript()) {
    obj->Define("__constructor__", fn, kDontEnum);
    if (Version() < 7) obj->Define("constructor", fn, kDontEnum);
    // A script constructor's return value is ignored, whereas an object returned by a native one
    // replaces obj.
    Call(fn, Value::Obj(obj), args, proto);
    return Value::Obj(obj);
  }
  NativeFn c = f->construct ? f->construct : f->native;
  if (!c) return Value::Obj(obj);
  if (!EnterCall()) {
    aborting = true;
    return Value();
  }
  Value r = c(*this, Value::Obj(obj), args);
  LeaveCall();
  if (r.IsObject()) return r;
  return Value::Obj(obj);
}

// The search starts at o's prototype, so an object does not count as an instance by being the
// prototype itself.
bool Vm::InstanceOf(Object* o, Object* ctor) {
  if (!o || !ctor) return false;
  Object* proto = GetProperty(ctor, "prototype").AsObject();
  if (!proto) return false;
  int hops = 0;
  for (Object* p = o->Proto(); p && hops < kMaxChain; p = p->Proto(), ++hops) {
    if (p == proto) return true;
    if (const auto* ifaces = p->Interfaces()) {
      // An interface counts when the class, or a class it extends, implements it; and
      // interfaces may extend others.
      for (Object* iface : *ifaces) {
        if (iface == ctor) return true;
        Object* ip = GetProperty(iface, "prototype").AsObject();
        // Excluding p keeps an interface whose prototype is the one being examined from recursing
        // into itself.
        if (ip && ip != p && ip->Interfaces()) {
          // The probe is a temporary object whose prototype is ip, so the recursive call looks at
          // ip first and finds the interfaces it extends. If A lists B and B lists C, testing for
          // C succeeds through the probe for B.
          Object probe(ip);
          if (InstanceOf(&probe, ctor)) return true;
        }
      }
    }
  }
  return false;
}

}  // namespace lumadex::swf::avm1
