// SharedObject: local shared objects, kept as .sol files (AMF0, as Flash writes them) in
// the folder the host gives the movie. Remote shared objects need a server: they are not
// available.
#include <filesystem>
#include <fstream>
#include <iterator>

#include "player/swf/avm1/builtins/Amf0.h"
#include "player/swf/avm1/builtins/Builtins.h"
#include "player/swf/avm1/builtins/DataLoading.h"
#include "player/swf/display/Runtime.h"

namespace lumadex::swf::avm1 {

namespace {

namespace fs = std::filesystem;

// A shared object's file may not grow beyond this (flush fails), and a movie may open so
// many of them.
constexpr size_t kMaxSolBytes = 1u << 20;
constexpr size_t kMaxSharedObjects = 100;
constexpr size_t kMaxNameLength = 200;

class SharedObject : public Object {
 public:
  explicit SharedObject(Object* proto) : Object(proto) {}
  ObjectKind Kind() const override { return ObjectKind::kNative; }
  std::string name;
  fs::path file;    // empty: nowhere to keep it
};

SharedObject* AsShared(const Value& v) {
  Object* o = v.AsObject();
  return o && o->Kind() == ObjectKind::kNative ? dynamic_cast<SharedObject*>(o) : nullptr;
}

// Flash refuses these characters in names.
bool ValidName(const std::string& name) {
  if (name.empty() || name.size() > kMaxNameLength) return false;
  return name.find_first_of("~%&\\;:\"',<>?# ") == std::string::npos;
}

Object* DataOf(SharedObject* so) {
  Property* p = so->FindOwn("data", true);
  return p && !p->isAccessor ? p->value.AsObject() : nullptr;
}

bool Flush(Vm& vm, SharedObject* so) {
  if (so->file.empty()) return false;
  Object* data = DataOf(so);
  std::error_code ec;
  if (!data || data->Properties().empty()) {
    fs::remove(so->file, ec);
    return true;
  }
  std::vector<uint8_t> bytes = WriteSol(vm, so->name, data);
  if (bytes.size() > kMaxSolBytes) return false;
  fs::create_directories(so->file.parent_path(), ec);
  // Written beside and renamed over, so that a crash never leaves half a file.
  fs::path temp = so->file;
  temp += ".new";
  {
    std::ofstream f(temp, std::ios::binary | std::ios::trunc);
    if (!f) return false;
    f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    if (!f) return false;
  }
  fs::rename(temp, so->file, ec);
  if (ec) {
    fs::remove(temp, ec);
    return false;
  }
  return true;
}

void LoadStored(Vm& vm, SharedObject* so, Object* data) {
  std::error_code ec;
  if (so->file.empty() || !fs::is_regular_file(so->file, ec)) return;
  auto size = fs::file_size(so->file, ec);
  if (ec || size > kMaxSolBytes) return;
  std::ifstream f(so->file, std::ios::binary);
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  ReadSol(vm, bytes, data);
}

// SharedObject.getLocal(name, localPath): the same object for the same name and path.
Value GetLocal(Vm& vm, Value, Args args) {
  Runtime* rt = Runtime::Of(vm);
  if (!rt || args[0].IsNullish()) return Value::Null();
  std::string name = vm.ToString(args[0]);
  std::string path = args[1].IsNullish() ? std::string() : vm.ToString(args[1]);
  if (!ValidName(name) || path.size() > kMaxNameLength) return Value::Null();
  std::string key = path + '\n' + name;
  if (auto it = rt->sharedObjects.find(key); it != rt->sharedObjects.end()) return Value::Obj(it->second);
  if (rt->sharedObjects.size() >= kMaxSharedObjects) return Value::Null();
  auto* so = vm.heap().New<SharedObject>(vm.realm().protos["SharedObject"]);
  so->name = name;
  if (!rt->storageDir.empty()) {
    // One flat file name per path and name, whatever characters they hold.
    std::string file = (path.empty() ? std::string() : UrlEscape(path) + "@") + UrlEscape(name) + ".sol";
    so->file = rt->storageDir / file;
  }
  Object* data = vm.NewObject();
  so->Define("data", Value::Obj(data), kDontDelete);
  LoadStored(vm, so, data);
  rt->sharedObjects[key] = so;
  return Value::Obj(so);
}

Value GetRemote(Vm&, Value, Args) { return Value::Null(); }

Value FlushMethod(Vm& vm, Value self, Args args) {
  SharedObject* so = AsShared(self);
  if (!so) return Value();
  if (!args.empty() && vm.ToNumber(args[0]) > static_cast<double>(kMaxSolBytes)) return Value::Bool(false);
  return Value::Bool(Flush(vm, so));
}

Value Clear(Vm&, Value self, Args) {
  SharedObject* so = AsShared(self);
  if (!so) return Value();
  if (Object* data = DataOf(so)) {
    std::vector<std::string> names;
    for (const Property& p : data->Properties()) names.push_back(p.name);
    for (const auto& n : names) data->RemoveOwn(n, true);
    if (data->Kind() == ObjectKind::kArray) static_cast<ArrayObject*>(data)->SetLength(0);
  }
  std::error_code ec;
  if (!so->file.empty()) fs::remove(so->file, ec);
  return Value();
}

// The size of the data as it is stored.
Value GetSize(Vm& vm, Value self, Args) {
  SharedObject* so = AsShared(self);
  if (!so) return Value();
  std::vector<uint8_t> records;
  WriteAmfRecords(vm, DataOf(so), records);
  return Value::Number(static_cast<double>(records.size()));
}

Value False(Vm&, Value, Args) { return Value::Bool(false); }
Value Nothing(Vm&, Value, Args) { return Value(); }

}  // namespace

void FlushSharedObjects(Vm& vm) {
  Runtime* rt = Runtime::Of(vm);
  if (!rt) return;
  for (auto& [key, o] : rt->sharedObjects)
    if (auto* so = dynamic_cast<SharedObject*>(o)) Flush(vm, so);
}

void InstallSharedObject(Vm& vm) {
  Object* proto = NewProto(vm, "SharedObject");
  FunctionObject* ctor = vm.DefineClass(vm.global(), "SharedObject", Nothing, Nothing, proto);
  vm.DefineMethod(ctor, "getLocal", GetLocal);
  vm.DefineMethod(ctor, "getRemote", GetRemote);
  struct {
    const char* name;
    NativeFn fn;
  } methods[] = {{"flush", FlushMethod}, {"clear", Clear},     {"getSize", GetSize}, {"connect", False},
                 {"send", Nothing},      {"close", Nothing},   {"setFps", False}};
  for (const auto& m : methods) vm.DefineMethod(proto, m.name, m.fn);
}

}  // namespace lumadex::swf::avm1
