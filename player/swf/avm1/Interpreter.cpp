#include "player/swf/avm1/Interpreter.h"

#include <algorithm>

#include "base/Gbk.h"
#include "player/swf/avm1/ArrayObject.h"
#include "player/swf/display/Instance.h"
#include "player/swf/display/Runtime.h"
#include "player/swf/format/ActionCode.h"

namespace lumadex::swf::avm1 {

namespace {
// with and try blocks nest at most this deep; deeper, the action list is given up.
constexpr int kMaxBlockDepth = 256;
// Operand stack entries a movie may pile up.
constexpr size_t kMaxStack = 1 << 18;

Interpreter::Handler* BuildTable() {
  static Interpreter::Handler table[256] = {};
  RegisterStackOps(table);
  RegisterArithmeticOps(table);
  RegisterVariableOps(table);
  RegisterObjectOps(table);
  RegisterControlOps(table);
  RegisterTimelineOps(table);
  return table;
}

}  // namespace

Value* Register(Activation& a, uint8_t r) {
  if (r < a.registers.size()) return &a.registers[r];
  if (r < 4) return &a.vm.globalRegisters[r];
  return nullptr;
}

std::string ReadCString(const Action& act, size_t& pos) {
  std::string s;
  while (pos < act.length && act.data[pos] != 0) s.push_back(static_cast<char>(act.data[pos++]));
  if (pos < act.length) ++pos;
  return s;
}

std::string MovieText(const Activation& a, std::string bytes) {
  if (a.version >= 6 || base::IsValidUtf8(bytes)) return bytes;
  return base::GbkToUtf8(bytes);
}

Value Interpreter::Pop(Activation& a) {
  auto& st = a.vm.stack;
  if (st.size() <= a.stackBase) return Value();
  Value v = st.back();
  st.pop_back();
  return v;
}

void Interpreter::Push(Activation& a, const Value& v) {
  auto& st = a.vm.stack;
  if (st.size() < kMaxStack) st.push_back(v);
}

std::vector<Value>& Interpreter::Stack(Vm& vm) { return vm.stack; }

void Interpreter::Execute(Activation& a, size_t start, size_t end) {
  static Handler* table = BuildTable();
  Vm& vm = a.vm;
  const uint8_t* bytes = a.code->data();
  end = std::min(end, a.end);
  ++a.blockDepth;
  ++vm.nesting;
  if (a.blockDepth > kMaxBlockDepth || vm.nesting > Vm::kMaxNesting) {
    vm.aborting = true;
    --a.blockDepth;
    --vm.nesting;
    return;
  }
  a.pc = start;
  while (a.pc >= start && a.pc < end) {
    if (a.returned || vm.Throwing() || vm.aborting) break;
    if (vm.BudgetSpent()) {
      vm.aborting = true;
      break;
    }
    vm.Charge(1);
    Action act;
    act.code = bytes[a.pc];
    if (act.code == static_cast<uint8_t>(ActionCode::kEnd)) {
      a.pc = a.end;
      break;
    }
    if (act.code >= 0x80) {
      if (a.pc + 3 > a.end) {
        a.pc = a.end;
        break;
      }
      size_t len = bytes[a.pc + 1] | (bytes[a.pc + 2] << 8);
      len = std::min(len, a.end - (a.pc + 3));
      act.length = static_cast<uint16_t>(len);
      act.data = bytes + a.pc + 3;
      act.next = a.pc + 3 + len;
    } else {
      act.next = a.pc + 1;
    }
    a.pc = act.next;
    if (Handler h = table[act.code]) h(a, act);
  }
  --a.blockDepth;
  --vm.nesting;
}

void Interpreter::RunActions(Vm& vm, Runtime& rt, Instance* clip, const Code& code) {
  if (!code || code->empty() || !clip || clip->removed) return;
  // A frame that a script runs (call()) counts as a call: a frame that calls itself meets
  // the recursion limit.
  const bool nested = !vm.activations.empty();
  if (nested && !vm.EnterCall()) {
    vm.aborting = true;
    return;
  }
  Activation a(vm, rt);
  a.code = code;
  a.end = code->size();
  a.version = rt.VersionOf(clip);
  a.baseClip = a.target = clip;
  a.self = Value::Obj(clip);
  a.scope = vm.heap().New<Scope>(vm.globalScope, Scope::kTarget, clip);
  a.baseScope = a.scope;
  a.stackBase = vm.stack.size();
  VersionScope version(vm, a.version);
  const bool outermost = vm.CallDepth() == 0;
  // Each action list the player starts begins with empty global registers.
  if (outermost && vm.activations.empty())
    for (Value& r : vm.globalRegisters) r = Value();
  vm.activations.push_back(&a);
  Execute(a, 0, a.end);
  vm.activations.pop_back();
  if (vm.Throwing() && outermost) {
    Value e = vm.TakeException();
    vm.host().Trace("Warning: Uncaught exception, " + vm.ToString(e));
  }
  vm.stack.resize(std::min(vm.stack.size(), a.stackBase));
  if (nested) vm.LeaveCall();
  if (outermost) vm.aborting = false;
}

Value Interpreter::RunFunction(Vm& vm, FunctionObject* fn, Value self, Args args, Object* holder, Object*) {
  const ScriptBody& body = *fn->body;
  Runtime* rt = Runtime::Of(vm);
  if (!rt || !body.code) return Value();
  Activation a(vm, *rt);
  a.code = body.code;
  a.end = std::min(body.start + body.size, body.code->size());
  // Functions came with SWF 5: their bodies follow its rules even in a SWF 4 movie.
  a.version = std::max(body.swfVersion, 5);
  a.pool = fn->pool;
  a.callee = fn;
  a.holder = holder;
  a.self = self;
  // Whether the function is a closure depends on the code that calls it. Called from
  // SWF 6 or later code, it runs on the timeline it was defined on, with the scope it
  // was defined in and its own movie's rules. Called from SWF 5 code, it runs like a SWF 5
  // function: on the clip it is called on, or else on the caller's timeline, with that
  // clip's movie's rules and no scope of its own; the player's own calls (toString and
  // valueOf of a conversion) still run it on its own timeline.
  const bool closure = vm.Version() >= 6;
  const bool conversion = vm.conversionCall;
  vm.conversionCall = false;
  Instance* home = fn->definedIn && fn->definedIn->Kind() == ObjectKind::kDisplay ? static_cast<Instance*>(fn->definedIn) : nullptr;
  if (home && home->removed) home = nullptr;
  if (!closure && !(conversion && home)) {
    Object* s = self.AsObject() ? self.o->Live() : nullptr;
    if (s && s->Kind() == ObjectKind::kDisplay) home = static_cast<Instance*>(s);
    else if (!vm.activations.empty()) home = TargetClip(*vm.activations.back());
    if (home && home->removed) home = nullptr;
  }
  if (!home) home = rt->RootInstance();
  if (!closure) a.version = std::max(rt->VersionOf(home), 5);
  a.baseClip = a.target = home;
  a.locals = vm.NewObject(nullptr);
  Scope* parent = closure && fn->scope ? fn->scope : vm.heap().New<Scope>(vm.globalScope, Scope::kTarget, home);
  a.scope = vm.heap().New<Scope>(parent, Scope::kLocal, a.locals);
  a.baseScope = a.scope;
  a.stackBase = vm.stack.size();
  VersionScope version(vm, a.version);

  // `arguments`, `super` and the rest, as the function's flags ask.
  const uint16_t f = body.v2 ? body.flags : 0;
  Object* argsObj = nullptr;
  if (!(f & kSuppressArguments)) {
    ArrayObject* arr = vm.NewArray(std::vector<Value>(args.begin(), args.end()));
    arr->Define("callee", Value::Obj(fn), kDontEnum);
    Value caller = vm.callees.empty() ? Value::Null() : Value::Obj(vm.callees.back());
    arr->Define("caller", caller, kDontEnum);
    argsObj = arr;
  }
  a.arguments = argsObj;
  Object* superObj = nullptr;
  if (!(f & kSuppressSuper) && self.IsObject()) {
    Object* from = holder ? holder : self.o->Proto();
    Object* base = from ? from->Proto() : nullptr;
    superObj = vm.heap().New<SuperObject>(self.o, from, base);
  }
  if (body.v2) {
    a.registers.resize(std::max<size_t>(body.registerCount, 1));
    size_t r = 1;
    auto preload = [&](uint16_t flag, const Value& v) {
      if ((f & flag) && r < a.registers.size()) a.registers[r++] = v;
    };
    preload(kPreloadThis, self);
    preload(kPreloadArguments, Value::Obj(argsObj));
    preload(kPreloadSuper, Value::Obj(superObj));
    preload(kPreloadRoot, Value::Obj(rt->RootOf(home)));
    // A root timeline has no parent: it takes no register, and the next one moves up.
    if ((f & kPreloadParent) && r < a.registers.size() && home->parent) a.registers[r++] = Value::Obj(home->parent);
    preload(kPreloadGlobal, Value::Obj(vm.global()));
    for (size_t i = 0; i < body.params.size(); ++i) {
      uint8_t reg = i < body.paramRegisters.size() ? body.paramRegisters[i] : 0;
      if (reg && reg < a.registers.size()) a.registers[reg] = args[i];
      else if (!reg) a.locals->Put(body.params[i], args[i]);
    }
    if (!(f & kSuppressArguments) && !(f & kPreloadArguments)) a.locals->Define("arguments", Value::Obj(argsObj), kDontEnum);
    if (superObj && !(f & kPreloadSuper)) a.locals->Define("super", Value::Obj(superObj), kDontEnum);
  } else {
    for (size_t i = 0; i < body.params.size(); ++i) a.locals->Put(body.params[i], args[i]);
    a.locals->Define("arguments", Value::Obj(argsObj), kDontEnum);
    if (superObj) a.locals->Define("super", Value::Obj(superObj), kDontEnum);
  }

  vm.callees.push_back(fn);
  vm.activations.push_back(&a);
  Execute(a, a.end > body.start ? body.start : a.end, a.end);
  vm.activations.pop_back();
  vm.callees.pop_back();
  vm.stack.resize(std::min(vm.stack.size(), a.stackBase));
  return a.returned ? a.result : Value();
}

}  // namespace lumadex::swf::avm1
