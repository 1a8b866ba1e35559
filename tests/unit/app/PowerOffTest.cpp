/*
 * Checks the steps that switch the computer off and the timer that starts them. FakeOs logs each
 * call with its arguments as text and gives preset answers, so a test can compare the whole
 * sequence, including its order and the release of the token. ArmShutdown sets the timer from the
 * mode and the settings, and ShutdownTick is what runs when it expires; both are driven here
 * through a FakeTimer.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "FakeTimer.h"
#include "app/core/PowerOff.h"

using namespace lumadex::app;
using lumadex::saver::scrmode;
using enum lumadex::saver::scrmode;
using lumadex::app::testing::FakeTimer;

namespace {

// Records every call as text; nothing here can reach the real system.
class FakeOs : public IPowerOs {
 public:
  // The defaults describe an NT system on which each step succeeds, so a test changes just the
  // answer that should fail.
  bool nt = true, openOk = true, lookupOk = true, adjustResult = true;
  std::uint32_t lastError = 0;
  std::vector<std::string> calls;

  bool IsWindowsNt() override {
    calls.push_back("IsWindowsNt");
    return nt;
  }
  bool OpenProcessToken(std::uint32_t access, TTokenHandle& token) override {
    calls.push_back("OpenProcessToken " + std::to_string(access));
    // The token is set on success only. Its value 77 then shows up in the Adjust and CloseHandle
    // entries, which proves that the opened handle is the one used and closed.
    if (openOk) token = 77;
    return openOk;
  }
  bool LookupPrivilege(const char* system, const char* name, TLuid& luid) override {
    // A null system name means the local machine. It is logged as a word because a null pointer
    // must not be added to a std::string.
    calls.push_back(std::string("LookupPrivilege ") + (system ? system : "local") + ' ' + name);
    if (lookupOk) luid = {19, 0};
    return lookupOk;
  }
  bool AdjustTokenPrivileges(TTokenHandle token, bool disableAll, const TLuid& luid,
                             std::uint32_t attributes, std::uint32_t size) override {
    calls.push_back("Adjust " + std::to_string(token) + ' ' + std::to_string(disableAll) + ' ' +
                    std::to_string(luid.LowPart) + ' ' + std::to_string(attributes) + ' ' +
                    std::to_string(size));
    return adjustResult;
  }
  std::uint32_t GetLastError() override {
    // Logged because its place matters: the error has to be read straight after the adjust call,
    // before CloseHandle can overwrite it.
    calls.push_back("GetLastError");
    return lastError;
  }
  bool ExitWindowsEx(std::uint32_t flags, std::uint32_t reason) override {
    calls.push_back("ExitWindowsEx " + std::to_string(flags) + ' ' + std::to_string(reason));
    return true;
  }
  void CloseHandle(TTokenHandle token) override {
    calls.push_back("CloseHandle " + std::to_string(token));
  }
  void ShowErrorBox(const char* text, const char* caption) override {
    calls.push_back(std::string("Box ") + text + " / " + caption);
  }
};

using Calls = std::vector<std::string>;

}  // namespace

TEST(PowerOff, StepsAndErrorBoxes) {
  // The Adjust entry reads token 77, disableAll 0, the LUID's low part 19 from the lookup,
  // attributes 2 and size 16.
  const std::string open = "OpenProcessToken 40", lookup = "LookupPrivilege local SeShutdownPrivilege",
                    adjust = "Adjust 77 0 19 2 16";
  struct Case { const char* what; bool force, nt, openOk, lookupOk, adjustResult; std::uint32_t err; Calls calls; };
  // Force adds 4 to the exit flags, 12 against 8. AdjustTokenPrivileges can report success without
  // granting the privilege, so the last error decides: a true result with error 1300 fails, and a
  // false result with error 0 goes on. After a failure no exit call follows, and an opened token
  // is closed before the box appears, since the box waits for the user.
  const Case cases[] = {
      {"older family", true, false, true, true, true, 0, {"IsWindowsNt", "ExitWindowsEx 12 0"}},
      {"granted", true, true, true, true, true, 0,
       {"IsWindowsNt", open, lookup, adjust, "GetLastError", "CloseHandle 77", "ExitWindowsEx 12 0"}},
      {"not forced", false, true, true, true, true, 0,
       {"IsWindowsNt", open, lookup, adjust, "GetLastError", "CloseHandle 77", "ExitWindowsEx 8 0"}},
      {"adjust result ignored", true, true, true, true, false, 0,
       {"IsWindowsNt", open, lookup, adjust, "GetLastError", "CloseHandle 77", "ExitWindowsEx 12 0"}},
      {"no token", true, true, false, true, true, 0,
       {"IsWindowsNt", open, "Box PowerOff Error / OpenProcessToken() Failed"}},
      {"no privilege name", true, true, true, false, true, 0,
       {"IsWindowsNt", open, lookup, "CloseHandle 77", "Box PowerOff Error / LookupPrivilegeValue() Failed"}},
      {"privilege not held", true, true, true, true, true, 1300,
       {"IsWindowsNt", open, lookup, adjust, "GetLastError", "CloseHandle 77",
        "Box PowerOff Error / AdjustTokenPrivileges() Failed"}},
  };
  for (const auto& c : cases) {
    FakeOs os;
    os.nt = c.nt;
    os.openOk = c.openOk;
    os.lookupOk = c.lookupOk;
    os.adjustResult = c.adjustResult;
    os.lastError = c.err;
    PowerOff(c.force, os);
    EXPECT_EQ(os.calls, c.calls) << c.what;
  }
}

TEST(PowerOff, TimerTwoFiresOnceWithForceAndOnlyInRunMode) {
  FakeTimer timer2(1000);
  ArmShutdown(mRun, true, 300000, timer2);
  EXPECT_EQ(timer2.Interval(), 300000u);
  EXPECT_TRUE(timer2.Enabled());

  FakeOs os;
  ShutdownTick(timer2, os);
  // A form timer keeps firing while enabled, so the tick turns it off to ask for the shutdown just
  // once.
  EXPECT_FALSE(timer2.Enabled());
  EXPECT_EQ(os.calls.back(), "ExitWindowsEx 12 0");

  for (scrmode mode : {mPreview, mConfig, mPassword}) {
    FakeTimer t(1000);
    ArmShutdown(mode, true, 300000, t);
    EXPECT_FALSE(t.Enabled());
    // In the other modes the timer is left untouched, interval included.
    EXPECT_EQ(t.Interval(), 1000u);
  }
  FakeTimer off(1000);
  ArmShutdown(mRun, false, 600000, off);
  EXPECT_FALSE(off.Enabled());
}
