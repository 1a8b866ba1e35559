// System: System.capabilities as Flash Player 8's ActiveX control reports it on Windows
// (the screen from the host), the security stubs, and Accessibility (no screen reader is
// ever active).
#include <cstdio>
#include <string>

#include "player/swf/avm1/builtins/Builtins.h"
#include "player/swf/display/Runtime.h"

namespace lumadex::swf::avm1 {

namespace {

// Builds the global System and Accessibility objects out of constants and small native functions.
// InstallSystem stores the fixed capabilities as plain values, while the screen size and
// serverString are accessors that go through ScreenSize at each read and so follow what the
// Runtime holds then. The kFlags table feeds both the boolean properties and the start of
// serverString, which keeps the two in agreement. The security, clipboard, settings, IME and
// Accessibility methods only give constant answers.
constexpr const char* kVersion = "WIN 8,0,22,0";
constexpr const char* kManufacturer = "Macromedia Windows";
constexpr const char* kOs = "Windows XP";
constexpr const char* kLanguage = "zh-CN";
constexpr const char* kPlayerType = "ActiveX";
constexpr int kScreenDpi = 72;

struct Flag {
  const char* name;
  const char* code;  // its key in serverString
  bool value;
};

// The order of the rows is the order of the pairs in serverString. A row added here shows up both
// there and as a property of System.capabilities, with no other code to change.
constexpr Flag kFlags[] = {
    {"hasAudio", "A", true},           {"hasStreamingAudio", "SA", true}, {"hasStreamingVideo", "SV", true},
    {"hasEmbeddedVideo", "EV", true},  {"hasMP3", "MP3", true},           {"hasAudioEncoder", "AE", true},
    {"hasVideoEncoder", "VE", true},   {"hasAccessibility", "ACC", true}, {"hasPrinting", "PR", true},
    {"hasScreenPlayback", "SP", false}, {"hasScreenBroadcast", "SB", false}, {"isDebugger", "DEB", false},
    {"hasIME", "IME", true},           {"avHardwareDisable", "AVD", false}, {"localFileReadDisable", "LFD", false},
    {"windowlessDisable", "WD", false},
};

// The screen the movie plays on, in pixels: the host's, or the stage's when it gave none.
void ScreenSize(Vm& vm, int& w, int& h) {
  // These numbers stand only when the Vm has no Runtime. With one, both are replaced, by the
  // host's size or by the stage's.
  w = 1024;
  h = 768;
  Runtime* rt = Runtime::Of(vm);
  if (!rt) return;
  // Both sizes must be positive for the host's to count. A host giving 1920 by 0 gets the stage's
  // pair, so width and height come from the same source.
  if (rt->screenWidth > 0 && rt->screenHeight > 0) {
    w = rt->screenWidth;
    h = rt->screenHeight;
    return;
  }
  // The stage is measured in twips, 20 to a pixel: 11000 by 8000 twips gives 550 by 400. The cast
  // drops a fraction of a pixel.
  w = static_cast<int>(rt->movie().stage.Width() / 20);
  h = static_cast<int>(rt->movie().stage.Height() / 20);
}

Value ScreenWidth(Vm& vm, Value, Args) {
  int w, h;
  ScreenSize(vm, w, h);
  return Value::Number(w);
}

Value ScreenHeight(Vm& vm, Value, Args) {
  int w, h;
  ScreenSize(vm, w, h);
  return Value::Number(h);
}

// Text for serverString, escaped as escape() does.
std::string Escaped(const std::string& s) {
  static const char kHex[] = "0123456789ABCDEF";
  std::string out;
  // The bytes are taken as unsigned so that c >> 4 stays within 0 to 15; a negative char would
  // index outside kHex.
  for (unsigned char c : s) {
    if ((c >= '0' && c <= '9') || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z')) {
      out += static_cast<char>(c);
    } else {
      // Everything but ASCII letters and digits becomes a percent sign and two hex digits. The
      // space in "Windows XP" is 0x20, which gives "Windows%20XP"; a multi-byte UTF-8 character is
      // escaped byte by byte.
      out += '%';
      out += kHex[c >> 4];
      out += kHex[c & 15];
    }
  }
  return out;
}

// All the capabilities in one URL-encoded string, for sending to a server.
Value ServerString(Vm& vm, Value, Args) {
  int w, h;
  ScreenSize(vm, w, h);
  std::string s;
  for (const Flag& f : kFlags) {
    // The separator goes before the second and later flags, so the string starts "A=t&SA=t". The
    // part added after the loop brings its own '&' and counts on the table having at least one
    // row.
    if (!s.empty()) s += '&';
    s += std::string(f.code) + (f.value ? "=t" : "=f");
  }
  // Two ints of up to 11 characters each, the 'x' and the terminator need 24 bytes, so 32 hold the
  // longest result.
  char resolution[32];
  std::snprintf(resolution, sizeof resolution, "%dx%d", w, h);
  // The language is added unescaped: Escaped would turn the hyphen of "zh-CN" into %2D.
  s += "&V=" + Escaped(kVersion) + "&M=" + Escaped(kManufacturer) + "&R=" + resolution +
       "&DP=" + std::to_string(kScreenDpi) + "&COL=color&AR=1.0&OS=" + Escaped(kOs) + "&L=" + kLanguage +
       "&PT=" + kPlayerType;
  return vm.Str(s);
}

Value True(Vm&, Value, Args) { return Value::Bool(true); }
Value False(Vm&, Value, Args) { return Value::Bool(false); }
Value Nothing(Vm&, Value, Args) { return Value(); }
Value UnknownMode(Vm& vm, Value, Args) { return vm.Str("UNKNOWN"); }

// System.IME: the input method editor, which the saver never has: it is off, its mode is
// unknown and asking it to convert fails. It broadcasts to listeners like Key and Mouse.
void InstallIme(Vm& vm, Object* system) {
  Object* ime = vm.NewObject();
  system->Define("IME", Value::Obj(ime), kDontEnum);
  // Inside this function the name hides the capability table kFlags; here it is a set of property
  // flags.
  constexpr uint16_t kFlags = kDontEnum | kDontDelete;
  MakeBroadcaster(vm, ime);
  // MakeBroadcaster has to run first: the loop reads back the four members it gave the object and
  // defines them again with the same values, now hidden from for..in and protected from deletion.
  for (const char* name : {"broadcastMessage", "addListener", "removeListener", "_listeners"})
    ime->Define(name, vm.GetProperty(ime, name), kFlags);
  vm.DefineMethod(ime, "getEnabled", False, kDontDelete);
  vm.DefineMethod(ime, "setEnabled", False, kDontDelete);
  vm.DefineMethod(ime, "getConversionMode", UnknownMode, kDontDelete);
  vm.DefineMethod(ime, "setConversionMode", False, kDontDelete);
  vm.DefineMethod(ime, "setCompositionString", False, kDontDelete);
  vm.DefineMethod(ime, "doConversion", False, kDontDelete);
  // Each constant's value is its own name, so the "UNKNOWN" that getConversionMode returns equals
  // System.IME.UNKNOWN.
  for (const char* mode : {"ALPHANUMERIC_FULL", "ALPHANUMERIC_HALF", "CHINESE", "JAPANESE_HIRAGANA",
                           "JAPANESE_KATAKANA_FULL", "JAPANESE_KATAKANA_HALF", "KOREAN", "UNKNOWN"})
    ime->Define(mode, vm.Str(mode), kFlags);
}

}  // namespace

void InstallSystem(Vm& vm) {
  Object* system = vm.NewObject();
  vm.global()->Define("System", Value::Obj(system), kDontEnum);
  Object* caps = vm.NewObject();
  system->Define("capabilities", Value::Obj(caps), kDontEnum);
  const std::pair<const char*, const char*> texts[] = {
      {"version", kVersion}, {"os", kOs},          {"manufacturer", kManufacturer}, {"playerType", kPlayerType},
      {"language", kLanguage}, {"screenColor", "color"}};
  for (const auto& [k, v] : texts) caps->Define(k, vm.Str(v), 0);
  for (const Flag& f : kFlags) caps->Define(f.name, Value::Bool(f.value), 0);
  caps->Define("pixelAspectRatio", Value::Number(1), 0);
  caps->Define("screenDPI", Value::Number(kScreenDpi), 0);
  // The three computed capabilities have a getter and a null setter. A screen size the host
  // supplies after this installation is still seen, since nothing is stored here.
  caps->DefineAccessor("screenResolutionX", vm.NewNative(ScreenWidth), nullptr, 0);
  caps->DefineAccessor("screenResolutionY", vm.NewNative(ScreenHeight), nullptr, 0);
  caps->DefineAccessor("serverString", vm.NewNative(ServerString), nullptr, 0);
  Object* security = vm.NewObject();
  system->Define("security", Value::Obj(security), kDontEnum);
  // Both allow calls answer true whatever domain they are given, and record nothing;
  // loadPolicyFile answers undefined and loads nothing.
  vm.DefineMethod(security, "allowDomain", True);
  vm.DefineMethod(security, "allowInsecureDomain", True);
  vm.DefineMethod(security, "loadPolicyFile", Nothing);
  system->Define("useCodepage", Value::Bool(false), kDontEnum);
  InstallIme(vm, system);
  vm.DefineMethod(system, "setClipboard", Nothing);
  vm.DefineMethod(system, "showSettings", Nothing);

  Object* accessibility = vm.NewObject();
  vm.global()->Define("Accessibility", Value::Obj(accessibility), kDontEnum);
  vm.DefineMethod(accessibility, "isActive", False, kDontDelete | kReadOnly);
  vm.DefineMethod(accessibility, "sendEvent", Nothing, kDontDelete | kReadOnly);
  vm.DefineMethod(accessibility, "updateProperties", Nothing, kDontDelete | kReadOnly);
}

}  // namespace lumadex::swf::avm1
