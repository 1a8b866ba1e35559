#pragma once
// The AVM1 interpreter loop: decodes actions and hands each to the handler of its family
// (ops/*.cpp). One Activation is one running action list or function body.
#include <cstdint>
#include <string>
#include <vector>

#include "player/swf/avm1/Function.h"
#include "player/swf/avm1/Vm.h"

namespace lumadex::swf {
class Runtime;
class Instance;
}  // namespace lumadex::swf

namespace lumadex::swf::avm1 {

struct Activation {
  Vm& vm;
  Runtime& rt;
  Code code;
  size_t end = 0;                  // the end of the body within code
  size_t pc = 0;
  ConstantPool* pool = nullptr;
  std::vector<Value> registers;    // a DefineFunction2's own; others use the global four
  Scope* scope = nullptr;          // the chain in force (with and tellTarget push on it)
  Scope* baseScope = nullptr;
  Instance* baseClip = nullptr;    // the timeline the code belongs to
  Instance* target = nullptr;      // SetTarget's target; baseClip when none
  Value self;                      // `this`
  Object* locals = nullptr;        // a function's local variables
  FunctionObject* callee = nullptr;
  Object* holder = nullptr;        // where the running method was found (for super)
  Object* arguments = nullptr;
  int version = 0;
  size_t stackBase = 0;
  Value result;
  bool returned = false;
  int blockDepth = 0;              // nested with/try blocks

  Activation(Vm& v, Runtime& r) : vm(v), rt(r) {}
};

// An action as decoded at pc.
struct Action {
  uint8_t code = 0;
  const uint8_t* data = nullptr;   // the action's data (codes from 0x80 on)
  uint16_t length = 0;
  size_t next = 0;                 // where the following action starts
};

class Interpreter {
 public:
  // Runs an action list (frame actions, clip and button events) on a timeline.
  static void RunActions(Vm& vm, Runtime& rt, Instance* clip, const Code& code);
  // Runs a script function's body (installed as the Vm's script runner).
  static Value RunFunction(Vm& vm, FunctionObject* fn, Value self, Args args, Object* holder, Object* callee);
  // Runs actions [start, end) of `a`; returns when they end, a Return ran, or an
  // exception is thrown out of them. Used for the body and for with/try blocks.
  static void Execute(Activation& a, size_t start, size_t end);

  // Operand stack, shared by all activations (each reads only above its base).
  static Value Pop(Activation& a);
  static void Push(Activation& a, const Value& v);
  static std::vector<Value>& Stack(Vm& vm);

  using Handler = void (*)(Activation&, const Action&);
};

// Registration of the handler families (each in its own file under ops/).
void RegisterStackOps(Interpreter::Handler* table);
void RegisterArithmeticOps(Interpreter::Handler* table);
void RegisterVariableOps(Interpreter::Handler* table);
void RegisterObjectOps(Interpreter::Handler* table);
void RegisterControlOps(Interpreter::Handler* table);
void RegisterTimelineOps(Interpreter::Handler* table);

// Helpers shared by the handler families.
// Register r: the function's own when it has that many, else one of the global four; null
// for a register that exists nowhere.
Value* Register(Activation& a, uint8_t r);
// A C string from action data, bounded by the data's end; `pos` moves past it.
std::string ReadCString(const Action& act, size_t& pos);
// A movie's strings: SWF 6 and later hold UTF-8, earlier ones the system code page
// (Chinese: GBK), converted to UTF-8 here.
std::string MovieText(const Activation& a, std::string bytes);

// Variables: "name", or a path "a/b:c", "a.b.c", "/a:c", "_root.a".
Value GetVariable(Activation& a, const std::string& name);
// The same; `foundIn` receives the object of the scope (locals, with object, timeline)
// that holds a plain name, null for globals and paths.
Value GetVariable(Activation& a, const std::string& name, Object** foundIn);
void SetVariable(Activation& a, const std::string& name, const Value& v);
void DefineLocal(Activation& a, const std::string& name, const Value& v);
// `var name;` (DefineLocal2): a local in functions, else a variable of the timeline or of
// the object a path names, made undefined unless it exists.
void DeclareVariable(Activation& a, const std::string& name);
// A clip or object named by a target path ("", "/", "..", "_root.mc", "mc/inner"); null
// when none.
Object* ResolveTarget(Activation& a, const std::string& path);
Object* ResolveTargetValue(Activation& a, const Value& v);
// The clip timeline actions act on.
Instance* TargetClip(Activation& a);
// A script whose own timeline was removed (before or by what it calls) ends at its next
// call: true when it has ended.
bool EndIfTimelineGone(Activation& a);
// The object a scope of the chain stands for now.
Object* ScopeObject(Activation& a, const Scope* s);

}  // namespace lumadex::swf::avm1
