/*
 * Keeps an object's properties in a vector in insertion order and finds them by a linear scan or,
 * once there are more than twelve, through a hash from folded name to slot. Lookup, writing and
 * removal share one slot search, and both adding and removing keep the hash in step with the
 * vector. A returned property pointer or reference lasts only until the next insertion or removal.
 */
#include "player/swf/avm1/Object.h"

#include "base/Text.h"

namespace lumadex::swf::avm1 {

namespace {
constexpr size_t kIndexFrom = 12;  // objects with more properties than this keep an index

}  // namespace

std::string FoldCase(std::string_view s) { return base::LowerAscii(s); }

bool EqualsFolded(std::string_view a, std::string_view b) { return base::EqualsNoCase(a, b); }

int Object::Slot(std::string_view name, bool cs) const {
  // One index entry per folded name can settle a case-sensitive lookup only while no two names
  // differ just by case; otherwise the scan decides, and a caseless lookup gets the earliest
  // match.
  if (index_ && !indexHasFoldDuplicates_) {
    auto it = index_->find(FoldCase(name));
    if (it == index_->end()) return -1;
    const Property& p = props_[it->second];
    if (!cs || p.name == name) return static_cast<int>(it->second);
    return -1;
  }
  for (size_t i = 0; i < props_.size(); ++i) {
    const std::string& n = props_[i].name;
    if (cs ? n == name : EqualsFolded(n, name)) return static_cast<int>(i);
  }
  return -1;
}

Property* Object::FindOwn(std::string_view name, bool cs) {
  int i = Slot(name, cs);
  return i < 0 ? nullptr : &props_[static_cast<size_t>(i)];
}

void Object::Reindex() {
  index_.reset();
  indexHasFoldDuplicates_ = false;
  if (props_.size() <= kIndexFrom) return;
  index_ = std::make_unique<std::unordered_map<std::string, uint32_t>>();
  index_->reserve(props_.size() * 2);
  for (size_t i = 0; i < props_.size(); ++i) {
    // emplace keeps the first slot: with "Foo" in slot 2 and "foo" in slot 5, "foo" maps to 2 and
    // the flag is set.
    if (!index_->emplace(FoldCase(props_[i].name), static_cast<uint32_t>(i)).second) indexHasFoldDuplicates_ = true;
  }
}

Property& Object::Put(std::string_view name, Value v, uint16_t flagsIfNew, bool cs) {
  if (Property* p = FindOwn(name, cs)) {
    // Overwriting turns an accessor into a plain value without calling its setter; the stored
    // spelling and flags stay, and kReadOnly isn't tested here.
    p->value = v;
    p->isAccessor = false;
    p->getter = p->setter = nullptr;
    return *p;
  }
  Property p;
  p.name = std::string(name);
  p.value = v;
  p.flags = flagsIfNew;
  props_.push_back(std::move(p));
  if (index_) {
    if (!index_->emplace(FoldCase(name), static_cast<uint32_t>(props_.size() - 1)).second) indexHasFoldDuplicates_ = true;
  } else if (props_.size() > kIndexFrom) {
    Reindex();
  }
  return props_.back();
}

void Object::Define(std::string_view name, Value v, uint16_t flags) {
  Property& p = Put(name, v, flags, true);
  p.flags = flags;
}

void Object::DefineAccessor(std::string_view name, Object* getter, Object* setter, uint16_t flags) {
  Property& p = Put(name, Value(), flags, true);
  p.flags = flags;
  p.isAccessor = true;
  p.getter = getter;
  p.setter = setter;
}

bool Object::RemoveOwn(std::string_view name, bool cs) {
  int i = Slot(name, cs);
  if (i < 0 || (props_[static_cast<size_t>(i)].flags & kDontDelete)) return false;
  props_.erase(props_.begin() + i);
  // Erasing shifts later slots down, so the index is rebuilt, or dropped when 13 properties become
  // 12.
  if (index_) Reindex();
  return true;
}

void Object::AddWatch(Watch w) {
  if (!watches_) watches_ = std::make_unique<std::vector<Watch>>();
  for (auto& e : *watches_) {
    if (e.name == w.name) {
      e = std::move(w);
      return;
    }
  }
  watches_->push_back(std::move(w));
}

bool Object::RemoveWatch(std::string_view name, bool cs) {
  if (!watches_) return false;
  for (size_t i = 0; i < watches_->size(); ++i) {
    const std::string& n = (*watches_)[i].name;
    if (cs ? n == name : EqualsFolded(n, name)) {
      watches_->erase(watches_->begin() + static_cast<long>(i));
      return true;
    }
  }
  return false;
}

void Object::Trace(Tracer& t) {
  // A cell held here but left unmarked would be deleted by the next collection.
  t.Mark(proto_);
  for (const Property& p : props_) {
    p.value.Trace(t);
    t.Mark(p.getter);
    t.Mark(p.setter);
  }
  if (interfaces_)
    for (Object* i : *interfaces_) t.Mark(i);
  if (watches_) {
    for (const Watch& w : *watches_) {
      t.Mark(w.callback);
      w.userData.Trace(t);
    }
  }
}

}  // namespace lumadex::swf::avm1
