/*
 * Checks the password steps of the saver against a fake system that writes each call into one
 * comma-separated log. Comparing the whole log fixes the order of calls as well as their presence:
 * the key is closed and the library released on the paths that opened them, and nothing runs after
 * a step that ends the check early. Fields of the fake, set before the call, choose which step
 * fails.
 */
#include <gtest/gtest.h>

#include <map>

#include "saver/Password.h"

using namespace lumadex::saver;

namespace {

// Records every call; the registry, libraries and verifier answer as configured.
struct FakeSystem : IPasswordSystem {
  // Accumulates over the life of the object, so each scenario needs a fresh FakeSystem.
  std::string log;
  bool keyOpens = true;
  std::optional<std::uint32_t> value;  // nullopt: value missing
  // Makes the value exist yet read as nullopt, which separates a value of the wrong type from a
  // missing one: the log then has both exists and read, not exists alone.
  bool valueHasOtherType = false;
  std::string sysdir = "C:\\WINDOWS\\system32";
  bool libraryLoads = true;
  bool procExists = true;
  std::uint32_t verifierResult = 1;
  std::uintptr_t verifiedWindow = 0;

  void Add(const std::string& s) { log += (log.empty() ? "" : ",") + s; }
  std::uintptr_t ForegroundWindow() override { Add("fg"); return 0x1234; }
  void ShowCursor(bool show) override { Add(show ? "show" : "hide"); }
  bool OpenDesktopKey() override { Add("open"); return keyOpens; }
  bool ValueExists(const std::string&) override { Add("exists"); return value.has_value() || valueHasOtherType; }
  std::optional<std::uint32_t> ReadInteger(const std::string&) override {
    Add("read");
    return valueHasOtherType ? std::nullopt : value;
  }
  void CloseKey() override { Add("close"); }
  // Not logged, unlike the other calls; its result shows up in the path that LoadModule records.
  std::string SystemDirectory() override { return sysdir; }
  // The fake's own address serves as a handle that is not null. The code under test must only pass
  // it back, never use it as a real module; FindProc does the same for the entry point.
  void* LoadModule(const std::string& path) override { Add("load " + path); return libraryLoads ? this : nullptr; }
  void* FindProc(void*, const char* name) override { Add(std::string("proc ") + name); return procExists ? this : nullptr; }
  void ReleaseModule(void*) override { Add("free"); }
  std::uint32_t CallVerify(void*, std::uintptr_t hwnd) override { Add("verify"); verifiedWindow = hwnd; return verifierResult; }
  void CallChangePassword(void*, const char* provider, std::uintptr_t parent) override {
    Add(std::string("change ") + provider + " " + std::to_string(parent));
  }
};

}  // namespace

TEST(VerifyPassword, FollowsTheStepsInOrder) {
  struct Case {
    const char* name;
    char letter;
    bool hide;
    bool keyOpens;
    std::optional<std::uint32_t> value;
    bool otherType;
    bool loads;
    bool proc;
    // What the verifier would return. Rows that must stop before the verifier set 0, so an
    // expected result of true can only come from the early exit and not from the verdict.
    std::uint32_t verdict;
    bool expected;
    const char* log;
  };
  // The letter S leads to the registry, while C and E return true at once. The cursor is shown
  // only when the hide flag is set, and hidden again only after a refusal. A verdict of 0x100 is
  // refused because its low byte is 0, though the full integer is not zero. Release comes before
  // close, the reverse of the order in which they were obtained.
  const Case cases[] = {
      {"config mode never asks", 'C', true, true, 1, false, true, true, 0, true, "fg,show"},
      {"demo run never asks", 'E', false, true, 1, false, true, true, 0, true, "fg"},
      {"key missing", 'S', true, false, 1, false, true, true, 0, true, "fg,show,open"},
      {"value missing", 'S', true, true, std::nullopt, false, true, true, 0, true, "fg,show,open,exists,close"},
      {"value of another type", 'S', true, true, std::nullopt, true, true, true, 0, true, "fg,show,open,exists,read,close"},
      {"value zero", 'S', true, true, 0, false, true, true, 0, true, "fg,show,open,exists,read,close"},
      {"no library", 'S', true, true, 1, false, false, true, 0, true,
       "fg,show,open,exists,read,load C:\\WINDOWS\\system32\\PASSWORD.CPL,close"},
      {"no entry point", 'S', true, true, 1, false, true, false, 0, true,
       "fg,show,open,exists,read,load C:\\WINDOWS\\system32\\PASSWORD.CPL,proc VerifyScreenSavePwd,free,close"},
      {"accepted", 'S', true, true, 1, false, true, true, 1, true,
       "fg,show,open,exists,read,load C:\\WINDOWS\\system32\\PASSWORD.CPL,proc VerifyScreenSavePwd,verify,free,close"},
      {"refused hides the cursor again", 'S', true, true, 1, false, true, true, 0, false,
       "fg,show,open,exists,read,load C:\\WINDOWS\\system32\\PASSWORD.CPL,proc VerifyScreenSavePwd,verify,hide,free,close"},
      {"refused without mouse hiding", 'S', false, true, 1, false, true, true, 0, false,
       "fg,open,exists,read,load C:\\WINDOWS\\system32\\PASSWORD.CPL,proc VerifyScreenSavePwd,verify,free,close"},
      {"only the low byte counts", 'S', true, true, 1, false, true, true, 0x100, false,
       "fg,show,open,exists,read,load C:\\WINDOWS\\system32\\PASSWORD.CPL,proc VerifyScreenSavePwd,verify,hide,free,close"},
  };
  for (const auto& c : cases) {
    FakeSystem sys;
    sys.keyOpens = c.keyOpens;
    sys.value = c.value;
    sys.valueHasOtherType = c.otherType;
    sys.libraryLoads = c.loads;
    sys.procExists = c.proc;
    sys.verifierResult = c.verdict;
    EXPECT_EQ(VerifyPassword(sys, c.letter, c.hide), c.expected) << c.name;
    EXPECT_EQ(sys.log, c.log) << c.name;
  }
}

// The window must be fetched before anything else and kept, because the log alone does not show
// which handle reached the verifier.
TEST(VerifyPassword, GivesTheVerifierTheWindowNotedFirst) {
  FakeSystem sys;
  sys.value = 1;
  VerifyPassword(sys, 'S', true);
  EXPECT_EQ(sys.verifiedWindow, 0x1234u);
}

// The parent is logged in decimal, so 1234 here is unrelated to the 0x1234 of the foreground
// window. When the library does not load, the log ends there: no entry point is looked up and
// nothing is released.
TEST(PasswordChange, CallsTheProviderWithTheParentWindow) {
  FakeSystem sys;
  RunPasswordChange(sys, 1234);
  EXPECT_EQ(sys.log, "load C:\\WINDOWS\\system32\\MPR.DLL,proc PwdChangePasswordA,change SCRSAVE 1234,free");
  FakeSystem none;
  none.libraryLoads = false;
  RunPasswordChange(none, 0);
  EXPECT_EQ(none.log, "load C:\\WINDOWS\\system32\\MPR.DLL");
}

TEST(SystemLibraryPath, AddsOneBackslashOrUsesTheBareName) {
  EXPECT_EQ(SystemLibraryPath("C:\\WINDOWS\\system32", "MPR.DLL"), "C:\\WINDOWS\\system32\\MPR.DLL");
  EXPECT_EQ(SystemLibraryPath("C:\\", "MPR.DLL"), "C:\\MPR.DLL");
  EXPECT_EQ(SystemLibraryPath("", "MPR.DLL"), "MPR.DLL");
}
