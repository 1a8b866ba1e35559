// XMLNode: the DOM of Flash 8's XML (node kinds, names with namespace prefixes, parent,
// children and siblings, attributes, moving, cloning and writing nodes out).
#include "player/swf/avm1/builtins/Builtins.h"
#include "player/swf/avm1/builtins/XmlNode.h"

namespace lumadex::swf::avm1 {

namespace {

// Markup longer than this is cut off (a script that grows a tree without end).
constexpr size_t kMaxMarkup = 256u << 20;

// The attributes in the order for..in gives them (the newest first); the parser stores
// them so that this is their order in the source.
template <class F>
void ForEachAttribute(XmlNode* n, F&& f) {
  // A node whose attributes were never asked for has no object to walk, and it is not given one
  // just for reading.
  if (!n->attributes) return;
  const auto& props = n->attributes->Properties();
  // Runs from the newest property to the oldest and skips hidden ones. The callback returns false
  // to end the walk early.
  for (size_t k = props.size(); k-- > 0;) {
    if (props[k].flags & kDontEnum) continue;
    if (!f(props[k])) return;
  }
}

// The view points into the node's own string. It is empty for texts and for the document, which
// callers take as "write no tag".
std::string_view Name(const XmlNode* n) {
  return n->IsElement() && n->value ? std::string_view(n->value->str()) : std::string_view();
}

// "a:b" -> prefix "a", local name "b"; a name without a colon (or ending in one) has the
// empty prefix.
std::string_view PrefixOf(std::string_view name) {
  size_t colon = name.find(':');
  // The first colon divides the name, so "a:b:c" has prefix "a". The length test leaves "a:"
  // without a prefix.
  return colon != std::string_view::npos && colon + 1 < name.size() ? name.substr(0, colon) : std::string_view();
}

std::string_view LocalNameOf(std::string_view name) {
  size_t colon = name.find(':');
  // Uses the same test as PrefixOf so that the two agree: "a:b:c" gives "b:c", "a:" stays whole,
  // and ":b" gives "b" beside an empty prefix.
  return colon != std::string_view::npos && colon + 1 < name.size() ? name.substr(colon + 1) : name;
}

// The namespace declared for `prefix` on `n` or above it; the empty prefix matches any
// "xmlns..." attribute.
Value NamespaceFor(Vm& vm, XmlNode* n, std::string_view prefix) {
  // The walk starts at the node itself and goes up, so the nearest declaration wins over one
  // further out.
  for (XmlNode* a = n; a; a = a->parent) {
    Value found;
    bool hit = false;
    ForEachAttribute(a, [&](const Property& p) {
      std::string_view key = p.name;
      if (key.substr(0, 5) != "xmlns") return true;
      std::string_view rest = key.substr(5);
      // For prefix "a" the key "xmlns:a" leaves ":a", whose size 2 is the prefix size plus the
      // colon. Comparing sizes first also keeps rest[0] from being read on an empty rest.
      if (prefix.empty() || (rest.size() == prefix.size() + 1 && rest[0] == ':' && rest.substr(1) == prefix)) {
        found = vm.GetProperty(a->attributes, p.name);
        hit = true;
        return false;
      }
      return true;
    });
    // A separate flag ends the search, so a declaration whose value is undefined still counts as
    // found.
    if (hit) return found;
  }
  // Null means no declaration was found. getNamespaceForPrefix passes it on to the script, while
  // GetNamespaceUri turns it into an empty string.
  return Value::Null();
}

// ---- properties

XmlNode* Node(const Value& self) { return AsXmlNode(self); }

// A missing neighbour reads as null in scripts; the getters keep undefined for a receiver that is
// not a node.
Value NodeOrNull(XmlNode* n) { return n ? Value::Obj(n) : Value::Null(); }

Value GetNodeType(Vm&, Value self, Args) {
  XmlNode* n = Node(self);
  return n ? Value::Number(n->type) : Value();
}

Value GetNodeName(Vm&, Value self, Args) {
  XmlNode* n = Node(self);
  if (!n) return Value();
  // The document is an element with a null name, so its nodeName is null, as a text's is.
  return n->IsElement() && n->value ? Value::Str(n->value) : Value::Null();
}

Value SetNodeName(Vm& vm, Value self, Args args) {
  XmlNode* n = Node(self);
  if (n && n->IsElement() && !args[0].IsUndefined()) n->value = vm.NewString(vm.ToString(args[0]));
  return Value();
}

Value GetNodeValue(Vm&, Value self, Args) {
  XmlNode* n = Node(self);
  if (!n) return Value();
  return !n->IsElement() && n->value ? Value::Str(n->value) : Value::Null();
}

Value SetNodeValue(Vm& vm, Value self, Args args) {
  XmlNode* n = Node(self);
  // An element ignores this, because `value` holds its name; writing there would rename it.
  if (n && !n->IsElement() && !args[0].IsUndefined()) n->value = vm.NewString(vm.ToString(args[0]));
  return Value();
}

Value GetLocalName(Vm& vm, Value self, Args) {
  XmlNode* n = Node(self);
  if (!n) return Value();
  if (!n->IsElement() || !n->value) return Value::Null();
  return vm.Str(std::string(LocalNameOf(n->value->str())));
}

Value GetPrefix(Vm& vm, Value self, Args) {
  XmlNode* n = Node(self);
  if (!n) return Value();
  if (!n->IsElement() || !n->value) return Value::Null();
  return vm.Str(std::string(PrefixOf(n->value->str())));
}

Value GetNamespaceUri(Vm& vm, Value self, Args) {
  XmlNode* n = Node(self);
  if (!n) return Value();
  if (!n->IsElement() || !n->value) return Value::Null();
  Value uri = NamespaceFor(vm, n, PrefixOf(n->value->str()));
  return uri.IsNull() ? Value::Str(vm.Empty()) : uri;
}

Value GetChildNodes(Vm& vm, Value self, Args) {
  XmlNode* n = Node(self);
  if (!n) return Value();
  if (!n->childNodes) {
    // The array has to be stored before SyncChildNodes, which returns at once while childNodes is
    // null. It is then kept for the node's life, so scripts get the same array at each read.
    n->childNodes = vm.NewArray();
    n->SyncChildNodes(vm);
  }
  return Value::Obj(n->childNodes);
}

Value GetFirstChild(Vm&, Value self, Args) {
  XmlNode* n = Node(self);
  if (!n) return Value();
  return NodeOrNull(n->children.empty() ? nullptr : n->children.front());
}

Value GetLastChild(Vm&, Value self, Args) {
  XmlNode* n = Node(self);
  if (!n) return Value();
  return NodeOrNull(n->children.empty() ? nullptr : n->children.back());
}

Value GetParentNode(Vm&, Value self, Args) {
  XmlNode* n = Node(self);
  return n ? NodeOrNull(n->parent) : Value();
}

Value GetPreviousSibling(Vm&, Value self, Args) {
  XmlNode* n = Node(self);
  return n ? NodeOrNull(n->prev) : Value();
}

Value GetNextSibling(Vm&, Value self, Args) {
  XmlNode* n = Node(self);
  return n ? NodeOrNull(n->next) : Value();
}

Value GetAttributes(Vm& vm, Value self, Args) {
  XmlNode* n = Node(self);
  return n ? Value::Obj(n->Attributes(vm)) : Value();
}

// ---- methods

Value Construct(Vm& vm, Value self, Args args) {
  XmlNode* n = Node(self);
  if (!n) return Value();
  // Both the type and the value are needed; with fewer arguments the node becomes an empty text.
  // Types other than 1 are accepted and treated as text by the IsElement tests.
  if (args.size() >= 2) {
    n->type = IntArg(vm, args[0]);
    n->value = vm.NewString(vm.ToString(args[1]));
  } else {
    n->type = kXmlText;
    n->value = vm.Empty();
  }
  return Value();
}

Value AppendChild(Vm& vm, Value self, Args args) {
  XmlNode* n = Node(self);
  XmlNode* child = AsXmlNode(args[0]);
  // A node that is a child already stays where it is.
  if (n && child && child->parent != n) n->Insert(vm, n->children.size(), child);
  return Value();
}

Value InsertBefore(Vm& vm, Value self, Args args) {
  XmlNode* n = Node(self);
  XmlNode* child = AsXmlNode(args[0]);
  XmlNode* before = AsXmlNode(args[1]);
  // A child that is already under this node is not reordered. Requiring `before` to be a child
  // here means IndexOf finds it, so the cast below never sees -1.
  if (!n || !child || !before || child->parent == n || before->parent != n) return Value();
  n->Insert(vm, static_cast<size_t>(n->IndexOf(before)), child);
  return Value();
}

Value RemoveNode(Vm& vm, Value self, Args) {
  if (XmlNode* n = Node(self)) n->Remove(vm);
  return Value();
}

Value CloneNode(Vm& vm, Value self, Args args) {
  XmlNode* n = Node(self);
  if (!n) return Value();
  return Value::Obj(CloneXml(vm, n, vm.ToBool(args[0])));
}

Value HasChildNodes(Vm&, Value self, Args) {
  XmlNode* n = Node(self);
  return n ? Value::Bool(!n->children.empty()) : Value();
}

Value GetNamespaceForPrefix(Vm& vm, Value self, Args args) {
  XmlNode* n = Node(self);
  if (!n || args.empty()) return Value();
  // The temporary string lives until the call returns, so the view that NamespaceFor takes of it
  // stays valid.
  return NamespaceFor(vm, n, vm.ToString(args[0]));
}

Value GetPrefixForNamespace(Vm& vm, Value self, Args args) {
  XmlNode* n = Node(self);
  if (!n || args.empty()) return Value();
  std::string uri = vm.ToString(args[0]);
  // The reverse of NamespaceFor: it goes up from the node and compares declared values, and the
  // nearest match wins.
  for (XmlNode* a = n; a; a = a->parent) {
    Value found;
    ForEachAttribute(a, [&](const Property& p) {
      std::string_view key = p.name;
      if (key.substr(0, 5) != "xmlns") return true;
      if (vm.ToString(vm.GetProperty(a->attributes, p.name)) != uri) return true;
      std::string_view rest = key.substr(5);
      // "xmlns:a" yields "a" and a plain "xmlns" yields the empty string.
      if (!rest.empty() && rest[0] == ':') found = vm.Str(std::string(rest.substr(1)));
      else found = Value::Str(vm.Empty());
      return false;
    });
    // Undefined can mark "no match" here because a match stores a string, even if an empty one.
    if (!found.IsUndefined()) return found;
  }
  return Value::Null();
}

Value ToStringMethod(Vm& vm, Value self, Args) {
  XmlNode* n = Node(self);
  if (!n) return Value::Str(vm.Empty());
  return vm.Str(SerializeXml(vm, n));
}

}  // namespace

// ---- XmlNode

Object* XmlNode::Attributes(Vm& vm) {
  // Made once and kept, so a script that holds the object goes on editing this node's attributes.
  if (!attributes) attributes = vm.NewObject(nullptr);
  return attributes;
}

int XmlNode::IndexOf(const XmlNode* child) const {
  for (size_t k = 0; k < children.size(); ++k)
    if (children[k] == child) return static_cast<int>(k);
  return -1;
}

bool XmlNode::Insert(Vm& vm, size_t at, XmlNode* child) {
  size_t depth = 0;
  // Goes from this node to the root. Meeting `child` on the way, this node included, means it
  // would end up inside itself, so nothing is changed.
  for (XmlNode* a = this; a; a = a->parent, ++depth)
    if (a == child) return false;
  vm.Charge(depth);
  if (child->parent == this) {
    int old = IndexOf(child);
    // Taking the child out shifts later positions down by one. In [a, b, c], moving a to position
    // 2 becomes position 1; after the removal [b, c] turns into [b, a, c].
    if (old >= 0 && static_cast<size_t>(old) < at) --at;
  }
  // Leaves the old parent, its sibling links and its childNodes in order before any link is
  // overwritten.
  child->Remove(vm);
  at = std::min(at, children.size());
  children.insert(children.begin() + static_cast<long>(at), child);
  child->parent = this;
  // The neighbours are read from the vector after the insertion, and then both sides are linked,
  // so prev and next agree with the order in children.
  child->prev = at > 0 ? children[at - 1] : nullptr;
  child->next = at + 1 < children.size() ? children[at + 1] : nullptr;
  if (child->prev) child->prev->next = child;
  if (child->next) child->next->prev = child;
  SyncChildNodes(vm);
  return true;
}

void XmlNode::AppendNew(XmlNode* child) {
  child->parent = this;
  child->next = nullptr;
  // The previous sibling is taken before the push; afterwards back() would be the child itself.
  child->prev = children.empty() ? nullptr : children.back();
  if (child->prev) child->prev->next = child;
  children.push_back(child);
}

void XmlNode::Remove(Vm& vm) {
  // A node without a parent has nothing to leave. Insert relies on this for freshly made nodes.
  if (!parent) return;
  XmlNode* p = parent;
  int at = p->IndexOf(this);
  if (at >= 0) p->children.erase(p->children.begin() + at);
  // The two neighbours are joined while this node still knows them, and then its own links are
  // cleared. Its children stay with it.
  if (prev) prev->next = next;
  if (next) next->prev = prev;
  parent = prev = next = nullptr;
  // Uses the saved pointer, since `parent` is already null by now.
  p->SyncChildNodes(vm);
}

void XmlNode::SyncChildNodes(Vm& vm) {
  // Most of the cost is avoided for nodes whose childNodes no script has read.
  if (!childNodes) return;
  vm.Charge(children.size());
  std::vector<Value> items;
  items.reserve(children.size());
  for (XmlNode* c : children) items.push_back(Value::Obj(c));
  // The whole content is rewritten from children. Changes a script makes to the array itself never
  // reach the tree and are lost at the next sync.
  childNodes->Assign(items);
}

// Parent and sibling links are marked as well, so holding any one node keeps its whole tree alive.
// A new field that points to a collected object must be marked here too.
void XmlNode::Trace(Tracer& t) {
  Object::Trace(t);
  t.Mark(value);
  t.Mark(parent);
  t.Mark(prev);
  t.Mark(next);
  for (XmlNode* c : children) t.Mark(c);
  t.Mark(attributes);
  t.Mark(childNodes);
  if (doc) {
    doc->xmlDecl.Trace(t);
    doc->docTypeDecl.Trace(t);
    t.Mark(doc->idMap);
  }
}

size_t XmlNode::Footprint() const {
  // Object::Footprint already counts the base part, so sizeof(Object) is taken off again. Capacity
  // is used because it is what the vector has really allocated.
  return Object::Footprint() + sizeof(XmlNode) - sizeof(Object) + children.capacity() * sizeof(XmlNode*) +
         (doc ? sizeof(Document) : 0);
}

XmlNode* NewXmlNode(Vm& vm, int type, const String* value) {
  // Nodes made here carry no document state, so methods such as createElement do not work on them.
  auto* n = vm.heap().New<XmlNode>(vm.realm().protos["XMLNode"]);
  n->type = type;
  n->value = value;
  return n;
}

std::string SerializeXml(Vm& vm, XmlNode* root) {
  std::string out;
  if (root->doc) {
    for (const Value* decl : {&root->doc->xmlDecl, &root->doc->docTypeDecl})
      if (!decl->IsNullish()) out += vm.ToString(*decl);
  }
  struct Step {
    XmlNode* node;
    size_t next;
  };
  // An explicit stack in place of recursion, so a very deep tree cannot exhaust the native stack.
  // For <a><b>x</b></a>, a and b are pushed in turn, x is written by start alone, and the end tags
  // come out as b and then a are popped.
  std::vector<Step> open;
  // Writes a node's start (or all of it); true when its children follow.
  auto start = [&](XmlNode* n) {
    vm.Charge(1);
    if (!n->IsElement()) {
      if (n->value) AppendXmlEscaped(out, n->value->str());
      return false;
    }
    std::string_view name = Name(n);
    if (!name.empty()) {
      out += '<';
      out += name;
      ForEachAttribute(n, [&](const Property& p) {
        std::string v = vm.ToString(vm.GetProperty(n->attributes, p.name));
        // Stops at the attribute whose conversion threw; the main loop then ends on the same test.
        if (vm.Throwing()) return false;
        out += ' ';
        out += p.name;
        out += "=\"";
        AppendXmlEscaped(out, v);
        out += '"';
        return true;
      });
      // A childless element is complete here and is not pushed, so the loop writes no end tag for
      // it.
      if (n->children.empty()) {
        out += " />";
        return false;
      }
      out += '>';
    }
    return !n->children.empty();
  };
  if (start(root)) open.push_back({root, 0});
  // The length is tested between nodes, so the last one may run past the limit. Stopping early
  // leaves the open elements without end tags.
  while (!open.empty() && !vm.Throwing() && !vm.aborting && out.size() < kMaxMarkup) {
    Step& top = open.back();
    if (top.next >= top.node->children.size()) {
      std::string_view name = Name(top.node);
      if (!name.empty()) {
        out += "</";
        out += name;
        out += '>';
      }
      open.pop_back();
      continue;
    }
    // The index advances before the push below, which may move the stack and leave `top` dangling;
    // `top` must not be used after it.
    XmlNode* child = top.node->children[top.next++];
    if (start(child)) open.push_back({child, 0});
  }
  return out;
}

XmlNode* CloneXml(Vm& vm, XmlNode* node, bool deep) {
  // The copy shares the immutable string but has its own attribute object. Properties go over in
  // stored order, which keeps their for..in order, and accessors stay accessors. Document state is
  // not copied, so the clone of an XML object is a nameless element.
  auto copy = [&](XmlNode* from) {
    XmlNode* to = NewXmlNode(vm, from->type, from->value);
    if (from->attributes) {
      Object* attrs = to->Attributes(vm);
      for (const Property& p : from->attributes->Properties()) {
        if (p.isAccessor) attrs->DefineAccessor(p.name, p.getter, p.setter, p.flags);
        else attrs->Define(p.name, p.value, p.flags);
      }
    }
    vm.Charge(1);
    return to;
  };
  XmlNode* root = copy(node);
  if (!deep) return root;
  // Pairs of a source node and its copy still waiting for children. The last pair is taken first,
  // but sibling order is unaffected, because one step appends all children of a node in order.
  std::vector<std::pair<XmlNode*, XmlNode*>> todo{{node, root}};
  while (!todo.empty() && !vm.aborting) {
    auto [from, to] = todo.back();
    todo.pop_back();
    for (XmlNode* c : from->children) {
      XmlNode* cc = copy(c);
      to->AppendNew(cc);
      todo.push_back({c, cc});
    }
  }
  return root;
}

void InstallXmlNode(Vm& vm) {
  Object* proto = NewProto(vm, "XMLNode");
  vm.DefineClass(vm.global(), "XMLNode", Construct, Construct, proto);
  // The plain allocator sets no document state, which is what separates an XMLNode from an XML
  // object.
  vm.realm().allocators.emplace_back(proto, [](Vm& v, Object* p) -> Object* { return v.heap().New<XmlNode>(p); });
  struct {
    const char* name;
    NativeFn get;
    NativeFn set;
  } props[] = {{"nodeType", GetNodeType, nullptr},
               {"nodeName", GetNodeName, SetNodeName},
               {"nodeValue", GetNodeValue, SetNodeValue},
               {"localName", GetLocalName, nullptr},
               {"prefix", GetPrefix, nullptr},
               {"namespaceURI", GetNamespaceUri, nullptr},
               {"childNodes", GetChildNodes, nullptr},
               {"firstChild", GetFirstChild, nullptr},
               {"lastChild", GetLastChild, nullptr},
               {"parentNode", GetParentNode, nullptr},
               {"previousSibling", GetPreviousSibling, nullptr},
               {"nextSibling", GetNextSibling, nullptr},
               {"attributes", GetAttributes, nullptr}};
  // The properties without a setter pass null; the links they show are changed through the methods
  // below.
  for (const auto& p : props)
    proto->DefineAccessor(p.name, vm.NewNative(p.get), p.set ? vm.NewNative(p.set) : nullptr, kDontEnum | kDontDelete);
  struct {
    const char* name;
    NativeFn fn;
  } methods[] = {{"appendChild", AppendChild},
                 {"insertBefore", InsertBefore},
                 {"removeNode", RemoveNode},
                 {"cloneNode", CloneNode},
                 {"hasChildNodes", HasChildNodes},
                 {"getNamespaceForPrefix", GetNamespaceForPrefix},
                 {"getPrefixForNamespace", GetPrefixForNamespace},
                 {"toString", ToStringMethod}};
  for (const auto& m : methods) vm.DefineMethod(proto, m.name, m.fn);
}

}  // namespace lumadex::swf::avm1
