/*
 * Walks action bytecode from front to back with a model of the operand stack in which only literal
 * strings and numbers are known, and notes the names that calls and assignments pop from it. One
 * set of results gathers the names of all blocks, while each block and function body starts with
 * an empty stack. The second half installs the built-ins in a bare Vm and collects the property
 * names reachable there. The movie's own definitions join those names once every block has been
 * read, so a call may come before the definition it relies on. What is called but in neither group
 * is reported.
 */
#include "player/swf/avm1/CallSurvey.h"

#include <algorithm>
#include <cstring>
#include <optional>
#include <unordered_set>

#include "player/swf/avm1/Vm.h"
#include "player/swf/avm1/builtins/Builtins.h"
#include "player/swf/format/ActionCode.h"

namespace lumadex::swf::avm1 {

namespace {

// A value on the followed stack: a string or number pushed literally, or something not
// followed.
struct Slot {
  // At most one of the two is set. With both empty the slot still holds its place, which keeps the
  // depth right for later pops.
  std::optional<std::string> str;
  std::optional<double> num;
  Slot() = default;
  // Implicit, so that returning or pushing std::nullopt makes an unknown slot.
  Slot(std::nullopt_t) {}
  Slot(std::string s) : str(std::move(s)) {}
  static Slot Number(double d) {
    Slot s;
    s.num = d;
    return s;
  }
};

// Keeps no state but the reference to the results. Stack, pool and position are locals of Read,
// which lets it call itself for function bodies.
class Survey {
 public:
  explicit Survey(ScriptCalls& out) : out_(out) {}

