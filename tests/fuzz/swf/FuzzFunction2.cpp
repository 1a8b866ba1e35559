// libFuzzer: arbitrary bytes as the body of a DefineFunction2. Input: version (5 to 8),
// register count, the function's flags (two bytes, the preload and suppress bits), the
// register of its first parameter, then the body. The movie defines the function as `f`
// and calls it as a function, as a constructor and as the root's onEnterFrame handler.
#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "player/swf/Player.h"
#include "tests/fuzz/swf/ActionMovie.h"

namespace {

using lumadex::swf::fuzz::PutU16;

void Str(std::vector<uint8_t>& b, const std::string& s) {
  b.insert(b.end(), s.begin(), s.end());
  b.push_back(0);
}

void Long(std::vector<uint8_t>& out, uint8_t code, const std::vector<uint8_t>& data) {
  out.push_back(code);
  PutU16(out, static_cast<uint32_t>(data.size()));
  out.insert(out.end(), data.begin(), data.end());
}

void PushStrings(std::vector<uint8_t>& out, std::initializer_list<const char*> items) {
  std::vector<uint8_t> d;
  for (const char* s : items) {
    d.push_back(0);
    Str(d, s);
  }
  Long(out, 0x96, d);
}

void PushInt(std::vector<uint8_t>& out, int32_t v) {
  Long(out, 0x96, {7, static_cast<uint8_t>(v), static_cast<uint8_t>(v >> 8), static_cast<uint8_t>(v >> 16),
                   static_cast<uint8_t>(v >> 24)});
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 5 || size - 5 > 0xffff) return 0;
  const uint8_t version = static_cast<uint8_t>(5 + data[0] % 4);
  std::vector<uint8_t> def;
  Str(def, "f");
  PutU16(def, 2);                    // parameters a (in a register) and b (a local)
  def.push_back(data[1]);            // register count
  def.push_back(data[2]);            // flags
  def.push_back(data[3]);
  def.push_back(data[4]);
  Str(def, "a");
  def.push_back(0);
  Str(def, "b");
  PutU16(def, static_cast<uint32_t>(size - 5));
  std::vector<uint8_t> code;
  Long(code, 0x8E, def);
  code.insert(code.end(), data + 5, data + size);
  // f(7, "x")
  PushStrings(code, {"x"});
  PushInt(code, 7);
  PushInt(code, 2);
  PushStrings(code, {"f"});
  code.push_back(0x3D);              // CallFunction
  code.push_back(0x17);              // Pop
  // new f()
  PushInt(code, 0);
  PushStrings(code, {"f"});
  code.push_back(0x40);              // NewObject
  code.push_back(0x17);
  // this.onEnterFrame = f
  PushStrings(code, {"this"});
  code.push_back(0x1C);              // GetVariable
  PushStrings(code, {"onEnterFrame", "f"});
  code.push_back(0x1C);
  code.push_back(0x4F);              // SetMember
  code.push_back(0x00);
  auto swf = lumadex::swf::fuzz::ActionMovie(version, {code});
  lumadex::swf::Player p;
  p.SetTraceSink([](const std::string&) {});
  p.LoadBytes(swf.data(), swf.size());
  for (int i = 0; i < 3; ++i) p.Tick();
  return 0;
}
