// LoadVars: variables as URL-encoded text both ways, loaded from a file beside the movie;
// and MovieClip.loadVariables, which loads them into a clip.
#include "player/swf/avm1/builtins/Builtins.h"
#include "player/swf/avm1/builtins/DataLoading.h"
#include "player/swf/display/Runtime.h"

namespace lumadex::swf::avm1 {

namespace {

Value Construct(Vm&, Value, Args) { return Value(); }

Value Load(Vm& vm, Value self, Args args) {
  Object* o = self.AsObject();
  return Value::Bool(o && StartDataLoad(vm, o, args[0]));
}

// The variables would be posted and the answer loaded into `target`; the saver posts
// nothing and reads a local file as the answer.
Value SendAndLoad(Vm& vm, Value, Args args) {
  Object* target = args[1].AsObject();
  return Value::Bool(target && StartDataLoad(vm, target, args[0]));
}

// Sending opens a browser window in Flash; the saver opens none.
Value Send(Vm&, Value, Args) { return Value::Bool(false); }

// name=value pairs joined by '&', in for..in order; a value's toString may throw, which
// ends the conversion.
Value ToStringMethod(Vm& vm, Value self, Args) {
  Object* o = self.AsObject();
  if (!o) return Value::Str(vm.Empty());
  std::vector<std::string> keys = vm.EnumerableKeys(o);
  vm.Charge(keys.size());
  std::string out;
  for (size_t k = keys.size(); k-- > 0;) {
    Value v = vm.GetProperty(o, keys[k]);
    if (vm.Throwing() || vm.aborting) return Value();
    std::string text = vm.ToString(v);
    if (vm.Throwing() || vm.aborting) return Value();
    if (!out.empty()) out += '&';
    out += UrlEscape(keys[k]);
    out += '=';
    out += UrlEscape(text);
  }
  return vm.Str(std::move(out));
}

Value Decode(Vm& vm, Value self, Args args) {
  Object* o = self.AsObject();
  if (o && !args.empty()) DecodeVariables(vm, o, vm.ToString(args[0]));
  return Value();
}

Value GetBytesLoaded(Vm& vm, Value self, Args) {
  Object* o = self.AsObject();
  return o ? vm.GetProperty(o, "_bytesLoaded") : Value();
}

Value GetBytesTotal(Vm& vm, Value self, Args) {
  Object* o = self.AsObject();
  return o ? vm.GetProperty(o, "_bytesTotal") : Value();
}

// Headers go with requests to servers, which the saver never makes; they are kept on the
// object as Flash keeps them.
Value AddRequestHeader(Vm& vm, Value self, Args args) {
  Object* o = self.AsObject();
  if (!o) return Value();
  ArrayObject* headers = AsArray(vm.GetProperty(o, "_customHeaders"));
  if (!headers) {
    headers = vm.NewArray();
    o->Define("_customHeaders", Value::Obj(headers), kDontEnum);
  }
  if (ArrayObject* list = AsArray(args[0])) {
    for (const Value& v : list->Elements()) headers->Push(vm.ToStringValue(v));
  } else if (args.size() >= 2) {
    headers->Push(vm.ToStringValue(args[0]));
    headers->Push(vm.ToStringValue(args[1]));
  }
  return Value();
}

// The text arrived (or undefined: the load failed): decode it and tell onLoad.
Value OnData(Vm& vm, Value self, Args args) {
  Object* o = self.AsObject();
  if (!o) return Value();
  if (args[0].IsUndefined()) {
    Value ok = Value::Bool(false);
    vm.CallMethod(self, "onLoad", Args(&ok, 1));
    return Value();
  }
  DecodeVariables(vm, o, vm.ToString(args[0]));
  if (vm.Throwing()) return Value();
  vm.SetProperty(o, "loaded", Value::Bool(true));
  Value ok = Value::Bool(true);
  vm.CallMethod(self, "onLoad", Args(&ok, 1));
  return Value();
}

Value OnLoad(Vm&, Value, Args) { return Value(); }

// clip.loadVariables(url, method).
Value ClipLoadVariables(Vm& vm, Value self, Args args) {
  Object* o = self.AsObject();
  if (o) o = o->Live();
  Runtime* rt = Runtime::Of(vm);
  if (rt && o && o->Kind() == ObjectKind::kDisplay && !args[0].IsNullish())
    rt->QueueVariablesLoad(static_cast<Instance*>(o), vm.ToString(args[0]));
  return Value();
}

}  // namespace

void InstallLoadVars(Vm& vm) {
  Object* proto = NewProto(vm, "LoadVars");
  vm.DefineClass(vm.global(), "LoadVars", Construct, Construct, proto);
  struct {
    const char* name;
    NativeFn fn;
  } methods[] = {{"load", Load},
                 {"send", Send},
                 {"sendAndLoad", SendAndLoad},
                 {"toString", ToStringMethod},
                 {"decode", Decode},
                 {"getBytesLoaded", GetBytesLoaded},
                 {"getBytesTotal", GetBytesTotal},
                 {"addRequestHeader", AddRequestHeader},
                 {"onData", OnData},
                 {"onLoad", OnLoad}};
  for (const auto& m : methods) vm.DefineMethod(proto, m.name, m.fn);
  proto->Define("contentType", vm.Str("application/x-www-form-urlencoded"), kDontEnum);
  // MovieClip is installed before this.
  if (Object* clip = vm.realm().movieClipProto) vm.DefineMethod(clip, "loadVariables", ClipLoadVariables);
}

}  // namespace lumadex::swf::avm1