  // Reads [start, end) of `code` with a stack of its own; `pool` is the constant pool in
  // force where the code starts.
  void Read(const std::vector<uint8_t>& code, size_t start, size_t end, std::vector<std::string> pool, int depth) {
    std::vector<Slot> stack;
    auto pop = [&]() -> Slot {
      // After a clear the code goes on popping values that are no longer modelled; they come out
      // as unknown.
      if (stack.empty()) return std::nullopt;
      Slot s = stack.back();
      stack.pop_back();
      return s;
    };
    // A call: its name, for methods the object, then the argument count and arguments.
    auto call = [&](std::set<std::string>& into, bool method) {
      // For foo(1, 2) the stack ends in 2, 1, 2, "foo": the name goes, then the count 2, then two
      // arguments, and one unknown result takes their place.
      Slot s = pop();
      if (s.str && !s.str->empty()) into.insert(*s.str);
      if (method) pop();
      Slot count = pop();
      // Compared as doubles before the cast, so a negative, NaN or oversized count never becomes a
      // size.
      if (count.num && *count.num >= 0 && *count.num <= static_cast<double>(stack.size()))
        stack.resize(stack.size() - static_cast<size_t>(*count.num));
      else
        stack.clear();  // what lies below is not followed
      stack.push_back(std::nullopt);
    };
    size_t pc = start;
    while (pc < end) {
      const uint8_t op = code[pc];
      if (op == 0) break;
      size_t len = 0, data = pc + 1;
      // Codes from 0x80 on carry a little-endian 16-bit length before their data: bytes 05 01 mean
      // 5 + 256 = 261. Lower codes have no data. A record cut off by the end stops the reading,
      // and the names found so far stay.
      if (op >= 0x80) {
        if (pc + 3 > end) break;
        len = code[pc + 1] | (code[pc + 2] << 8);
        data = pc + 3;
        if (data + len > end) break;
      }
      // Settled before the data is read, so however a case leaves its own cursor, the next action
      // starts in the right place. Only function definitions move it, past their body.
      size_t next = data + len;
      switch (static_cast<ActionCode>(op)) {
        case ActionCode::kConstantPool: {
          pool.clear();
          // Skips the 16-bit entry count; the strings are read until the data runs out.
          size_t p = data + 2;
          while (p < next) pool.push_back(CString(code, p, next));
          break;
        }
        case ActionCode::kPush: {
          for (size_t p = data; p < next;) {
            uint8_t type = code[p++];
            switch (static_cast<PushType>(type)) {
              case PushType::kString: stack.push_back(CString(code, p, next)); break;
              case PushType::kConstant8:
              case PushType::kConstant16: {
                size_t width = type == static_cast<uint8_t>(PushType::kConstant8) ? 1 : 2;
                // The break leaves only the inner switch; setting p to next is what ends the loop
                // over this record.
                if (p + width > next) {
                  p = next;
                  break;
                }
                size_t i = width == 1 ? code[p] : (code[p] | (code[p + 1] << 8));
                p += width;
                // An index outside the pool still pushes a slot, to keep the depth right.
                stack.push_back(i < pool.size() ? Slot(pool[i]) : std::nullopt);
                break;
              }
              case PushType::kFloat: p += 4; stack.push_back(std::nullopt); break;
              case PushType::kRegister:
              case PushType::kBool: p += 1; stack.push_back(std::nullopt); break;
              case PushType::kDouble: {
                if (p + 8 > next) {
                  p = next;
                  break;
                }
                // High word first.
                uint64_t bits = 0;
                // Each 32-bit word is little-endian in itself. 1.0 is stored as 00 00 F0 3F 00 00
                // 00 00, and taking byte 3 first gives 0x3FF0000000000000.
                for (int k : {3, 2, 1, 0, 7, 6, 5, 4}) bits = (bits << 8) | code[p + static_cast<size_t>(k)];
                double d;
                std::memcpy(&d, &bits, sizeof d);
                p += 8;
                stack.push_back(Slot::Number(d));
                break;
              }
              case PushType::kInt: {
                if (p + 4 > next) {
                  p = next;
                  break;
                }
                // The top byte is widened to unsigned before the shift, as it could reach the sign
                // bit of an int. FF FF FF FF then becomes -1, which the count checks refuse.
                uint32_t u = code[p] | (code[p + 1] << 8) | (code[p + 2] << 16) | (static_cast<uint32_t>(code[p + 3]) << 24);
                p += 4;
                stack.push_back(Slot::Number(static_cast<int32_t>(u)));
                break;
              }
              case PushType::kNull:
              case PushType::kUndefined: stack.push_back(std::nullopt); break;
              // The width of an unknown type is not known either, so the rest of the record is
              // skipped.
              default: p = next; break;
            }
          }
          break;
        }
        case ActionCode::kCallFunction: call(out_.functions, false); break;
        case ActionCode::kCallMethod: call(out_.methods, true); break;
        case ActionCode::kNewObject: call(out_.classes, false); break;
        case ActionCode::kNewMethod: call(out_.classes, true); break;
        case ActionCode::kSetVariable:
        case ActionCode::kDefineLocal:
          pop();
          Define(pop());
          break;
        case ActionCode::kDefineLocal2: Define(pop()); break;
        // Value, name and object, from the top down. The object is not looked at: giving x to one
        // object makes x the movie's own name for calls on any other.
        case ActionCode::kSetMember:
          pop();
          Define(pop());
          pop();
          break;
        case ActionCode::kInitObject: {
          // Pairs of value and name under the count. When the count is not known, the
          // strings left on the stack count as the literal's names.
          Slot count = pop();
          // Each pair takes two slots. {a: 1, b: 2} leaves "a", 1, "b", 2 and the count 2, so four
          // slots must be there; b is defined first, then a.
          if (count.num && *count.num >= 0 && *count.num * 2 <= static_cast<double>(stack.size())) {
            for (size_t i = 0; i < static_cast<size_t>(*count.num); ++i) {
              pop();
              Define(pop());
            }
          } else {
            // String values are taken for names here too. Extra definitions can only shorten the
            // list of missing calls.
            for (const Slot& v : stack) Define(v);
            stack.clear();
          }
          stack.push_back(std::nullopt);
          break;
        }
        case ActionCode::kInitArray: {
          Slot count = pop();
          if (count.num && *count.num >= 0 && *count.num <= static_cast<double>(stack.size()))
            stack.resize(stack.size() - static_cast<size_t>(*count.num));
          else
            stack.clear();
          stack.push_back(std::nullopt);
          break;
        }
        case ActionCode::kDefineFunction:
        case ActionCode::kDefineFunction2: {
          size_t p = data;
          std::string fname = CString(code, p, next);
          // CString has moved p past the name, where the parameter count starts. BodySize works on
          // its own copy of p.
          size_t bodySize = BodySize(code, op, p, next);
          size_t bodyEnd = std::min(end, next + bodySize);
          // The body lies after the action's own data and is read with a copy of the pool, so a
          // pool set inside it does not reach the outer code. Bodies nested deeper than the limit
          // are stepped over unread, which bounds the recursion.
          if (depth < 64) Read(code, next, bodyEnd, pool, depth + 1);
          // A function without a name stays on the stack as a value, so in o.f = function() {} the
          // SetMember that follows finds "f" beneath it. A named one leaves nothing.
          if (fname.empty()) stack.push_back(std::nullopt);
          else Define(fname);
          next = bodyEnd;
          break;
        }
        case ActionCode::kPushDuplicate: {
          Slot top = stack.empty() ? Slot() : stack.back();
          stack.push_back(top);
          break;
        }
        case ActionCode::kStackSwap:
          if (stack.size() >= 2) std::swap(stack[stack.size() - 1], stack[stack.size() - 2]);
          break;
        // Storing leaves the value on the stack. Jumps are not taken: the code behind them is read
        // in sequence with the same stack.
        case ActionCode::kStoreRegister:
        case ActionCode::kJump:
          break;
        case ActionCode::kPop:
        case ActionCode::kIf:
        case ActionCode::kTrace:
          pop();
          break;
        default: {
          // Actions that take a fixed number of operands leave one value; after anything
          // else the stack is not followed.
          int takes = Operands(static_cast<ActionCode>(op));
          // Forgetting everything loses some names, but keeps a leftover literal from being taken
          // for the name of a later call.
          if (takes < 0) {
            stack.clear();
            break;
          }
          for (int i = 0; i < takes; ++i) pop();
          stack.push_back(std::nullopt);
          break;
        }
      }
      pc = next;
    }
  }

