#pragma once
// The nodes of XML and XMLNode: every node is a script object of its own (so that the same
// node is the same object whichever way a script reaches it), linked to its parent and
// siblings. An XML object is the document node and carries the document's state too.
#include <memory>
#include <string>
#include <vector>

#include "player/swf/avm1/ArrayObject.h"
#include "player/swf/avm1/Vm.h"
#include "player/swf/avm1/XmlParser.h"

namespace lumadex::swf::avm1 {

enum XmlNodeType : int { kXmlElement = 1, kXmlText = 3 };

class XmlNode : public Object {
 public:
  explicit XmlNode(Object* proto) : Object(proto) {}
  ObjectKind Kind() const override { return ObjectKind::kNative; }

  // What XML alone has.
  struct Document {
    Value xmlDecl;
    Value docTypeDecl;
    Object* idMap = nullptr;
    XmlStatus status = XmlStatus::kOk;
  };

  int type = kXmlText;
  const String* value = nullptr;     // an element's name (null for a document), a text's text
  XmlNode* parent = nullptr;
  XmlNode* prev = nullptr;
  XmlNode* next = nullptr;
  std::vector<XmlNode*> children;
  Object* attributes = nullptr;      // made when first needed
  ArrayObject* childNodes = nullptr; // the array scripts see, made when first asked for
  std::unique_ptr<Document> doc;

  bool IsElement() const { return type == kXmlElement; }
  Object* Attributes(Vm& vm);
  // Inserts `child` before position `at` (children.size(): at the end), taking it from
  // where it was. False when that would make a cycle.
  bool Insert(Vm& vm, size_t at, XmlNode* child);
  void Remove(Vm& vm);
  // Appends a node that belongs to no tree yet (no cycle to look for, no parent to leave);
  // childNodes is not brought up to date.
  void AppendNew(XmlNode* child);
  // Brings childNodes up to date after the children changed.
  void SyncChildNodes(Vm& vm);
  int IndexOf(const XmlNode* child) const;

  void Trace(Tracer& t) override;
  size_t Footprint() const override;
};

inline XmlNode* AsXmlNode(const Value& v) {
  Object* o = v.AsObject();
  return o && o->Kind() == ObjectKind::kNative ? dynamic_cast<XmlNode*>(o) : nullptr;
}

// A new node with XMLNode.prototype.
XmlNode* NewXmlNode(Vm& vm, int type, const String* value);
// The markup of `node` and everything under it, as XMLNode.toString writes it; a document
// starts with its XML declaration and DOCTYPE.
std::string SerializeXml(Vm& vm, XmlNode* node);
// A copy of `node`, and of its subtree when `deep`.
XmlNode* CloneXml(Vm& vm, XmlNode* node, bool deep);

}  // namespace lumadex::swf::avm1
