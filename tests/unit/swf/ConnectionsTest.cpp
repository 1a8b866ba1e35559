// The classes that talk to other programs in Flash: LocalConnection only reaches movies
// of this player and XMLSocket never opens a socket. Their answers come on a later frame,
// and what waits for one must survive collections meanwhile.
#include <gtest/gtest.h>

#include "tests/unit/swf/ScriptHost.h"

namespace lumadex::swf::test {
namespace {

// Traces "<this.tag> <name>:<arguments joined by ,>" for the method it is stored as.
Value TraceCall(avm1::Vm& vm, Value self, avm1::Args args) {
  std::string line = vm.ToString(vm.GetMember(self, "tag")) + ":";
  for (size_t i = 0; i < args.size(); ++i) {
    if (i) line += ",";
    Value v = args[i];
    // Objects show their field `v`, so that the test sees what arrived.
    line += v.IsObject() ? "{" + vm.ToString(vm.GetMember(v, "v")) + "}" : vm.ToString(v);
  }
  vm.host().Trace(line);
  return Value();
}

// Traces "<this.tag> status:<info.level>".
Value TraceStatus(avm1::Vm& vm, Value self, avm1::Args args) {
  vm.host().Trace(vm.ToString(vm.GetMember(self, "tag")) + " status:" + vm.ToString(vm.GetMember(args[0], "level")));
  return Value();
}

Value Native(ScriptHost& h, avm1::NativeFn fn) { return Value::Obj(h.vm().NewNative(fn)); }

TEST(SwfConnections, XmlSocketFailsToConnectOnALaterFrame) {
  ScriptHost h;
  struct {
    const char* host;
    double port;
    const char* returned;
  } cases[] = {
      {"localhost", 8001, "true"},      // no server answers: onConnect(false) later
      {"example.com", 65535, "true"},
      {"localhost", 1023, "false"},     // Flash refuses ports below 1024 at once
      {"localhost", 70000, "false"},
  };
  for (const auto& c : cases) {
    Value socket = h.New("XMLSocket");
    h.Keep(std::string("s") + c.host + std::to_string(c.port), socket);
    h.Set(socket, "tag", h.Str(c.host));
    h.Set(socket, "onConnect", Native(h, TraceCall));
    EXPECT_EQ(h.Text(h.Call(socket, "connect", {h.Str(c.host), Value::Number(c.port)})), c.returned) << c.port;
  }
  EXPECT_TRUE(h.trace.empty());   // never while the script that asked runs
  h.Tick();
  EXPECT_EQ(h.trace, (std::vector<std::string>{"localhost:false", "example.com:false"}));
}

TEST(SwfConnections, AWaitingMessageKeepsItsSenderAndArgumentsThroughCollections) {
  ScriptHost h;
  Value receiver = h.New("LocalConnection");
  h.Keep("receiver", receiver);
  h.Set(receiver, "tag", h.Str("receiver"));
  h.Set(receiver, "hello", Native(h, TraceCall));
  EXPECT_EQ(h.Text(h.Call(receiver, "connect", {h.Str("channel")})), "true");
  {
    // The sender and the argument are reachable only through the waiting message.
    Value sender = h.New("LocalConnection");
    h.Set(sender, "tag", h.Str("sender"));
    h.Set(sender, "onStatus", Native(h, TraceStatus));
    Value arg = Value::Obj(h.vm().NewObject());
    h.Set(arg, "v", h.Str("copied"));
    EXPECT_EQ(h.Text(h.Call(sender, "send", {h.Str("CHANNEL"), h.Str("hello"), Value::Number(1), arg})), "true");
    // The receiver gets a copy: a change after the send does not reach it.
    h.Set(arg, "v", h.Str("changed"));
  }
  h.rt().heap().Collect();
  EXPECT_TRUE(h.trace.empty());
  h.Tick();
  EXPECT_EQ(h.trace, (std::vector<std::string>{"sender status:status", "receiver:1,{copied}"}));
}

}  // namespace
}  // namespace lumadex::swf::test
