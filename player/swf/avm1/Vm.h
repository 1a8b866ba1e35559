#pragma once
// The AVM1 virtual machine's semantics, apart from the interpreter loop: conversions
// between values as each SWF version does them, property access along prototype chains
// with getters, setters, watchers and __resolve, calls and construction, exceptions, and
// the realm of built-in classes. The interpreter (Interpreter.h) decodes actions and
// calls into this; the built-in classes (builtins/) are written against it.
#include <cstdint>
#include <functional>
#include <string>
#include <string_view>
#include <unordered_map>
#include <vector>

#include "player/swf/avm1/Function.h"
#include "player/swf/avm1/Heap.h"
#include "player/swf/avm1/Object.h"
#include "player/swf/avm1/Value.h"

namespace lumadex::swf::avm1 {

class Vm;
struct Activation;

// The built-in prototypes and constructors the engine itself needs to reach.
struct Realm {
  Object* global = nullptr;
  Object* objectProto = nullptr;
  Object* functionProto = nullptr;
  Object* arrayProto = nullptr;
  Object* stringProto = nullptr;
  Object* numberProto = nullptr;
  Object* booleanProto = nullptr;
  Object* errorProto = nullptr;
  Object* movieClipProto = nullptr;
  Object* buttonProto = nullptr;
  Object* textFieldProto = nullptr;
  FunctionObject* objectCtor = nullptr;
  FunctionObject* functionCtor = nullptr;
  FunctionObject* arrayCtor = nullptr;
  // Further prototypes by class name ("Date", "XML", "Sound", ...), for the classes that
  // create their objects from native code.
  std::unordered_map<std::string, Object*> protos;
  // Native prototypes whose objects need a C++ class of their own: `new` of a script
  // class that inherits from one of them allocates through the matching function.
  std::vector<std::pair<Object*, Object* (*)(Vm&, Object* proto)>> allocators;

  void Trace(Tracer& t) const;
};

// What the machine asks of the player around it.
class Host {
 public:
  virtual ~Host() = default;
  virtual void Trace(const std::string& line) = 0;
  // Milliseconds since the movie started (getTimer).
  virtual double TimerMs() = 0;
  // The root timeline of the movie `clip` belongs to ("/" and _root); null if none.
  virtual Object* RootOf(Object* clip) = 0;
  // _levelN; null when no movie is loaded there.
  virtual Object* Level(int n) = 0;
};

class Vm {
 public:
  Vm(Heap& heap, Host& host, int movieVersion);
  Vm(const Vm&) = delete;
  Vm& operator=(const Vm&) = delete;

  Heap& heap() { return heap_; }
  Host& host() { return host_; }
  Realm& realm() { return realm_; }
  Object* global() { return realm_.global; }

  // The SWF version that decides the rules: that of the code running now, or the root
  // movie's outside of scripts.
  int Version() const { return versions_.empty() ? movieVersion_ : versions_.back(); }
  bool CaseSensitive() const { return Version() >= 7; }
  void PushVersion(int v) { versions_.push_back(v); }
  void PopVersion() { versions_.pop_back(); }
  int MovieVersion() const { return movieVersion_; }

  // ---- strings
  const String* NewString(std::string s);
  Value Str(std::string s) { return Value::Str(NewString(std::move(s))); }
  // Short-lived identical strings share one cell until the next collection.
  const String* Intern(std::string_view s);
  const String* Empty() const { return empty_; }

  // ---- objects
  Object* NewObject();                          // with Object.prototype
  Object* NewObject(Object* proto);
  class ArrayObject* NewArray();
  class ArrayObject* NewArray(const std::vector<Value>& items);
  FunctionObject* NewNative(NativeFn fn, NativeFn construct = nullptr);
  // A native function stored as a method: DontEnum (and more flags when given).
  FunctionObject* DefineMethod(Object* on, std::string_view name, NativeFn fn, uint16_t extraFlags = 0);
  // A class: constructor function and prototype linked both ways, stored on `on`.
  FunctionObject* DefineClass(Object* on, std::string_view name, NativeFn call, NativeFn construct, Object* proto);

  // ---- conversions, as the running code's SWF version does them
  double ToNumber(const Value& v);
  std::string ToString(const Value& v);
  Value ToStringValue(const Value& v);
  bool ToBool(const Value& v);
  // An object's valueOf result (toString's with `stringHint`); the object itself when the
  // method gives an object, undefined when there is no such method.
  Value ToPrimitive(const Value& v, bool stringHint = false);
  Object* ToObject(const Value& v);             // boxes primitives; null for undefined/null
  std::string TypeOf(const Value& v);
  static std::string NumberToString(double d);
  static double StringToNumber(std::string_view s, int swfVersion);
  static int32_t ToInt32(double d);
  static uint32_t ToUint32(double d) { return static_cast<uint32_t>(ToInt32(d)); }
  int32_t ToInt32(const Value& v) { return ToInt32(ToNumber(v)); }

