#pragma once
// The XML parser behind XML.parseXML, as lenient as Flash Player's: several top-level
// elements and text outside them are fine, unknown entities stay as written, comments and
// processing instructions are dropped, the XML declaration and the DOCTYPE are handed over
// whole. It stops at the first error and reports it with Flash's status code; what was
// read before the error stays. No recursion: nesting depth costs only a stack of names.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumadex::swf::avm1 {

// XML.status.
enum class XmlStatus : int {
  kOk = 0,
  kCdataNotTerminated = -2,
  kDeclNotTerminated = -3,
  kDoctypeNotTerminated = -4,
  kCommentNotTerminated = -5,
  kElementMalformed = -6,
  kOutOfMemory = -7,
  kAttributeNotTerminated = -8,
  kStartWithoutEnd = -9,
  kEndWithoutStart = -10,
};

struct XmlAttribute {
  std::string name;
  std::string value;   // entities decoded
};

// Receives the document in order. A method that returns false stops the parse with
// kOutOfMemory (the receiver's limit on nodes was reached).
class XmlSink {
 public:
  virtual ~XmlSink() = default;
  // An element opens; `<a/>` is followed by EndElement at once.
  virtual bool StartElement(std::string_view name, const std::vector<XmlAttribute>& attributes) = 0;
  virtual void EndElement() = 0;
  // Character data (entities decoded) or a CDATA section (as written); never empty.
  virtual bool Text(std::string text) = 0;
  // `<?xml ...?>` and `<!DOCTYPE ...>`, exactly as written.
  virtual void XmlDeclaration(std::string_view text) = 0;
  virtual void DocType(std::string_view text) = 0;
};

// Parses `source` into `sink`. With `ignoreWhite`, text made only of spaces, tabs and line
// ends is dropped.
XmlStatus ParseXml(std::string_view source, bool ignoreWhite, XmlSink& sink);

// "&lt;", "&#65;", "&#x41;" and the other predefined entities to their characters; an
// unknown or malformed reference and a bare '&' stay as they are.
std::string DecodeXmlEntities(std::string_view text);
// Escapes & < > " ' as Flash writes text and attribute values.
void AppendXmlEscaped(std::string& out, std::string_view text);

}  // namespace lumadex::swf::avm1
