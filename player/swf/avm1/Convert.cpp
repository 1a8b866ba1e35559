// Conversions between values and the comparisons built on them, as Flash Player does them
// for each SWF version.
#include <cmath>
#include <cstdio>
#include <cstring>
#include <limits>

#include "player/swf/avm1/ArrayObject.h"
#include "player/swf/avm1/Text.h"
#include "player/swf/avm1/Vm.h"

namespace lumadex::swf::avm1 {

namespace {

bool IsSpace(char c) { return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v'; }

}  // namespace

const std::string& Value::AsString() const {
  static const std::string kEmpty;
  return type == kString ? s->str() : kEmpty;
}

void Value::Trace(Tracer& t) const {
  if (type == kString) t.Mark(s);
  else if (type == kObject) t.Mark(o);
}

int32_t Vm::ToInt32(double d) {
  if (!std::isfinite(d)) return 0;
  if (d >= -2147483648.0 && d <= 2147483647.0) return static_cast<int32_t>(d);
  double m = std::fmod(std::trunc(d), 4294967296.0);
  if (m < 0) m += 4294967296.0;
  return static_cast<int32_t>(static_cast<uint32_t>(m));
}

// Fifteen significant digits; exponent form below 1e-5 and from 1e15 on.
std::string Vm::NumberToString(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d > 0 ? "Infinity" : "-Infinity";
  if (d == 0) return "0";
  if (d == std::trunc(d) && std::fabs(d) < 1e15) {
    char buf[32];
    std::snprintf(buf, sizeof buf, "%.0f", d);
    return buf;
  }
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.14e", d);
  if (std::isinf(std::strtod(buf, nullptr))) {
    // Rounded up past the largest double (Number.MAX_VALUE): Flash prints the digits cut
    // off instead.
    std::snprintf(buf, sizeof buf, "%.15e", d);
    char* e = std::strchr(buf, 'e');
    std::memmove(e - 1, e, std::strlen(e) + 1);
  }
  // buf: [-]d.dddddddddddddde[+-]XX
  const char* p = buf;
  bool neg = *p == '-';
  if (neg) ++p;
  std::string digits;
  digits += p[0];
  const char* q = p + 2;
  while (*q && *q != 'e') digits += *q++;
  int exp = std::atoi(q + 1);
  while (digits.size() > 1 && digits.back() == '0') digits.pop_back();
  std::string out = neg ? "-" : "";
  if (exp < -5 || exp >= 15) {
    out += digits[0];
    if (digits.size() > 1) out += "." + digits.substr(1);
    out += exp < 0 ? "e-" : "e+";
    out += std::to_string(std::abs(exp));
    return out;
  }
  if (exp < 0) {
    out += "0.";
    out.append(static_cast<size_t>(-exp - 1), '0');
    out += digits;
    return out;
  }
  size_t intDigits = static_cast<size_t>(exp) + 1;
  if (digits.size() <= intDigits) {
    out += digits;
    out.append(intDigits - digits.size(), '0');
  } else {
    out += digits.substr(0, intDigits) + "." + digits.substr(intDigits);
  }
  return out;
}

// Flash's string-to-number: leading white space skipped, "0x" hexadecimal, a leading zero
// with octal digits only (and no white space before) is octal, otherwise a decimal with an optional exponent; any
// other text makes NaN.
double Vm::StringToNumber(std::string_view s, int swfVersion) {
  size_t i = 0;
  while (i < s.size() && IsSpace(s[i])) ++i;
  if (swfVersion < 5) {
    // SWF 4 reads the number the text starts with, and 0 when there is none.
    size_t k = i;
    if (k < s.size() && (s[k] == '+' || s[k] == '-')) ++k;
    size_t digits = k;
    while (k < s.size() && s[k] >= '0' && s[k] <= '9') ++k;
    if (k < s.size() && s[k] == '.') {
      ++k;
      while (k < s.size() && s[k] >= '0' && s[k] <= '9') ++k;
    }
    if (k == digits || (k == digits + 1 && s[digits] == '.')) return 0.0;
    if (k < s.size() && (s[k] == 'e' || s[k] == 'E')) {
      size_t e = k + 1;
      if (e < s.size() && (s[e] == '+' || s[e] == '-')) ++e;
      size_t ed = e;
      while (e < s.size() && s[e] >= '0' && s[e] <= '9') ++e;
      if (e > ed) k = e;
    }
    return std::strtod(std::string(s.substr(i, k - i)).c_str(), nullptr);
  }
  if (i == s.size()) return std::numeric_limits<double>::quiet_NaN();
  std::string_view t = s.substr(i);
  if (swfVersion >= 6 && t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
    // A sign may follow the "0x" ("0x-10" is -16).
    size_t k = 2;
    bool negative = false;
    if (t[k] == '-' || t[k] == '+') negative = t[k++] == '-';
    if (k == t.size()) return std::numeric_limits<double>::quiet_NaN();
    uint64_t v = 0;
    for (; k < t.size(); ++k) {
      char c = t[k];
      int d = (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1;
      if (d < 0) return std::numeric_limits<double>::quiet_NaN();
      v = (v << 4) | static_cast<uint64_t>(d);
    }
    double r = static_cast<double>(static_cast<int32_t>(static_cast<uint32_t>(v)));
    return negative ? -r : r;
  }
  // Octal only when nothing precedes the number (" 010" is ten).
  if (swfVersion >= 6 && i == 0 && t.size() > 1 &&
      (t[0] == '0' || ((t[0] == '-' || t[0] == '+') && t.size() > 2 && t[1] == '0'))) {
    size_t k = t[0] == '0' ? 1 : 2;
    bool octal = true;
    for (size_t m = k; m < t.size(); ++m)
      if (t[m] < '0' || t[m] > '7') octal = false;
    if (octal) {
      int64_t v = 0;
      for (size_t m = k; m < t.size(); ++m) v = (v * 8 + (t[m] - '0')) & 0xFFFFFFFF;
      double r = static_cast<double>(static_cast<int32_t>(static_cast<uint32_t>(v)));
      return t[0] == '-' ? -r : r;
    }
  }
  size_t k = 0;
  if (k < t.size() && (t[k] == '+' || t[k] == '-')) ++k;
  size_t digitsStart = k;
  bool any = false;
  while (k < t.size() && t[k] >= '0' && t[k] <= '9') ++k, any = true;
  if (k < t.size() && t[k] == '.') {
    ++k;
    while (k < t.size() && t[k] >= '0' && t[k] <= '9') ++k, any = true;
  }
  if (!any) return std::numeric_limits<double>::quiet_NaN();
  if (k < t.size() && (t[k] == 'e' || t[k] == 'E')) {
    size_t e = k + 1;
    if (e < t.size() && (t[e] == '+' || t[e] == '-')) ++e;
    size_t ed = e;
    while (e < t.size() && t[e] >= '0' && t[e] <= '9') ++e;
    if (e > ed) k = e;
  }
  if (k != t.size()) return std::numeric_limits<double>::quiet_NaN();
  (void)digitsStart;
  std::string num(t.substr(0, k));
  return std::strtod(num.c_str(), nullptr);
}

double Vm::ToNumber(const Value& v) {
  switch (v.type) {
    case Value::kUndefined:
    case Value::kNull: return Version() >= 7 ? std::numeric_limits<double>::quiet_NaN() : 0.0;
    case Value::kBool: return v.b ? 1 : 0;
    case Value::kNumber: return v.n;
    case Value::kString: return StringToNumber(v.s->str(), Version());
    case Value::kObject: {
      Value p = ToPrimitive(v);
      // An object that stays one is NaN (0 to SWF 4, which reads no number in it).
      if (p.IsObject()) return Version() < 5 ? 0.0 : std::numeric_limits<double>::quiet_NaN();
      return ToNumber(p);
    }
  }
  return 0;
}

bool Vm::ToBool(const Value& v) {
  switch (v.type) {
    case Value::kUndefined:
    case Value::kNull: return false;
    case Value::kBool: return v.b;
    case Value::kNumber: return v.n != 0 && !std::isnan(v.n);
    case Value::kString: {
      if (Version() >= 7) return !v.s->str().empty();
      double d = StringToNumber(v.s->str(), Version());
      return d != 0 && !std::isnan(d);
    }
    case Value::kObject: return true;
  }
  return false;
}

// Flash asks one method only: valueOf, or toString for a string hint (which + and ==
// give dates). A
// method that gives an object leaves the object itself, and a missing one gives
// undefined; neither falls back to the other method.
Value Vm::ToPrimitive(const Value& v, bool stringHint) {
  if (!v.IsObject()) return v;
  Object* o = v.o;
  Value fn = GetProperty(o, stringHint ? "toString" : "valueOf");
  if (!fn.IsObject() || fn.o->Kind() != ObjectKind::kFunction) return Value();
  conversionCall = true;
  Value r = Call(fn, v, Args(), nullptr);
  conversionCall = false;
  if (Throwing()) return Value();
  return r.IsObject() ? v : r;
}

std::string Vm::ToString(const Value& v) {
  switch (v.type) {
    case Value::kUndefined: return Version() >= 7 ? "undefined" : "";
    case Value::kNull: return "null";
    case Value::kBool: return Version() < 5 ? (v.b ? "1" : "0") : (v.b ? "true" : "false");
    case Value::kNumber: return NumberToString(v.n);
    case Value::kString: return v.s->str();
    case Value::kObject: {
      Object* o = v.o;
      // `super` itself has no text of its own.
      if (o->Kind() == ObjectKind::kSuper) return "[type Object]";
      std::string special;
      if (o->StringValue(*this, special)) return special;
      Value fn = GetProperty(o, "toString");
      if (fn.IsObject() && fn.o->Kind() == ObjectKind::kFunction) {
        conversionCall = true;
        Value r = Call(fn, v, Args(), nullptr);
        conversionCall = false;
        if (Throwing()) return "";
        // A toString that gives no text leaves the object's type name.
        if (r.IsString()) return r.s->str();
        return o->Kind() == ObjectKind::kFunction ? "[type Function]" : "[type Object]";
      }
      return o->Kind() == ObjectKind::kFunction ? "[type Function]" : "[type Object]";
    }
  }
  return "";
}

Value Vm::ToStringValue(const Value& v) {
  if (v.IsString()) return v;
  return Str(ToString(v));
}

std::string Vm::TypeOf(const Value& v) {
  switch (v.type) {
    case Value::kUndefined: return "undefined";
    case Value::kNull: return "null";
    case Value::kBool: return "boolean";
    case Value::kNumber: return "number";
    case Value::kString: return "string";
    case Value::kObject: return v.o->TypeName();
  }
  return "undefined";
}

bool Vm::StrictEquals(const Value& a, const Value& b) {
  if (a.type != b.type) return false;
  switch (a.type) {
    case Value::kUndefined:
    case Value::kNull: return true;
    case Value::kBool: return a.b == b.b;
    case Value::kNumber: return a.n == b.n || (std::isnan(a.n) && std::isnan(b.n));
    case Value::kString: return a.s == b.s || a.s->str() == b.s->str();
    case Value::kObject: return a.o == b.o;
  }
  return false;
}

namespace {
// + and == ask a date for its text (from SWF 6 on), other objects for their value.
bool PrefersText(Vm& vm, const Value& v) { return vm.Version() >= 6 && v.IsObject() && v.o->Kind() == ObjectKind::kDate; }
}  // namespace

bool Vm::Equals(const Value& a, const Value& b) {
  if (a.IsObject() && b.IsObject() && a.o != b.o && Version() <= 5) {
    // SWF 5 compares two different objects by their values: two boxed 1s are equal.
    Value pa = ToPrimitive(a);
    if (Throwing()) return false;
    Value pb = ToPrimitive(b);
    if (Throwing()) return false;
    if (pa.IsObject() && pb.IsObject()) return pa.o == pb.o;
    return Equals(pa, pb);
  }
  if (a.type == b.type) return StrictEquals(a, b);
  if (a.IsNullish() && b.IsNullish()) return true;
  // An object equals null or undefined only when it converts to one (a bare object).
  if (a.IsObject() && b.IsNullish()) return ToPrimitive(a).IsNullish();
  if (a.IsNullish() && b.IsObject()) return ToPrimitive(b).IsNullish();
  if (a.IsNullish() || b.IsNullish()) return false;
  if (a.IsNumber() && b.IsString()) return a.n == ToNumber(b);
  if (a.IsString() && b.IsNumber()) return ToNumber(a) == b.n;
  if (a.IsBool()) return Equals(Value::Number(a.b ? 1 : 0), b);
  if (b.IsBool()) return Equals(a, Value::Number(b.b ? 1 : 0));
  if ((a.IsNumber() || a.IsString()) && b.IsObject()) {
    Value p = ToPrimitive(b, PrefersText(*this, b));
    if (p.IsObject()) return false;
    return Equals(a, p);
  }
  if (a.IsObject() && (b.IsNumber() || b.IsString())) {
    Value p = ToPrimitive(a, PrefersText(*this, a));
    if (p.IsObject()) return false;
    return Equals(p, b);
  }
  return false;
}

Value Vm::LessThan(const Value& a, const Value& b) {
  // An operand that stays an object makes the comparison false at once (the right one
  // is then not converted); display objects compare as NaN instead.
  auto opaque = [](const Value& p) { return p.IsObject() && p.o->Kind() != ObjectKind::kDisplay; };
  Value pa = ToPrimitive(a);
  if (Throwing() || opaque(pa)) return Value::Bool(false);
  Value pb = ToPrimitive(b);
  if (Throwing() || opaque(pb)) return Value::Bool(false);
  if (pa.IsString() && pb.IsString()) return Value::Bool(CodePointLess(pa.s->str(), pb.s->str()));
  double x = ToNumber(pa), y = ToNumber(pb);
  if (std::isnan(x) || std::isnan(y)) return Value();
  return Value::Bool(x < y);
}

}  // namespace lumadex::swf::avm1
