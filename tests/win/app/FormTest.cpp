// The saver's main form in this very process, once per mode: the program's first
// argument is the switch ("/s", "/c" or "/p") and the run takes the suite of that mode.
// What the form decides from the settings file (power-off timer, auto-skip, bottom bar,
// cursor) is read back from its components; the power-off goes to a recording double,
// so nothing here can turn the machine off.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "app/VexaForm.h"
#include "saver/CommandLine.h"
#include "tests/win/common/WinTest.h"

namespace {

using lumadex::app::TTokenHandle;
using lumadex::app::TLuid;
using lumadex::app::TvexaForm;

// The system calls of the power-off, as text.
class RecordingPowerOs final : public lumadex::app::IPowerOs {
 public:
  explicit RecordingPowerOs(std::vector<std::string>& log) : FLog(log) {}
  bool IsWindowsNt() override { return true; }
  bool OpenProcessToken(std::uint32_t, TTokenHandle& token) override {
    token = 1;
    return true;
  }
  bool LookupPrivilege(const char*, const char*, TLuid&) override { return true; }
  bool AdjustTokenPrivileges(TTokenHandle, bool, const TLuid&, std::uint32_t, std::uint32_t) override { return true; }
  std::uint32_t GetLastError() override { return 0; }
  bool ExitWindowsEx(std::uint32_t flags, std::uint32_t) override {
    FLog.push_back("ExitWindowsEx " + std::to_string(flags));
    return true;
  }
  void CloseHandle(TTokenHandle) override {}
  void ShowErrorBox(const char* text, const char* caption) override {
    FLog.push_back(std::string("box ") + text + " / " + caption);
  }

 private:
  std::vector<std::string>& FLog;
};

char ModeSwitch() {
  namespace saver = lumadex::saver;
  return saver::SwitchLetter(saver::SplitCommandLine(lumadex::ui::Narrow(GetCommandLineW())));
}

// The form reads kovanu_vexa_<program name>.ini from the Windows directory.
std::filesystem::path SettingsFile() {
  wchar_t exe[MAX_PATH];
  GetModuleFileNameW(nullptr, exe, MAX_PATH);
  return std::filesystem::path(wintest::WindowsDir()) /
         (L"kovanu_vexa_" + std::filesystem::path(exe).stem().wstring() + L".ini");
}

// The cursor's display count: each ShowCursor call returns the new count.
int CursorCount() {
  ShowCursor(TRUE);
  return ShowCursor(FALSE);
}

bool ScreenSaverRunningFlag() {
  BOOL running = FALSE;
  SystemParametersInfoW(SPI_GETSCREENSAVERRUNNING, 0, &running, 0);
  return running != FALSE;
}

// The application and its main form as the saver's entry makes them, with the given
// settings file.
struct Saver {
  lumadex::ui::TApplication app;
  TvexaForm* form = nullptr;
  std::vector<std::string> powerCalls;

  explicit Saver(const std::string& settings) {
    std::filesystem::remove(SettingsFile());
    std::ofstream(SettingsFile(), std::ios::binary) << "[config]\r\n" << settings;
    app.Initialize();
    form = app.CreateForm<TvexaForm>();
    form->SetPowerOs(std::make_unique<RecordingPowerOs>(powerCalls));
  }
  // Ends it the saver's way: a close request, the message loop, the form's destruction.
  void Close() {
    if (!form) return;
    PostMessageW(form->Handle(), WM_CLOSE, 0, 0);
    app.Run();
    form = nullptr;
  }
  ~Saver() { Close(); }
};

}  // namespace

TEST(RunForm, ArmsThePowerOffWithTheLoadedDelayAndFiresItOnce) {
  ASSERT_EQ(ModeSwitch(), 'S') << "run this suite with /s";
  struct Case { const char* settings; bool armed; unsigned interval; };
  const Case cases[] = {
      {"shutdown=1\r\nshuttime=5\r\n", true, 300000},
      {"shutdown=1\r\nshuttime=2000\r\n", true, 86400000},  // clamped to 1440 minutes
      {"shutdown=1\r\nshuttime=3\r\n", true, 300000},       // and to 5
      {"shutdown=0\r\nshuttime=5\r\n", false, 0},
  };
  for (const Case& c : cases) {
    Saver s(c.settings);
    EXPECT_EQ(s.form->Timer2->Enabled(), c.armed) << c.settings;
    if (!c.armed) continue;
    EXPECT_EQ(s.form->Timer2->Interval(), c.interval) << c.settings;
    s.form->Timer2->Fire();  // what the message loop does when the period is over
    s.form->Timer2->Fire();
    EXPECT_EQ(s.powerCalls, std::vector<std::string>{"ExitWindowsEx 12"}) << "one forced power-off";
    EXPECT_FALSE(s.form->Timer2->Enabled());
  }
}

