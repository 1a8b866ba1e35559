// XML and XMLNode: what Flash writes back for what it read, the status of broken input,
// the DOM operations, and trees far deeper than any recursion could take.
#include <gtest/gtest.h>

#include "player/swf/avm1/XmlParser.h"
#include "tests/unit/swf/ScriptHost.h"

namespace lumadex::swf::test {
namespace {

struct RoundTrip {
  const char* source;
  const char* written;
};

TEST(SwfXml, WritesBackWhatItReadAsFlashDoes) {
  const RoundTrip cases[] = {
      {"<a b=\"1\" c='2'><d/>x</a>", "<a b=\"1\" c=\"2\"><d />x</a>"},
      {"<a></a>", "<a />"},
      // Entities are decoded when read and every special character escaped when written;
      // an unknown or unterminated reference stays as written.
      {"<a t=\"&lt;&quot;&apos;&#65;&#x42;&bogus;&\">&gt;&amp;&#20013;'\"</a>",
       "<a t=\"&lt;&quot;&apos;AB&amp;bogus;&amp;\">&gt;&amp;中&apos;&quot;</a>"},
      {"<a>&&amp;</a>", "<a>&amp;&amp;</a>"},
      // CDATA becomes a text node of its own; comments and instructions go.
      {"<a><![CDATA[<b>&amp;]]>t<!-- gone --><?pi gone?></a>", "<a>&lt;b&gt;&amp;amp;t</a>"},
      // The declaration and the DOCTYPE (internal subset and all) come first.
      {"<?xml version=\"1.0\"?>\n<!DOCTYPE r [<!ENTITY e \"v>\">]><r/>",
       "<?xml version=\"1.0\"?><!DOCTYPE r [<!ENTITY e \"v>\">]>\n<r />"},
      // Text outside elements and several top-level elements are kept.
      {"lead<a/> <b/>tail", "lead<a /> <b />tail"},
      {"<p:a xmlns:p=\"u\">中文</p:a>", "<p:a xmlns:p=\"u\">中文</p:a>"},
      // Of an attribute written twice, the last counts.
      {"<a x=\"1\" x=\"2\"/>", "<a x=\"2\" />"},
  };
  ScriptHost h;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    Value doc = h.Xml(c.source);
    EXPECT_EQ(h.Text(h.Get(doc, "status")), "0");
    std::string written = h.Text(doc);
    EXPECT_EQ(written, c.written);
    // What was written reads back to the same document.
    EXPECT_EQ(h.Text(h.Xml(written)), written);
  }
}

TEST(SwfXml, IgnoreWhiteDropsOnlyBlankText) {
  ScriptHost h;
  Value doc = h.New("XML");
  h.Set(doc, "ignoreWhite", Value::Bool(true));
  h.Call(doc, "parseXML", {h.Str("<a>\r\n\t <b> x </b>  <![CDATA[  ]]></a>\n")});
  EXPECT_EQ(h.Text(doc), "<a><b> x </b></a>");
}

struct Broken {
  const char* source;
  int status;
  const char* kept;   // what the document holds after the error
};

TEST(SwfXml, BrokenInputGivesFlashsStatusAndKeepsWhatWasRead) {
  const Broken cases[] = {
      {"<a><![CDATA[x", -2, "<a />"},
      {"<?xml version=\"1.0\"", -3, ""},
      {"<!DOCTYPE a", -4, ""},
      {"<a>x<!-- no end", -5, "<a>x</a>"},
      {"<a b></a>", -6, ""},
      {"<a b=\"1\"c></a>", -6, ""},
      {"<a/ >", -6, ""},
      {"< a/>", -6, ""},
      {"<a b=1/>", -8, ""},
      {"<a b=\"1/>", -8, ""},
      {"<a><b/><c>", -9, "<a><b /><c /></a>"},
      {"<a><b></a>", -10, "<a><b /></a>"},
      {"</a>", -10, ""},
      {"<a>x</a></b>", -10, "<a>x</a>"},
  };
  ScriptHost h;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.source);
    Value doc = h.Xml(c.source);
    EXPECT_EQ(h.vm().ToNumber(h.Get(doc, "status")), c.status);
    EXPECT_EQ(h.Text(doc), c.kept);
  }
}

