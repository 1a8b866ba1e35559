/*
 * Interprets ActionScript 1 and 2 bytecode against a tree of clip instances. Run builds a Scope
 * for a clip's action block, and Exec decodes it one action at a time, passing values over an
 * operand stack that nested calls share. Names are looked up through GetVariable and SetVariable,
 * which hand dotted names and clip properties on to the member and property methods. Calls end in
 * CallFunction, which enters Exec again with a fresh Scope. Script errors raise nothing: failed
 * lookups and empty pops give undefined, and a malformed action ends its block.
 */
#include "player/swf/Avm1.h"

#include <cctype>

#include "base/Text.h"
#include "player/swf/Reader.h"

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <limits>
#include <random>

namespace lumadex::swf {

namespace {

// Each script call enters Exec again on the native stack, so endless script recursion would
// exhaust it. CallFunction answers a call beyond this depth with undefined and doesn't run it.
constexpr int kMaxCallDepth = 64;

// The order is fixed: an entry's position is the property number that GetProperty and SetProperty
// switch on and that actions 0x22 and 0x23 take from the stack. "_rotation", for example, must
// stay at 10.
const char* const kPropNames[] = {"_x",        "_y",          "_xscale",    "_yscale",  "_currentframe",
                                  "_totalframes", "_alpha",    "_visible",   "_width",   "_height",
                                  "_rotation", "_target",     "_framesloaded", "_name", "_droptarget",
                                  "_url",      "_highquality", "_focusrect", "_soundbuftime", "_quality",
                                  "_xmouse",   "_ymouse"};

constexpr auto EqualNoCase = &base::EqualsNoCase;

// ECMAScript ToInt32: NaN and infinities give 0, everything else wraps modulo 2^32.
int32_t ToInt32(double d) {
  if (!std::isfinite(d)) return 0;
  double m = std::fmod(std::trunc(d), 4294967296.0);
  // Brings the remainder into 0 to 2^32 - 1, so that the unsigned cast is defined. For -1 this
  // gives 4294967295, whose bits read as a signed value are -1 again.
  if (m < 0) m += 4294967296.0;
  return static_cast<int32_t>(static_cast<uint32_t>(m));
}

// Frame numbers and similar small integers: saturates instead of wrapping.
int ToIntClamped(double d) {
  if (std::isnan(d)) return 0;
  // The range is tested before the cast because converting a double that int can't hold is
  // undefined. Stopping at a billion also leaves callers room to add or subtract small amounts,
  // such as the 1 between script and internal frame numbers.
  if (d > 1e9) return 1000000000;
  if (d < -1e9) return -1000000000;
  return static_cast<int>(d);
}

// Seeded once, on first use, then shared by Math.random and the random number action 0x30.
std::mt19937& Rng() {
  static std::mt19937 rng(std::random_device{}());
  return rng;
}

std::shared_ptr<Object> MathObject() {
  static std::shared_ptr<Object> m = [] {
    auto o = std::make_shared<Object>();
    // This mark makes CallMethod send names such as "floor" to the built-in functions instead of
    // looking for a function among the properties. The constants below are ordinary properties and
    // are read through GetMember.
    o->native = Object::kMath;
    o->props["PI"] = Value::Num(3.141592653589793);
    o->props["E"] = Value::Num(2.718281828459045);
    o->props["SQRT2"] = Value::Num(1.4142135623730951);
    return o;
  }();
  return m;
}

// An array is an object whose elements sit under decimal string keys, with a numeric "length"
// beside them. Two items give the keys "0" and "1" and a length of 2. The rest of the code relies
// on "length" being kept in step, which SetMember does for later writes.
std::shared_ptr<Object> NewArray(std::vector<Value> items) {
  auto o = std::make_shared<Object>();
  o->native = Object::kArray;
  for (size_t i = 0; i < items.size(); ++i) o->props[std::to_string(i)] = std::move(items[i]);
  o->props["length"] = Value::Num(static_cast<double>(items.size()));
  return o;
}

}  // namespace

// Gives the property number of a name, whatever its case, or -1. Callers take -1 to mean an
// ordinary variable or member name.
int PropertyIndex(const std::string& name) {
  for (int i = 0; i < static_cast<int>(std::size(kPropNames)); ++i)
    if (EqualNoCase(name, kPropNames[i])) return i;
  return -1;
}

// ------------------------------------------------------------------ conversions

std::string Avm1::NumberToString(double d) {
  if (std::isnan(d)) return "NaN";
  if (std::isinf(d)) return d > 0 ? "Infinity" : "-Infinity";
  // Catches negative zero too, which the formats below would print as "-0".
  if (d == 0) return "0";
  char buf[40];
  // Whole numbers of this size are exact in a double and print in plain digits. From 1e15 on,
  // "%.15g" takes over and may use an exponent, as in "1e+15".
  if (d == std::trunc(d) && std::fabs(d) < 1e15) {
    std::snprintf(buf, sizeof buf, "%.0f", d);
    return buf;
  }
  std::snprintf(buf, sizeof buf, "%.15g", d);
  std::string s = buf;
  // Exponents print as "e-7", not "e-07".
  size_t e = s.find('e');
  if (e != std::string::npos && e + 2 < s.size() && s[e + 2] == '0') s.erase(e + 2, 1);
  return s;
}

// Collects names from the clip upwards, then writes them in reverse. The root has no parent and
// adds no name of its own. A clip b inside a gives "_level0.a.b", or "/a/b" with slashes; the root
// itself gives "_level0" or "/".
std::string Avm1::TargetPath(const Instance& i, bool slash) {
  std::vector<std::string> parts;
  for (const Instance* p = &i; p && p->parent; p = p->parent) parts.push_back(p->place.name);
  std::string out = slash ? "" : "_level0";
  for (auto it = parts.rbegin(); it != parts.rend(); ++it) out += (slash ? "/" : ".") + *it;
  if (slash && out.empty()) out = "/";
  return out;
}

std::string Avm1::ToString(const Value& v, int version) {
  switch (v.type) {
    case Value::kUndefined: return version >= 7 ? "undefined" : "";
    case Value::kNull: return "null";
    case Value::kBool: return v.num != 0 ? "true" : "false";
    case Value::kNumber: return NumberToString(v.num);
    case Value::kString: return v.str;
    case Value::kClip: {
      auto c = v.clip.lock();
      return c && !c->removed ? TargetPath(*c, false) : "";
    }
    case Value::kObject:
      // Elements are joined with commas, and a missing one leaves its place empty: length 3 with
      // only "0" and "2" set gives "x,,y". The length is a property a script can set to anything,
      // so the loop has a bound of its own.
      if (v.obj->native == Object::kArray) {
        std::string out;
        int n = ToIntClamped(ToNumber(v.obj->props["length"], version));
        for (int i = 0; i < n && i < 100000; ++i) {
          if (i) out += ",";
          auto it = v.obj->props.find(std::to_string(i));
          if (it != v.obj->props.end()) out += ToString(it->second, version);
        }
        return out;
      }
      return v.obj->function ? "[type Function]" : "[object Object]";
  }
  return "";
}

// The version decides what a failed conversion gives. Undefined and null count as 0 before version
// 7 and as NaN from 7 on; text that is no number gives 0 before version 5 and NaN from 5 on. Clips
// and objects are NaN in each version.
double Avm1::ToNumber(const Value& v, int version) {
  const double nan = std::numeric_limits<double>::quiet_NaN();
  switch (v.type) {
    case Value::kUndefined: return version >= 7 ? nan : 0;
    case Value::kNull: return version >= 7 ? nan : 0;
    case Value::kBool:
    case Value::kNumber: return v.num;
    case Value::kString: {
      const std::string& s = v.str;
      size_t a = s.find_first_not_of(" \t\r\n");
      if (a == std::string::npos) return version >= 5 ? nan : 0;
      std::string t = s.substr(a, s.find_last_not_of(" \t\r\n") - a + 1);
      // Hexadecimal needs at least one character after the prefix, so "0x1F" gives 31. A bare "0x"
      // goes on to strtod, which stops at the x, and it then fails the test for leftover text.
      if (t.size() > 2 && t[0] == '0' && (t[1] == 'x' || t[1] == 'X')) {
        char* end = nullptr;
        long long h = std::strtoll(t.c_str() + 2, &end, 16);
        return *end ? (version >= 5 ? nan : 0) : static_cast<double>(h);
      }
      char* end = nullptr;
      double d = std::strtod(t.c_str(), &end);
      // The whole trimmed text has to be a number. "12px" parses up to the p, leaves text over and
      // so counts as a failure, not as 12.
      if (end == t.c_str() || *end) return version >= 5 ? nan : 0;
      return d;
    }
    case Value::kClip:
    case Value::kObject: return nan;
  }
  return nan;
}

bool Avm1::ToBool(const Value& v, int version) {
  switch (v.type) {
    case Value::kUndefined:
    case Value::kNull: return false;
    case Value::kBool: return v.num != 0;
    case Value::kNumber: return !std::isnan(v.num) && v.num != 0;
    case Value::kString:
      // From version 7 on, text is true unless it is empty, so "0" and "false" are both true.
      // Earlier versions go by its numeric value, which makes "0" and "abc" false and "2" true.
      if (version >= 7) return !v.str.empty();
      {
        double d = ToNumber(v, version);
        return !std::isnan(d) && d != 0;
      }
    case Value::kClip: return !v.clip.expired();
    case Value::kObject: return true;
  }
  return false;
}

// ------------------------------------------------------------------ variables

Value Avm1::Pop() {
  // Taking from an empty stack is no error but gives undefined, which is why the action handlers
  // pop their operands without checking the height first.
  if (stack_.empty()) return {};
  Value v = std::move(stack_.back());
  stack_.pop_back();
  return v;
}

// Returns null when the target path didn't resolve, the clip has been removed or it has no
// timeline. Timeline actions test for this and then do nothing.
Instance* Avm1::TimelineOf(Scope& s) const {
  if (!s.target || s.target->removed || !s.target->IsTimeline()) return nullptr;
  return s.target;
}

// The clip that GetProperty and SetProperty address: a clip value, or a target path
// taken from the current target (the empty path is the current target itself).
Instance* Avm1::PropertyTarget(Scope& s, const Value& t) {
  // The pointer returned doesn't keep the clip alive, so callers use it at once and don't store
  // it.
  if (t.type == Value::kClip) return t.clip.lock().get();
  Instance* base = s.target ? s.target : s.base.get();
  std::string path = ToString(t, version_);
  return path.empty() ? base : rt_.ResolvePath(base, path);
}

Value Avm1::GetVariable(Scope& s, const std::string& name) {
  // With no current target, names are looked up from the clip the code belongs to.
  Instance* base = s.target ? s.target : s.base.get();
  size_t colon = name.rfind(':');
  // Slash syntax, "path:name": "/menu:score" reads score from the clip at /menu. The last colon
  // splits, so any earlier one stays in the path. Only the clip's own variables are searched here,
  // not its children or properties.
  if (colon != std::string::npos) {
    Instance* c = rt_.ResolvePath(base, name.substr(0, colon));
    if (!c) return {};
    auto it = c->vars.find(name.substr(colon + 1));
    return it == c->vars.end() ? Value{} : it->second;
  }
  // A slash without a colon names a clip, not a variable. This comes before the dot test, so a
  // path that holds dots as well is resolved as a path.
  if (name.find('/') != std::string::npos) {
    Instance* c = rt_.ResolvePath(base, name);
    return c ? Value::Clip(c->shared_from_this()) : Value{};
  }
  size_t dot = name.find('.');
  if (dot != std::string::npos) {
    // Only the first part gets the full lookup; each later one is a member of the value before it.
    // For "a.b.c", a is found as a variable or clip, then b in a, then c in b. An undefined value
    // on the way stays undefined to the end.
    Value v = GetVariable(s, name.substr(0, dot));
    size_t i = dot + 1;
    while (i <= name.size()) {
      size_t j = name.find('.', i);
      if (j == std::string::npos) j = name.size();
      v = GetMember(s, v, name.substr(i, j - i));
      i = j + 1;
    }
    return v;
  }
  // Code that isn't running as a method has no this value of its own and gets its base clip.
  if (name == "this") return s.thisValue.type != Value::kUndefined ? s.thisValue : Value::Clip(s.base);
  if (EqualNoCase(name, "_root") || EqualNoCase(name, "_level0")) return Value::Clip(rt_.rootPtr());
  if (EqualNoCase(name, "_parent"))
    return base && base->parent ? Value::Clip(base->parent->shared_from_this()) : Value{};
  if (name == "Math") return Value::Obj(MathObject());
  // Locals come before the clip's own names, so parameters and local variables hide clip variables
  // of the same name.
  if (s.locals) {
    auto it = s.locals->find(name);
    if (it != s.locals->end()) return it->second;
  }
  // Within a clip, variables hide children and children hide built-in properties. GetMember
  // searches a clip in another order: child, property, then variable.
  if (base) {
    auto it = base->vars.find(name);
    if (it != base->vars.end()) return it->second;
    if (Instance* c = base->ChildByName(name)) return Value::Clip(c->shared_from_this());
    int p = PropertyIndex(name);
    if (p >= 0) return GetProperty(base, p);
  }
  // Globals come last, so any local or clip name hides them.
  auto g = rt_.globals.find(name);
  return g == rt_.globals.end() ? Value{} : g->second;
}

void Avm1::SetVariable(Scope& s, const std::string& name, Value v) {
  Instance* base = s.target ? s.target : s.base.get();
  size_t colon = name.rfind(':');
  if (colon != std::string::npos) {
    // When the path leads to no clip, the value is dropped.
    if (Instance* c = rt_.ResolvePath(base, name.substr(0, colon))) c->vars[name.substr(colon + 1)] = std::move(v);
    return;
  }
  size_t dot = name.rfind('.');
  if (dot != std::string::npos) {
    // Splitting at the last dot leaves the owner in front: for "a.b.c", a.b is read and c is set
    // on it. An owner that is neither a clip nor an object makes SetMember drop the value.
    Value owner = GetVariable(s, name.substr(0, dot));
    SetMember(owner, name.substr(dot + 1), std::move(v));
    return;
  }
  if (s.locals) {
    auto it = s.locals->find(name);
    // Only a local that already exists is written here. Plain assignment to an unknown name inside
    // a function goes on to the clip; new locals come from actions 0x3C and 0x41, parameters and
    // named functions.
    if (it != s.locals->end()) {
      it->second = std::move(v);
      return;
    }
  }
  if (!base) return;
  // Property names come before variables, so assigning "_x" moves the clip and doesn't create a
  // variable that would then hide the property in GetVariable.
  int p = PropertyIndex(name);
  if (p >= 0) {
    SetProperty(base, p, v);
    return;
  }
  base->vars[name] = std::move(v);
}

// Turns the stored placement into script units. Positions are kept in twips, 20 to the pixel, so a
// tx of 150 reads as 7.5. Alpha is kept as a factor and read as a percentage, and frames are
// counted from 0 inside but from 1 in scripts.
Value Avm1::GetProperty(Instance* i, int index) {
  if (!i || i->removed) return {};
  const Matrix& m = i->place.matrix;
  switch (index) {
    case 0: return Value::Num(m.tx / 20.0);
    case 1: return Value::Num(m.ty / 20.0);
    // The scale is the length of the matrix axis, so rotation doesn't disturb it: a = 0 and b = 2
    // read as 200. As a length it can't be negative, even for a mirrored clip.
    case 2: return Value::Num(std::hypot(m.a, m.b) * 100);
    case 3: return Value::Num(std::hypot(m.c, m.d) * 100);
    case 4: return Value::Num(i->IsTimeline() ? i->frame + 1 : 1);
    case 5:
    case 12: return Value::Num(i->IsTimeline() ? i->TotalFrames() : 1);
    case 6: return Value::Num(i->place.cx.am * 100);
    case 7: return Value::Bool(i->place.visible);
    // The angle of the x axis in degrees, from -180 to 180: a = 0 and b = 1 give 90.
    case 10: return Value::Num(std::atan2(m.b, m.a) * 180 / 3.141592653589793);
    case 11: return Value::Str(TargetPath(*i, true));
    case 13: return Value::Str(i->place.name);
    case 16: return Value::Num(1);
    case 19: return Value::Str("HIGH");
    default: return {};
  }
}

void Avm1::SetProperty(Instance* i, int index, const Value& v) {
  // A clip without a parent is the root, whose properties scripts can't change.
  if (!i || i->removed || !i->parent) return;
  double d = ToNumber(v, version_);
  Matrix& m = i->place.matrix;
  // The numeric cases below ignore NaN and infinities, so a failed conversion leaves the old value
  // and doesn't spoil the matrix.
  auto finite = [](double x) { return std::isfinite(x); };
  switch (index) {
    case 0: if (finite(d)) m.tx = d * 20; break;
    case 1: if (finite(d)) m.ty = d * 20; break;
    case 2:
    case 3: {
      if (!finite(d)) break;
      double* p = index == 2 ? &m.a : &m.c;
      double* q = index == 2 ? &m.b : &m.d;
      double len = std::hypot(*p, *q);
      double want = d / 100;
      // Scaling stretches the existing axis and so keeps its direction. With a = 0, b = 2 and a
      // new _xscale of 50, the factor is 0.5 / 2 and b becomes 0.5. An axis shrunk to nothing has
      // no direction left, and dividing by its length would fail, so it restarts unrotated.
      if (len < 1e-9) {
        if (index == 2) { m.a = want; m.b = 0; } else { m.c = 0; m.d = want; }
      } else {
        *p *= want / len;
        *q *= want / len;
      }
      break;
    }
    case 6: if (finite(d)) i->place.cx.am = static_cast<float>(d / 100); break;
    case 7: i->place.visible = ToBool(v, version_); break;
    case 10: {
      if (!finite(d)) break;
      // The matrix is rebuilt from its two axis lengths and the new angle, so both scales survive
      // a rotation. Scales of 2 and 3 turned by 90 degrees give about a = 0, b = 2, c = -3, d = 0.
      double sx = std::hypot(m.a, m.b), sy = std::hypot(m.c, m.d);
      double r = d * 3.141592653589793 / 180;
      m.a = sx * std::cos(r);
      m.b = sx * std::sin(r);
      m.c = -sy * std::sin(r);
      m.d = sy * std::cos(r);
      break;
    }
    case 13: i->place.name = ToString(v, version_); break;
    default: break;
  }
}

Value Avm1::GetMember(Scope& s, const Value& obj, const std::string& name) {
  if (obj.type == Value::kClip) {
    auto c = obj.clip.lock();
    if (!c || c->removed) return {};
    // A child hides a property or variable of the same name here. CallMethod relies on this lookup
    // to find functions stored on a clip.
    if (Instance* child = c->ChildByName(name)) return Value::Clip(child->shared_from_this());
    int p = PropertyIndex(name);
    if (p >= 0) return GetProperty(c.get(), p);
    if (EqualNoCase(name, "_parent")) return c->parent ? Value::Clip(c->parent->shared_from_this()) : Value{};
    auto it = c->vars.find(name);
    return it == c->vars.end() ? Value{} : it->second;
  }
  if (obj.type == Value::kObject) {
    auto it = obj.obj->props.find(name);
    return it == obj.obj->props.end() ? Value{} : it->second;
  }
  // Strings are measured in bytes, as in actions 0x14 and 0x31. Other members of strings are
  // undefined here; their methods are handled in CallMethod.
  if (obj.type == Value::kString && name == "length") return Value::Num(static_cast<double>(obj.str.size()));
  return {};
}

void Avm1::SetMember(const Value& obj, const std::string& name, Value v) {
  if (obj.type == Value::kClip) {
    auto c = obj.clip.lock();
    if (!c || c->removed) return;
    int p = PropertyIndex(name);
    if (p >= 0) SetProperty(c.get(), p, v);
    else c->vars[name] = std::move(v);
  } else if (obj.type == Value::kObject) {
    auto& props = obj.obj->props;
    // Keeps "length" one past the highest index written: storing "5" in an array of length 2 makes
    // it 6. Only names that are wholly a number below the limit count, so "length" or "name" is
    // stored as it stands.
    if (obj.obj->native == Object::kArray) {
      char* end = nullptr;
      long idx = std::strtol(name.c_str(), &end, 10);
      if (!name.empty() && !*end && idx >= 0 && idx < 1000000) {
        double len = ToNumber(props["length"], version_);
        // Written as a negation so that a length that is NaN, for which each comparison is false,
        // is replaced as well.
        if (!(idx < len)) props["length"] = Value::Num(static_cast<double>(idx + 1));
      }
    }
    props[name] = std::move(v);
  }
}

// ------------------------------------------------------------------ calls

void Avm1::GotoValue(Scope& s, Instance* clip, const Value& frame, bool play, int bias) {
  // Text may be a label, a number or either one behind a path, as in "/menu:start", in which case
  // the path chooses the clip to move.
  if (frame.type == Value::kString) {
    std::string f = frame.str;
    size_t colon = f.rfind(':');
    if (colon != std::string::npos) {
      clip = rt_.ResolvePath(clip ? clip : s.base.get(), f.substr(0, colon));
      f = f.substr(colon + 1);
    }
    if (!clip || !clip->IsTimeline()) return;
    // The label is tried before the number, so a label named "5" wins over frame 5.
    int label = clip->timeline->FindLabel(f);
    if (label >= 0) {
      rt_.Goto(*clip, label, play);
      return;
    }
    double d = ToNumber(Value::Str(f), version_);
    if (std::isnan(d)) return;
    // Scripts count frames from 1 and Goto from 0. Frame 3 with a bias of 10 becomes 3 - 1 + 10 =
    // 12. The bias isn't added to a label.
    rt_.Goto(*clip, ToIntClamped(d) - 1 + bias, play);
    return;
  }
  if (!clip || !clip->IsTimeline()) return;
  double d = ToNumber(frame, version_);
  if (std::isnan(d)) return;
  rt_.Goto(*clip, ToIntClamped(d) - 1 + bias, play);
}

// The return value says whether the name was one of these methods, not whether it gave a result:
// most leave out undefined. Callers need the difference, because false sends CallMethod on to
// functions the script stored under that name.
bool Avm1::ClipMethod(Scope& s, Instance* clip, const std::string& name, std::vector<Value>& args, Value& out) {
  if (!clip || clip->removed) return false;
  auto arg = [&](size_t i) { return i < args.size() ? args[i] : Value{}; };
  if (EqualNoCase(name, "play")) clip->playing = true;
  else if (EqualNoCase(name, "stop")) clip->playing = false;
  else if (EqualNoCase(name, "gotoandplay")) GotoValue(s, clip, arg(0), true, 0);
  else if (EqualNoCase(name, "gotoandstop")) GotoValue(s, clip, arg(0), false, 0);
  else if (EqualNoCase(name, "nextframe")) rt_.Goto(*clip, clip->frame + 1, false);
  else if (EqualNoCase(name, "prevframe")) rt_.Goto(*clip, clip->frame - 1, false);
  else if (EqualNoCase(name, "getbytesloaded") || EqualNoCase(name, "getbytestotal")) out = Value::Num(1);
  else return false;
  return true;
}

Value Avm1::CallFunction(Scope& s, const Value& fnValue, const Value& thisValue, std::vector<Value>& args) {
  // Calling something that isn't a function gives undefined, and the caller carries on.
  if (fnValue.type != Value::kObject || !fnValue.obj->function) return {};
  if (s.depth + 1 > kMaxCallDepth) return {};
  const Function& fn = *fnValue.obj->function;
  std::unordered_map<std::string, Value> locals;
  Scope inner;
  // A function runs in the clip it was defined in, not the caller's. It holds that clip weakly, so
  // once the clip is gone the caller's base clip stands in.
  inner.base = fn.home.lock();
  if (!inner.base) inner.base = s.base;
  inner.target = inner.base.get();
  inner.thisValue = thisValue.type == Value::kUndefined ? Value::Clip(inner.base) : thisValue;
  inner.locals = &locals;
  // The constant pool as it was when the function was defined. The block may have replaced its own
  // pool since, and the indexes in the body refer to the old one.
  inner.pool = fn.pool;
  inner.code = fn.code;
  inner.depth = s.depth + 1;
  inner.regs.resize(fn.v2 ? std::max<size_t>(fn.registerCount, 1) : 4);
  auto argsArray = NewArray(args);
  if (fn.v2) {
    // Registers are filled from 1 upwards in this fixed order, with no gaps for flags that are
    // off. With 0x0001 and 0x0040 set, this goes to register 1 and the root to register 2. The
    // bytecode has these numbers built in, so even values given as undefined must take their
    // place.
    size_t r = 1;
    auto preload = [&](bool on, Value v) {
      if (on && r < inner.regs.size()) inner.regs[r++] = std::move(v);
    };
    preload(fn.flags & 0x0001, inner.thisValue);
    preload(fn.flags & 0x0004, Value::Obj(argsArray));
    preload(fn.flags & 0x0010, Value{});
    preload(fn.flags & 0x0040, Value::Clip(rt_.rootPtr()));
    preload(fn.flags & 0x0080,
            inner.base->parent ? Value::Clip(inner.base->parent->shared_from_this()) : Value{});
    preload(fn.flags & 0x0100, Value{});
    // This flag tells that the body doesn't use the arguments variable, so it isn't created.
    if (!(fn.flags & 0x0008)) locals["arguments"] = Value::Obj(argsArray);
  } else {
    locals["arguments"] = Value::Obj(argsArray);
  }
  for (size_t i = 0; i < fn.params.size(); ++i) {
    Value a = i < args.size() ? args[i] : Value{};
    // Register 0 stands for a parameter kept by name among the locals. Missing arguments become
    // undefined, and surplus ones are reachable only through the arguments array. This runs after
    // the preloading, so a parameter wins a register both would use.
    uint8_t reg = i < fn.paramRegisters.size() ? fn.paramRegisters[i] : 0;
    if (reg && reg < inner.regs.size()) inner.regs[reg] = std::move(a);
    else locals[fn.params[i]] = std::move(a);
  }
  // The operand stack is shared with the caller. Whatever the body leaves above this height is
  // dropped so that it isn't taken for the caller's operands. The minimum matters when the body
  // popped below the height: a plain resize would then add undefined values.
  size_t stackBase = stack_.size();
  Exec(inner, fn.start, fn.start + fn.size);
  stack_.resize(std::min(stack_.size(), stackBase));
  return inner.result;
}

Value Avm1::CallMethod(Scope& s, const Value& obj, const std::string& name, std::vector<Value>& args) {
  auto arg = [&](size_t i) { return i < args.size() ? ToNumber(args[i], version_) : std::nan(""); };
  // Without a method name, the value itself is the function to call.
  if (name.empty()) return CallFunction(s, obj, Value{}, args);
  if (obj.type == Value::kClip) {
    auto c = obj.clip.lock();
    Value out;
    // Built-in clip methods are tried before the clip's own functions, so a script can't replace
    // "play" here. CallNamed does it the other way round.
    if (c && ClipMethod(s, c.get(), name, args, out)) return out;
    Value fn = GetMember(s, obj, name);
    return CallFunction(s, fn, obj, args);
  }
  if (obj.type == Value::kObject && obj.obj->native == Object::kMath) {
    std::string n = name;
    // Lower case on both sides, so Math functions are found whatever their case. String methods
    // below are matched exactly.
    std::transform(n.begin(), n.end(), n.begin(), [](unsigned char ch) { return std::tolower(ch); });
    double a = arg(0), b = arg(1);
    if (n == "floor") return Value::Num(std::floor(a));
    if (n == "ceil") return Value::Num(std::ceil(a));
    // Halves go up, as ECMAScript has it: -2.5 becomes -2, where std::round would give -3.
    if (n == "round") return Value::Num(std::floor(a + 0.5));
    if (n == "abs") return Value::Num(std::fabs(a));
    if (n == "sqrt") return Value::Num(std::sqrt(a));
    if (n == "sin") return Value::Num(std::sin(a));
    if (n == "cos") return Value::Num(std::cos(a));
    if (n == "tan") return Value::Num(std::tan(a));
    if (n == "atan2") return Value::Num(std::atan2(a, b));
    if (n == "atan") return Value::Num(std::atan(a));
    if (n == "pow") return Value::Num(std::pow(a, b));
    if (n == "min") return Value::Num(std::fmin(a, b));
    if (n == "max") return Value::Num(std::fmax(a, b));
    if (n == "random") return Value::Num(std::uniform_real_distribution<double>(0, 1)(Rng()));
    return {};
  }
  if (obj.type == Value::kString) {
    const std::string& str = obj.str;
    int len = static_cast<int>(str.size());
    // Positions are held between 0 and the length, because std::string::substr throws for a start
    // past the end. A missing or non-numeric argument takes the default.
    auto idx = [&](size_t i, int def) {
      double d = arg(i);
      return std::isnan(d) ? def : std::clamp(ToIntClamped(d), 0, len);
    };
    if (name == "toUpperCase" || name == "toLowerCase") {
      std::string r = str;
      for (auto& ch : r) ch = static_cast<char>(name == "toUpperCase" ? std::toupper(static_cast<unsigned char>(ch))
                                                                     : std::tolower(static_cast<unsigned char>(ch)));
      return Value::Str(r);
    }
    if (name == "charAt") {
      int i = idx(0, 0);
      return Value::Str(i < len ? str.substr(static_cast<size_t>(i), 1) : "");
    }
    if (name == "substring") {
      int a0 = idx(0, 0), b0 = idx(1, len);
      // The ends may come in either order: substring(4, 1) of "hello" is read as 1 to 4 and gives
      // "ell".
      if (a0 > b0) std::swap(a0, b0);
      return Value::Str(str.substr(static_cast<size_t>(a0), static_cast<size_t>(b0 - a0)));
    }
    if (name == "substr") {
      int a0 = idx(0, 0);
      double n = arg(1);
      // The second argument is a count, not an end, and is cut to what is left: substr(3, 9) of
      // "hello" gives "lo".
      int count = std::isnan(n) ? len - a0 : std::clamp(ToIntClamped(n), 0, len - a0);
      return Value::Str(str.substr(static_cast<size_t>(a0), static_cast<size_t>(count)));
    }
    if (name == "indexOf") {
      size_t p = str.find(args.empty() ? "undefined" : ToString(args[0], version_));
      return Value::Num(p == std::string::npos ? -1 : static_cast<double>(p));
    }
    return {};
  }
  if (obj.type == Value::kObject) {
    if (obj.obj->native == Object::kArray && name == "push") {
      for (auto& a : args) {
        // The length is read again for each argument because SetMember has just raised it. Pushing
        // two values onto length 2 writes "2" and "3", and the new length, 4, is the result.
        int n = ToIntClamped(ToNumber(obj.obj->props["length"], version_));
        SetMember(obj, std::to_string(n), a);
      }
      return obj.obj->props["length"];
    }
    return CallFunction(s, GetMember(s, obj, name), obj, args);
  }
  return {};
}

Value Avm1::CallNamed(Scope& s, const std::string& name, std::vector<Value>& args) {
  // A function the script defined comes first and hides the built-in one of the same name.
  Value fn = GetVariable(s, name);
  if (fn.type == Value::kObject && fn.obj->function) return CallFunction(s, fn, Value{}, args);
  auto a0 = args.empty() ? Value{} : args[0];
  if (name == "Number") return Value::Num(ToNumber(a0, version_));
  if (name == "String") return Value::Str(ToString(a0, version_));
  if (name == "Boolean") return Value::Bool(ToBool(a0, version_));
  if (name == "isNaN") return Value::Bool(std::isnan(ToNumber(a0, version_)));
  if (name == "parseInt" || name == "int") {
    double d = ToNumber(a0.type == Value::kString ? Value::Str(a0.str.substr(0, a0.str.find_first_not_of("+-0123456789x"))) : a0, version_);
    return Value::Num(std::isnan(d) ? d : std::trunc(d));
  }
  if (name == "parseFloat") return Value::Num(ToNumber(a0, version_));
  Value out;
  // A bare play() or gotoAndStop(3) acts on the current target, which actions 0x8B and 0x20 can
  // change.
  if (ClipMethod(s, TimelineOf(s), name, args, out)) return out;
  return {};
}

// ------------------------------------------------------------------ the interpreter

void Avm1::Run(const std::shared_ptr<Instance>& clip, const ActionBlock& code) {
  if (!code || !clip) return;
  // Top-level code has no locals, so its definitions become variables of the clip. The scope holds
  // the clip itself, which keeps it alive while its script runs, even if the tree lets go of it.
  Scope s;
  s.base = clip;
  s.target = clip.get();
  s.code = code;
  s.regs.resize(4);
  Exec(s, 0, code->size());
}

// An action is one byte, and those from 0x80 up add a 16-bit little-endian length and that many
// bytes of operands. Handlers read their operands through r and move on by changing next. The
// range limits jumps too, so function and try bodies can be run as ranges of the same block.
void Avm1::Exec(Scope& s, size_t start, size_t end) {
  const std::vector<uint8_t>& block = *s.code;
  end = std::min(end, block.size());
  const uint8_t* code = block.data();
  size_t pc = start;
  while (pc < end && !s.returned) {
    if (rt_.instructionBudget == 0) return;  // runaway script: abandon it for this tick
    // Nested calls draw on the same count, so once it is used up the callers stop as well.
    --rt_.instructionBudget;
    uint8_t op = code[pc++];
    if (op == 0) break;
    size_t len = 0;
    if (op >= 0x80) {
      if (pc + 2 > end) break;
      len = code[pc] | (code[pc + 1] << 8);
      pc += 2;
      if (pc + len > end) break;  // corrupt action: stop here
    }
    const uint8_t* a = code + pc;
    // Set before the handler runs, so an action that is unknown or reads only part of its operands
    // can't put the decoder out of step.
    size_t next = pc + len;
    Reader r(a, len);
    switch (op) {
      // -------------------------------------------------- timeline
      case 0x04: if (Instance* t = TimelineOf(s)) rt_.Goto(*t, t->frame + 1, false); break;
      case 0x05: if (Instance* t = TimelineOf(s)) rt_.Goto(*t, t->frame - 1, false); break;
      case 0x06: if (Instance* t = TimelineOf(s)) t->playing = true; break;
      case 0x07: if (Instance* t = TimelineOf(s)) t->playing = false; break;
      case 0x08: case 0x09: break;  // quality, sounds
      // This operand already counts from 0, unlike a frame taken from the stack, so nothing is
      // subtracted.
      case 0x81: if (Instance* t = TimelineOf(s)) rt_.Goto(*t, r.U16(), false); break;
      case 0x8C: {
        std::string label = r.String();
        if (Instance* t = TimelineOf(s)) {
          int f = t->timeline->FindLabel(label);
          if (f >= 0) rt_.Goto(*t, f, false);
        }
        break;
      }
      case 0x9F: {
        uint8_t flags = r.U8();
        int bias = (flags & 2) ? r.U16() : 0;
        // Popped before the timeline is looked up, so the stack stays in step even when there is
        // nothing to move.
        Value f = Pop();
        GotoValue(s, TimelineOf(s), f, flags & 1, bias);
        break;
      }
      case 0x8A: {  // WaitForFrame: every frame is loaded, except past the end
        uint16_t frame = r.U16();
        uint8_t skip = r.U8();
        Instance* t = TimelineOf(s);
        if (!t || frame >= t->TotalFrames()) {
          // The skip count is in actions, not bytes, so each one has to be measured. One with 5
          // bytes of operands takes 1 + 2 + 5 = 8 bytes, a short one just 1.
          for (int k = 0; k < skip && next < end; ++k) {
            uint8_t o = code[next++];
            if (o >= 0x80 && next + 2 <= end) next += 2 + (code[next] | (code[next + 1] << 8));
          }
        }
        break;
      }
      case 0x8D: {
        uint8_t skip = r.U8();
        Value f = Pop();
        Instance* t = TimelineOf(s);
        double d = ToNumber(f, version_);
        // The frame from the stack counts from 1, hence > where action 0x8A, counting from 0, has
        // >=. In a movie of 10 frames, 10 is still the last frame here but past the end there.
        if (!t || std::isnan(d) || d > t->TotalFrames()) {
          for (int k = 0; k < skip && next < end; ++k) {
            uint8_t o = code[next++];
            if (o >= 0x80 && next + 2 <= end) next += 2 + (code[next] | (code[next + 1] << 8));
          }
        }
        break;
      }
      case 0x8B: {
        std::string path = r.String();
        // Paths start at the code's own clip, not at the present target, so targets set one after
        // another don't nest. The empty path goes back to that clip. With a null target, timeline
        // actions do nothing, while variables fall back to the base clip.
        s.target = path.empty() ? s.base.get() : rt_.ResolvePath(s.base.get(), path);
        break;
      }
      case 0x20: {
        Value v = Pop();
        if (v.type == Value::kClip) {
          auto c = v.clip.lock();
          s.target = c ? c.get() : nullptr;
        } else {
          std::string path = ToString(v, version_);
          s.target = path.empty() ? s.base.get() : rt_.ResolvePath(s.base.get(), path);
        }
        break;
      }
      case 0x83: r.String(); r.String(); break;  // GetURL: no browser here
      // This has no effect, but both operands still have to come off, or later actions would take
      // them for their own.
      case 0x9A: Pop(); Pop(); break;            // GetURL2
      case 0x9E: Pop(); break;                   // Call (frame actions of another frame)
      case 0x24: Pop(); Pop(); Pop(); break;     // CloneSprite: not supported
      case 0x25: Pop(); break;                   // RemoveSprite
      case 0x27: {                               // StartDrag
        Pop();
        bool constrain = ToBool(Pop(), version_);
        if (constrain) { Pop(); Pop(); Pop(); Pop(); }
        break;
      }
      case 0x28: break;

      // -------------------------------------------------- stack and values
      case 0x96: {
        // One action can push many values, each with a type byte in front.
        while (r.Left() > 0 && !r.Overrun()) {
          uint8_t type = r.U8();
          switch (type) {
            case 0: Push(Value::Str(r.String())); break;
            case 1: Push(Value::Num(r.F32())); break;
            case 2: Push(Value::Null()); break;
            case 3: Push(Value{}); break;
            case 4: {
              uint8_t reg = r.U8();
              // A register out of range still pushes something, because later actions count on the
              // height of the stack.
              Push(reg < s.regs.size() ? s.regs[reg] : Value{});
              break;
            }
            case 5: Push(Value::Bool(r.U8() != 0)); break;
            case 6: Push(Value::Num(r.D64Swapped())); break;
            case 7: Push(Value::Num(r.S32())); break;
            case 8:
            case 9: {
              uint16_t i = type == 8 ? r.U8() : r.U16();
              // Types 8 and 9 differ only in the width of the index. As with registers, an index
              // past the pool pushes undefined.
              Push(i < s.pool.size() ? Value::Str(s.pool[i]) : Value{});
              break;
            }
            // The size of an unknown type can't be known, so the rest of the action is given up.
            default: r.Skip(r.Left()); break;
          }
        }
        break;
      }
      case 0x17: Pop(); break;
      case 0x4C: { Value v = stack_.empty() ? Value{} : stack_.back(); Push(v); break; }
      case 0x4D: {
        Value x = Pop(), y = Pop();
        Push(x);
        Push(y);
        break;
      }
      case 0x88: {
        uint16_t n = r.U16();
        // Replaces the pool for the code that follows. Functions defined earlier keep their own
        // copy.
        s.pool.clear();
        for (uint16_t i = 0; i < n && !r.Overrun(); ++i) s.pool.push_back(r.String());
        break;
      }
      case 0x87: {
        uint8_t reg = r.U8();
        // Copies the top value and leaves it on the stack.
        if (reg < s.regs.size()) s.regs[reg] = stack_.empty() ? Value{} : stack_.back();
        break;
      }

      // -------------------------------------------------- arithmetic and logic
      case 0x0A: case 0x0B: case 0x0C: case 0x0D: case 0x3F: {
        // The right operand was pushed last and so comes off first. Declarators run from left to
        // right, which fixes the order of the two pops: 5 and then 3 pushed for 0x0B give 5 - 3 =
        // 2.
        double b = ToNumber(Pop(), version_), x = ToNumber(Pop(), version_);
        double v = op == 0x0A ? x + b : op == 0x0B ? x - b : op == 0x0C ? x * b : op == 0x0D ? x / b : std::fmod(x, b);
        // Before version 5, dividing by zero gives this text. Later versions push the infinity or
        // NaN the division gave.
        if (op == 0x0D && b == 0 && version_ < 5) {
          Push(Value::Str("#ERROR#"));
          break;
        }
        Push(Value::Num(v));
        break;
      }
      case 0x47: {
        Value b = Pop(), x = Pop();
        // One string is enough to make this a concatenation: "1" and 2 give "12", while true and 2
        // give 3.
        if (x.type == Value::kString || b.type == Value::kString)
          Push(Value::Str(ToString(x, version_) + ToString(b, version_)));
        else
          Push(Value::Num(ToNumber(x, version_) + ToNumber(b, version_)));
        break;
      }
      case 0x0E: {
        double b = ToNumber(Pop(), version_), x = ToNumber(Pop(), version_);
        Push(Cmp(x == b));
        break;
      }
      case 0x0F: {
        double b = ToNumber(Pop(), version_), x = ToNumber(Pop(), version_);
        Push(Cmp(x < b));
        break;
      }
      case 0x48: case 0x67: {
        Value b = Pop(), x = Pop();
        if (op == 0x67) std::swap(x, b);  // Greater(x, b) == Less(b, x)
        // Two strings are compared byte by byte, so "10" is less than "9". Any other pair is
        // compared as numbers, and NaN on either side gives undefined, neither true nor false.
        if (x.type == Value::kString && b.type == Value::kString) {
          Push(Value::Bool(x.str < b.str));
        } else {
          double xn = ToNumber(x, version_), bn = ToNumber(b, version_);
          if (std::isnan(xn) || std::isnan(bn)) Push(Value{});
          else Push(Value::Bool(xn < bn));
        }
        break;
      }
      case 0x49: case 0x66: {
        Value b = Pop(), x = Pop();
        bool eq;
        // Values of one type are compared directly by both actions. For mixed types 0x66, the
        // strict form, says false. The loose form holds undefined and null equal to each other and
        // to nothing else, compares clips and objects as text, and takes the rest as numbers, so
        // true equals "1".
        if (x.type == b.type) {
          switch (x.type) {
            case Value::kUndefined: case Value::kNull: eq = true; break;
            case Value::kString: eq = x.str == b.str; break;
            case Value::kClip: eq = x.clip.lock() == b.clip.lock(); break;
            case Value::kObject: eq = x.obj == b.obj; break;
            default: eq = x.num == b.num; break;
          }
        } else if (op == 0x66) {
          eq = false;
        } else if ((x.type == Value::kUndefined || x.type == Value::kNull) &&
                   (b.type == Value::kUndefined || b.type == Value::kNull)) {
          eq = true;
        } else if (x.type == Value::kUndefined || x.type == Value::kNull || b.type == Value::kUndefined ||
                   b.type == Value::kNull) {
          eq = false;
        } else if (x.type == Value::kClip || b.type == Value::kClip || x.type == Value::kObject ||
                   b.type == Value::kObject) {
          eq = ToString(x, version_) == ToString(b, version_);
        } else {
          eq = ToNumber(x, version_) == ToNumber(b, version_);
        }
        Push(Value::Bool(eq));
        break;
      }
      // Both operands are popped before they are combined. With the pops written inside the &&, a
      // false first operand would leave the second on the stack.
      case 0x10: { bool b = ToBool(Pop(), version_), x = ToBool(Pop(), version_); Push(Cmp(x && b)); break; }
      case 0x11: { bool b = ToBool(Pop(), version_), x = ToBool(Pop(), version_); Push(Cmp(x || b)); break; }
      case 0x12: Push(Cmp(!ToBool(Pop(), version_))); break;
      case 0x13: { std::string b = ToString(Pop(), version_), x = ToString(Pop(), version_); Push(Cmp(x == b)); break; }
      case 0x29: { std::string b = ToString(Pop(), version_), x = ToString(Pop(), version_); Push(Cmp(x < b)); break; }
      case 0x68: { std::string b = ToString(Pop(), version_), x = ToString(Pop(), version_); Push(Cmp(x > b)); break; }
      case 0x14: case 0x31: Push(Value::Num(static_cast<double>(ToString(Pop(), version_).size()))); break;
      case 0x21: { std::string b = ToString(Pop(), version_), x = ToString(Pop(), version_); Push(Value::Str(x + b)); break; }
      case 0x15: case 0x35: {
        double count = ToNumber(Pop(), version_), index = ToNumber(Pop(), version_);
        std::string str = ToString(Pop(), version_);
        // For "hello", index 2 and count 3, i becomes 1 and the result is "ell". An index below 1
        // starts at the first character.
        int i = std::max(0, ToIntClamped(index) - 1);  // 1-based
        int n = ToIntClamped(count);
        if (i >= static_cast<int>(str.size()) || n <= 0) Push(Value::Str(""));
        else Push(Value::Str(str.substr(static_cast<size_t>(i), static_cast<size_t>(n))));
        break;
      }
      case 0x18: {
        double d = ToNumber(Pop(), version_);
        // Cuts towards zero, so -3.7 becomes -3. NaN becomes 0, and infinities pass through.
        Push(Value::Num(std::isfinite(d) ? std::trunc(d) : (std::isnan(d) ? 0 : d)));
        break;
      }
      case 0x4A: Push(Value::Num(ToNumber(Pop(), version_))); break;
      case 0x4B: Push(Value::Str(ToString(Pop(), version_))); break;
      case 0x50: Push(Value::Num(ToNumber(Pop(), version_) + 1)); break;
      case 0x51: Push(Value::Num(ToNumber(Pop(), version_) - 1)); break;
      case 0x60: case 0x61: case 0x62: case 0x63: case 0x64: case 0x65: {
        int32_t b = ToInt32(ToNumber(Pop(), version_)), x = ToInt32(ToNumber(Pop(), version_));
        // The left shift is done unsigned, since moving bits into the sign of a signed value isn't
        // well defined in older C++. Counts use their low 5 bits, so 33 shifts by 1. Action 0x65
        // reads its operand unsigned: -1 shifted by 0 gives 4294967295.
        uint32_t ux = static_cast<uint32_t>(x);
        double v = 0;
        switch (op) {
          case 0x60: v = x & b; break;
          case 0x61: v = x | b; break;
          case 0x62: v = x ^ b; break;
          case 0x63: v = static_cast<int32_t>(ux << (b & 31)); break;
          case 0x64: v = x >> (b & 31); break;
          case 0x65: v = ux >> (b & 31); break;
        }
        Push(Value::Num(v));
        break;
      }
      case 0x30: {
        int max = ToIntClamped(ToNumber(Pop(), version_));
        // Gives 0 to max - 1. The distribution needs a range that isn't empty, so a max of 0 or
        // less gives 0 without asking it.
        Push(Value::Num(max > 0 ? std::uniform_int_distribution<int>(0, max - 1)(Rng()) : 0));
        break;
      }
      case 0x32: case 0x36: {
        std::string str = ToString(Pop(), version_);
        // The cast keeps bytes from 0x80 up positive where char is signed.
        Push(Value::Num(str.empty() ? 0 : static_cast<unsigned char>(str[0])));
        break;
      }
      case 0x33: case 0x37: {
        int c = ToIntClamped(ToNumber(Pop(), version_)) & 0xff;
        Push(Value::Str(std::string(1, static_cast<char>(c))));
        break;
      }
      case 0x34: {
        // Milliseconds since this action first ran in the process, not since the movie started.
        // The steady clock doesn't jump when the system time is changed.
        static const auto t0 = std::chrono::steady_clock::now();
        auto ms = std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - t0);
        Push(Value::Num(static_cast<double>(ms.count())));
        break;
      }
      case 0x44: {
        Value v = Pop();
        const char* t = "undefined";
        switch (v.type) {
          case Value::kUndefined: t = "undefined"; break;
          case Value::kNull: t = "null"; break;
          case Value::kBool: t = "boolean"; break;
          case Value::kNumber: t = "number"; break;
          case Value::kString: t = "string"; break;
          case Value::kClip: t = "movieclip"; break;
          case Value::kObject: t = v.obj->function ? "function" : "object"; break;
        }
        Push(Value::Str(t));
        break;
      }
      case 0x45: {
        Value v = Pop();
        auto c = v.type == Value::kClip ? v.clip.lock() : nullptr;
        Push(c ? Value::Str(TargetPath(*c, false)) : Value{});
        break;
      }

      // -------------------------------------------------- control flow
      case 0x99: {
        int16_t off = r.S16();
        // The offset is signed and counts from the end of this action, so loops jump backwards. A
        // target before the start of the block wraps to a huge number, which the check against end
        // catches. Landing exactly on end is allowed and finishes the range.
        next = static_cast<size_t>(static_cast<ptrdiff_t>(next) + off);
        if (next > end || next < start) return;
        break;
      }
      case 0x9D: {
        int16_t off = r.S16();
        // The condition comes off the stack whether or not the jump is taken.
        if (ToBool(Pop(), version_)) {
          next = static_cast<size_t>(static_cast<ptrdiff_t>(next) + off);
          if (next > end || next < start) return;
        }
        break;
      }
      // The flag lives in the scope, so a return inside a try body, run by a nested Exec, stops
      // the enclosing loop as well.
      case 0x3E: s.result = Pop(); s.returned = true; break;
      case 0x2A: return;  // throw: no handlers are kept, the script ends
      case 0x8F: {
        uint8_t flags = r.U8();
        uint16_t trySize = r.U16(), catchSize = r.U16(), finallySize = r.U16();
        // The bodies follow this action one after another, so each begins where the one before it
        // ends. Sizes of 10, 4 and 6 from offset 100 put them at 100, 110 and 114, and the code
        // goes on at 120.
        size_t tryAt = next, catchAt = tryAt + trySize, finallyAt = catchAt + catchSize;
        size_t after = finallyAt + ((flags & 1) || (flags & 2) ? finallySize : finallySize);
        if (after > end) return;
        Exec(s, tryAt, catchAt);
        if (!s.returned && finallySize) Exec(s, finallyAt, finallyAt + finallySize);
        next = after;
        break;
      }
      case 0x94: Pop(); break;  // with: the block follows inline and runs in the current scope

      // -------------------------------------------------- variables and objects
      case 0x1C: { std::string n = ToString(Pop(), version_); Push(GetVariable(s, n)); break; }
      case 0x1D: { Value v = Pop(); std::string n = ToString(Pop(), version_); SetVariable(s, n, std::move(v)); break; }
      case 0x3C: case 0x41: {
        Value v = op == 0x3C ? Pop() : Value{};
        std::string n = ToString(Pop(), version_);
        if (s.locals) {
          // In a function, 0x3C sets the local in any case. 0x41 declares without a value and must
          // leave an existing local, such as a parameter, as it is.
          if (op == 0x3C || !s.locals->count(n)) (*s.locals)[n] = std::move(v);
        } else {
          SetVariable(s, n, std::move(v));
        }
        break;
      }
      case 0x3A: Pop(); Pop(); Push(Value::Bool(false)); break;
      case 0x3B: Pop(); Push(Value::Bool(false)); break;
      case 0x22: {
        int idx = ToIntClamped(ToNumber(Pop(), version_));
        Value t = Pop();
        Instance* c = PropertyTarget(s, t);
        Push(GetProperty(c, idx));
        break;
      }
      case 0x23: {
        Value v = Pop();
        int idx = ToIntClamped(ToNumber(Pop(), version_));
        Value t = Pop();
        Instance* c = PropertyTarget(s, t);
        SetProperty(c, idx, v);
        break;
      }
      // Converted as for version 7 at least, so undefined shows up by name in the trace and not as
      // an empty line.
      case 0x26: rt_.Trace(ToString(Pop(), std::max(version_, 7))); break;
      case 0x4E: {
        std::string n = ToString(Pop(), version_);
        Value obj = Pop();
        Push(GetMember(s, obj, n));
        break;
      }
      case 0x4F: {
        Value v = Pop();
        std::string n = ToString(Pop(), version_);
        Value obj = Pop();
        SetMember(obj, n, std::move(v));
        break;
      }
      case 0x42: {
        // The count comes from the script, so it is bounded before the loop runs. A count beyond
        // the height of the stack fills up with undefined.
        int n = std::clamp(ToIntClamped(ToNumber(Pop(), version_)), 0, 65535);
        Charge(static_cast<size_t>(n));
        std::vector<Value> items;
        // The first value popped becomes element 0, so the bytecode pushes the elements in
        // reverse. Argument lists below are read the same way.
        for (int i = 0; i < n; ++i) items.push_back(Pop());
        Push(Value::Obj(NewArray(std::move(items))));
        break;
      }
      case 0x43: {
        int n = std::clamp(ToIntClamped(ToNumber(Pop(), version_)), 0, 65535);
        Charge(static_cast<size_t>(n));
        auto o = std::make_shared<Object>();
        for (int i = 0; i < n; ++i) {
          // Each value lies above its name, so it has to be popped first.
          Value v = Pop();
          o->props[ToString(Pop(), version_)] = std::move(v);
        }
        Push(Value::Obj(o));
        break;
      }
      case 0x40: case 0x53: {
        Value methodName = op == 0x53 ? Pop() : Value{};
        Value nameOrObj = Pop();
        int n = std::clamp(ToIntClamped(ToNumber(Pop(), version_)), 0, 65535);
        Charge(static_cast<size_t>(n));
        std::vector<Value> args;
        for (int i = 0; i < n; ++i) args.push_back(Pop());
        std::string cls = op == 0x40 ? ToString(nameOrObj, version_) : ToString(methodName, version_);
        if (cls == "Array") {
          // A single number is a length, not an element: new Array(5) has length 5 and no
          // elements. Two arguments, or one of another type, become the contents.
          if (args.size() == 1 && args[0].type == Value::kNumber) {
            auto arr = NewArray({});
            arr->props["length"] = args[0];
            Push(Value::Obj(arr));
          } else {
            Push(Value::Obj(NewArray(std::move(args))));
          }
          break;
        }
        auto o = std::make_shared<Object>();
        Value ctor = op == 0x40 ? GetVariable(s, cls) : GetMember(s, nameOrObj, cls);
        // The constructor fills in o through this, and what it returns is dropped. Without such a
        // function the result is an empty object.
        if (ctor.type == Value::kObject && ctor.obj->function) CallFunction(s, ctor, Value::Obj(o), args);
        Push(Value::Obj(o));
        break;
      }
      case 0x3D: {
        std::string n = ToString(Pop(), version_);
        int count = std::clamp(ToIntClamped(ToNumber(Pop(), version_)), 0, 65535);
        Charge(static_cast<size_t>(count));
        std::vector<Value> args;
        for (int i = 0; i < count; ++i) args.push_back(Pop());
        Push(CallNamed(s, n, args));
        break;
      }
      case 0x52: {
        Value mname = Pop();
        Value obj = Pop();
        int count = std::clamp(ToIntClamped(ToNumber(Pop(), version_)), 0, 65535);
        Charge(static_cast<size_t>(count));
        std::vector<Value> args;
        for (int i = 0; i < count; ++i) args.push_back(Pop());
        // From version 7 on, undefined would turn into the text "undefined" and be looked up as a
        // method. The empty name tells CallMethod to call the object itself.
        std::string m = mname.type == Value::kUndefined ? "" : ToString(mname, version_);
        Push(CallMethod(s, obj, m, args));
        break;
      }
      case 0x46: case 0x55: {
        Value v = Pop();
        if (op == 0x46) v = GetVariable(s, ToString(v, version_));
        // Pushed first, so it lies below the names: the script's loop pops names until it meets
        // null. It is pushed for values without members too, so that such a loop ends at once.
        Push(Value::Null());
        if (v.type == Value::kObject) {
          for (auto& [k, val] : v.obj->props) Push(Value::Str(k));
        } else if (v.type == Value::kClip) {
          if (auto c = v.clip.lock()) {
            for (auto& [k, val] : c->vars) Push(Value::Str(k));
            for (auto& [d, ch] : c->children)
              if (!ch->place.name.empty()) Push(Value::Str(ch->place.name));
          }
        }
        break;
      }
      case 0x54: Pop(); Pop(); Push(Value::Bool(false)); break;
      case 0x2B: { Value o = Pop(); Pop(); Push(o); break; }
      case 0x2C: case 0x69: {
        if (op == 0x2C) {
          Pop();
          int n = std::clamp(ToIntClamped(ToNumber(Pop(), version_)), 0, 65535);
          for (int i = 0; i < n; ++i) Pop();
        } else {
          Pop();
          Pop();
        }
        break;
      }
      case 0x9B: case 0x8E: {
        auto fn = std::make_shared<Function>();
        std::string name = r.String();
        uint16_t nparams = r.U16();
        fn->v2 = op == 0x8E;
        if (fn->v2) {
          fn->registerCount = r.U8();
          fn->flags = r.U16();
          for (uint16_t i = 0; i < nparams && !r.Overrun(); ++i) {
            fn->paramRegisters.push_back(r.U8());
            fn->params.push_back(r.String());
          }
        } else {
          for (uint16_t i = 0; i < nparams && !r.Overrun(); ++i) fn->params.push_back(r.String());
        }
        uint16_t size = r.U16();
        // The body has to lie inside the current range, because the function keeps only its
        // position in the block.
        if (r.Overrun() || next + size > end) return;
        fn->code = s.code;
        fn->start = next;
        fn->size = size;
        fn->pool = s.pool;
        // Held weakly, so a function stored in a clip's own variables doesn't keep that clip
        // alive.
        fn->home = s.base;
        // Steps over the body, which runs only when the function is called.
        next += size;
        auto o = std::make_shared<Object>();
        o->function = fn;
        Value v = Value::Obj(o);
        // An unnamed function is a value for the next action to use. A named one is stored under
        // its name and leaves nothing on the stack.
        if (name.empty()) Push(v);
        else if (s.locals) (*s.locals)[name] = v;
        else SetVariable(s, name, v);
        break;
      }
      default: break;  // unknown or unsupported action: skipped by its length
    }
    pc = next;
  }
}

}  // namespace lumadex::swf
