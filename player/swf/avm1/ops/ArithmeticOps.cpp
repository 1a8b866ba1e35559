// Arithmetic, comparison, logic, bit operations and the string actions of SWF 4, with the
// result types each version gives (numbers 1/0 before SWF 5, booleans after).
#include <chrono>
#include <cmath>
#include <limits>
#include <random>

#include "player/swf/avm1/Interpreter.h"
#include "player/swf/avm1/Text.h"
#include "player/swf/display/Runtime.h"
#include "player/swf/format/ActionCode.h"

namespace lumadex::swf::avm1 {

namespace {

using I = Interpreter;

// SWF 4 gives 1 and 0 for truth; later versions booleans.
Value Truth(const Activation& a, bool b) { return a.version < 5 ? Value::Number(b ? 1 : 0) : Value::Bool(b); }

double PopNumber(Activation& a) { return a.vm.ToNumber(I::Pop(a)); }

// Both operands leave the stack first; the left one converts first (valueOf order).
void PopNumbers(Activation& a, double& x, double& y) {
  // For the pushes 7 then 2, y takes 2 and x takes 7, so a subtraction gives 5. Popping both
  // before converting matters because a conversion may run script code.
  Value vy = I::Pop(a);
  Value vx = I::Pop(a);
  x = a.vm.ToNumber(vx);
  y = a.vm.ToNumber(vy);
}

void PopStrings(Activation& a, std::string& x, std::string& y) {
  Value vy = I::Pop(a);
  Value vx = I::Pop(a);
  // The same order as PopNumbers: the left operand, which lies deeper, converts first.
  x = a.vm.ToString(vx);
  y = a.vm.ToString(vy);
}

template <class F>
void Binary(Activation& a, F f) {
  // The callback gets the operands in source order, x being the one pushed first.
  double x, y;
  PopNumbers(a, x, y);
  I::Push(a, Value::Number(f(x, y)));
}

void OpAdd(Activation& a, const Action&) { Binary(a, [](double x, double y) { return x + y; }); }
void OpSubtract(Activation& a, const Action&) { Binary(a, [](double x, double y) { return x - y; }); }
void OpMultiply(Activation& a, const Action&) { Binary(a, [](double x, double y) { return x * y; }); }

void OpDivide(Activation& a, const Action&) {
  double x, y;
  PopNumbers(a, x, y);
  // SWF 4 players answered a division by zero with an error text.
  if (y == 0 && a.version < 5) {
    I::Push(a, a.vm.Str("#ERROR#"));
    return;
  }
  // From SWF 5 on, floating-point rules apply: 1/0 is Infinity and 0/0 is NaN.
  I::Push(a, Value::Number(x / y));
}

void OpModulo(Activation& a, const Action&) {
  double x, y;
  PopNumbers(a, x, y);
  // fmod takes the sign of the left operand, so -7 and 3 give -1. A zero divisor gives NaN.
  I::Push(a, Value::Number(std::fmod(x, y)));
}

void OpEquals(Activation& a, const Action&) {
  double x, y;
  PopNumbers(a, x, y);
  // Both sides are compared as numbers, and a NaN on either side makes the result false.
  I::Push(a, Truth(a, x == y));
}

void OpLess(Activation& a, const Action&) {
  double x, y;
  PopNumbers(a, x, y);
  I::Push(a, Truth(a, x < y));
}

void OpAnd(Activation& a, const Action&) {
  Value vy = I::Pop(a);
  Value vx = I::Pop(a);
  // Both operands are already computed and on the stack, so nothing is short-circuited here. The
  // result is a truth value, not one of the operands.
  bool x = a.vm.ToBool(vx), y = a.vm.ToBool(vy);
  I::Push(a, Truth(a, x && y));
}

void OpOr(Activation& a, const Action&) {
  Value vy = I::Pop(a);
  Value vx = I::Pop(a);
  bool x = a.vm.ToBool(vx), y = a.vm.ToBool(vy);
  I::Push(a, Truth(a, x || y));
}

void OpNot(Activation& a, const Action&) { I::Push(a, Truth(a, !a.vm.ToBool(I::Pop(a)))); }

void OpStringEquals(Activation& a, const Action&) {
  std::string x, y;
  PopStrings(a, x, y);
  I::Push(a, Truth(a, x == y));
}

void OpStringLess(Activation& a, const Action&) {
  std::string x, y;
  PopStrings(a, x, y);
  // Compares byte by byte with no regard to language or case, so "Z" comes before "a".
  I::Push(a, Truth(a, x < y));
}

void OpStringGreater(Activation& a, const Action&) {
  std::string x, y;
  PopStrings(a, x, y);
  I::Push(a, Truth(a, x > y));
}

void OpStringAdd(Activation& a, const Action&) {
  std::string x, y;
  PopStrings(a, x, y);
  // Charged by length, so a script that keeps doubling a string pays for the copying: 6400 bytes
  // cost 100.
  a.vm.Charge((x.size() + y.size()) / 64);
  I::Push(a, a.vm.Str(x + y));
}

void OpStringLength(Activation& a, const Action&) {
  std::string s = a.vm.ToString(I::Pop(a));
  // Counts UTF-16 units, not bytes; a character outside the basic plane counts as two.
  I::Push(a, Value::Number(static_cast<double>(Utf16Length(s))));
}

// StringExtract: 1-based index and a count, in characters.
void OpStringExtract(Activation& a, const Action&) {
  // The count was pushed last, so it comes off first, then the index, then the string.
  double count = PopNumber(a);
  double index = PopNumber(a);
  std::string s = a.vm.ToString(I::Pop(a));
  std::u16string w = ToUtf16(s);
  // Turns the 1-based index into an offset: "hello" with index 2 and count 3 gives from 1 and n 3,
  // which is "ell". Index 0 is raised to the start below.
  int64_t from = std::isnan(index) ? 0 : static_cast<int64_t>(index) - 1;
  int64_t n = std::isnan(count) ? 0 : static_cast<int64_t>(count);
  if (from < 0) from = 0;
  // A negative count, or one that runs past the end, means the rest of the string: "hello" with
  // index 2 and count -1 gives n = 5 - 1 = 4, "ello".
  if (n < 0 || from + n > static_cast<int64_t>(w.size())) n = static_cast<int64_t>(w.size()) - from;
  // Has to come before substr, which throws when the offset lies past the end. A count of 0 or NaN
  // also ends here with an empty string.
  if (from >= static_cast<int64_t>(w.size()) || n <= 0) {
    I::Push(a, Value::Str(a.vm.Empty()));
    return;
  }
  I::Push(a, a.vm.Str(FromUtf16(w.substr(static_cast<size_t>(from), static_cast<size_t>(n)))));
}

void OpToInteger(Activation& a, const Action&) {
  double d = PopNumber(a);
  // Rounds toward zero, so -2.7 becomes -2. NaN becomes 0.
  I::Push(a, Value::Number(std::isnan(d) ? 0 : std::trunc(d)));
}

void OpCharToAscii(Activation& a, const Action&) {
  std::string s = a.vm.ToString(I::Pop(a));
  std::u16string w = ToUtf16(s);
  // Gives the first UTF-16 unit; an empty string has none and gives NaN.
  I::Push(a, w.empty() ? Value::Number(std::numeric_limits<double>::quiet_NaN()) : Value::Number(w[0]));
}

void OpAsciiToChar(Activation& a, const Action&) {
  double d = PopNumber(a);
  // Just the low 16 bits count, so 65601 (65536 + 65) gives "A". Code 0, and with it 65536, gives
  // an empty string.
  uint32_t c = static_cast<uint32_t>(Vm::ToInt32(d)) & 0xFFFF;
  if (c == 0) {
    I::Push(a, Value::Str(a.vm.Empty()));
    return;
  }
  std::u16string w(1, static_cast<char16_t>(c));
  I::Push(a, a.vm.Str(FromUtf16(w)));
}

void OpRandom(Activation& a, const Action&) {
  double max = PopNumber(a);
  int32_t m = Vm::ToInt32(max);
  // Ends here before the remainder, which would divide by zero for a limit of 0.
  if (m <= 0) {
    I::Push(a, Value::Number(0));
    return;
  }
  // The result runs from 0 to m - 1: a limit of 10 gives 0 to 9.
  I::Push(a, Value::Number(static_cast<double>(a.rt.Random() % static_cast<uint32_t>(m))));
}

void OpGetTime(Activation& a, const Action&) { I::Push(a, Value::Number(std::floor(a.vm.host().TimerMs()))); }

void OpAdd2(Activation& a, const Action&) {
  Value y = I::Pop(a);
  Value x = I::Pop(a);
  // Whether to join or add is decided on the primitives, not on the operands themselves: "1" and 2
  // give "12", while 1 and 2 give 3. The later steps use px and py, so an object's valueOf is not
  // run a second time.
  Value px = a.vm.ToPrimitive(x), py = a.vm.ToPrimitive(y);
  if (px.IsString() || py.IsString()) {
    std::string s = a.vm.ToString(px);
    s += a.vm.ToString(py);
    a.vm.Charge(s.size() / 64);
    I::Push(a, a.vm.Str(std::move(s)));
    return;
  }
  I::Push(a, Value::Number(a.vm.ToNumber(px) + a.vm.ToNumber(py)));
}

void OpLess2(Activation& a, const Action&) {
  Value y = I::Pop(a);
  Value x = I::Pop(a);
  // LessThan's own result is pushed unchanged, without passing through Truth.
  I::Push(a, a.vm.LessThan(x, y));
}

void OpGreater(Activation& a, const Action&) {
  Value y = I::Pop(a);
  Value x = I::Pop(a);
  // x > y is worked out as y < x, so the operands go in swapped.
  I::Push(a, a.vm.LessThan(y, x));
}

void OpEquals2(Activation& a, const Action&) {
  Value y = I::Pop(a);
  Value x = I::Pop(a);
  // A boolean in all versions, unlike OpEquals, whose result depends on the version.
  I::Push(a, Value::Bool(a.vm.Equals(x, y)));
}

void OpStrictEquals(Activation& a, const Action&) {
  Value y = I::Pop(a);
  Value x = I::Pop(a);
  I::Push(a, Value::Bool(Vm::StrictEquals(x, y)));
}

void OpIncrement(Activation& a, const Action&) { I::Push(a, Value::Number(PopNumber(a) + 1)); }
void OpDecrement(Activation& a, const Action&) { I::Push(a, Value::Number(PopNumber(a) - 1)); }

template <class F>
void Bits(Activation& a, F f) {
  // Each operand converts as it is popped, so here the right one converts first. Both become
  // 32-bit integers before the callback sees them.
  int32_t y = a.vm.ToInt32(I::Pop(a));
  int32_t x = a.vm.ToInt32(I::Pop(a));
  I::Push(a, Value::Number(f(x, y)));
}

void OpBitAnd(Activation& a, const Action&) { Bits(a, [](int32_t x, int32_t y) { return static_cast<double>(x & y); }); }
void OpBitOr(Activation& a, const Action&) { Bits(a, [](int32_t x, int32_t y) { return static_cast<double>(x | y); }); }
void OpBitXor(Activation& a, const Action&) { Bits(a, [](int32_t x, int32_t y) { return static_cast<double>(x ^ y); }); }
void OpBitLShift(Activation& a, const Action&) {
  // Shifts as unsigned, so bits may move into the sign position, and then reads the result as
  // signed: 1 << 31 gives -2147483648. The mask keeps the count in 0 to 31, so 33 shifts by 1.
  Bits(a, [](int32_t x, int32_t y) { return static_cast<double>(static_cast<int32_t>(static_cast<uint32_t>(x) << (y & 31))); });
}
void OpBitRShift(Activation& a, const Action&) {
  // The sign is kept: -8 >> 1 gives -4.
  Bits(a, [](int32_t x, int32_t y) { return static_cast<double>(x >> (y & 31)); });
}
void OpBitURShift(Activation& a, const Action&) {
  // The result stays unsigned, so -1 >>> 0 gives 4294967295, which a double holds exactly.
  Bits(a, [](int32_t x, int32_t y) { return static_cast<double>(static_cast<uint32_t>(x) >> (y & 31)); });
}

void OpToNumber(Activation& a, const Action&) { I::Push(a, Value::Number(PopNumber(a))); }
void OpToString(Activation& a, const Action&) { I::Push(a, a.vm.ToStringValue(I::Pop(a))); }

}  // namespace

void RegisterArithmeticOps(Interpreter::Handler* t) {
  // The table is indexed by the action's byte code. The Mb actions share the handlers of the plain
  // ones, since those already work in UTF-16 units and not in bytes.
  auto set = [&](ActionCode c, Interpreter::Handler h) { t[static_cast<uint8_t>(c)] = h; };
  set(ActionCode::kAdd, OpAdd);
  set(ActionCode::kSubtract, OpSubtract);
  set(ActionCode::kMultiply, OpMultiply);
  set(ActionCode::kDivide, OpDivide);
  set(ActionCode::kModulo, OpModulo);
  set(ActionCode::kEquals, OpEquals);
  set(ActionCode::kLess, OpLess);
  set(ActionCode::kAnd, OpAnd);
  set(ActionCode::kOr, OpOr);
  set(ActionCode::kNot, OpNot);
  set(ActionCode::kStringEquals, OpStringEquals);
  set(ActionCode::kStringLess, OpStringLess);
  set(ActionCode::kStringGreater, OpStringGreater);
  set(ActionCode::kStringAdd, OpStringAdd);
  set(ActionCode::kStringLength, OpStringLength);
  set(ActionCode::kMbStringLength, OpStringLength);
  set(ActionCode::kStringExtract, OpStringExtract);
  set(ActionCode::kMbStringExtract, OpStringExtract);
  set(ActionCode::kToInteger, OpToInteger);
  set(ActionCode::kCharToAscii, OpCharToAscii);
  set(ActionCode::kMbCharToAscii, OpCharToAscii);
  set(ActionCode::kAsciiToChar, OpAsciiToChar);
  set(ActionCode::kMbAsciiToChar, OpAsciiToChar);
  set(ActionCode::kRandomNumber, OpRandom);
  set(ActionCode::kGetTime, OpGetTime);
  set(ActionCode::kAdd2, OpAdd2);
  set(ActionCode::kLess2, OpLess2);
  set(ActionCode::kGreater, OpGreater);
  set(ActionCode::kEquals2, OpEquals2);
  set(ActionCode::kStrictEquals, OpStrictEquals);
  set(ActionCode::kIncrement, OpIncrement);
  set(ActionCode::kDecrement, OpDecrement);
  set(ActionCode::kBitAnd, OpBitAnd);
  set(ActionCode::kBitOr, OpBitOr);
  set(ActionCode::kBitXor, OpBitXor);
  set(ActionCode::kBitLShift, OpBitLShift);
  set(ActionCode::kBitRShift, OpBitRShift);
  set(ActionCode::kBitURShift, OpBitURShift);
  set(ActionCode::kToNumber, OpToNumber);
  set(ActionCode::kToString, OpToString);
}

}  // namespace lumadex::swf::avm1
