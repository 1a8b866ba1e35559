// NetConnection: connect(null) readies local playback for NetStream; the saver never
// connects to a server, so any address fails.
#include "player/swf/avm1/builtins/Builtins.h"
#include "player/swf/display/Runtime.h"

namespace lumadex::swf::avm1 {

namespace {

// Keeps the connection state in one place, the isConnected property of the script object, which
// connect and close set. A null or undefined address succeeds at once; anything else returns false
// and reports the failure through onStatus.
Value Connect(Vm& vm, Value self, Args args) {
  Object* nc = self.AsObject();
  if (!nc) return Value::Bool(false);
  const bool local = args[0].IsNullish();
  // Written on both outcomes, so a failing connect after a successful one turns isConnected from
  // true back to false.
  nc->Put("isConnected", Value::Bool(local));
  if (local) return Value::Bool(true);
  if (Runtime* rt = Runtime::Of(vm)) {
    Object* info = vm.NewObject();
    info->Put("code", vm.Str("NetConnection.Connect.Failed"));
    info->Put("level", vm.Str("error"));
    // Queued rather than called from here.
    rt->QueueCall(nc, Value(), "onStatus", {Value::Obj(info)});
  }
  return Value::Bool(false);
}

Value Close(Vm&, Value self, Args) {
  if (Object* nc = self.AsObject()) nc->Put("isConnected", Value::Bool(false));
  return Value();
}

Value Construct(Vm&, Value self, Args) { return self; }

}  // namespace

void InstallNetConnection(Vm& vm) {
  Object* proto = NewProto(vm, "NetConnection");
  vm.DefineClass(vm.global(), "NetConnection", Construct, Construct, proto);
  vm.DefineMethod(proto, "connect", Connect);
  vm.DefineMethod(proto, "close", Close);
}

}  // namespace lumadex::swf::avm1