// A receiver that refuses nodes after a few: the parse stops as out of memory.
class Refusing : public avm1::XmlSink {
 public:
  int left = 3;
  bool StartElement(std::string_view, const std::vector<avm1::XmlAttribute>&) override { return --left > 0; }
  void EndElement() override {}
  bool Text(std::string) override { return --left > 0; }
  void XmlDeclaration(std::string_view) override {}
  void DocType(std::string_view) override {}
};

TEST(SwfXml, ALimitOnNodesStopsTheParse) {
  Refusing sink;
  EXPECT_EQ(avm1::ParseXml("<a><b/><c/><d/><e/></a>", false, sink), avm1::XmlStatus::kOutOfMemory);
}

TEST(SwfXml, DeepTreesAreParsedWrittenClonedAndCollectedWithoutRecursion) {
  constexpr int kDepth = 100000;
  std::string open, close;
  for (int i = 0; i < kDepth; ++i) {
    open += "<n>";
    close += "</n>";
  }
  ScriptHost h;
  Value doc = h.Xml(open + close);
  EXPECT_EQ(h.Text(h.Get(doc, "status")), "0");
  std::string written = h.Text(doc);
  EXPECT_EQ(written, open.substr(0, open.size() - 3) + "<n />" + close.substr(4));
  Value copy = h.Call(doc, "cloneNode", {Value::Bool(true)});
  EXPECT_EQ(h.Text(copy), written);
  // The innermost node reaches the document through its parents.
  Value n = doc;
  for (int i = 0; i < kDepth; ++i) n = h.Get(n, "firstChild");
  EXPECT_EQ(h.Text(n), "<n />");
  // Unclosed, the same depth is an error, not a crash.
  EXPECT_EQ(h.Text(h.Get(h.Xml(open), "status")), "-9");
  h.rt().heap().Collect();
  h.Tick();
}

TEST(SwfXml, NodesMoveBetweenParentsAndChildNodesFollows) {
  ScriptHost h;
  Value doc = h.Xml("<a><b/><c/></a><d/>");
  Value a = h.Get(doc, "firstChild");
  Value d = h.Get(doc, "lastChild");
  Value kids = h.Get(a, "childNodes");
  Value b = h.Get(a, "firstChild");
  Value c = h.Get(b, "nextSibling");

  h.Call(d, "appendChild", {b});   // b leaves a for d
  EXPECT_EQ(h.Text(doc), "<a><c /></a><d><b /></d>");
  EXPECT_EQ(h.Text(kids), "<c />");                       // the same array, brought up to date
  EXPECT_TRUE(h.Get(c, "previousSibling").IsNull());
  EXPECT_TRUE(avm1::Vm::StrictEquals(h.Get(b, "parentNode"), d));

  h.Call(a, "insertBefore", {b, c});
  EXPECT_EQ(h.Text(doc), "<a><b /><c /></a><d />");
  EXPECT_TRUE(avm1::Vm::StrictEquals(h.Get(c, "previousSibling"), b));

  // A node cannot go under itself or its own descendants.
  h.Call(b, "appendChild", {a});
  h.Call(b, "appendChild", {b});
  EXPECT_EQ(h.Text(doc), "<a><b /><c /></a><d />");

  h.Call(b, "removeNode");
  EXPECT_EQ(h.Text(doc), "<a><c /></a><d />");
  EXPECT_TRUE(h.Get(b, "parentNode").IsNull());
  EXPECT_TRUE(h.Get(b, "nextSibling").IsNull());
  EXPECT_EQ(h.Text(h.Get(kids, "length")), "1");
}

