// Variables and members: get, set, define, delete.
#include "player/swf/avm1/Interpreter.h"
#include "player/swf/display/Instance.h"
#include "player/swf/format/ActionCode.h"

namespace lumadex::swf::avm1 {

namespace {

using I = Interpreter;

// Handlers pop their operands last pushed first, turn the name into a string and pass the work on;
// gets and deletes push one result, sets and defines push none.
void OpGetVariable(Activation& a, const Action&) {
  std::string name = a.vm.ToString(I::Pop(a));
  I::Push(a, GetVariable(a, name));
}

void OpSetVariable(Activation& a, const Action&) {
  // The value lies above the name: after pushing "x" then 5, v is 5 and name is "x".
  Value v = I::Pop(a);
  std::string name = a.vm.ToString(I::Pop(a));
  SetVariable(a, name, v);
}

void OpDefineLocal(Activation& a, const Action&) {
  Value v = I::Pop(a);
  std::string name = a.vm.ToString(I::Pop(a));
  DefineLocal(a, name, v);
}

void OpDefineLocal2(Activation& a, const Action&) {
  DeclareVariable(a, a.vm.ToString(I::Pop(a)));
}

void OpGetMember(Activation& a, const Action&) {
  Value name = I::Pop(a);
  Value obj = I::Pop(a);
  I::Push(a, a.vm.GetMember(obj, a.vm.ToString(name)));
}

void OpSetMember(Activation& a, const Action&) {
  Value v = I::Pop(a);
  Value name = I::Pop(a);
  Value obj = I::Pop(a);
  a.vm.SetMember(obj, a.vm.ToString(name), v);
}

void OpDelete(Activation& a, const Action&) {
  std::string name = a.vm.ToString(I::Pop(a));
  Value obj = I::Pop(a);
  // A null object skips DeleteMember but still pushes false, so the script finds its one result.
  Object* o = obj.AsObject();
  I::Push(a, Value::Bool(o && a.vm.DeleteMember(o, name)));
}

void OpDelete2(Activation& a, const Action&) {
  std::string name = a.vm.ToString(I::Pop(a));
  // Searches from the innermost scope outwards and stops at the first object that itself owns the
  // name, even if the delete fails; a variable of that name further out stays.
  for (Scope* s = a.scope; s; s = s->parent) {
    if (a.vm.HasOwnProperty(s->object, name)) {
      I::Push(a, Value::Bool(a.vm.DeleteMember(s->object, name)));
      return;
    }
  }
  I::Push(a, Value::Bool(false));
}

}  // namespace

// The opcode's byte value indexes t, so t must reach the highest code set here; other entries stay
// untouched.
void RegisterVariableOps(Interpreter::Handler* t) {
  auto set = [&](ActionCode c, Interpreter::Handler h) { t[static_cast<uint8_t>(c)] = h; };
  set(ActionCode::kGetVariable, OpGetVariable);
  set(ActionCode::kSetVariable, OpSetVariable);
  set(ActionCode::kDefineLocal, OpDefineLocal);
  set(ActionCode::kDefineLocal2, OpDefineLocal2);
  set(ActionCode::kGetMember, OpGetMember);
  set(ActionCode::kSetMember, OpSetMember);
  set(ActionCode::kDelete, OpDelete);
  set(ActionCode::kDelete2, OpDelete2);
}

}  // namespace lumadex::swf::avm1