  // ---- comparisons
  bool Equals(const Value& a, const Value& b);        // == (Equals2)
  static bool StrictEquals(const Value& a, const Value& b);
  // a < b: true, false, or undefined (a NaN compared).
  Value LessThan(const Value& a, const Value& b);

  // ---- properties. Names follow the case rule of the running code.
  Value GetMember(const Value& base, std::string_view name);
  // As GetMember for objects; `holder` receives the object on the prototype chain where
  // the property was found (for `super` in methods), null when not found.
  Value GetProperty(Object* o, std::string_view name, Object** holder = nullptr, bool useResolve = true);
  // Assignment; false when the object refused it (read-only, a setter threw).
  bool SetMember(const Value& base, std::string_view name, const Value& v);
  bool SetProperty(Object* o, std::string_view name, const Value& v);
  bool HasProperty(Object* o, std::string_view name);
  bool HasOwnProperty(Object* o, std::string_view name);
  bool DeleteMember(Object* o, std::string_view name);
  // for..in order: own properties in the order they were made, then the prototype's not
  // yet listed, and so on up the chain; hidden (DontEnum) ones left out.
  std::vector<std::string> EnumerableKeys(Object* o);

  // ---- calls
  Value Call(const Value& fn, const Value& self, Args args, Object* holder = nullptr);
  Value CallMethod(const Value& self, std::string_view name, Args args);
  Value Construct(const Value& fn, Args args);
  // Creates the object that `new fn` starts from (a C++ class of its own when fn's
  // prototype chain leads to a native class that needs one).
  Object* AllocateFor(Object* proto);
  bool InstanceOf(Object* o, Object* ctor);

  // Runs a script function; set by the interpreter.
  using ScriptRunner = Value (*)(Vm&, FunctionObject*, Value self, Args, Object* holder, Object* callee);
  void SetScriptRunner(ScriptRunner r) { runner_ = r; }

  // ---- exceptions (throw, and errors the machine raises itself)
  void Throw(const Value& v) {
    throwing_ = true;
    thrown_ = v;
  }
  bool Throwing() const { return throwing_; }
  Value TakeException() {
    throwing_ = false;
    Value v = thrown_;
    thrown_ = Value();
    return v;
  }

  // ---- limits. Scripts that loop or recurse without end are stopped.
  int CallDepth() const { return depth_; }
  bool EnterCall();                             // false: the recursion limit is reached
  void LeaveCall() { --depth_; }
  // Work counted against the budget of the running frame; once spent, running scripts
  // are aborted until the budget is given again.
  void Charge(uint64_t n) { budget_ = n >= budget_ ? 0 : budget_ - n; }
  bool BudgetSpent() const { return budget_ == 0; }
  void SetBudget(uint64_t b) { budget_ = b; }
  // Set when a script hits the recursion limit or spends the budget: the running action
  // lists end, up to the one the player started.
  bool aborting = false;
  // Action lists, function bodies and with/try blocks running inside each other, over
  // all activations: each holds native stack, so their total is bounded too.
  int nesting = 0;
  static constexpr int kMaxNesting = 1024;

  // Set while a conversion (toString, valueOf) calls into script.
  bool conversionCall = false;

  // The interpreter's state that lives across activations.
  std::vector<Value> stack;                     // the operand stack
  Value globalRegisters[4];                     // registers of code without its own
  std::vector<FunctionObject*> callees;         // functions running, innermost last
  std::vector<Activation*> activations;         // action lists and bodies running
  Scope* globalScope = nullptr;

  void Trace(Tracer& t) const;

  static constexpr int kMaxCallDepth = 256;
  // Getters, setters and watchers of one property running inside each other: past this
  // many (from SWF 7 on; one before), the property acts as a plain value instead.
  static constexpr int kMaxPropertyCalls = 65;

 private:
  bool CallSetter(Object* setter, Object* self, const Value& v);
  // Whether one more getter, setter or watcher of `o`'s property `name` may run now.
  bool PropertyCallAllowed(Object* o, std::string_view name) const;
  friend class PropertyCallScope;

  Heap& heap_;
  Host& host_;
  int movieVersion_;
  std::vector<int> versions_;
  Realm realm_;
  const String* empty_ = nullptr;
  std::unordered_map<std::string, const String*> interned_;
  ScriptRunner runner_ = nullptr;
  bool throwing_ = false;
  Value thrown_;
  int depth_ = 0;
  uint64_t budget_ = ~uint64_t{0};
  int rootsId_ = 0;
  // The properties whose getters, setters and watchers are running, innermost last.
  struct PropertyCall {
    Object* object;
    std::string name;
  };
  std::vector<PropertyCall> propertyCalls_;
};

// Marks a version change for the length of a scope (calls into code of another movie).
class VersionScope {
 public:
  VersionScope(Vm& vm, int v) : vm_(vm) { vm_.PushVersion(v); }
  ~VersionScope() { vm_.PopVersion(); }

 private:
  Vm& vm_;
};

}  // namespace lumadex::swf::avm1
