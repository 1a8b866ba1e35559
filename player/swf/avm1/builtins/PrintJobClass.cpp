// PrintJob (SWF 7 and later). A screen saver has no printer to offer: start() reports
// that the user did not agree to print, so no job ever starts, and the page properties
// keep the values Flash gives before a job has started.
#include "player/swf/avm1/builtins/Builtins.h"

namespace lumadex::swf::avm1 {

namespace {

Value Construct(Vm&, Value, Args) { return Value(); }
Value Start(Vm&, Value, Args) { return Value::Bool(false); }
Value AddPage(Vm&, Value, Args) { return Value::Bool(false); }
Value Send(Vm&, Value, Args) { return Value(); }
Value Unstarted(Vm&, Value, Args) { return Value::Number(0); }

}  // namespace

void InstallPrintJob(Vm& vm) {
  Object* proto = NewProto(vm, "PrintJob");
  FunctionObject* ctor = vm.DefineClass(vm.global(), "PrintJob", Construct, Construct, proto);
  if (Property* p = vm.global()->FindOwn("PrintJob", true)) p->flags |= kVersion7;
  (void)ctor;
  vm.DefineMethod(proto, "start", Start);
  vm.DefineMethod(proto, "addPage", AddPage);
  vm.DefineMethod(proto, "send", Send);
  // Read-only page properties, listed by for..in in this order.
  for (const char* name : {"paperHeight", "paperWidth", "pageHeight", "pageWidth", "orientation"})
    proto->DefineAccessor(name, vm.NewNative(Unstarted), nullptr, 0);
}

}  // namespace lumadex::swf::avm1
