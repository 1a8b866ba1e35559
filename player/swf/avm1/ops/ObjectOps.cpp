// Objects: construction, literals, typeof/instanceof, enumeration, classes (extends,
// implements, casts) and target paths.
#include <algorithm>
#include <cmath>

#include "player/swf/avm1/ArrayObject.h"
#include "player/swf/avm1/Interpreter.h"
#include "player/swf/display/Instance.h"
#include "player/swf/format/ActionCode.h"

namespace lumadex::swf::avm1 {

namespace {

using I = Interpreter;

// An argument count from the stack, never more than the stack holds.
size_t PopCount(Activation& a) {
  double d = a.vm.ToNumber(I::Pop(a));
  size_t avail = a.vm.stack.size() > a.stackBase ? a.vm.stack.size() - a.stackBase : 0;
  // NaN fails this test as well and gives 0, so it never reaches the cast.
  if (!(d > 0)) return 0;
  size_t n = d >= static_cast<double>(avail) ? avail : static_cast<size_t>(d);
  a.vm.Charge(n);
  return n;
}

// Arguments pop in call order: the first popped is the first argument.
std::vector<Value> PopArgs(Activation& a, size_t n) {
  std::vector<Value> args(n);
  for (size_t i = 0; i < n; ++i) args[i] = I::Pop(a);
  return args;
}

void OpNewObject(Activation& a, const Action&) {
  std::string name = a.vm.ToString(I::Pop(a));
  // The order of the pops is the order on the stack: the name on top, then the count, then the
  // arguments.
  size_t n = PopCount(a);
  std::vector<Value> args = PopArgs(a, n);
  Value ctor = GetVariable(a, name);
  I::Push(a, a.vm.Construct(ctor, Args(args)));
  EndIfTimelineGone(a);
}

void OpNewMethod(Activation& a, const Action&) {
  Value name = I::Pop(a);
  Value obj = I::Pop(a);
  size_t n = PopCount(a);
  std::vector<Value> args = PopArgs(a, n);
  Value ctor;
  std::string key = name.IsUndefined() ? std::string() : a.vm.ToString(name);
  // Without a name the popped value is itself the constructor, as in `new f()` on an expression.
  if (key.empty()) ctor = obj;
  else ctor = a.vm.GetMember(obj, key);
  I::Push(a, a.vm.Construct(ctor, Args(args)));
  // The constructor may have removed the clip this code runs on. As in OpCallMethod, an undefined
  // object skips the check.
  if (!obj.IsUndefined()) EndIfTimelineGone(a);
}

void OpInitArray(Activation& a, const Action&) {
  size_t n = PopCount(a);
  // The first value popped becomes element 0, so a literal's items are pushed last to first.
  std::vector<Value> items = PopArgs(a, n);
  I::Push(a, Value::Obj(a.vm.NewArray(items)));
}

void OpInitObject(Activation& a, const Action&) {
  double d = a.vm.ToNumber(I::Pop(a));
  // Halved because each property takes two values, a name and its value. With 7 values left, 3
  // properties can be made and a count of 4 is refused.
  size_t avail = a.vm.stack.size() > a.stackBase ? (a.vm.stack.size() - a.stackBase) / 2 : 0;
  // Asked for more properties than the stack holds, the action makes nothing and leaves
  // the stack as it is.
  if (d > static_cast<double>(avail)) {
    I::Push(a, Value());
    return;
  }
  // NaN passes the comparison above, since it is not greater than anything, and ends here as 0
  // like a negative count. The result is an empty object.
  size_t n = !(d > 0) ? 0 : static_cast<size_t>(d);
  a.vm.Charge(n);
  Object* o = a.vm.NewObject();
  for (size_t i = 0; i < n; ++i) {
    // The value lies above its name. Pairs are set from the top of the stack down, so when a name
    // comes twice the pair pushed first is set last.
    Value v = I::Pop(a);
    std::string name = a.vm.ToString(I::Pop(a));
    a.vm.SetProperty(o, name, v);
  }
  I::Push(a, Value::Obj(o));
}

void OpTypeOf(Activation& a, const Action&) { I::Push(a, a.vm.Str(a.vm.TypeOf(I::Pop(a)))); }

void OpInstanceOf(Activation& a, const Action&) {
  Value ctor = I::Pop(a);
  Value obj = I::Pop(a);
  Object* o = obj.AsObject();
  // A primitive on either side gives false without asking InstanceOf.
  I::Push(a, Value::Bool(o && ctor.IsObject() && a.vm.InstanceOf(o, ctor.o)));
}

void PushKeys(Activation& a, Object* o) {
  // The null goes in first and marks the end: the loop in the script pops keys until it meets it.
  // Keys a and b leave null, a, b, with b on top. A value that is no object leaves only the null,
  // so the loop body runs zero times.
  I::Push(a, Value::Null());
  if (!o) return;
  std::vector<std::string> keys = a.vm.EnumerableKeys(o);
  a.vm.Charge(keys.size());
  for (auto& k : keys) I::Push(a, a.vm.Str(std::move(k)));
}

void OpEnumerate(Activation& a, const Action&) {
  std::string name = a.vm.ToString(I::Pop(a));
  PushKeys(a, GetVariable(a, name).AsObject());
}

void OpEnumerate2(Activation& a, const Action&) { PushKeys(a, I::Pop(a).AsObject()); }

void OpExtends(Activation& a, const Action&) {
  Value superclass = I::Pop(a);
  Value subclass = I::Pop(a);
  Object* sub = subclass.AsObject();
  Object* sup = superclass.AsObject();
  if (!sub || !sup) return;
  // The new prototype inherits from the superclass's prototype directly, so the superclass
  // constructor does not run here.
  Object* proto = a.vm.NewObject(a.vm.GetProperty(sup, "prototype").AsObject());
  // CallSuperConstructor in ControlOps.cpp reads this property to find what super() calls.
  proto->Define("__constructor__", superclass, kDontEnum);
  // This replaces the subclass's prototype object. Methods put on the earlier one are not carried
  // over, so a class has to extend before its methods are added.
  a.vm.SetProperty(sub, "prototype", Value::Obj(proto));
}

void OpImplements(Activation& a, const Action&) {
  Value ctor = I::Pop(a);
  size_t n = PopCount(a);
  std::vector<Object*> ifaces;
  // The interfaces are popped before ctor is tested, so the stack ends at the same depth even when
  // ctor is no object. Entries that are not objects are dropped.
  for (size_t i = 0; i < n; ++i)
    if (Object* o = I::Pop(a).AsObject()) ifaces.push_back(o);
  Object* c = ctor.AsObject();
  if (!c) return;
  if (Object* proto = a.vm.GetProperty(c, "prototype").AsObject()) proto->SetInterfaces(std::move(ifaces));
}

void OpCastOp(Activation& a, const Action&) {
  // The object is on top and the constructor below it, the reverse of OpInstanceOf.
  Value obj = I::Pop(a);
  Value ctor = I::Pop(a);
  Object* o = obj.AsObject();
  bool is = o && ctor.IsObject() && a.vm.InstanceOf(o, ctor.o);
  I::Push(a, is ? obj : Value::Null());
}

void OpTargetPath(Activation& a, const Action&) {
  Value v = I::Pop(a);
  Object* o = v.AsObject();
  // Only display objects have a target path; anything else gives undefined.
  if (o && o->Kind() == ObjectKind::kDisplay) {
    I::Push(a, a.vm.Str(static_cast<Instance*>(o)->TargetPath(false)));
    return;
  }
  I::Push(a, Value());
}

}  // namespace

// Enters the handlers above under their action codes; the slots of other codes in t are not
// touched.
void RegisterObjectOps(Interpreter::Handler* t) {
  auto set = [&](ActionCode c, Interpreter::Handler h) { t[static_cast<uint8_t>(c)] = h; };
  set(ActionCode::kNewObject, OpNewObject);
  set(ActionCode::kNewMethod, OpNewMethod);
  set(ActionCode::kInitArray, OpInitArray);
  set(ActionCode::kInitObject, OpInitObject);
  set(ActionCode::kTypeOf, OpTypeOf);
  set(ActionCode::kInstanceOf, OpInstanceOf);
  set(ActionCode::kEnumerate, OpEnumerate);
  set(ActionCode::kEnumerate2, OpEnumerate2);
  set(ActionCode::kExtends, OpExtends);
  set(ActionCode::kImplementsOp, OpImplements);
  set(ActionCode::kCastOp, OpCastOp);
  set(ActionCode::kTargetPath, OpTargetPath);
}

}  // namespace lumadex::swf::avm1
