// XML: the document (parsing text into nodes, the declaration, DOCTYPE, status and idMap),
// making nodes, and loading a document from a file beside the movie.
#include "player/swf/avm1/builtins/Builtins.h"
#include "player/swf/avm1/builtins/DataLoading.h"
#include "player/swf/avm1/builtins/XmlNode.h"

namespace lumadex::swf::avm1 {

namespace {

// Nodes one parse may make; beyond, the parse stops with the out-of-memory status.
constexpr size_t kMaxParsedNodes = 500000;

// Builds nodes under a document as the parser reads them.
class TreeBuilder : public XmlSink {
 public:
  // The document itself is the bottom of open_, so top-level nodes are appended to it with no
  // special case, and back() has a node to give from the first call on.
  TreeBuilder(Vm& vm, XmlNode* doc) : vm_(vm), doc_(doc), open_{doc} {}

  bool StartElement(std::string_view name, const std::vector<XmlAttribute>& attributes) override {
    // Elements and texts share one count. The 500001st node is refused before it is allocated, and
    // the false return tells the parser to stop.
    if (++nodes_ > kMaxParsedNodes) return false;
    XmlNode* n = NewXmlNode(vm_, kXmlElement, vm_.Intern(name));
    if (!attributes.empty()) {
      // Stored newest-first as for..in lists them, so that they come out in source
      // order; of an attribute written twice, the last one counts.
      Object* attrs = n->Attributes(vm_);
      // Walking backwards makes the last spelling win: for a="1" b="2" a="3" the loop stores a=3,
      // then b=2, then skips the first a.
      for (size_t k = attributes.size(); k-- > 0;) {
        const XmlAttribute& a = attributes[k];
        if (attrs->FindOwn(a.name, true)) continue;
        Value v = vm_.Str(a.value);
        attrs->Define(a.name, v, 0);
        // Reached after the duplicate check, so an element goes into idMap under the id value it
        // really keeps.
        if (a.name == "id") doc_->doc->idMap->Put(a.value, Value::Obj(n));
      }
    }
    // The element joins its parent before it becomes the innermost open one. Pushing it first
    // would make back() return the element itself.
    open_.back()->AppendNew(n);
    open_.push_back(n);
    return true;
  }

  void EndElement() override {
    // The document at the bottom is never popped, so an end tag with no matching start leaves
    // later nodes something to hang from.
    if (open_.size() > 1) open_.pop_back();
  }

  bool Text(std::string text) override {
    if (++nodes_ > kMaxParsedNodes) return false;
    // A text goes under the innermost open element and is not pushed, since it can have no
    // children of its own.
    open_.back()->AppendNew(NewXmlNode(vm_, kXmlText, vm_.NewString(std::move(text))));
    return true;
  }

  void XmlDeclaration(std::string_view text) override { doc_->doc->xmlDecl = vm_.Str(std::string(text)); }
  void DocType(std::string_view text) override { doc_->doc->docTypeDecl = vm_.Str(std::string(text)); }

  size_t nodes() const { return nodes_; }

