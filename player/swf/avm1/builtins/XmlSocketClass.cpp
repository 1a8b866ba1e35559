// XMLSocket. The saver never opens a network connection: connect() starts as Flash does
// and then fails as it does on a machine where no server answers, by calling
// onConnect(false) after the scripts of the frame. send and close have nothing to act on.
// The default onData parses what arrives and hands it to onXML, as Flash's does.
#include "player/swf/avm1/builtins/Builtins.h"
#include "player/swf/display/Runtime.h"

namespace lumadex::swf::avm1 {

namespace {

// Flash refuses ports below this one.
constexpr double kLowestPort = 1024;
constexpr double kHighestPort = 65535;

Value Connect(Vm& vm, Value self, Args args) {
  Object* o = self.AsObject();
  if (!o) return Value::Bool(false);
  double port = vm.ToNumber(args[1]);
  if (!(port >= kLowestPort && port <= kHighestPort)) return Value::Bool(false);
  Runtime* rt = Runtime::Of(vm);
  if (!rt) return Value::Bool(false);
  rt->QueueCall(o, Value(), "onConnect", {Value::Bool(false)});
  return Value::Bool(true);
}

Value Nothing(Vm&, Value, Args) { return Value(); }

Value OnData(Vm& vm, Value self, Args args) {
  Value xmlClass = vm.GetProperty(vm.global(), "XML");
  Value doc = vm.Construct(xmlClass, Args(args.begin(), args.empty() ? 0 : 1));
  if (vm.Throwing()) return Value();
  vm.CallMethod(self, "onXML", Args(&doc, 1));
  return Value();
}

Value Construct(Vm&, Value self, Args) { return self; }

}  // namespace

void InstallXmlSocket(Vm& vm) {
  Object* proto = NewProto(vm, "XMLSocket");
  vm.DefineClass(vm.global(), "XMLSocket", Construct, nullptr, proto);
  vm.DefineMethod(proto, "connect", Connect);
  vm.DefineMethod(proto, "send", Nothing);
  vm.DefineMethod(proto, "close", Nothing);
  vm.DefineMethod(proto, "onData", OnData);
}

}  // namespace lumadex::swf::avm1
