#pragma once
// The AVM1 interpreter: runs DoAction blocks, button and clip-event actions against the
// timelines of a Runtime. One Avm1 object runs one script and its nested calls.
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "player/swf/display/Runtime.h"

namespace lumadex::swf {

class Avm1 {
 public:
  explicit Avm1(Runtime& rt) : rt_(rt), version_(rt.movie().version) {}

  void Run(const std::shared_ptr<Instance>& clip, const ActionBlock& code);

  static std::string ToString(const Value& v, int version);
  static double ToNumber(const Value& v, int version);
  static bool ToBool(const Value& v, int version);
  static std::string NumberToString(double d);
  static std::string TargetPath(const Instance& i, bool slash);

 private:
  struct Scope {
    std::shared_ptr<Instance> base;       // the clip the code belongs to
    Instance* target = nullptr;           // SetTarget's current target
    Value thisValue;
    std::vector<Value> regs;
    std::unordered_map<std::string, Value>* locals = nullptr;
    std::vector<std::string> pool;
    ActionBlock code;
    Value result;
    bool returned = false;
    int depth = 0;
  };

  void Exec(Scope& s, size_t start, size_t end);
  Value Pop();
  void Push(Value v) {
    // Strings are capped, and long ones cost budget by their size, so that a script
    // cannot build up gigabytes within one frame.
    if (v.type == Value::kString && v.str.size() > 256) {
      if (v.str.size() > kMaxString) v.str.resize(kMaxString);
      Charge(v.str.size() / 64);
    }
    if (stack_.size() < kMaxStack) stack_.push_back(std::move(v));
  }
  // Work proportional to n (arrays, argument lists) counts against the script's budget.
  void Charge(size_t n) { rt_.instructionBudget = n >= rt_.instructionBudget ? 0 : rt_.instructionBudget - n; }
  Value Cmp(bool b) const { return version_ < 5 ? Value::Num(b ? 1 : 0) : Value::Bool(b); }

  Value GetVariable(Scope& s, const std::string& name);
  void SetVariable(Scope& s, const std::string& name, Value v);
  Value GetMember(Scope& s, const Value& obj, const std::string& name);
  void SetMember(const Value& obj, const std::string& name, Value v);
  Value GetProperty(Instance* i, int index);
  void SetProperty(Instance* i, int index, const Value& v);
  Value CallMethod(Scope& s, const Value& obj, const std::string& name, std::vector<Value>& args);
  Value CallFunction(Scope& s, const Value& fn, const Value& thisValue, std::vector<Value>& args);
  Value CallNamed(Scope& s, const std::string& name, std::vector<Value>& args);
  bool ClipMethod(Scope& s, Instance* clip, const std::string& name, std::vector<Value>& args, Value& out);
  void GotoValue(Scope& s, Instance* clip, const Value& frame, bool play, int bias);
  Instance* TimelineOf(Scope& s) const;
  Instance* PropertyTarget(Scope& s, const Value& target);

  static constexpr size_t kMaxStack = 1 << 16;
  static constexpr size_t kMaxString = 1 << 20;
  Runtime& rt_;
  int version_;
  std::vector<Value> stack_;
};

int PropertyIndex(const std::string& name);

}  // namespace lumadex::swf