TEST(SwfXml, ClonesCopyAttributesAndStandAlone) {
  ScriptHost h;
  Value doc = h.Xml("<a k=\"v\" j=\"w\"><b>t</b></a>");
  Value a = h.Get(doc, "firstChild");
  Value shallow = h.Call(a, "cloneNode", {Value::Bool(false)});
  Value deep = h.Call(a, "cloneNode", {Value::Bool(true)});
  EXPECT_EQ(h.Text(shallow), "<a k=\"v\" j=\"w\" />");
  EXPECT_EQ(h.Text(deep), "<a k=\"v\" j=\"w\"><b>t</b></a>");
  EXPECT_TRUE(h.Get(deep, "parentNode").IsNull());
  // Changing the copy leaves the original as it was.
  h.Set(h.Get(deep, "attributes"), "k", h.Str("changed"));
  h.Set(h.Get(h.Get(deep, "firstChild"), "firstChild"), "nodeValue", h.Str("u"));
  EXPECT_EQ(h.Text(a), "<a k=\"v\" j=\"w\"><b>t</b></a>");
  EXPECT_EQ(h.Text(deep), "<a k=\"changed\" j=\"w\"><b>u</b></a>");
}

TEST(SwfXml, NamesPrefixesAndNamespaces) {
  ScriptHost h;
  Value doc = h.Xml("<r xmlns=\"urn:d\" xmlns:p=\"urn:p\"><p:c/><c/>text</r>");
  Value r = h.Get(doc, "firstChild");
  Value pc = h.Get(r, "firstChild");
  Value c = h.Get(pc, "nextSibling");
  Value text = h.Get(r, "lastChild");
  EXPECT_EQ(h.Text(h.Get(pc, "nodeName")), "p:c");
  EXPECT_EQ(h.Text(h.Get(pc, "localName")), "c");
  EXPECT_EQ(h.Text(h.Get(pc, "prefix")), "p");
  EXPECT_EQ(h.Text(h.Get(pc, "namespaceURI")), "urn:p");
  EXPECT_EQ(h.Text(h.Get(c, "prefix")), "");
  EXPECT_EQ(h.Text(h.Get(c, "namespaceURI")), "urn:d");
  EXPECT_EQ(h.Text(h.Call(c, "getNamespaceForPrefix", {h.Str("p")})), "urn:p");
  EXPECT_TRUE(h.Call(c, "getNamespaceForPrefix", {h.Str("q")}).IsNull());
  EXPECT_EQ(h.Text(h.Call(c, "getPrefixForNamespace", {h.Str("urn:p")})), "p");
  EXPECT_EQ(h.Text(h.Call(c, "getPrefixForNamespace", {h.Str("urn:d")})), "");
  EXPECT_EQ(h.Text(h.Get(text, "nodeType")), "3");
  EXPECT_TRUE(h.Get(text, "nodeName").IsNull());
  EXPECT_TRUE(h.Get(text, "prefix").IsNull());
}

TEST(SwfXml, NodesMadeByScriptsAreWrittenLikeParsedOnes) {
  ScriptHost h;
  Value doc = h.New("XML");
  Value e = h.Call(doc, "createElement", {h.Str("item")});
  h.Set(h.Get(e, "attributes"), "first", h.Str("1 < 2"));
  h.Set(h.Get(e, "attributes"), "second", Value::Number(2));
  h.Call(e, "appendChild", {h.Call(doc, "createTextNode", {h.Str("a & b")})});
  h.Call(doc, "appendChild", {e});
  h.Set(doc, "xmlDecl", h.Str("<?xml version=\"1.0\"?>"));
  // Attributes come out newest first, as for..in lists them.
  EXPECT_EQ(h.Text(doc), "<?xml version=\"1.0\"?><item second=\"2\" first=\"1 &lt; 2\">a &amp; b</item>");
  Value node = h.New("XMLNode", {Value::Number(1), h.Str("solo")});
  EXPECT_EQ(h.Text(node), "<solo />");
}

}  // namespace
}  // namespace lumadex::swf::test
