// ContextMenu and ContextMenuItem: the menu a movie would give the player's right-click
// menu. A screen saver shows no such menu (any input ends it), so these are the objects
// alone, as scripts build, copy and read them.
#include "player/swf/avm1/builtins/Builtins.h"

namespace lumadex::swf::avm1 {

namespace {

// Listed by for..in in the order save, zoom, quality, play, loop, rewind, forward_back,
// print: the newest property comes first.
constexpr const char* kBuiltIns[] = {"print", "forward_back", "rewind", "loop", "play", "quality", "zoom", "save"};

Value MenuConstruct(Vm& vm, Value self, Args args) {
  Object* o = self.AsObject();
  if (!o) return Value();
  vm.SetProperty(o, "onSelect", args[0]);
  Object* builtIns = vm.NewObject();
  for (const char* name : kBuiltIns) vm.SetProperty(builtIns, name, Value::Bool(true));
  vm.SetProperty(o, "builtInItems", Value::Obj(builtIns));
  vm.SetProperty(o, "customItems", Value::Obj(vm.NewArray({})));
  return Value();
}

Value HideBuiltInItems(Vm& vm, Value self, Args) {
  Object* builtIns = vm.GetMember(self, "builtInItems").AsObject();
  if (builtIns)
    for (const char* name : kBuiltIns) vm.SetProperty(builtIns, name, Value::Bool(false));
  return Value();
}

// A new menu with the same handler, its own copy of the built-in switches, and copies of
// the custom items.
Value MenuCopy(Vm& vm, Value self, Args) {
  Object* src = self.AsObject();
  if (!src) return Value();
  Object* out = vm.NewObject(vm.realm().protos["ContextMenu"]);
  const Value handler = vm.GetProperty(src, "onSelect");
  MenuConstruct(vm, Value::Obj(out), Args(&handler, 1));
  Object* from = vm.GetProperty(src, "builtInItems").AsObject();
  Object* to = vm.GetProperty(out, "builtInItems").AsObject();
  if (from && to)
    for (const char* name : kBuiltIns) vm.SetProperty(to, name, vm.GetProperty(from, name));
  ArrayObject* items = AsArray(vm.GetProperty(src, "customItems"));
  ArrayObject* copies = AsArray(vm.GetProperty(out, "customItems"));
  if (items && copies) {
    std::vector<Value> made;
    for (size_t i = 0; i < items->Length(); ++i) {
      const Value item = items->Get(static_cast<uint32_t>(i));
      made.push_back(item.IsObject() ? vm.CallMethod(item, "copy", Args()) : item);
      if (vm.Throwing()) return Value();
    }
    vm.SetProperty(out, "customItems", Value::Obj(vm.NewArray(made)));
  }
  return Value::Obj(out);
}

constexpr const char* kItemFields[] = {"caption", "onSelect", "separatorBefore", "enabled", "visible"};

Value ItemConstruct(Vm& vm, Value self, Args args) {
  Object* o = self.AsObject();
  if (!o) return Value();
  vm.SetProperty(o, "caption", args[0]);
  vm.SetProperty(o, "onSelect", args[1]);
  vm.SetProperty(o, "separatorBefore", Value::Bool(args.size() > 2 && vm.ToBool(args[2])));
  vm.SetProperty(o, "enabled", Value::Bool(args.size() <= 3 || vm.ToBool(args[3])));
  vm.SetProperty(o, "visible", Value::Bool(args.size() <= 4 || vm.ToBool(args[4])));
  return Value();
}

Value ItemCopy(Vm& vm, Value self, Args) {
  Object* src = self.AsObject();
  if (!src) return Value();
  Object* out = vm.NewObject(vm.realm().protos["ContextMenuItem"]);
  for (const char* f : kItemFields) vm.SetProperty(out, f, vm.GetProperty(src, f));
  return Value::Obj(out);
}

}  // namespace

void InstallContextMenu(Vm& vm) {
  Object* menu = NewProto(vm, "ContextMenu");
  vm.DefineClass(vm.global(), "ContextMenu", MenuConstruct, MenuConstruct, menu);
  vm.DefineMethod(menu, "hideBuiltInItems", HideBuiltInItems);
  vm.DefineMethod(menu, "copy", MenuCopy);
  Object* item = NewProto(vm, "ContextMenuItem");
  vm.DefineClass(vm.global(), "ContextMenuItem", ItemConstruct, ItemConstruct, item);
  vm.DefineMethod(item, "copy", ItemCopy);
  for (const char* name : {"ContextMenu", "ContextMenuItem"})
    if (Property* p = vm.global()->FindOwn(name, true)) p->flags |= kVersion7;
}

}  // namespace lumadex::swf::avm1
