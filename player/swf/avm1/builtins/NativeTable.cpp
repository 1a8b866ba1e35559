// Flash's table of native functions: ASnative(category, index) gives the built-in
// function at that place of the table (Flash's own start-up script builds its classes
// from it), ASSetNative and ASSetNativeAccessor put a run of them on an object as
// methods or as getter/setter pairs.
//
// The table is read from the built-in classes once they are installed: each run below
// names where Flash's start-up script puts a category's functions, in table order, so
// ASnative(200, 3) is the function Math.sin was installed with. The functions found are
// kept in an object of their own, out of the scripts' reach, so later changes to the
// classes do not change the table.
#include <limits>
#include <string>
#include <string_view>

#include "player/swf/avm1/builtins/Builtins.h"

namespace lumadex::swf::avm1 {

namespace {

constexpr std::string_view kTableKey = "ASnative table";

struct Run {
  int category;
  const char* holder;   // a path from the global object ("" for the global object itself)
  const char* names;    // functions there, in table order
  int first;            // the index of the first
};

// Where Flash's start-up script takes each category's functions from.
constexpr Run kRuns[] = {
    {1, "", "ASSetPropFlags", 0},
    {4, "", "ASSetNative,ASSetNativeAccessor", 0},
    {5, "Mouse", "show,hide", 0},
    {9, "", "updateAfterEvent", 0},
    {100, "", "escape,unescape,parseInt,parseFloat,trace", 0},
    {101, "Object.prototype",
     "watch,unwatch,addProperty,valueOf,toString,hasOwnProperty,isPrototypeOf,isPropertyEnumerable", 0},
    {101, "Object", "registerClass", 8},
    {101, "Function.prototype", "call,apply", 10},
    {101, "AsBroadcaster", "broadcastMessage", 12},
    {103, "Date.prototype",
     "getFullYear,getYear,getMonth,getDate,getDay,getHours,getMinutes,getSeconds,getMilliseconds,setFullYear,"
     "setMonth,setDate,setHours,setMinutes,setSeconds,setMilliseconds,getTime,setTime,getTimezoneOffset,toString,"
     "setYear",
     0},
    {103, "Date.prototype",
     "getUTCFullYear,getUTCYear,getUTCMonth,getUTCDate,getUTCDay,getUTCHours,getUTCMinutes,getUTCSeconds,"
     "getUTCMilliseconds,setUTCFullYear,setUTCMonth,setUTCDate,setUTCHours,setUTCMinutes,setUTCSeconds,"
     "setUTCMilliseconds",
     128},
    {103, "", "Date", 256},
    {103, "Date", "UTC", 257},
    {106, "Number.prototype", "valueOf,toString", 0},
    {106, "", "Number", 2},
    {107, "Boolean.prototype", "valueOf,toString", 0},
    {107, "", "Boolean", 2},
    {200, "Math", "abs,min,max,sin,cos,atan2,tan,exp,log,sqrt,round,random,floor,ceil,atan,asin,acos,pow", 0},
    {200, "", "isNaN,isFinite", 18},
    {250, "", "setInterval,clearInterval,setTimeout", 0},
    {251, "", "String", 0},
    {251, "String.prototype",
     "valueOf,toString,toUpperCase,toLowerCase,charAt,charCodeAt,concat,indexOf,lastIndexOf,slice,substring,split,"
     "substr",
     1},
    {251, "String", "fromCharCode", 14},
    {252, "", "Array", 0},
    {252, "Array.prototype", "push,pop,concat,shift,unshift,slice,join,splice,toString,sort,reverse,sortOn", 1},
    {800, "Key", "getAscii,getCode,isDown,isToggled,isAccessible", 0},
    {900, "MovieClip.prototype",
     "attachMovie,swapDepths,localToGlobal,globalToLocal,hitTest,getBounds,getBytesTotal,getBytesLoaded,"
     "attachAudio,attachVideo,getDepth,setMask,play,stop,nextFrame,prevFrame,gotoAndPlay,gotoAndStop,"
     "duplicateMovieClip,removeMovieClip,startDrag,stopDrag,getNextHighestDepth,getInstanceAtDepth,getSWFVersion,"
     "attachBitmap,getRect",
     0},
    {901, "MovieClip.prototype",
     "createEmptyMovieClip,beginFill,beginGradientFill,moveTo,lineTo,curveTo,lineStyle,endFill,clear,"
     "lineGradientStyle,beginMeshFill,beginBitmapFill",
     0},
    {1067, "", "TextSnapshot", 0},
    {1067, "TextSnapshot.prototype",
     "getCount,setSelected,getSelected,getText,getSelectedText,hitTestTextNearPos,findText,setSelectColor,"
     "getTextRunInfo",
     1},
};

// The categories Flash has. An index a category does not fill still gives a function
// (which does nothing); a category Flash does not have gives undefined.
bool IsCategory(int c) {
  if ((c >= 1 && c <= 5) || c == 9 || (c >= 11 && c <= 15)) return true;
  if ((c >= 100 && c <= 107) || (c >= 110 && c <= 113) || c == 200 || (c >= 250 && c <= 253)) return true;
  switch (c) {
    case 300: case 301: case 400: case 500: case 600: case 666: case 667: case 700: case 800: case 900:
    case 901: case 1021: case 1066: case 1067: case 1999: case 2150: case 2151: case 2198: case 2200:
    case 2201: case 2204: case 2205: case 2401:
      return true;
    default: break;
  }
  return (c >= 1100 && c <= 1112) || (c >= 2100 && c <= 2108);
}

std::string Key(int category, int index) { return std::to_string(category) + "/" + std::to_string(index); }

Value Nothing(Vm&, Value, Args) { return Value(); }

// Math's natives take their first two arguments as numbers before anything else, so an
// index past Math's functions converts them too and gives NaN.
Value MathNothing(Vm& vm, Value, Args args) {
  for (size_t i = 0; i < 2 && i < args.size() && !vm.Throwing(); ++i) vm.ToNumber(args[i]);
  return Value::Number(std::numeric_limits<double>::quiet_NaN());
}

Object* Table(Vm& vm) {
  auto it = vm.realm().protos.find(std::string(kTableKey));
  return it == vm.realm().protos.end() ? nullptr : it->second;
}

// A new function object for table entry (category, index); undefined when Flash has no
// such category.
Value NativeAt(Vm& vm, int category, int index) {
  if (!IsCategory(category)) return Value();
  Object* table = Table(vm);
  const Property* p = table ? table->FindOwn(Key(category, index), true) : nullptr;
  if (p && p->value.IsObject() && p->value.o->Kind() == ObjectKind::kFunction) {
    auto* f = static_cast<FunctionObject*>(p->value.o);
    return Value::Obj(vm.NewNative(f->native, f->construct));
  }
  return Value::Obj(vm.NewNative(category == 200 ? MathNothing : Nothing));
}

Value AsNative(Vm& vm, Value, Args args) {
  if (args.size() != 2) return Value();
  int32_t category = IntArg(vm, args[0]);
  if (vm.Throwing()) return Value();
  int32_t index = IntArg(vm, args[1]);
  if (vm.Throwing()) return Value();
  return NativeAt(vm, category, index);
}

// A leading digit of a name in ASSetNative's list: the SWF version the property needs
// ('6' to '9', and "10"); a '1' not followed by '0' is dropped.
uint16_t TakeVersion(std::string& name) {
  if (name.empty()) return 0;
  uint16_t flags = 0;
  switch (name[0]) {
    case '6': flags = kVersion6; break;
    case '7': flags = kVersion7; break;
    case '8': flags = kVersion8; break;
    case '9': flags = kVersion9; break;
    case '1':
      if (name.size() > 1 && name[1] == '0') {
        name.erase(0, 2);
        return kVersion10;
      }
      break;
    default: return 0;
  }
  name.erase(0, 1);
  return flags;
}

// ASSetNative(object, category, "name,name,...", firstIndex) and the accessor form, which
// takes a getter and a setter (two indexes) per name.
Value SetNatives(Vm& vm, Args args, bool accessors) {
  if (args.size() < 3) return Value();
  Object* o = args[0].AsObject();
  int32_t category = IntArg(vm, args[1]);
  if (vm.Throwing()) return Value();
  std::string names = vm.ToString(args[2]);
  if (vm.Throwing()) return Value();
  int32_t index = args.size() > 3 ? IntArg(vm, args[3]) : 0;
  if (vm.Throwing() || !o) return Value();
  size_t start = 0;
  while (start <= names.size()) {
    size_t comma = names.find(',', start);
    if (comma == std::string::npos) comma = names.size();
    std::string name = names.substr(start, comma - start);
    start = comma + 1;
    uint16_t version = TakeVersion(name);
    vm.Charge(1);
    if (!accessors) {
      Value fn = NativeAt(vm, category, index++);
      if (name.empty()) continue;
      bool had = o->FindOwn(name, vm.CaseSensitive()) != nullptr;
      vm.SetProperty(o, name, fn);
      if (vm.Throwing()) return Value();
      if (!had)
        if (Property* p = o->FindOwn(name, vm.CaseSensitive())) p->flags |= version;
    } else {
      Value getter = NativeAt(vm, category, index++);
      Value setter = NativeAt(vm, category, index++);
      if (name.empty() || !getter.IsObject()) continue;
      o->DefineAccessor(name, getter.o, setter.AsObject(), version);
    }
  }
  return Value();
}

Value AsSetNative(Vm& vm, Value, Args args) { return SetNatives(vm, args, false); }
Value AsSetNativeAccessor(Vm& vm, Value, Args args) { return SetNatives(vm, args, true); }

// The object at a dotted path from the global object, by own properties only.
Object* At(Vm& vm, std::string_view path) {
  Object* o = vm.global();
  while (o && !path.empty()) {
    size_t dot = path.find('.');
    const Property* p = o->FindOwn(path.substr(0, dot), true);
    o = p && !p->isAccessor ? p->value.AsObject() : nullptr;
    path = dot == std::string_view::npos ? std::string_view() : path.substr(dot + 1);
  }
  return o;
}

}  // namespace

void InstallNativeTable(Vm& vm) {
  Object* g = vm.global();
  vm.DefineMethod(g, "ASnative", AsNative);
  vm.DefineMethod(g, "ASSetNative", AsSetNative);
  vm.DefineMethod(g, "ASSetNativeAccessor", AsSetNativeAccessor);
  Object* table = vm.NewObject(nullptr);
  vm.realm().protos[std::string(kTableKey)] = table;
  for (const Run& run : kRuns) {
    Object* holder = At(vm, run.holder);
    if (!holder) continue;
    std::string_view names = run.names;
    int index = run.first;
    while (!names.empty()) {
      size_t comma = names.find(',');
      std::string_view name = names.substr(0, comma);
      names = comma == std::string_view::npos ? std::string_view() : names.substr(comma + 1);
      const Property* p = holder->FindOwn(name, true);
      if (p && !p->isAccessor && p->value.IsObject() && p->value.o->Kind() == ObjectKind::kFunction)
        table->Define(Key(run.category, index), p->value);
      ++index;
    }
  }
}

}  // namespace lumadex::swf::avm1