TEST(RunForm, TakesAutoSkipTheCursorAndTheBarFromTheSettings) {
  struct Case { const char* settings; bool loop, timer1, mouseHide, bar, clock; };
  const Case cases[] = {
      {"", false, true, true, false, false},  // the defaults: skip on
      {"skip=0\r\nallowclick=1\r\nshowtime=1\r\n", true, false, false, true, true},
  };
  for (const Case& c : cases) {
    Saver s(c.settings);
    EXPECT_EQ(s.form->Flash1->Loop(), c.loop) << c.settings;
    EXPECT_EQ(s.form->Timer1->Enabled(), c.timer1) << c.settings;
    EXPECT_EQ(s.form->ScreenSaver1->AutoMouseHide(), c.mouseHide) << c.settings;
    // This program carries no payload, so no ticker: the clock alone decides the bar.
    EXPECT_FALSE(s.form->txtpanel->Visible());
    EXPECT_EQ(s.form->botPanel->Visible(), c.bar) << c.settings;
    EXPECT_EQ(s.form->timelabel->Visible(), c.clock) << c.settings;
  }
}

TEST(ConfigForm, NeverArmsThePowerOffAndShowsNoBar) {
  ASSERT_EQ(ModeSwitch(), 'C') << "run this suite with /c";
  Saver s("shutdown=1\r\nshuttime=5\r\nshowtime=1\r\n");
  EXPECT_TRUE(s.form->CheckBox6->Checked()) << "the setting is loaded all the same";
  EXPECT_FALSE(s.form->Timer2->Enabled());
  EXPECT_FALSE(s.form->Timer1->Enabled());
  EXPECT_FALSE(s.form->botPanel->Visible());
  EXPECT_TRUE(s.form->timelabel->Visible()) << "the clock's visibility follows the setting in every mode";
  wintest::Pump(300);
  s.Close();
  EXPECT_TRUE(s.powerCalls.empty());
}

TEST(ConfigForm, DestructionClearsTheRunningFlagAndShowsTheCursor) {
  // The cursor is hidden unless the click setting shows it at once; the destruction
  // shows a hidden one (the close query before it shows it once more, whatever the mode).
  struct Case { const char* settings; int shownAtCreation, shownByDestruction; };
  const Case cases[] = {{"", 0, 1}, {"allowclick=1\r\n", 1, 0}};
  for (const Case& c : cases) {
    UINT old = 0;
    SystemParametersInfoW(SPI_SETSCREENSAVERRUNNING, 1, &old, 0);
    const int before = CursorCount();
    Saver s(c.settings);
    EXPECT_EQ(CursorCount() - before, c.shownAtCreation) << c.settings;
    // The form's own destruction handler runs first, then its components go.
    int atFormDestroy = 0;
    bool flagAtFormDestroy = false;
    const lumadex::ui::TNotifyEvent formDestroy = s.form->OnDestroy;
    s.form->OnDestroy = [&](lumadex::ui::TObject* sender) {
      formDestroy(sender);
      atFormDestroy = CursorCount();
      flagAtFormDestroy = ScreenSaverRunningFlag();
    };
    s.Close();
    EXPECT_TRUE(flagAtFormDestroy);
    EXPECT_FALSE(ScreenSaverRunningFlag()) << c.settings;
    EXPECT_EQ(CursorCount() - atFormDestroy, c.shownByDestruction) << c.settings;
  }
}

TEST(PreviewForm, LoopsTheMovieAndArmsNoTimerWhateverTheSettings) {
  ASSERT_EQ(ModeSwitch(), 'P') << "run this suite with /p";
  Saver s("skip=1\r\nshutdown=1\r\nshuttime=5\r\nshowtime=1\r\n");
  EXPECT_TRUE(s.form->Flash1->Loop());
  EXPECT_FALSE(s.form->Timer1->Enabled()) << "auto-skip never runs in preview";
  EXPECT_FALSE(s.form->Timer2->Enabled());
  EXPECT_FALSE(s.form->botPanel->Visible());
  EXPECT_TRUE(s.form->Panel3->Visible());
  wintest::Pump(300);
  s.Close();
  EXPECT_TRUE(s.powerCalls.empty());
}
