// Loads scripts start (XML.load, LoadVars, loadVariables): answered on a later frame from
// files beside the movie, never from the network, safe from collections while they wait
// and gone with the movie; and variables as URL-encoded text.
#include <gtest/gtest.h>

#include "tests/unit/swf/ScriptHost.h"

namespace lumadex::swf::test {
namespace {

// onLoad handler: traces "onLoad <success> <this.tag>".
Value TraceOnLoad(avm1::Vm& vm, Value self, avm1::Args args) {
  // The success flag is read without a look at the argument count, so this suits only handlers
  // called with an argument. A target with no tag prints "undefined", as the sendAndLoad test
  // expects.
  vm.host().Trace("onLoad " + vm.ToString(args[0]) + " " + vm.ToString(vm.GetMember(self, "tag")));
  return Value();
}

Value Handler(ScriptHost& h) { return Value::Obj(h.vm().NewNative(TraceOnLoad)); }

TEST(SwfDataLoad, LoadVarsGetsTheFileOnALaterFrame) {
  TempDir dir;
  dir.Write("vars.txt", "name=J%C3%BCrgen&score=12&note=two+words%21");
  ScriptHost h(dir.path());
  Value lv = h.New("LoadVars");
  // Keep stores the object as a global under this name, which Global can read back. The test still
  // reads it after the tick, when no pending load holds it any more.
  h.Keep("lv", lv);
  h.Set(lv, "onLoad", Handler(h));
  h.Set(lv, "tag", h.Str("A"));
  EXPECT_EQ(h.Text(h.Call(lv, "load", {h.Str("vars.txt")})), "true");
  EXPECT_EQ(h.Text(h.Get(lv, "loaded")), "false");
  EXPECT_EQ(h.Text(h.Call(lv, "getBytesLoaded")), "0");
  EXPECT_TRUE(h.trace.empty());   // never while the script that asked runs
  h.Tick();
  EXPECT_EQ(h.trace, std::vector<std::string>{"onLoad true A"});
  // The two escapes %C3%BC are the UTF-8 bytes of one letter, so the escapes have to be turned
  // into bytes before the bytes are read as text.
  EXPECT_EQ(h.Text(h.Get(lv, "name")), "Jürgen");
  EXPECT_EQ(h.Text(h.Get(lv, "score")), "12");
  EXPECT_EQ(h.Text(h.Get(lv, "note")), "two words!");
  EXPECT_EQ(h.Text(h.Get(lv, "loaded")), "true");
  // The total counts the file's bytes as stored, escapes included: 16 for the name, 8 for the
  // score, 17 for the note and 2 separators make 43.
  EXPECT_EQ(h.Text(h.Call(lv, "getBytesTotal")), "43");
  // The loading state is hidden from for..in and so from toString.
  EXPECT_EQ(h.Text(lv), "note=two%20words%21&score=12&name=J%C3%BCrgen&tag=A&onLoad=%5Btype%20Function%5D");
}

TEST(SwfDataLoad, WhatCannotBeReadFailsOnALaterFrame) {
  TempDir dir;
  ScriptHost h(dir.path());
  const char* urls[] = {"missing.txt", "http://example.com/vars.txt", "https://example.com/a.xml"};
  for (const char* url : urls) {
    Value lv = h.New("LoadVars");
    h.Keep(std::string("v") + url, lv);
    h.Set(lv, "onLoad", Handler(h));
    h.Set(lv, "tag", h.Str(url));
    // True says only that the request was taken. Even an address that will not be read gets it,
    // and the failure shows up later through onLoad(false).
    EXPECT_EQ(h.Text(h.Call(lv, "load", {h.Str(url)})), "true");
  }
  EXPECT_EQ(h.Text(h.Call(h.New("LoadVars"), "load")), "false");   // no address
  h.Tick();
  EXPECT_EQ(h.trace, (std::vector<std::string>{"onLoad false missing.txt", "onLoad false http://example.com/vars.txt",
                                                "onLoad false https://example.com/a.xml"}));
}

TEST(SwfDataLoad, XmlLoadParsesAndDecodesTheFile) {
  TempDir dir;
  dir.Write("utf8.xml", "\xEF\xBB\xBF<a>\xE4\xB8\xAD</a>");               // with a byte-order mark
  // The length is given because the text holds zero bytes: without it the string would end after
  // three bytes. The 18 are 2 for the mark and 16 for eight characters; the bytes 2D 4E, low byte
  // first, are U+4E2D.
  dir.Write("utf16.xml", std::string("\xFF\xFE<\0b\0>\0-N<\0/\0b\0>\0", 18));  // UTF-16LE
  // D6 opens a two-byte UTF-8 sequence, but D0 cannot continue one, so the file fails as UTF-8. In
  // GBK the pair is the same character as in the other two files.
  dir.Write("gbk.xml", "<c>\xD6\xD0</c>");                                // not UTF-8: the code page
  ScriptHost h(dir.path());
  // Each name serves as file, global and tag. All three loads wait together, and one tick answers
  // them in the order they were asked for.
  for (const char* name : {"utf8.xml", "utf16.xml", "gbk.xml"}) {
    Value doc = h.New("XML");
    h.Keep(name, doc);
    h.Set(doc, "onLoad", Handler(h));
    h.Set(doc, "tag", h.Str(name));
    h.Call(doc, "load", {h.Str(name)});
  }
  h.Tick();
  EXPECT_EQ(h.trace, (std::vector<std::string>{"onLoad true utf8.xml", "onLoad true utf16.xml", "onLoad true gbk.xml"}));
  EXPECT_EQ(h.Text(h.Global("utf8.xml")), "<a>中</a>");
  EXPECT_EQ(h.Text(h.Global("utf16.xml")), "<b>中</b>");
  EXPECT_EQ(h.Text(h.Global("gbk.xml")), "<c>中</c>");
}

TEST(SwfDataLoad, APendingLoadKeepsItsTargetThroughCollections) {
  TempDir dir;
  dir.Write("vars.txt", "x=1");
  ScriptHost h(dir.path());
  {
    Value lv = h.New("LoadVars");   // reachable only through the pending load
    h.Set(lv, "onLoad", Handler(h));
    h.Set(lv, "tag", h.Str("kept"));
    h.Call(lv, "load", {h.Str("vars.txt")});
  }
  // The collection has to fall between the request and the tick, while the load still waits. The
  // trace then shows that the object, its handler and its tag all survived.
  h.rt().heap().Collect();
  h.Tick();
  EXPECT_EQ(h.trace, std::vector<std::string>{"onLoad true kept"});
}

TEST(SwfDataLoad, LoadsDieWithTheMovie) {
  TempDir dir;
  dir.Write("vars.txt", "x=1");
  auto h = std::make_unique<ScriptHost>(dir.path());
  Value lv = h->New("LoadVars");
  h->Set(lv, "onLoad", Handler(*h));
  h->Call(lv, "load", {h->Str("vars.txt")});
  h->Close();   // nothing may run, nothing may leak (the sanitizers watch)
  // The host object outlives Close, so its trace can still be read. No tick ran before closing, so
  // the load was still waiting.
  EXPECT_TRUE(h->trace.empty());
}

TEST(SwfDataLoad, SendAndLoadAnswersIntoTheTarget) {
  TempDir dir;
  dir.Write("answer.txt", "reply=ok");
  ScriptHost h(dir.path());
  Value form = h.New("LoadVars");
  Value reply = h.New("LoadVars");
  h.Keep("reply", reply);
  h.Set(reply, "onLoad", Handler(h));
  EXPECT_EQ(h.Text(h.Call(form, "sendAndLoad", {h.Str("answer.txt"), reply, h.Str("POST")})), "true");
  EXPECT_EQ(h.Text(h.Call(form, "sendAndLoad", {h.Str("answer.txt")})), "false");   // no target
  EXPECT_EQ(h.Text(h.Call(form, "send", {h.Str("http://example.com/"), h.Str("_blank")})), "false");
  h.Tick();
  EXPECT_EQ(h.Text(h.Get(reply, "reply")), "ok");
  // The handler sits on the reply alone, so this one line shows that the answer went there and not
  // to the form. No tag was set, hence "undefined".
  EXPECT_EQ(h.trace, std::vector<std::string>{"onLoad true undefined"});
}

TEST(SwfDataLoad, LoadVariablesFillsTheClipAndFiresItsDataEvent) {
  TempDir dir;
  dir.Write("vars.txt", "a=1&b=x%20y");
  ScriptHost h(dir.path());
  Instance* root = h.rt().RootInstance();
  h.Set(Value::Obj(root), "onData", Value::Obj(h.vm().NewNative([](avm1::Vm& vm, Value self, avm1::Args) {
          // Tracing b from inside the handler shows that the variables are already on the clip
          // when onData fires.
          vm.host().Trace("onData " + vm.ToString(vm.GetMember(self, "b")));
          return Value();
        })));
  // loadVariablesNum("vars.txt", 0) as the action does it.
  h.rt().GetUrl("vars.txt", "_level0", kGetUrlLoadVariables, root);
  EXPECT_TRUE(h.Get(Value::Obj(root), "a").IsUndefined());
  h.Tick();
  EXPECT_EQ(h.Text(h.Get(Value::Obj(root), "a")), "1");
  EXPECT_EQ(h.trace, std::vector<std::string>{"onData x y"});
  // And as the clip's method.
  dir.Write("more.txt", "b=again");
  h.Call(Value::Obj(root), "loadVariables", {h.Str("more.txt")});
  h.Tick();
  // The first load's line is still in the trace, so only the last one is compared.
  EXPECT_EQ(h.trace.back(), "onData again");
}

TEST(SwfDataLoad, VariablesAsUrlEncodedText) {
  ScriptHost h;
  Value lv = h.New("LoadVars");
  // Piece by piece: the empty one between && adds nothing, + becomes a space, c without = gets
  // empty text, a piece without a name is dropped, %41 names A, and %zz stays as it is because it
  // is not hexadecimal. No tick is needed, since decode works at once.
  h.Call(lv, "decode", {h.Str("a=1&&b=x%20y+z&c&=skipped&%41=%zz")});
  EXPECT_EQ(h.Text(h.Get(lv, "a")), "1");
  EXPECT_EQ(h.Text(h.Get(lv, "b")), "x y z");
  EXPECT_EQ(h.Text(h.Get(lv, "c")), "");
  EXPECT_EQ(h.Text(h.Get(lv, "A")), "%zz");
  // Newest first, everything but letters and digits escaped.
  EXPECT_EQ(h.Text(lv), "A=%25zz&c=&b=x%20y%20z&a=1");
  Value empty = h.New("LoadVars");
  EXPECT_EQ(h.Text(empty), "");
}

}  // namespace
}  // namespace lumadex::swf::test