 private:
  static std::string CString(const std::vector<uint8_t>& code, size_t& p, size_t end) {
    std::string s;
    while (p < end && code[p] != 0) s.push_back(static_cast<char>(code[p++]));
    // Steps over the terminator. A string without one ends at `end`, and each call made before
    // `end` moves p, so loops over strings finish.
    if (p < end) ++p;
    return s;
  }

  // How many operands an action that leaves one value takes; -1 for the others.
  static int Operands(ActionCode c) {
    // An action belongs here only if it takes exactly this many operands and leaves one value; a
    // wrong number would shift every name popped after it.
    switch (c) {
      case ActionCode::kGetTime: return 0;
      case ActionCode::kGetVariable: case ActionCode::kNot: case ActionCode::kToInteger:
      case ActionCode::kStringLength: case ActionCode::kTypeOf: case ActionCode::kToNumber:
      case ActionCode::kToString: case ActionCode::kIncrement: case ActionCode::kDecrement:
      case ActionCode::kCharToAscii: case ActionCode::kAsciiToChar: case ActionCode::kMbStringLength:
      case ActionCode::kMbCharToAscii: case ActionCode::kMbAsciiToChar: case ActionCode::kRandomNumber:
      case ActionCode::kTargetPath: case ActionCode::kDelete2:
        return 1;
      case ActionCode::kAdd: case ActionCode::kSubtract: case ActionCode::kMultiply: case ActionCode::kDivide:
      case ActionCode::kEquals: case ActionCode::kLess: case ActionCode::kAnd: case ActionCode::kOr:
      case ActionCode::kStringEquals: case ActionCode::kStringAdd: case ActionCode::kStringLess:
      case ActionCode::kAdd2: case ActionCode::kLess2: case ActionCode::kEquals2: case ActionCode::kModulo:
      case ActionCode::kBitAnd: case ActionCode::kBitOr: case ActionCode::kBitXor: case ActionCode::kBitLShift:
      case ActionCode::kBitRShift: case ActionCode::kBitURShift: case ActionCode::kStrictEquals:
      case ActionCode::kGreater: case ActionCode::kStringGreater: case ActionCode::kInstanceOf:
      case ActionCode::kGetMember: case ActionCode::kGetProperty: case ActionCode::kDelete: case ActionCode::kCastOp:
        return 2;
      case ActionCode::kStringExtract: case ActionCode::kMbStringExtract:
        return 3;
      default:
        return -1;
    }
  }

