// Memory of the script heap over a long run. The movie's onEnterFrame makes, every frame,
// 100 groups of objects that refer to each other in cycles, as real movies do:
//   o = {}; o.self = o;                      an object that holds itself
//   n = new Node(o)                          n.parent = o, n.self = n, o.node = n
//   o.f = function () { return o; }          a closure over the frame's locals
//   F = function () {}; F.prototype.owner = o; o.cls = F   prototype.constructor cycles
//   a = [o, n]; a[2] = a                     an array that holds itself
// and replaces a clip that points back at the root and at itself (mc.owner = this,
// mc.me = mc). Nothing of a frame stays reachable after the next one, so resident memory
// and the heap's own footprint must stay flat however long it runs.
//
// Build in the linux-release preset and run: bench_avm1_memory [frames] (default 10^6).
// Prints resident memory and the heap's figures at 10^4 frames, every further power of
// ten, and at the end, with the time taken.
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <memory>
#include <string>
#include <unistd.h>

#include "player/swf/avm1/Heap.h"
#include "player/swf/display/Runtime.h"
#include "player/swf/model/Movie.h"
#include "player/swfwriter/SwfWriter.h"

using namespace lumadex;
using swfwriter::ActionWriter;

namespace {

enum Op : uint8_t {
  kPop = 0x17, kGetVariable = 0x1C, kSetVariable = 0x1D, kDefineLocal = 0x3C, kNewObject = 0x40,
  kInitArray = 0x42, kInitObject = 0x43, kGetMember = 0x4E, kSetMember = 0x4F, kIncrement = 0x50,
  kCallMethod = 0x52, kLess2 = 0x48, kNot = 0x12, kReturn = 0x3E, kStop = 0x07,
};

ActionWriter& Get(ActionWriter& a, const std::string& name) { return a.PushString(name).Op(kGetVariable); }

// obj.member = value, where obj and value are variables.
ActionWriter& SetMember(ActionWriter& a, const std::string& obj, const std::string& member,
                        const std::string& value) {
  Get(a, obj).PushString(member);
  return Get(a, value).Op(kSetMember);
}

ActionWriter EnterFrame() {
  ActionWriter a;
  int top = a.Label(), done = a.Label();
  a.PushString("i").PushInt(0).Op(kDefineLocal);
  a.Bind(top);
  Get(a, "i").PushInt(100).Op(kLess2).Op(kNot).If(done);
  a.PushString("o").PushInt(0).Op(kInitObject).Op(kDefineLocal);
  SetMember(a, "o", "self", "o");
  a.PushString("n");
  Get(a, "o").PushInt(1).PushString("Node").Op(kNewObject).Op(kDefineLocal);
  SetMember(a, "o", "node", "n");
  ActionWriter closure;
  Get(closure, "o").Op(kReturn);
  Get(a, "o").PushString("f").DefineFunction("", {}, closure).Op(kSetMember);
  a.PushString("F").DefineFunction("", {}, ActionWriter()).Op(kDefineLocal);
  Get(a, "F").PushString("prototype").Op(kGetMember).PushString("owner");
  Get(a, "o").Op(kSetMember);
  SetMember(a, "o", "cls", "F");
  a.PushString("a");
  Get(a, "n");
  Get(a, "o").PushInt(2).Op(kInitArray).Op(kDefineLocal);
  Get(a, "a").PushInt(2);
  Get(a, "a").Op(kSetMember);
  a.PushInt(0);
  Get(a, "n").PushString("touch").Op(kCallMethod).Op(kPop);
  a.PushString("i");
  Get(a, "i").Op(kIncrement).Op(kDefineLocal);
  a.Jump(top);
  a.Bind(done);
  a.PushString("mc").PushInt(1).PushString("c").PushInt(2);
  Get(a, "this").PushString("createEmptyMovieClip").Op(kCallMethod).Op(kDefineLocal);
  SetMember(a, "mc", "owner", "this");
  SetMember(a, "mc", "me", "mc");
  SetMember(a, "mc", "last", "o");
  a.PushString("frames");
  Get(a, "frames").Op(kIncrement).Op(kSetVariable);
  return a;
}

std::vector<uint8_t> Movie() {
  swfwriter::MovieWriter w(7, 100, 100, 30);
  ActionWriter a;
  // function Node(p) { this.parent = p; this.self = this; }
  ActionWriter node;
  SetMember(node, "this", "parent", "p");
  SetMember(node, "this", "self", "this");
  a.DefineFunction("Node", {"p"}, node);
  // Node.prototype.touch = function () { return this.self; }
  ActionWriter touch;
  Get(touch, "this").PushString("self").Op(kGetMember).Op(kReturn);
  Get(a, "Node").PushString("prototype").Op(kGetMember).PushString("touch").DefineFunction("", {}, touch).Op(kSetMember);
  a.PushString("frames").PushInt(0).Op(kSetVariable);
  Get(a, "this").PushString("onEnterFrame").DefineFunction("", {}, EnterFrame()).Op(kSetMember);
  a.Op(kStop);
  w.DoAction(a);
  w.ShowFrame();
  return w.Finish();
}

double ResidentMiB() {
  std::ifstream f("/proc/self/statm");
  long pages = 0, resident = 0;
  f >> pages >> resident;
  return static_cast<double>(resident) * static_cast<double>(sysconf(_SC_PAGESIZE)) / (1 << 20);
}

}  // namespace

int main(int argc, char** argv) {
  long frames = argc > 1 ? std::atol(argv[1]) : 1000000;
  auto bytes = Movie();
  std::shared_ptr<const swf::Movie> movie = swf::Movie::Parse(bytes.data(), bytes.size());
  swf::Runtime rt(movie);
  long traces = 0;
  rt.SetTraceSink([&](const std::string& s) {
    if (++traces <= 5) std::printf("trace: %s\n", s.c_str());
  });
  rt.Start();
  std::printf("%10s %12s %14s %12s %12s %10s\n", "frames", "resident MiB", "heap footprint", "heap cells",
              "collections", "seconds");
  auto start = std::chrono::steady_clock::now();
  long next = 10000;
  for (long f = 1; f <= frames; ++f) {
    rt.Tick();
    if (f == next || f == frames) {
      double s = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
      std::printf("%10ld %12.1f %11.1f MiB %12zu %12zu %10.1f\n", f, ResidentMiB(),
                  static_cast<double>(rt.heap().FootprintBytes()) / (1 << 20), rt.heap().CellCount(),
                  rt.heap().Collections(), s);
      std::fflush(stdout);
      if (f == next) next *= 10;
    }
  }
  // The script must really have run every frame.
  std::string counted = rt.vm().ToString(rt.vm().GetProperty(&rt.root(), "frames"));
  std::printf("onEnterFrame ran %s times in %ld frames; %ld trace lines\n", counted.c_str(), frames, traces);
  return counted == std::to_string(frames) ? 0 : 1;
}
