// libFuzzer: the XML parser on arbitrary text, alone and building XML documents that are
// then written out, read again, cloned and collected; and the same bytes read as a
// shared object's file. A document that parsed without error must write back to markup
// that reads as the same document.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "player/swf/avm1/XmlParser.h"
#include "player/swf/avm1/builtins/Amf0.h"
#include "player/swf/avm1/builtins/Builtins.h"
#include "player/swf/avm1/builtins/XmlNode.h"

namespace {

using namespace lumadex::swf::avm1;

class NullHost : public Host {
 public:
  void Trace(const std::string&) override {}
  double TimerMs() override { return 0; }
  Object* RootOf(Object*) override { return nullptr; }
  Object* Level(int) override { return nullptr; }
};

// Checks that elements open and close in pairs.
class Balance : public XmlSink {
 public:
  long depth = 0;
  bool StartElement(std::string_view name, const std::vector<XmlAttribute>&) override {
    if (name.empty()) std::abort();
    ++depth;
    return true;
  }
  void EndElement() override {
    if (--depth < 0) std::abort();
  }
  bool Text(std::string text) override {
    if (text.empty()) std::abort();
    return true;
  }
  void XmlDeclaration(std::string_view) override {}
  void DocType(std::string_view) override {}
};

struct Machine {
  Heap heap;
  NullHost host;
  Vm vm{heap, host, 8};
  Machine() { InstallBuiltins(vm); }
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static Machine m;
  Vm& vm = m.vm;
  std::string text(reinterpret_cast<const char*>(data), size);
  bool ignoreWhite = size > 0 && (data[0] & 1);

  Balance balance;
  XmlStatus status = ParseXml(text, ignoreWhite, balance);
  if (status == XmlStatus::kOk && balance.depth != 0) std::abort();
  DecodeXmlEntities(text);

  vm.SetBudget(~uint64_t{0});
  Object* proto = vm.realm().protos["XML"];
  auto make = [&](const std::string& source) {
    XmlNode* doc = static_cast<XmlNode*>(vm.AllocateFor(proto));
    vm.SetProperty(doc, "ignoreWhite", Value::Bool(ignoreWhite));
    Value arg = vm.Str(source);
    vm.CallMethod(Value::Obj(doc), "parseXML", Args(&arg, 1));
    return doc;
  };
  XmlNode* doc = make(text);
  if (doc->doc->status != status) std::abort();
  std::string written = SerializeXml(vm, doc);
  XmlNode* again = make(written);
  if (status == XmlStatus::kOk && (again->doc->status != XmlStatus::kOk || SerializeXml(vm, again) != written))
    std::abort();
  SerializeXml(vm, CloneXml(vm, doc, true));

  // The bytes as a shared object's file, as they are and behind a valid header.
  Object* target = vm.NewObject();
  ReadSol(vm, std::vector<uint8_t>(data, data + size), target);
  std::vector<uint8_t> sol = WriteSol(vm, "f", nullptr);
  sol.insert(sol.end(), data, data + size);
  ReadSol(vm, sol, target);
  WriteSol(vm, "f", target);

  vm.aborting = false;
  if (vm.Throwing()) vm.TakeException();
  m.heap.Collect();
  return 0;
}