  // The size of a DefineFunction(2)'s body, read after its name.
  static size_t BodySize(const std::vector<uint8_t>& code, uint8_t op, size_t p, size_t end) {
    auto u16 = [&]() -> size_t {
      if (p + 2 > end) {
        p = end;
        return 0;
      }
      size_t v = code[p] | (code[p + 1] << 8);
      p += 2;
      return v;
    };
    size_t params = u16();
    const bool v2 = op == static_cast<uint8_t>(ActionCode::kDefineFunction2);
    // In the second form each parameter also has a register byte before its name. The body size is
    // the last field, so all parameters must be passed to reach it.
    if (v2) p += 3;  // register count, flags
    for (size_t i = 0; i < params && p < end; ++i) {
      if (v2) ++p;
      CString(code, p, end);
    }
    return u16();
  }

  void Define(const Slot& s) {
    if (s.str && !s.str->empty()) Define(*s.str);
  }
  void Define(const std::string& s) {
    // Paths ("a.b.c", "/clip:var") give the last part its value.
    size_t cut = s.find_last_of(".:/");
    out_.defined.insert(cut == std::string::npos ? s : s.substr(cut + 1));
  }

  ScriptCalls& out_;
};

// A machine with nothing around it: enough to install the built-ins and look at them.
class NoHost : public Host {
 public:
  void Trace(const std::string&) override {}
  double TimerMs() override { return 0; }
  Object* RootOf(Object*) override { return nullptr; }
  Object* Level(int) override { return nullptr; }
};

// Every property name of the built-ins a script of `version` sees: the globals, and the
// members of the objects reachable from them (classes, their prototypes, packages).
std::unordered_set<std::string> BuiltinNames(int version) {
  // The Vm is built on the heap and host, so both are declared first and outlive it. The names are
  // copied out as strings.
  Heap heap;
  NoHost host;
  Vm vm(heap, host, version);
  InstallBuiltins(vm);
  const bool fold = version < 7;
  std::unordered_set<std::string> names;
  // Objects can refer to each other in circles, as a class and its prototype do; each is visited
  // once.
  std::unordered_set<const Object*> seen;
  std::vector<std::pair<Object*, int>> todo = {{vm.global(), 0}};
  // Prototypes are starting points too, so their methods count even where no global leads to them.
  for (auto& [name, proto] : vm.realm().protos) todo.push_back({proto, 1});
  while (!todo.empty()) {
    auto [o, depth] = todo.back();
    todo.pop_back();
    if (!o || !seen.insert(o).second) continue;
    for (const Property& p : o->Properties()) {
      if (!VisibleToVersion(p.flags, version)) continue;
      names.insert(fold ? FoldCase(p.name) : p.name);
      // Objects at depth 3 still list their own names but lead no further: global 0, class 1,
      // prototype 2, its members 3.
      if (depth < 3 && p.value.IsObject()) todo.push_back({p.value.o, depth + 1});
    }
    if (depth < 3 && o->Proto()) todo.push_back({o->Proto(), depth + 1});
  }
  return names;
}

}  // namespace

ScriptCalls SurveyCalls(const std::vector<ActionBlock>& blocks) {
  ScriptCalls out;
  Survey s(out);
  // Null blocks are skipped, and each block starts with an empty pool, so constants do not carry
  // over from the one before.
  for (const ActionBlock& b : blocks)
    if (b) s.Read(*b, 0, b->size(), {}, 0);
  return out;
}

MissingCalls FindMissingCalls(const Movie& movie) {
  const int version = movie.version;
  ScriptCalls calls = SurveyCalls(movie.ActionBlocks());
  const bool fold = version < 7;
  std::unordered_set<std::string> known = BuiltinNames(version);
  // Both sides of the lookup must be folded alike: before version 7 a defined Foo covers a call of
  // foo.
  for (const std::string& d : calls.defined) known.insert(fold ? FoldCase(d) : d);
  known.insert("super");  // every method's own local
  MissingCalls missing;
  auto collect = [&](const std::set<std::string>& from, std::vector<std::string>& into) {
    for (const std::string& n : from)
      if (!known.count(fold ? FoldCase(n) : n)) into.push_back(n);
  };
  // Names are reported in the script's own spelling, sorted as the sets hold them. One called in
  // two ways can appear in two lists.
  collect(calls.functions, missing.functions);
  collect(calls.methods, missing.methods);
  collect(calls.classes, missing.classes);
  return missing;
}

}  // namespace lumadex::swf::avm1