 private:
  Vm& vm_;
  XmlNode* doc_;
  std::vector<XmlNode*> open_;
  size_t nodes_ = 0;
};

// Tells an XML object from a plain XMLNode by its document state. For any other receiver it gives
// null, and the natives below then do nothing or return undefined.
XmlNode* Doc(const Value& self) {
  XmlNode* n = AsXmlNode(self);
  return n && n->doc ? n : nullptr;
}

// Replaces the document's nodes with those of `text`.
void Parse(Vm& vm, XmlNode* doc, const std::string& text) {
  // Just the top-level nodes are detached. Each keeps its own subtree, so a script still holding
  // one has a working tree with no links back into this document.
  while (!doc->children.empty()) {
    XmlNode* c = doc->children.back();
    doc->children.pop_back();
    c->parent = c->prev = c->next = nullptr;
  }
  // Read through normal property lookup, so a script may set it on one document or rely on the
  // false that InstallXml puts on the prototype. It has to be set before parsing to have an
  // effect.
  bool ignoreWhite = vm.ToBool(vm.GetProperty(doc, "ignoreWhite"));
  TreeBuilder builder(vm, doc);
  // The builder attaches nodes as they are read, so what was built before a parse error stays in
  // the tree beside the error status.
  doc->doc->status = ParseXml(text, ignoreWhite, builder);
  // The cost grows with both text and nodes: 6400 characters making 50 nodes charge 100 + 50 =
  // 150.
  vm.Charge(text.size() / 64 + builder.nodes());
  // AppendNew leaves childNodes alone, so an array a script already holds is refreshed once here,
  // after the last node is in.
  doc->SyncChildNodes(vm);
}

// A document is an element whose name stays null, which is why writing it out gives its children
// with no tag around them. The idMap is made here because the builder and GetIdMap use it without
// a null check.
Object* AllocateDocument(Vm& vm, Object* proto) {
  auto* n = vm.heap().New<XmlNode>(proto);
  n->type = kXmlElement;
  n->doc = std::make_unique<XmlNode::Document>();
  n->doc->idMap = vm.NewObject(nullptr);
  return n;
}

Value Construct(Vm& vm, Value self, Args args) {
  XmlNode* doc = Doc(self);
  // With no argument, or with null or undefined, the document stays empty and its status stays
  // kOk.
  if (doc && !args.empty() && !args[0].IsNullish()) Parse(vm, doc, vm.ToString(args[0]));
  return Value();
}

Value ParseXmlMethod(Vm& vm, Value self, Args args) {
  if (XmlNode* doc = Doc(self)) Parse(vm, doc, vm.ToString(args[0]));
  return Value();
}

Value CreateElement(Vm& vm, Value self, Args args) {
  // The new node has no parent; it enters a tree when a script passes it to appendChild or
  // insertBefore.
  if (!Doc(self) || args.empty()) return Value();
  return Value::Obj(NewXmlNode(vm, kXmlElement, vm.NewString(vm.ToString(args[0]))));
}

Value CreateTextNode(Vm& vm, Value self, Args args) {
  if (!Doc(self) || args.empty()) return Value();
  return Value::Obj(NewXmlNode(vm, kXmlText, vm.NewString(vm.ToString(args[0]))));
}

Value Load(Vm& vm, Value self, Args args) {
  Object* o = self.AsObject();
  return Value::Bool(o && StartDataLoad(vm, o, args[0]));
}

// The document would be posted to the address and the answer loaded into `target`; the
// saver posts nothing and reads a local file as the answer.
Value SendAndLoad(Vm& vm, Value, Args args) {
  if (Object* target = args[1].AsObject()) StartDataLoad(vm, target, args[0]);
  return Value();
}

// Sending opens a browser window in Flash; the saver opens none.
Value Send(Vm&, Value, Args) { return Value::Bool(false); }

Value GetBytesLoaded(Vm& vm, Value self, Args) {
  Object* o = self.AsObject();
  // An ordinary property read, so the result is whatever was last stored on the object under that
  // name.
  return o ? vm.GetProperty(o, "_bytesLoaded") : Value();
}

Value GetBytesTotal(Vm& vm, Value self, Args) {
  Object* o = self.AsObject();
  return o ? vm.GetProperty(o, "_bytesTotal") : Value();
}

Value AddRequestHeader(Vm&, Value, Args) { return Value(); }

// The text arrived (or undefined: the load failed): parse it and tell onLoad.
Value OnData(Vm& vm, Value self, Args args) {
  // Undefined alone means failure. An empty text is still a document and goes through parseXML,
  // ending in onLoad(true).
  if (args[0].IsUndefined()) {
    Value ok = Value::Bool(false);
    vm.CallMethod(self, "onLoad", Args(&ok, 1));
    return Value();
  }
  Value text = vm.ToStringValue(args[0]);
  // Called by name, so a parseXML that a script has put on the object runs in place of the native
  // one.
  vm.CallMethod(self, "parseXML", Args(&text, 1));
  // An exception from parsing leaves `loaded` unset and onLoad uncalled.
  if (vm.Throwing()) return Value();
  // Set before onLoad runs, so that the handler already finds loaded true.
  if (Object* o = self.AsObject()) vm.SetProperty(o, "loaded", Value::Bool(true));
  Value ok = Value::Bool(true);
  vm.CallMethod(self, "onLoad", Args(&ok, 1));
  return Value();
}

// The default handler does nothing; it gives OnData a method to call when the script defines none.
Value OnLoad(Vm&, Value, Args) { return Value(); }

Value GetStatus(Vm&, Value self, Args) {
  XmlNode* doc = Doc(self);
  return doc ? Value::Number(static_cast<int>(doc->doc->status)) : Value();
}

Value SetStatus(Vm& vm, Value self, Args args) {
  if (XmlNode* doc = Doc(self)) doc->doc->status = static_cast<XmlStatus>(IntArg(vm, args[0]));
  return Value();
}

Value GetXmlDecl(Vm&, Value self, Args) {
  XmlNode* doc = Doc(self);
  return doc ? doc->doc->xmlDecl : Value();
}

Value SetXmlDecl(Vm&, Value self, Args args) {
  if (XmlNode* doc = Doc(self)) doc->doc->xmlDecl = args[0];
  return Value();
}

Value GetDocTypeDecl(Vm&, Value self, Args) {
  XmlNode* doc = Doc(self);
  return doc ? doc->doc->docTypeDecl : Value();
}

Value SetDocTypeDecl(Vm&, Value self, Args args) {
  if (XmlNode* doc = Doc(self)) doc->doc->docTypeDecl = args[0];
  return Value();
}

Value GetIdMap(Vm&, Value self, Args) {
  XmlNode* doc = Doc(self);
  return doc ? Value::Obj(doc->doc->idMap) : Value();
}

Value SetIdMap(Vm&, Value self, Args args) {
  XmlNode* doc = Doc(self);
  // Anything but an object is ignored, which keeps idMap non-null for the parser and the getter.
  if (doc && args[0].IsObject()) doc->doc->idMap = args[0].AsObject();
  return Value();
}

}  // namespace

void InstallXml(Vm& vm) {
  // The XMLNode prototype must already be in the realm, because XML inherits the node properties
  // and methods from it.
  Object* proto = NewProto(vm, "XML", vm.realm().protos["XMLNode"]);
  vm.DefineClass(vm.global(), "XML", Construct, Construct, proto);
  // Objects made with this prototype get the document state from AllocateDocument before Construct
  // runs; without it Doc would reject them.
  vm.realm().allocators.emplace_back(proto, AllocateDocument);
  struct {
    const char* name;
    NativeFn get;
    NativeFn set;
  } props[] = {{"status", GetStatus, SetStatus},
               {"xmlDecl", GetXmlDecl, SetXmlDecl},
               {"docTypeDecl", GetDocTypeDecl, SetDocTypeDecl},
               {"idMap", GetIdMap, SetIdMap}};
  for (const auto& p : props)
    proto->DefineAccessor(p.name, vm.NewNative(p.get), vm.NewNative(p.set), kDontEnum | kDontDelete);
  struct {
    const char* name;
    NativeFn fn;
  } methods[] = {{"createElement", CreateElement},   {"createTextNode", CreateTextNode},
                 {"parseXML", ParseXmlMethod},       {"load", Load},
                 {"send", Send},                     {"sendAndLoad", SendAndLoad},
                 {"getBytesLoaded", GetBytesLoaded}, {"getBytesTotal", GetBytesTotal},
                 {"addRequestHeader", AddRequestHeader}, {"onData", OnData},
                 {"onLoad", OnLoad}};
  for (const auto& m : methods) vm.DefineMethod(proto, m.name, m.fn);
  proto->Define("contentType", vm.Str("application/x-www-form-urlencoded"), kDontEnum);
  proto->Define("ignoreWhite", Value::Bool(false), kDontEnum);
}

}  // namespace lumadex::swf::avm1
