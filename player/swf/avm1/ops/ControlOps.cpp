// Control flow: jumps, functions and calls, return, with, try/catch/finally and throw,
// and trace.
#include <algorithm>
#include <memory>

#include "player/swf/avm1/ArrayObject.h"
#include "player/swf/avm1/Interpreter.h"
#include "player/swf/display/Instance.h"
#include "player/swf/display/Runtime.h"
#include "player/swf/format/ActionCode.h"

namespace lumadex::swf::avm1 {

namespace {

using I = Interpreter;

// The operand is a little-endian signed 16-bit number, so bytes FE FF read as 0xFFFE, or -2, a
// branch backwards. With fewer than two bytes it gives 0, and the branch simply goes on to the
// next action.
int16_t Offset(const Action& act) {
  if (act.length < 2) return 0;
  return static_cast<int16_t>(act.data[0] | (act.data[1] << 8));
}

void JumpBy(Activation& a, const Action& act) {
  // Offsets count from the action after the branch, not from the branch itself. The sum is made in
  // signed 64 bits so that a target before the start of the code shows as negative; converted
  // straight to size_t it would become a huge position. Such a target moves pc to the end of the
  // running block.
  int64_t target = static_cast<int64_t>(act.next) + Offset(act);
  a.pc = target < 0 ? a.end : static_cast<size_t>(target);
}

void OpJump(Activation& a, const Action& act) { JumpBy(a, act); }

void OpIf(Activation& a, const Action& act) {
  // The condition is popped whether or not the branch is taken, so both ways leave the same stack
  // depth.
  if (a.vm.ToBool(I::Pop(a))) JumpBy(a, act);
}

size_t PopCount(Activation& a) {
  double d = a.vm.ToNumber(I::Pop(a));
  // Measured after the count itself is popped, and only above stackBase, so values belonging to a
  // caller are not counted. With 3 values left, a count of 1000 becomes 3.
  size_t avail = a.vm.stack.size() > a.stackBase ? a.vm.stack.size() - a.stackBase : 0;
  // Written as a negation so that NaN gives 0 along with zero and negative counts. The cast below
  // then sees only positive numbers; 2.9 becomes 2.
  if (!(d > 0)) return 0;
  size_t n = d >= static_cast<double>(avail) ? avail : static_cast<size_t>(d);
  a.vm.Charge(n);
  return n;
}

std::vector<Value> PopArgs(Activation& a) {
  size_t n = PopCount(a);
  std::vector<Value> args(n);
  // The value nearest the top is the first argument, so code pushes its arguments last to first
  // and then the count.
  for (size_t i = 0; i < n; ++i) args[i] = I::Pop(a);
  return args;
}

// Makes the function object of a DefineFunction(2) whose body follows the action.
void DefineFunctionCommon(Activation& a, const Action& act, bool v2) {
  auto body = std::make_shared<ScriptBody>();
  size_t p = 0;
  // The cursor p runs through the operands for all the reads below, so their order is the record's
  // layout: name, parameter count, the version 2 fields, parameters, code size.
  body->name = MovieText(a, ReadCString(act, p));
  auto u16 = [&]() -> uint16_t {
    // A record cut short reads as 0, and p goes to the end so that later reads find nothing
    // either.
    if (p + 2 > act.length) {
      p = act.length;
      return 0;
    }
    uint16_t v = static_cast<uint16_t>(act.data[p] | (act.data[p + 1] << 8));
    p += 2;
    return v;
  };
  uint16_t nparams = u16();
  if (v2) {
    body->v2 = true;
    body->registerCount = p < act.length ? act.data[p++] : 0;
    body->flags = u16();
  }
  // The length test stops a large nparams from reading past the operands. In version 2 each
  // parameter begins with its register byte, which keeps paramRegisters and params in step by
  // index.
  for (uint16_t i = 0; i < nparams && p < act.length; ++i) {
    if (v2) body->paramRegisters.push_back(act.data[p++]);
    body->params.push_back(MovieText(a, ReadCString(act, p)));
  }
  uint16_t codeSize = u16();
  body->code = a.code;
  body->start = act.next;
  // The body may not reach past the block that holds the definition: a codeSize of 500 with 120
  // bytes left gives 120.
  body->size = std::min<size_t>(codeSize, a.end > act.next ? a.end - act.next : 0);
  body->swfVersion = a.version;
  // Defining a function does not run it, so pc steps over the body.
  a.pc = act.next + body->size;

  Vm& vm = a.vm;
  auto* fn = vm.heap().New<FunctionObject>(vm.realm().functionProto);
  fn->body = body;
  // The function keeps the pool in force at its definition. A later constant pool action puts a
  // new pool in the activation and leaves this one as it was.
  fn->pool = a.pool;
  fn->definedIn = TargetClip(a);
  // Functions of SWF 6 and later close over the scope they are defined in.
  fn->scope = a.version >= 6 ? a.scope : nullptr;
  Object* proto = vm.NewObject();
  // The function and its prototype point at each other, and kDontEnum keeps both links out of
  // for..in loops.
  proto->Define("constructor", Value::Obj(fn), kDontEnum);
  fn->Define("prototype", Value::Obj(proto), kDontEnum | kDontDelete);
  // A function without a name is an expression and leaves its object on the stack. A named one is
  // a statement: it is bound as a local and pushes nothing.
  if (body->name.empty()) {
    I::Push(a, Value::Obj(fn));
  } else {
    DefineLocal(a, body->name, Value::Obj(fn));
  }
}

void OpDefineFunction(Activation& a, const Action& act) { DefineFunctionCommon(a, act, false); }
void OpDefineFunction2(Activation& a, const Action& act) { DefineFunctionCommon(a, act, true); }

// super(...): the constructor of the class above, which `new` and Extends leave on the
// method's own prototype as __constructor__. It runs one prototype further up, so that
// its own super() reaches the class above that.
Value CallSuperConstructor(Vm& vm, SuperObject* s, Args args) {
  Value ctor = s->home ? vm.GetProperty(s->home, "__constructor__") : Value();
  // Used when the home prototype gives no constructor object, or when there is no home at all.
  if (!ctor.IsObject() && s->base) ctor = vm.GetProperty(s->base, "constructor");
  return vm.Call(ctor, Value::Obj(s->self), args, s->base);
}

void OpCallFunction(Activation& a, const Action&) {
  std::string name = a.vm.ToString(I::Pop(a));
  std::vector<Value> args = PopArgs(a);
  Object* foundIn = nullptr;
  Value fn = GetVariable(a, name, &foundIn);
  if (fn.IsObject() && fn.o->Kind() == ObjectKind::kSuper) {
    I::Push(a, CallSuperConstructor(a.vm, static_cast<SuperObject*>(fn.o), Args(args)));
    return;
  }
  // `this` is the object whose variable the function is: a timeline, a with object, or
  // a function's locals; the timeline for globals.
  Value self = Value::Obj(foundIn ? foundIn : TargetClip(a));
  I::Push(a, a.vm.Call(fn, self, Args(args)));
  // The called function may have removed the clip this code belongs to, so the test has to come
  // after the call.
  EndIfTimelineGone(a);
}

void OpCallMethod(Activation& a, const Action&) {
  Value name = I::Pop(a);
  Value obj = I::Pop(a);
  std::vector<Value> args = PopArgs(a);
  Vm& vm = a.vm;
  // (A method of nothing is no call.)
  struct EndAfter {
    Activation& a;
    bool call;
    // As a destructor this runs on each return path below, after the call is made and its result
    // pushed, so a new early return needs no check of its own.
    ~EndAfter() {
      if (call) EndIfTimelineGone(a);
    }
  } endAfter{a, !obj.IsUndefined()};
  // An undefined name and an empty string both leave key empty, which means that the value itself
  // is called rather than one of its methods.
  std::string key = name.IsUndefined() ? std::string() : vm.ToString(name);
  Object* o = obj.AsObject();
  if (o && o->Kind() == ObjectKind::kSuper) {
    auto* s = static_cast<SuperObject*>(o);
    Value self = Value::Obj(s->self);
    if (key.empty()) {
      I::Push(a, CallSuperConstructor(vm, s, Args(args)));
      return;
    }
    Object* holder = nullptr;
    // The lookup starts at the super object, but the method still runs on the real instance,
    // s->self. The holder it was found on goes along with the call, so that a super inside that
    // method carries on above the holder and does not find the same method again.
    Value fn = vm.GetProperty(o, key, &holder);
    I::Push(a, vm.Call(fn, self, Args(args), holder));
    return;
  }
  if (key.empty()) {
    I::Push(a, vm.Call(obj, Value(), Args(args)));
    return;
  }
  Object* holder = nullptr;
  // A primitive has no Object to search, so its method comes through GetMember and holder stays
  // null; `this` is still the primitive.
  Value fn = o ? vm.GetProperty(o, key, &holder) : vm.GetMember(obj, key);
  I::Push(a, vm.Call(fn, obj, Args(args), holder));
}

}  // namespace

// Ends the activation through the same flag as a return, with undefined as its result, once its
// base clip is removed. An activation without a base clip is left to run. It stands outside the
// unnamed namespace because ObjectOps.cpp calls it too.
bool EndIfTimelineGone(Activation& a) {
  if (!a.baseClip || !a.baseClip->removed) return false;
  a.result = Value();
  a.returned = true;
  return true;
}

namespace {

void OpReturn(Activation& a, const Action&) {
  a.result = I::Pop(a);
  a.returned = true;
}

void OpWith(Activation& a, const Action& act) {
  Value target = I::Pop(a);
  size_t size = act.length >= 2 ? (act.data[0] | (act.data[1] << 8)) : 0;
  // A size larger than what is left of the enclosing block is cut down to it.
  size_t start = act.next, end = std::min(start + size, a.end);
  Object* o = target.AsObject();
  if (!o) o = a.vm.ToObject(target);
  if (!o) {
    // with(undefined) and with(null) skip their block.
    a.pc = end;
    return;
  }
  Scope* saved = a.scope;
  a.scope = a.vm.heap().New<Scope>(a.scope, Scope::kWith, o);
  I::Execute(a, start, end);
  // An exception is a state of the Vm, not a C++ throw, so Execute returns here however the block
  // ended and the scope is put back. pc is not touched, so a jump out of the block keeps its
  // target.
  a.scope = saved;
}

void OpTry(Activation& a, const Action& act) {
  if (act.length < 7) return;
  const uint8_t flags = act.data[0];
  const bool hasCatch = flags & 1, hasFinally = flags & 2, catchInRegister = flags & 4;
  size_t trySize = act.data[1] | (act.data[2] << 8);
  size_t catchSize = act.data[3] | (act.data[4] << 8);
  size_t finallySize = act.data[5] | (act.data[6] << 8);
  std::string catchName;
  uint8_t catchRegister = 0;
  size_t p = 7;
  if (catchInRegister) catchRegister = p < act.length ? act.data[p] : 0;
  else catchName = MovieText(a, ReadCString(act, p));

  const size_t tryStart = act.next;
  const size_t catchStart = std::min(tryStart + trySize, a.end);
  // The blocks lie back to back, and a size counts only if its flag is set. With flags 3, a try at
  // 100 and sizes 20, 10 and 5, catch starts at 120, finally at 130, and the statement ends at
  // 135.
  const size_t finallyStart = std::min(catchStart + (hasCatch ? catchSize : 0), a.end);
  const size_t end = std::min(finallyStart + (hasFinally ? finallySize : 0), a.end);
  Vm& vm = a.vm;

  I::Execute(a, tryStart, catchStart);
  // A pc still inside the block, or just at its end, means that no jump left it, so execution
  // resumes after the whole statement. Any other pc is a jump's target and is kept.
  size_t resume = (a.pc >= tryStart && a.pc <= catchStart) ? end : a.pc;

  if (vm.Throwing() && hasCatch && !vm.aborting) {
    // Taking the exception clears the pending state, so a throw inside the catch block counts as a
    // new one. While the Vm is aborting, neither catch nor finally runs.
    Value e = vm.TakeException();
    if (catchInRegister) {
      if (Value* reg = Register(a, catchRegister)) *reg = e;
    } else if (a.locals) {
      a.locals->Put(catchName, e, 0, vm.CaseSensitive());
    } else {
      SetVariable(a, catchName, e);
    }
    I::Execute(a, catchStart, finallyStart);
    resume = (a.pc >= catchStart && a.pc <= finallyStart) ? end : a.pc;
  }

  if (hasFinally && !vm.aborting) {
    // The finally block runs with any pending exception or return set aside; if it ends
    // normally they are taken up again.
    bool throwing = vm.Throwing();
    Value thrown = throwing ? vm.TakeException() : Value();
    bool returned = a.returned;
    Value result = a.result;
    a.returned = false;
    I::Execute(a, finallyStart, end);
    // A finally block that returns, throws or jumps out wins: its own outcome stands, and the
    // exception, return or jump that was set aside is dropped.
    bool finallyLeft = a.returned || vm.Throwing() || !(a.pc >= finallyStart && a.pc <= end);
    if (!finallyLeft) {
      if (throwing) vm.Throw(thrown);
      a.returned = returned;
      a.result = result;
      // A jump out of the try or catch block is only carried out here, once the finally block has
      // run.
      a.pc = resume;
    }
    return;
  }
  a.pc = resume;
}

void OpThrow(Activation& a, const Action&) { a.vm.Throw(I::Pop(a)); }

void OpTrace(Activation& a, const Action&) {
  Value v = I::Pop(a);
  // Undefined is spelled out here instead of being left to ToString, so it shows in the log as a
  // word.
  std::string line = v.IsUndefined() ? "undefined" : a.vm.ToString(v);
  // The trace log ends a line at each carriage return as at each line feed.
  std::replace(line.begin(), line.end(), '\r', '\n');
  a.vm.host().Trace(line);
}

void OpCall(Activation& a, const Action&) {
  Value frame = I::Pop(a);
  a.rt.CallFrame(a, frame);
  EndIfTimelineGone(a);
}

}  // namespace

// Fills the slots of the dispatch table t, indexed by the action's code byte. The caller's table
// must be large enough for the highest code set here; other slots are left alone.
void RegisterControlOps(Interpreter::Handler* t) {
  auto set = [&](ActionCode c, Interpreter::Handler h) { t[static_cast<uint8_t>(c)] = h; };
  set(ActionCode::kJump, OpJump);
  set(ActionCode::kIf, OpIf);
  set(ActionCode::kDefineFunction, OpDefineFunction);
  set(ActionCode::kDefineFunction2, OpDefineFunction2);
  set(ActionCode::kCallFunction, OpCallFunction);
  set(ActionCode::kCallMethod, OpCallMethod);
  set(ActionCode::kReturn, OpReturn);
  set(ActionCode::kWith, OpWith);
  set(ActionCode::kTry, OpTry);
  set(ActionCode::kThrow, OpThrow);
  set(ActionCode::kTrace, OpTrace);
  set(ActionCode::kCall, OpCall);
}

}  // namespace lumadex::swf::avm1
