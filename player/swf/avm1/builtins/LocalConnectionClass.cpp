// LocalConnection between the movies of this player (the movie and those loaded into its
// levels and clips; nothing leaves the process). A receiver connect()s under a name, a
// sender send()s a method call to a name. Names are case-insensitive; those without a
// leading underscore belong to the movie's domain ("localhost" for local files) and may
// be given with it ("localhost:name"). Messages are delivered after the frame that sent
// them: the sender's onStatus hears {level: "status"} when a receiver was connected
// under the name both when the message was sent and now (then the receiver's method runs
// with copies of the arguments), {level: "error"} otherwise.
#include <algorithm>

#include "base/Text.h"
#include "player/swf/avm1/builtins/Amf0.h"
#include "player/swf/avm1/builtins/Builtins.h"
#include "player/swf/display/Runtime.h"

namespace lumadex::swf::avm1 {

namespace {

constexpr std::string_view kHubKey = "LocalConnection hub";
constexpr std::string_view kDomain = "localhost";
// Messages that may wait for delivery at once; sends beyond fail.
constexpr size_t kMaxPending = 1024;

// The connections of the player and the messages waiting for the end of the frame.
class Hub final : public ClockedObject {
 public:
  Hub() : ClockedObject(nullptr) {}
  ObjectKind Kind() const override { return ObjectKind::kNative; }

  struct Message {
    Object* sender = nullptr;
    std::string name;            // the full connection name, folded
    std::string method;
    Object* args = nullptr;      // the arguments, copied, as properties "0", "1", ...
    size_t count = 0;
    bool heard = false;          // a receiver was connected when it was sent
  };

  std::vector<std::pair<std::string, Object*>> receivers;  // full name (folded) -> receiver
  std::vector<Message> pending;
  bool clocked = false;

  Object* Receiver(const std::string& name) const {
    for (const auto& [n, o] : receivers)
      if (n == name) return o;
    return nullptr;
  }
  bool Connected(Object* o) const {
    return std::any_of(receivers.begin(), receivers.end(), [&](const auto& r) { return r.second == o; });
  }

  bool Advance(Runtime& rt, double) override {
    Vm& vm = rt.vm();
    std::vector<Message> now;
    now.swap(pending);
    for (Message& m : now) {
      Object* receiver = Receiver(m.name);
      const bool delivered = m.heard && receiver;
      Object* info = vm.NewObject();
      info->Put("level", vm.Str(delivered ? "status" : "error"));
      Value arg = Value::Obj(info);
      vm.CallMethod(Value::Obj(m.sender), "onStatus", Args(&arg, 1));
      if (vm.Throwing()) vm.TakeException();
      vm.aborting = false;
      if (!delivered) continue;
      std::vector<Value> args;
      for (size_t i = 0; i < m.count; ++i) args.push_back(vm.GetProperty(m.args, std::to_string(i)));
      vm.CallMethod(Value::Obj(receiver), m.method, Args(args));
      if (vm.Throwing()) vm.TakeException();
      vm.aborting = false;
    }
    clocked = !pending.empty();
    return clocked;
  }

  void Trace(Tracer& t) override {
    ClockedObject::Trace(t);
    for (const auto& [n, o] : receivers) t.Mark(o);
    for (const Message& m : pending) {
      t.Mark(m.sender);
      t.Mark(m.args);
    }
  }
  size_t Footprint() const override {
    return sizeof(Hub) + receivers.capacity() * 48 + pending.capacity() * sizeof(Message);
  }
};

Hub& HubOf(Vm& vm) {
  auto it = vm.realm().protos.find(std::string(kHubKey));
  if (it != vm.realm().protos.end()) return *static_cast<Hub*>(it->second);
  Hub* hub = vm.heap().New<Hub>();
  vm.realm().protos[std::string(kHubKey)] = hub;
  return *hub;
}

// The name as the registry keeps it: folded, in the domain unless it starts with '_'.
std::string FullName(std::string_view name) {
  std::string full = name.empty() || name[0] == '_' || name.find(':') != std::string_view::npos
                         ? std::string(name)
                         : std::string(kDomain) + ":" + std::string(name);
  return base::LowerAscii(full);
}

bool IsName(const Value& v) { return v.IsString() && !v.s->str().empty(); }

Value Connect(Vm& vm, Value self, Args args) {
  Object* o = self.AsObject();
  if (!o || !IsName(args[0])) return Value::Bool(false);
  const std::string& name = args[0].s->str();
  // A receiver's name never carries a domain.
  if (name.find(':') != std::string::npos) return Value::Bool(false);
  Hub& hub = HubOf(vm);
  const std::string full = FullName(name);
  if (hub.Connected(o) || hub.Receiver(full)) return Value::Bool(false);
  hub.receivers.emplace_back(full, o);
  return Value::Bool(true);
}

Value Close(Vm& vm, Value self, Args) {
  Object* o = self.AsObject();
  if (!o) return Value();
  Hub& hub = HubOf(vm);
  hub.receivers.erase(std::remove_if(hub.receivers.begin(), hub.receivers.end(),
                                     [&](const auto& r) { return r.second == o; }),
                      hub.receivers.end());
  return Value();
}

Value Send(Vm& vm, Value self, Args args) {
  Object* o = self.AsObject();
  if (!o || !IsName(args[0]) || !IsName(args[1])) return Value::Bool(false);
  const std::string& method = args[1].s->str();
  // The class's own methods cannot be called from elsewhere.
  for (const char* reserved : {"send", "connect", "close", "allowDomain", "allowInsecureDomain", "domain"})
    if (base::EqualsNoCase(method, reserved)) return Value::Bool(false);
  Hub& hub = HubOf(vm);
  if (hub.pending.size() >= kMaxPending) return Value::Bool(false);
  Hub::Message m;
  m.sender = o;
  m.name = FullName(args[0].s->str());
  m.method = method;
  m.heard = hub.Receiver(m.name) != nullptr;
  // The receiver gets copies, as they would come through the wire.
  Object* list = vm.NewObject();
  m.count = args.size() - 2;
  vm.Charge(m.count);
  for (size_t i = 2; i < args.size(); ++i) list->Put(std::to_string(i - 2), args[i]);
  m.args = vm.NewObject();
  ReadSol(vm, WriteSol(vm, "LocalConnection", list), m.args);
  hub.pending.push_back(std::move(m));
  if (!hub.clocked) {
    hub.clocked = true;
    if (Runtime* rt = Runtime::Of(vm)) rt->AddClocked(&hub);
  }
  return Value::Bool(true);
}

Value Domain(Vm& vm, Value, Args) { return vm.Str(std::string(kDomain)); }

Value Construct(Vm&, Value self, Args) { return self; }

}  // namespace

void InstallLocalConnection(Vm& vm) {
  Object* proto = NewProto(vm, "LocalConnection");
  vm.DefineClass(vm.global(), "LocalConnection", Construct, nullptr, proto);
  const struct {
    const char* name;
    NativeFn fn;
  } methods[] = {{"connect", Connect}, {"send", Send}, {"close", Close}, {"domain", Domain}};
  for (const auto& m : methods) vm.DefineMethod(proto, m.name, m.fn, kDontDelete);
}

}  // namespace lumadex::swf::avm1
