// flash.external.ExternalInterface. A screen saver has no web page around it, so the
// interface is never available: calls return null and callbacks are refused. The
// helpers the player uses for the page protocol (quoting and XML unescaping) are there
// for the movies that call them directly.
#include <string>

#include "player/swf/avm1/builtins/Builtins.h"

namespace lumadex::swf::avm1 {

namespace {

Value Refuse(Vm&, Value, Args) { return Value::Bool(false); }
Value CallOut(Vm&, Value, Args) { return Value::Null(); }

// The text of an argument, or null for a missing or empty one.
bool TextArg(Vm& vm, Args args, std::string& out) {
  if (args.empty()) return false;
  out = vm.ToString(args[0]);
  return !out.empty();
}

// Escapes double quotes only; backslashes pass as they are.
Value JsQuoteString(Vm& vm, Value, Args args) {
  std::string in;
  if (!TextArg(vm, args, in)) return Value::Null();
  std::string out;
  for (char c : in) {
    if (c == '"') out += '\\';
    out += c;
  }
  return vm.Str(out);
}

// The five entities of XML, in lower case exactly; anything else stays.
Value UnescapeXml(Vm& vm, Value, Args args) {
  std::string in;
  if (!TextArg(vm, args, in)) return Value::Null();
  static const struct {
    std::string_view entity;
    char ch;
  } kEntities[] = {{"&amp;", '&'}, {"&quot;", '"'}, {"&apos;", '\''}, {"&lt;", '<'}, {"&gt;", '>'}};
  std::string out;
  for (size_t i = 0; i < in.size();) {
    bool matched = false;
    if (in[i] == '&') {
      for (const auto& e : kEntities) {
        if (in.compare(i, e.entity.size(), e.entity) == 0) {
          out += e.ch;
          i += e.entity.size();
          matched = true;
          break;
        }
      }
    }
    if (!matched) out += in[i++];
  }
  return vm.Str(out);
}

Value EscapeXml(Vm& vm, Value, Args args) {
  std::string in;
  if (!TextArg(vm, args, in)) return Value::Null();
  std::string out;
  for (char c : in) {
    switch (c) {
      case '&': out += "&amp;"; break;
      case '"': out += "&quot;"; break;
      case '\'': out += "&apos;"; break;
      case '<': out += "&lt;"; break;
      case '>': out += "&gt;"; break;
      default: out += c;
    }
  }
  return vm.Str(out);
}

}  // namespace

void InstallExternalInterface(Vm& vm) {
  Object* pkg = FlashPackage(vm, "external");
  Object* proto = NewProto(vm, "ExternalInterface");
  FunctionObject* cls = vm.DefineClass(pkg, "ExternalInterface", Refuse, Refuse, proto);
  if (!cls) return;
  cls->Define("available", Value::Bool(false), kDontEnum | kReadOnly);
  vm.DefineMethod(cls, "addCallback", Refuse);
  vm.DefineMethod(cls, "call", CallOut);
  vm.DefineMethod(cls, "_jsQuoteString", JsQuoteString);
  vm.DefineMethod(cls, "_unescapeXML", UnescapeXml);
  vm.DefineMethod(cls, "_escapeXML", EscapeXml);
}

}  // namespace lumadex::swf::avm1
