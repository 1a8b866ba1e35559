/*
 * Fills a new VM with its built-in classes and functions by running the installers one after
 * another. They share the VM's realm and global object, so an installer that extends another class
 * needs that class's prototype stored first. Button is small enough to be built here.
 */
#include "player/swf/avm1/builtins/Builtins.h"

namespace lumadex::swf::avm1 {

namespace {
Value Self(Vm&, Value self, Args) { return self; }
}  // namespace

void InstallButton(Vm& vm) {
  Realm& r = vm.realm();
  r.buttonProto = NewProto(vm, "Button");
  vm.DefineClass(vm.global(), "Button", Self, nullptr, r.buttonProto);
  // Both defaults sit on the prototype: a button reads true until a value of its own hides them.
  r.buttonProto->Define("useHandCursor", Value::Bool(true), kDontEnum | kDontDelete);
  r.buttonProto->Define("enabled", Value::Bool(true), kDontEnum | kDontDelete);
}

void InstallBuiltins(Vm& vm) {
  InstallObject(vm);
  InstallFunction(vm);
  InstallArray(vm);
  InstallString(vm);
  InstallNumber(vm);
  InstallBoolean(vm);
  InstallMath(vm);
  InstallDate(vm);
  InstallGlobals(vm);
  InstallError(vm);
  InstallAsBroadcaster(vm);
  InstallMovieClip(vm);
  InstallMovieClipEffects(vm);
  InstallDrawing(vm);
  InstallGeom(vm);
  InstallBitmapData(vm);
  InstallFilters(vm);
  InstallButton(vm);
  InstallTextField(vm);
  InstallKey(vm);
  InstallMouse(vm);
  InstallStage(vm);
  InstallSelection(vm);
  InstallFocusProperties(vm);
  InstallSystem(vm);
  InstallTextSnapshot(vm);
  InstallNativeTable(vm);
  InstallXmlNode(vm);
  InstallXml(vm);
  // Must follow InstallMovieClip: it adds loadVariables to movieClipProto and silently skips that
  // while the prototype is null.
  InstallLoadVars(vm);
  InstallSharedObject(vm);
  InstallColor(vm);
  InstallSound(vm);
  InstallVideo(vm);
  InstallNetConnection(vm);
  InstallNetStream(vm);
  InstallMovieClipLoader(vm);
  InstallLocalConnection(vm);
  InstallXmlSocket(vm);
  InstallDevices(vm);
  InstallContextMenu(vm);
  InstallPrintJob(vm);
  InstallExternalInterface(vm);
  // Scripts of SWF 6 and later reach the globals as _global too.
}

}  // namespace lumadex::swf::avm1
