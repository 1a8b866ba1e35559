// Movies and pictures loaded into clips and levels (MovieClipLoader, loadMovie): what the
// loader hears when a file cannot be read, where the new content stands, levels that come
// and go, a loaded movie's own bitmaps, and pending loads that must survive collections
// and die with the movie.
#include <gtest/gtest.h>

#include "player/swf/render/Renderer.h"
#include "tests/unit/swf/ScriptHost.h"

namespace lumadex::swf::test {
namespace {

// Stands in for a loader's broadcastMessage: traces the event and its arguments.
Value TraceEvent(avm1::Vm& vm, Value, avm1::Args args) {
  std::string line;
  for (const Value& v : args) line += (line.empty() ? "" : " ") + vm.ToString(v);
  vm.host().Trace(line);
  return Value();
}

// A movie of one frame that traces `message`.
std::string ChildMovie(const std::string& message) {
  swfwriter::MovieWriter w(8, 100, 100, 12);
  swfwriter::ActionWriter a;
  a.PushString(message).Trace();
  w.DoAction(a);
  w.ShowFrame();
  std::vector<uint8_t> bytes = w.Finish();
  return std::string(bytes.begin(), bytes.end());
}

Value Loader(ScriptHost& h) {
  Value loader = h.New("MovieClipLoader");
  h.Keep("loader", loader);
  h.Set(loader, "broadcastMessage", Value::Obj(h.vm().NewNative(TraceEvent)));
  return loader;
}

Value Holder(ScriptHost& h) {
  return h.Call(Value::Obj(h.rt().RootInstance()), "createEmptyMovieClip", {h.Str("holder"), Value::Number(1)});
}

TEST(SwfClipLoad, WhatCannotBeReadIsAnErrorOnALaterFrame) {
  TempDir dir;
  ScriptHost h(dir.path());
  Value loader = Loader(h);
  Value holder = Holder(h);
  for (const char* url : {"missing.swf", "http://example.com/movie.swf"})
    EXPECT_EQ(h.Text(h.Call(loader, "loadClip", {h.Str(url), holder})), "true");
  EXPECT_TRUE(h.trace.empty());   // never while the script that asked runs
  h.Tick();
  EXPECT_EQ(h.trace, (std::vector<std::string>{"onLoadError _level0.holder URLNotFound 0",
                                                "onLoadError _level0.holder URLNotFound 0"}));
  // The clip is left as it was.
  EXPECT_EQ(h.Text(h.Get(Value::Obj(h.rt().RootInstance()), "holder")), "_level0.holder");
}

TEST(SwfClipLoad, TheNewContentTakesTheClipsPlace) {
  TempDir dir;
  dir.Write("child.swf", ChildMovie("child runs"));
  ScriptHost h(dir.path());
  Value loader = Loader(h);
  Value holder = Holder(h);
  h.Keep("holder", holder);
  h.Set(holder, "_x", Value::Number(30));
  h.Set(holder, "tag", h.Str("old"));
  ASSERT_EQ(h.Text(h.Call(loader, "loadClip", {h.Str("child.swf?a=1"), holder})), "true");
  h.Tick();
  const std::string size = std::to_string(ChildMovie("child runs").size());
  EXPECT_EQ(h.trace, (std::vector<std::string>{"onLoadStart _level0.holder",
                                                "onLoadProgress _level0.holder " + size + " " + size,
                                                "onLoadComplete _level0.holder 0", "child runs",
                                                "onLoadInit _level0.holder"}));
  // A new clip under the old name and placement: the old reference finds it by its path,
  // the old clip's variables are gone and the address's are set.
  EXPECT_EQ(h.Text(h.Get(holder, "_x")), "30");
  EXPECT_EQ(h.Text(h.Get(holder, "tag")), "undefined");
  EXPECT_EQ(h.Text(h.Get(holder, "a")), "1");
  Value progress = h.Call(loader, "getProgress", {holder});
  EXPECT_EQ(h.Text(h.Get(progress, "bytesLoaded")), size);
  EXPECT_EQ(h.Text(h.Get(progress, "bytesTotal")), size);
  EXPECT_EQ(h.Text(h.Call(holder, "getSWFVersion")), "8");
}

TEST(SwfClipLoad, LevelsComeAndGo) {
  TempDir dir;
  dir.Write("child.swf", ChildMovie("level runs"));
  ScriptHost h(dir.path());
  Value loader = Loader(h);
  ASSERT_EQ(h.Text(h.Call(loader, "loadClip", {h.Str("child.swf"), Value::Number(3.7)})), "true");
  EXPECT_EQ(h.rt().Level(3), nullptr);
  h.Tick();
  ASSERT_NE(h.rt().Level(3), nullptr);
  EXPECT_EQ(h.Text(Value::Obj(h.rt().Level(3))), "_level3");
  EXPECT_EQ(h.trace.at(3), "level runs");
  // Its frames go on with the others'; unloading takes the level away.
  EXPECT_EQ(h.Text(h.Call(loader, "unloadClip", {Value::Number(3)})), "true");
  EXPECT_EQ(h.rt().Level(3), nullptr);
  h.Tick();
  // Unloading a clip leaves an empty clip in its place.
  dir.Write("pic.swf", ChildMovie("clip runs"));
  Value holder = Holder(h);
  h.Keep("holder", holder);
  h.Call(loader, "loadClip", {h.Str("pic.swf"), holder});
  h.Tick();
  h.Call(loader, "unloadClip", {holder});
  EXPECT_EQ(h.Text(h.Call(holder, "getBytesTotal")), "0");
  EXPECT_EQ(h.Text(h.Get(holder, "_name")), "holder");
}

TEST(SwfClipLoad, ALoadedMovieDrawsItsOwnBitmaps) {
  // The child's bitmap has an id the main movie does not define.
  swfwriter::MovieWriter w(8, 100, 100, 12);
  const std::vector<uint8_t> green = {0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255, 0, 255};
  const uint16_t bitmap = w.DefineBitsLossless(2, 2, green, false);
  swfwriter::ShapeBuilder s;
  s.SetFill1(s.AddFill(swfwriter::BitmapFill(bitmap, Matrix::Scale(20, 20), true, false))).Rect(0, 0, 2000, 2000);
  w.Place(1, w.DefineShape(s));
  w.ShowFrame();
  const std::vector<uint8_t> bytes = w.Finish();
  TempDir dir;
  dir.Write("child.swf", std::string(bytes.begin(), bytes.end()));
  ScriptHost h(dir.path());
  Value loader = Loader(h);
  h.Call(loader, "loadClip", {h.Str("child.swf"), Value::Number(1)});
  h.Tick();
  Renderer r(h.rt().movieShared());
  std::vector<uint8_t> frame(100 * 100 * 4);
  r.Render(h.rt(), frame.data(), 100, 100, 400);
  const uint8_t* px = &frame[(50 * 100 + 50) * 4];
  EXPECT_EQ(std::vector<uint8_t>(px, px + 4), (std::vector<uint8_t>{0, 255, 0, 255}));   // B, G, R, A
}

TEST(SwfClipLoad, APendingLoadKeepsItsLoaderThroughCollectionsAndDiesWithTheMovie) {
  TempDir dir;
  dir.Write("child.swf", ChildMovie("child runs"));
  {
    ScriptHost h(dir.path());
    {
      Value loader = h.New("MovieClipLoader");   // reachable only through the pending load
      h.Set(loader, "broadcastMessage", Value::Obj(h.vm().NewNative(TraceEvent)));
      h.Call(loader, "loadClip", {h.Str("child.swf"), Value::Number(1)});
    }
    h.rt().heap().Collect();
    h.Tick();
    EXPECT_EQ(h.trace.front(), "onLoadStart _level1");
  }
  auto h = std::make_unique<ScriptHost>(dir.path());
  Value loader = Loader(*h);
  h->Call(loader, "loadClip", {h->Str("child.swf"), Value::Number(1)});
  h->Close();   // nothing may run, nothing may leak (the sanitizers watch)
  EXPECT_TRUE(h->trace.empty());
}

}  // namespace
}  // namespace lumadex::swf::test
