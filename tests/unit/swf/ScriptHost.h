#pragma once
// A movie's runtime driven from C++: the tests make script objects and call their methods
// directly, as a movie's scripts would, then let frames pass.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <memory>
#include <random>
#include <string>
#include <vector>

#include "player/swf/avm1/builtins/Builtins.h"
#include "player/swf/display/Runtime.h"
#include "player/swfwriter/SwfWriter.h"

namespace lumadex::swf::test {

using avm1::Value;

// A folder of the test's own, removed afterwards.
class TempDir {
 public:
  TempDir() {
    std::random_device rd;
    path_ = std::filesystem::temp_directory_path() / ("lumadex-test-" + std::to_string(rd()) + std::to_string(rd()));
    std::filesystem::create_directories(path_);
  }
  ~TempDir() {
    std::error_code ec;
    std::filesystem::remove_all(path_, ec);
  }
  const std::filesystem::path& path() const { return path_; }
  void Write(const std::string& name, const std::string& bytes) const {
    std::ofstream f(path_ / name, std::ios::binary);
    f.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  }

 private:
  std::filesystem::path path_;
};

class ScriptHost {
 public:
  explicit ScriptHost(const std::filesystem::path& baseDir = {}, const std::filesystem::path& storage = {},
                      int version = 8) {
    swfwriter::MovieWriter w(version, 100, 100, 12);
    w.ShowFrame();
    std::vector<uint8_t> swf = w.Finish();
    rt_ = std::make_unique<Runtime>(Movie::Parse(swf.data(), swf.size()));
    rt_->baseDir = baseDir;
    rt_->storageDir = storage;
    rt_->SetTraceSink([this](const std::string& s) { trace.push_back(s); });
    rt_->Start();
  }

  Runtime& rt() { return *rt_; }
  avm1::Vm& vm() { return rt_->vm(); }
  // Ends the movie (what the player does when it unloads it).
  void Close() { rt_.reset(); }

  Value Str(const std::string& s) { return vm().Str(s); }
  Value Global(const std::string& name) { return vm().GetProperty(vm().global(), name); }
  // Keeps a value reachable from the movie (a global variable), so collections spare it.
  void Keep(const std::string& name, const Value& v) { vm().SetProperty(vm().global(), name, v); }
  Value New(const std::string& cls, std::vector<Value> args = {}) {
    return vm().Construct(Global(cls), avm1::Args(args));
  }
  Value Call(const Value& self, const std::string& method, std::vector<Value> args = {}) {
    return vm().CallMethod(self, method, avm1::Args(args));
  }
  Value Get(const Value& obj, const std::string& name) { return vm().GetMember(obj, name); }
  void Set(const Value& obj, const std::string& name, const Value& v) { vm().SetMember(obj, name, v); }
  std::string Text(const Value& v) { return vm().ToString(v); }
  // An XML document parsed from `source`.
  Value Xml(const std::string& source) { return New("XML", {Str(source)}); }
  void Tick(int n = 1) {
    for (int i = 0; i < n; ++i) rt_->Tick();
  }

  std::vector<std::string> trace;

 private:
  std::unique_ptr<Runtime> rt_;
};

}  // namespace lumadex::swf::test
