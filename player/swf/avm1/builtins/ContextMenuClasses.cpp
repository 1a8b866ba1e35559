// ContextMenu and ContextMenuItem: the menu a movie gives its clips, buttons and fields.
// The saver shows no context menu, but scripts build and copy these objects as in Flash:
// a menu has onSelect (the constructor's callback), builtInItems (every built-in entry,
// on until hideBuiltInItems) and customItems; an item has caption, onSelect,
// separatorBefore, enabled and visible.
#include "player/swf/avm1/builtins/Builtins.h"

namespace lumadex::swf::avm1 {

namespace {

// The order shows in for..in, which lists the newest property first: save comes out first and
// print last.
constexpr const char* kBuiltIns[] = {"print", "forward_back", "rewind", "loop", "play", "quality", "zoom", "save"};

// Looks the class up by its global name on each call, so a copy runs whatever constructor stands
// there at that moment. args is held by value to give the Args view storage until the constructor
// returns.
Value NewInstance(Vm& vm, const char* cls, std::vector<Value> args) {
  return vm.Construct(vm.GetProperty(vm.global(), cls), Args(args));
}

Value MenuConstruct(Vm& vm, Value self, Args args) {
  Object* o = self.AsObject();
  if (!o) return Value();
  // Without an argument onSelect is not set here; MenuCopy passes one even when it is undefined.
  if (!args.empty()) vm.SetProperty(o, "onSelect", args[0]);
  Object* builtIns = vm.NewObject();
  for (const char* name : kBuiltIns) builtIns->Put(name, Value::Bool(true));
  vm.SetProperty(o, "builtInItems", Value::Obj(builtIns));
  vm.SetProperty(o, "customItems", Value::Obj(vm.NewArray()));
  return self;
}

Value HideBuiltInItems(Vm& vm, Value self, Args) {
  Object* builtIns = self.AsObject() ? vm.GetProperty(self.o, "builtInItems").AsObject() : nullptr;
  if (builtIns)
    for (const char* name : kBuiltIns) vm.SetProperty(builtIns, name, Value::Bool(false));
  return Value();
}

Value MenuCopy(Vm& vm, Value self, Args) {
  Object* o = self.AsObject();
  if (!o) return Value();
  Value copy = NewInstance(vm, "ContextMenu", {vm.GetProperty(o, "onSelect")});
  Object* c = copy.AsObject();
  if (!c) return copy;
  // The constructor has just turned every switch on, so the source's states are written over them:
  // a menu with hidden entries gives a copy with hidden entries. Only the names in kBuiltIns carry
  // over.
  Object* from = vm.GetProperty(o, "builtInItems").AsObject();
  Object* to = vm.GetProperty(c, "builtInItems").AsObject();
  if (from && to)
    for (const char* name : kBuiltIns) vm.SetProperty(to, name, vm.GetProperty(from, name));
  ArrayObject* items = AsArray(vm.GetProperty(o, "customItems"));
  ArrayObject* copied = AsArray(vm.GetProperty(c, "customItems"));
  if (items && copied) {
    vm.Charge(items->Length());
    // Runs each item's own copy method and appends the results, in order, to the empty array the
    // constructor made.
    for (const Value& item : items->Elements()) copied->Push(vm.CallMethod(item, "copy", Args()));
  }
  return copy;
}

Value ItemConstruct(Vm& vm, Value self, Args args) {
  Object* o = self.AsObject();
  if (!o) return Value();
  vm.SetProperty(o, "caption", args[0]);
  vm.SetProperty(o, "onSelect", args[1]);
  // With two arguments, separatorBefore is false while enabled and visible are true. The defaults
  // go by argument count, so an undefined given as the fourth argument goes through ToBool
  // instead.
  vm.SetProperty(o, "separatorBefore", Value::Bool(args.size() > 2 && vm.ToBool(args[2])));
  vm.SetProperty(o, "enabled", Value::Bool(args.size() <= 3 || vm.ToBool(args[3])));
  vm.SetProperty(o, "visible", Value::Bool(args.size() <= 4 || vm.ToBool(args[4])));
  return self;
}

Value ItemCopy(Vm& vm, Value self, Args) {
  Object* o = self.AsObject();
  if (!o) return Value();
  // Passing all five keeps the constructor's defaults out: an item whose enabled is false stays
  // disabled.
  return NewInstance(vm, "ContextMenuItem",
                     {vm.GetProperty(o, "caption"), vm.GetProperty(o, "onSelect"), vm.GetProperty(o, "separatorBefore"),
                      vm.GetProperty(o, "enabled"), vm.GetProperty(o, "visible")});
}

}  // namespace

void InstallContextMenu(Vm& vm) {
  // The global names must match those the copy methods give NewInstance.
  Object* menu = NewProto(vm, "ContextMenu");
  vm.DefineClass(vm.global(), "ContextMenu", MenuConstruct, nullptr, menu);
  vm.DefineMethod(menu, "hideBuiltInItems", HideBuiltInItems);
  vm.DefineMethod(menu, "copy", MenuCopy);
  Object* item = NewProto(vm, "ContextMenuItem");
  vm.DefineClass(vm.global(), "ContextMenuItem", ItemConstruct, nullptr, item);
  vm.DefineMethod(item, "copy", ItemCopy);
}

}  // namespace lumadex::swf::avm1
