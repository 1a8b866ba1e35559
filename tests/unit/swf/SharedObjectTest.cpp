// SharedObject.getLocal: data kept in the host's folder across runs of the movie, written
// on flush and when the movie closes, within a bound, and never trusted when read back.
#include <gtest/gtest.h>

#include "tests/unit/swf/ScriptHost.h"

namespace lumadex::swf::test {
namespace {

namespace fs = std::filesystem;

// The error_code overload turns a folder that cannot be opened into an empty range, so the count
// is 0 instead of an exception. Subfolders are not entered.
size_t SolFiles(const fs::path& dir) {
  size_t n = 0;
  std::error_code ec;
  for (const auto& e : fs::directory_iterator(dir, ec))
    if (e.path().extension() == ".sol") ++n;
  return n;
}

TEST(SwfSharedObject, DataSurvivesTheMovieWithItsShape) {
  TempDir storage;
  {
    // The block ends this host before the next one opens the same folder, so the checks below can
    // get the data only from storage.
    ScriptHost h({}, storage.path());
    Value so = h.Call(h.Global("SharedObject"), "getLocal", {h.Str("game")});
    // Strict equality of objects compares identity: asking again for a name must give the same
    // object, not an equal copy.
    EXPECT_TRUE(avm1::Vm::StrictEquals(so, h.Call(h.Global("SharedObject"), "getLocal", {h.Str("game")})));
    Value data = h.Get(so, "data");
    h.Set(data, "name", h.Str("玩家"));
    h.Set(data, "score", Value::Number(-12.5));
    h.Set(data, "sound", Value::Bool(false));
    h.Set(data, "none", Value::Null());
    Value list = h.New("Array", {Value::Number(1), h.Str("two")});
    h.Set(list, "label", h.Str("named"));
    h.Set(data, "list", list);
    Value sparse = h.New("Array");
    // Setting index 3 on an empty array leaves 0 to 2 as holes and makes the length 4, which is
    // checked after the reload.
    h.Set(sparse, "3", h.Str("third"));
    h.Set(data, "sparse", sparse);
    Value inner = h.New("Object");
    h.Set(inner, "self", inner);              // a cycle is written as a reference
    h.Set(data, "inner", inner);
    h.Set(data, "doc", h.Xml("<a b=\"c\">d</a>"));
    h.Set(data, "skipped", h.Global("escape"));  // functions are not stored
    EXPECT_EQ(h.Text(h.Call(so, "flush")), "true");
    EXPECT_EQ(SolFiles(storage.path()), 1u);
    EXPECT_GT(h.vm().ToNumber(h.Call(so, "getSize")), 50);
  }
  ScriptHost h({}, storage.path());
  Value data = h.Get(h.Call(h.Global("SharedObject"), "getLocal", {h.Str("game")}), "data");
  EXPECT_EQ(h.Text(h.Get(data, "name")), "玩家");
  EXPECT_EQ(h.Text(h.Get(data, "score")), "-12.5");
  EXPECT_EQ(h.Text(h.Get(data, "sound")), "false");
  EXPECT_TRUE(h.Get(data, "none").IsNull());
  EXPECT_EQ(h.Text(h.Get(data, "list")), "1,two");
  EXPECT_EQ(h.Text(h.Get(h.Get(data, "list"), "label")), "named");
  EXPECT_EQ(h.Text(h.Get(h.Get(data, "sparse"), "length")), "4");
  EXPECT_EQ(h.Text(h.Get(h.Get(data, "sparse"), "3")), "third");
  Value inner = h.Get(data, "inner");
  EXPECT_TRUE(avm1::Vm::StrictEquals(h.Get(inner, "self"), inner));
  EXPECT_EQ(h.Text(h.Get(data, "doc")), "<a b=\"c\">d</a>");
  // A plain string would pass the text check above too; reaching firstChild shows that the value
  // came back as an XML object.
  EXPECT_EQ(h.Text(h.Get(h.Get(h.Get(data, "doc"), "firstChild"), "nodeName")), "a");
  EXPECT_TRUE(h.Get(data, "skipped").IsUndefined());
}

TEST(SwfSharedObject, TheMovieClosingWritesItsObjectsAndPathsKeepThemApart) {
  TempDir storage;
  {
    ScriptHost h({}, storage.path());
    Value a = h.Call(h.Global("SharedObject"), "getLocal", {h.Str("prefs")});
    // The same name under the path "/" is a second object. Each gets its own value, so a mix-up
    // would show as a wrong word below.
    Value b = h.Call(h.Global("SharedObject"), "getLocal", {h.Str("prefs"), h.Str("/")});
    h.Set(h.Get(a, "data"), "v", h.Str("movie"));
    h.Set(h.Get(b, "data"), "v", h.Str("root"));
    // No flush is called, so the closing has to write both objects.
    h.Close();
  }
  ScriptHost h({}, storage.path());
  EXPECT_EQ(h.Text(h.Get(h.Get(h.Call(h.Global("SharedObject"), "getLocal", {h.Str("prefs")}), "data"), "v")), "movie");
  EXPECT_EQ(h.Text(h.Get(h.Get(h.Call(h.Global("SharedObject"), "getLocal", {h.Str("prefs"), h.Str("/")}), "data"), "v")),
            "root");
}

TEST(SwfSharedObject, ClearForgetsAndBadNamesAreRefused) {
  TempDir storage;
  ScriptHost h({}, storage.path());
  // A slash inside the name is accepted, and the file still lands directly in the storage folder,
  // the only level SolFiles looks at.
  Value so = h.Call(h.Global("SharedObject"), "getLocal", {h.Str("a/b")});
  h.Set(h.Get(so, "data"), "x", Value::Number(1));
  h.Call(so, "flush");
  EXPECT_EQ(SolFiles(storage.path()), 1u);
  h.Call(so, "clear");
  EXPECT_EQ(SolFiles(storage.path()), 0u);
  // The data is fetched from so again after the clear, so the check does not depend on a value
  // held from before.
  EXPECT_TRUE(h.Get(h.Get(so, "data"), "x").IsUndefined());
  EXPECT_EQ(h.Text(h.Call(so, "getSize")), "0");
  for (const char* bad : {"", "a b", "x:y", "q?", "~home", "semi;colon"})
    EXPECT_TRUE(h.Call(h.Global("SharedObject"), "getLocal", {h.Str(bad)}).IsNull()) << bad;
}

TEST(SwfSharedObject, FlushFailsBeyondTheBoundOrWithoutAFolder) {
  TempDir storage;
  ScriptHost h({}, storage.path());
  Value so = h.Call(h.Global("SharedObject"), "getLocal", {h.Str("big")});
  // 2u << 20 is 2097152 characters, more than the bound allows; the refused flush must leave no
  // file behind.
  h.Set(h.Get(so, "data"), "blob", h.Str(std::string(2u << 20, 'x')));
  EXPECT_EQ(h.Text(h.Call(so, "flush")), "false");
  EXPECT_EQ(SolFiles(storage.path()), 0u);
  // With small data only the requested size, 10485760 bytes, can make the next flush fail. The
  // plain flush after it shows that a refusal does not stick.
  h.Set(h.Get(so, "data"), "blob", h.Str("small"));
  EXPECT_EQ(h.Text(h.Call(so, "flush", {Value::Number(10u << 20)})), "false");   // asks for too much room
  EXPECT_EQ(h.Text(h.Call(so, "flush")), "true");

  ScriptHost nowhere;
  // Without a folder the object still exists for the script to use; only flush reports that
  // nothing can be kept.
  Value mem = nowhere.Call(nowhere.Global("SharedObject"), "getLocal", {nowhere.Str("m")});
  EXPECT_FALSE(mem.IsNull());
  EXPECT_EQ(nowhere.Text(nowhere.Call(mem, "flush")), "false");
}

TEST(SwfSharedObject, BrokenFilesReadAsNothing) {
  TempDir storage;
  std::string valid;
  {
    ScriptHost h({}, storage.path());
    Value so = h.Call(h.Global("SharedObject"), "getLocal", {h.Str("s")});
    Value deep = h.New("Object");
    h.Set(h.Get(so, "data"), "deep", deep);
    // Each turn hangs a new object under the last one and steps down into it, giving a chain of
    // 101 objects counting the first.
    for (int i = 0; i < 100; ++i) {   // deeper than is written: the rest is left out
      Value next = h.New("Object");
      h.Set(deep, "next", next);
      deep = next;
    }
    // This value sits beside the chain, not in it, so leaving out the deepest objects must not
    // lose it; the end of the test reads it back.
    h.Set(h.Get(so, "data"), "k", h.Str("v"));
    h.Call(so, "flush");
    std::ifstream f(storage.path() / "s.sol", std::ios::binary);
    valid.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  }
  // An empty file would let the loop below run zero times and pass without testing anything.
  ASSERT_GT(valid.size(), 30u);
  // Every cut of the file, and some bytes turned over, read without harm.
  for (size_t cut = 0; cut < valid.size(); cut += 3) {
    std::string bytes = valid.substr(0, cut);
    // Only odd cuts get a changed byte, in their middle: cut 9 alters byte 4. Cut 0 is even, so
    // the empty string is never indexed.
    if (cut % 2) bytes[cut / 2] = static_cast<char>(bytes[cut / 2] ^ 0x5A);
    storage.Write("s.sol", bytes);
    // A new host for each cut makes getLocal read the file again instead of handing back an object
    // it already holds.
    ScriptHost h({}, storage.path());
    Value so = h.Call(h.Global("SharedObject"), "getLocal", {h.Str("s")});
    EXPECT_FALSE(so.IsNull());
  }
  // Reading the intact bytes under the same file name shows that the loop was damaging the very
  // file getLocal reads.
  storage.Write("s.sol", valid);
  ScriptHost h({}, storage.path());
  Value data = h.Get(h.Call(h.Global("SharedObject"), "getLocal", {h.Str("s")}), "data");
  EXPECT_EQ(h.Text(h.Get(data, "k")), "v");
}

}  // namespace
}  // namespace lumadex::swf::test
