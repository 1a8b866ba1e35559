// Pushing values, the stack's own shuffles, registers and the constant pool.
#include <cstring>

#include "player/swf/avm1/Interpreter.h"
#include "player/swf/format/ActionCode.h"

namespace lumadex::swf::avm1 {

namespace {

using I = Interpreter;

// Little-endian: 78 56 34 12 gives 0x12345678. The top byte is widened to unsigned before its
// shift, since as an int a value of 0x80 or more would reach the sign bit. Four readable bytes are
// required; callers check `left` first.
uint32_t Le32(const uint8_t* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | (static_cast<uint32_t>(p[3]) << 24); }

void OpPush(Activation& a, const Action& act) {
  size_t p = 0;
  // One action can push many values, each a type byte followed by its data. If the data is cut
  // short the handler returns, and the values pushed so far stay on the stack.
  while (p < act.length) {
    auto type = static_cast<PushType>(act.data[p++]);
    size_t left = act.length - p;
    switch (type) {
      case PushType::kString: {
        std::string s = ReadCString(act, p);
        I::Push(a, Value::Str(a.vm.Intern(MovieText(a, std::move(s)))));
        break;
      }
      case PushType::kFloat: {
        if (left < 4) return;
        uint32_t u = Le32(act.data + p);
        float f;
        std::memcpy(&f, &u, 4);
        p += 4;
        I::Push(a, Value::Number(f));
        break;
      }
      case PushType::kNull: I::Push(a, Value::Null()); break;
      case PushType::kUndefined: I::Push(a, Value()); break;
      case PushType::kRegister: {
        if (left < 1) return;
        uint8_t r = act.data[p++];
        Value* reg = Register(a, r);
        // A register that does not exist pushes undefined, so the stack still gets one value for
        // each entry.
        I::Push(a, reg ? *reg : Value());
        break;
      }
      case PushType::kBool: {
        if (left < 1) return;
        I::Push(a, Value::Bool(act.data[p++] != 0));
        break;
      }
      case PushType::kDouble: {
        if (left < 8) return;
        // The high word comes first.
        uint64_t u = (static_cast<uint64_t>(Le32(act.data + p)) << 32) | Le32(act.data + p + 4);
        double d;
        std::memcpy(&d, &u, 8);
        p += 8;
        I::Push(a, Value::Number(d));
        break;
      }
      case PushType::kInt: {
        if (left < 4) return;
        // The cast makes the number signed: FF FF FF FF is -1, not 4294967295.
        I::Push(a, Value::Number(static_cast<int32_t>(Le32(act.data + p))));
        p += 4;
        break;
      }
      case PushType::kConstant8:
      case PushType::kConstant16: {
        size_t need = type == PushType::kConstant8 ? 1 : 2;
        if (left < need) return;
        uint16_t i = need == 1 ? act.data[p] : static_cast<uint16_t>(act.data[p] | (act.data[p + 1] << 8));
        p += need;
        // With no pool, or an index past its end, the entry pushes undefined rather than nothing.
        if (a.pool && i < a.pool->strings.size()) I::Push(a, Value::Str(a.pool->strings[i]));
        else I::Push(a, Value());
        break;
      }
      default: return;  // unknown type: the rest cannot be read
    }
  }
}

void OpPop(Activation& a, const Action&) { I::Pop(a); }

void OpDuplicate(Activation& a, const Action&) {
  Value v = I::Pop(a);
  I::Push(a, v);
  I::Push(a, v);
}

void OpSwap(Activation& a, const Action&) {
  Value x = I::Pop(a);
  Value y = I::Pop(a);
  // The old top goes back first and so ends up below: with y under x, the stack becomes x under y.
  I::Push(a, x);
  I::Push(a, y);
}

void OpStoreRegister(Activation& a, const Action& act) {
  if (act.length < 1) return;
  uint8_t r = act.data[0];
  auto& st = a.vm.stack;
  // The top value is read but not popped, so it stays for the next action. If this activation has
  // nothing of its own on the stack, undefined is stored.
  Value v = st.size() > a.stackBase ? st.back() : Value();
  if (Value* reg = Register(a, r)) *reg = v;
}

void OpConstantPool(Activation& a, const Action& act) {
  if (act.length < 2) return;
  uint16_t n = static_cast<uint16_t>(act.data[0] | (act.data[1] << 8));
  // A new pool is made each time instead of refilling the current one, because functions already
  // defined hold a pointer to theirs.
  auto* pool = a.vm.heap().New<ConstantPool>();
  size_t p = 2;
  // A pool cut short ends up with fewer than n strings, which is why OpPush checks an index
  // against the pool's real size.
  for (uint16_t i = 0; i < n && p < act.length; ++i)
    pool->strings.push_back(a.vm.Intern(MovieText(a, ReadCString(act, p))));
  a.pool = pool;
}

}  // namespace

// Enters the stack handlers in t under their action codes.
void RegisterStackOps(Interpreter::Handler* t) {
  auto set = [&](ActionCode c, Interpreter::Handler h) { t[static_cast<uint8_t>(c)] = h; };
  set(ActionCode::kPush, OpPush);
  set(ActionCode::kPop, OpPop);
  set(ActionCode::kPushDuplicate, OpDuplicate);
  set(ActionCode::kStackSwap, OpSwap);
  set(ActionCode::kStoreRegister, OpStoreRegister);
  set(ActionCode::kConstantPool, OpConstantPool);
}

}  // namespace lumadex::swf::avm1
