// Key, Mouse and Stage: input state and the listeners that hear it, and the stage's size.
#include "player/swf/avm1/builtins/Builtins.h"
#include "player/swf/display/Runtime.h"

namespace lumadex::swf::avm1 {

namespace {

Value IsDown(Vm& vm, Value, Args args) {
  Runtime* rt = Runtime::Of(vm);
  // The runtime is tested first, so without one the argument is never converted (a script's
  // valueOf would not run) and the answer is false.
  return Value::Bool(rt && rt->KeyIsDown(IntArg(vm, args[0])));
}

Value IsToggled(Vm& vm, Value, Args args) {
  Runtime* rt = Runtime::Of(vm);
  return Value::Bool(rt && rt->KeyIsToggled(IntArg(vm, args[0])));
}

Value GetCode(Vm& vm, Value, Args) {
  Runtime* rt = Runtime::Of(vm);
  // With no runtime the code is 0 rather than undefined, so scripts get a number either way.
  return Value::Number(rt ? rt->LastKeyCode() : 0);
}

Value GetAscii(Vm& vm, Value, Args) {
  Runtime* rt = Runtime::Of(vm);
  return Value::Number(rt ? rt->LastKeyAscii() : 0);
}

// Show and hide do no more than flip the runtime's cursorHidden flag. Each returns a constant, 1
// here and 0 from hide, whatever the flag held before.
Value MouseShow(Vm& vm, Value, Args) {
  if (Runtime* rt = Runtime::Of(vm)) rt->cursorHidden = false;
  return Value::Number(1);
}

Value MouseHide(Vm& vm, Value, Args) {
  if (Runtime* rt = Runtime::Of(vm)) rt->cursorHidden = true;
  return Value::Number(0);
}

Value StageWidth(Vm& vm, Value, Args) {
  Runtime* rt = Runtime::Of(vm);
  // The stage rectangle is in twips, 20 to a pixel. The cast comes before the division so that a
  // fraction survives: 11010 twips give 550.5.
  return Value::Number(rt ? static_cast<double>(rt->movie().stage.Width()) / 20 : 0);
}

Value StageHeight(Vm& vm, Value, Args) {
  Runtime* rt = Runtime::Of(vm);
  return Value::Number(rt ? static_cast<double>(rt->movie().stage.Height()) / 20 : 0);
}

Value Ignore(Vm&, Value, Args) { return Value(); }

}  // namespace

// The natives look up the runtime at each call instead of capturing it here.
void InstallKey(Vm& vm) {
  Object* key = vm.NewObject();
  vm.global()->Define("Key", Value::Obj(key), kDontEnum);
  MakeBroadcaster(vm, key);
  vm.DefineMethod(key, "isDown", IsDown);
  vm.DefineMethod(key, "isToggled", IsToggled);
  vm.DefineMethod(key, "getCode", GetCode);
  vm.DefineMethod(key, "getAscii", GetAscii);
  const std::pair<const char*, int> codes[] = {
      {"BACKSPACE", 8}, {"CAPSLOCK", 20}, {"CONTROL", 17}, {"DELETEKEY", 46}, {"DOWN", 40}, {"END", 35},
      {"ENTER", 13},    {"ESCAPE", 27},   {"HOME", 36},    {"INSERT", 45},    {"LEFT", 37}, {"PGDN", 34},
      {"PGUP", 33},     {"RIGHT", 39},    {"SHIFT", 16},   {"SPACE", 32},     {"TAB", 9},   {"UP", 38}};
  // These are the numbers isDown and getCode work with: Key.isDown(Key.LEFT) passes 37 on to
  // KeyIsDown. The flags keep scripts from changing, deleting or enumerating them.
  for (const auto& [name, code] : codes) key->Define(name, Value::Number(code), kDontEnum | kDontDelete | kReadOnly);
}

void InstallMouse(Vm& vm) {
  Object* mouse = vm.NewObject();
  vm.global()->Define("Mouse", Value::Obj(mouse), kDontEnum);
  MakeBroadcaster(vm, mouse);
  vm.DefineMethod(mouse, "show", MouseShow);
  vm.DefineMethod(mouse, "hide", MouseHide);
}

void InstallStage(Vm& vm) {
  Object* stage = vm.NewObject();
  vm.global()->Define("Stage", Value::Obj(stage), kDontEnum);
  MakeBroadcaster(vm, stage);
  // The getter runs at every read, so the size follows the runtime's current movie; the null
  // setter leaves scripts nothing to write through.
  stage->DefineAccessor("width", vm.NewNative(StageWidth), nullptr, kDontEnum | kDontDelete);
  stage->DefineAccessor("height", vm.NewNative(StageHeight), nullptr, kDontEnum | kDontDelete);
  // Unlike the size, these three are plain stored values, so assigning one runs no native code.
  stage->Define("scaleMode", vm.Str("showAll"), kDontEnum);
  stage->Define("align", vm.Str(""), kDontEnum);
  stage->Define("showMenu", Value::Bool(true), kDontEnum);
  (void)Ignore;
}

}  // namespace lumadex::swf::avm1
