// PrintJob: a screen saver prints nothing, so start() answers as Flash does when the
// user cancels the print dialog (false), and addPage and send have no job to act on. The
// page and paper sizes and the orientation are read-only properties of the prototype,
// 0 with no job started.
#include "player/swf/avm1/builtins/Builtins.h"

namespace lumadex::swf::avm1 {

namespace {

Value False(Vm&, Value, Args) { return Value::Bool(false); }
Value Nothing(Vm&, Value, Args) { return Value(); }
Value Self(Vm&, Value self, Args) { return self; }
Value Zero(Vm&, Value, Args) { return Value::Number(0); }

}  // namespace

void InstallPrintJob(Vm& vm) {
  Object* proto = NewProto(vm, "PrintJob");
  vm.DefineClass(vm.global(), "PrintJob", Self, nullptr, proto);
  vm.DefineMethod(proto, "start", False);
  vm.DefineMethod(proto, "addPage", False);
  vm.DefineMethod(proto, "send", Nothing);
  for (const char* name : {"paperHeight", "paperWidth", "pageHeight", "pageWidth", "orientation"})
    proto->DefineAccessor(name, vm.NewNative(Zero), nullptr);
}

}  // namespace lumadex::swf::avm1
