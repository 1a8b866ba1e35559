// System: the capabilities a Windows Flash Player 8 reports, and security stubs.
#include "player/swf/avm1/builtins/Builtins.h"

namespace lumadex::swf::avm1 {

namespace {
Value True(Vm&, Value, Args) { return Value::Bool(true); }
Value Nothing(Vm&, Value, Args) { return Value(); }
}  // namespace

void InstallSystem(Vm& vm) {
  Object* system = vm.NewObject();
  vm.global()->Define("System", Value::Obj(system), kDontEnum);
  Object* caps = vm.NewObject();
  system->Define("capabilities", Value::Obj(caps), kDontEnum);
  const std::pair<const char*, const char*> texts[] = {
      {"version", "WIN 8,0,22,0"}, {"os", "Windows XP"}, {"manufacturer", "Adobe Windows"},
      {"playerType", "StandAlone"}, {"language", "zh-CN"}, {"screenColor", "color"}, {"pixelAspectRatio", "1"}};
  for (const auto& [k, v] : texts) caps->Define(k, vm.Str(v), 0);
  const std::pair<const char*, bool> flags[] = {
      {"hasAudio", true},         {"hasMP3", true},           {"hasAudioEncoder", false}, {"hasVideoEncoder", false},
      {"hasEmbeddedVideo", true}, {"hasPrinting", false},     {"hasScreenBroadcast", false},
      {"hasScreenPlayback", false}, {"hasStreamingAudio", true}, {"hasStreamingVideo", false},
      {"isDebugger", false},      {"localFileReadDisable", false}, {"hasAccessibility", false},
      {"avHardwareDisable", true}, {"windowlessDisable", false}, {"hasIME", true}};
  for (const auto& [k, v] : flags) caps->Define(k, Value::Bool(v), 0);
  caps->Define("screenResolutionX", Value::Number(1920), 0);
  caps->Define("screenResolutionY", Value::Number(1080), 0);
  caps->Define("screenDPI", Value::Number(96), 0);
  Object* security = vm.NewObject();
  system->Define("security", Value::Obj(security), kDontEnum);
  vm.DefineMethod(security, "allowDomain", True);
  vm.DefineMethod(security, "allowInsecureDomain", True);
  vm.DefineMethod(security, "loadPolicyFile", Nothing);
  system->Define("useCodepage", Value::Bool(false), kDontEnum);
  vm.DefineMethod(system, "setClipboard", Nothing);
  vm.DefineMethod(system, "showSettings", Nothing);
}

}  // namespace lumadex::swf::avm1
