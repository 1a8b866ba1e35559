// The screen-saver component in this very process, started as a saver ("/s" is this
// program's first argument): the run-mode window work, the system command it swallows,
// the system flags and the cursor, and what its destructor undoes.
#include <gtest/gtest.h>

#include "saver/ScreenSaver.h"
#include "tests/win/common/WinTest.h"

using namespace wintest;

namespace {

// A form that records the system commands that reach its own window procedure.
class RecordingForm : public lumadex::ui::TForm {
 public:
  explicit RecordingForm(lumadex::ui::TComponent* owner) : lumadex::ui::TForm(owner) {}
  // Holds the whole wParam with its low bits, so a test can tell 0xF141 from 0xF140.
  std::vector<WPARAM> SysCommands;

 protected:
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override {
    // The system uses the low four bits of a system command itself, so they are masked off: 0xF141
    // & 0xFFF0 is 0xF140, SC_SCREENSAVE. Both forms are therefore recorded and stopped here.
    if (msg == WM_SYSCOMMAND && (wp & 0xFFF0) == SC_SCREENSAVE) {
      SysCommands.push_back(wp);
      return 0;  // never start a real screen saver from a test
    }
    return lumadex::ui::TForm::WndProc(msg, wp, lp);
  }
};

// The cursor's display count: each ShowCursor call returns the new count.
int CursorCount() {
  // The count can't be read without changing it, so it is raised and lowered again. From 0 it goes
  // to 1 and back to 0, and the second call returns that 0.
  ShowCursor(TRUE);
  return ShowCursor(FALSE);
}

bool ScreenSaverRunningFlag() {
  // Starts as FALSE, so a failed query reads as "not running".
  BOOL running = FALSE;
  SystemParametersInfoW(SPI_GETSCREENSAVERRUNNING, 0, &running, 0);
  return running != FALSE;
}

// A form with a configuration panel and the saver, ready for FinishCreation. The parameter sets
// MainScreenSaver, the gate that the second test closes.
struct Saver {
  lumadex::ui::TApplication app;
  RecordingForm* form;
  lumadex::ui::TPanel* panel;
  lumadex::saver::TScreenSaver* saver;
  explicit Saver(bool mainScreenSaver = true) {
    form = new RecordingForm(&app);
    panel = new lumadex::ui::TPanel(form);
    panel->Name = "Panel2";
    panel->SetParent(form);
    saver = new lumadex::saver::TScreenSaver(form);
    saver->MainScreenSaver = mainScreenSaver;
    saver->ConfigurationBoxStyle = lumadex::saver::TConfigBoxStyle::cbsPanel;
    saver->ConfigurationBoxPanel = panel;
  }
  // Deleting the form ends the saver as well, which the checks after the inner blocks depend on.
  // It happens while app still exists.
  ~Saver() { delete form; }
};

}  // namespace

TEST(RunMode, ShapesTheWindowSwallowsScreenSaveAndUndoesItAll) {
  ASSERT_EQ(lumadex::saver::SwitchLetter(lumadex::saver::SplitCommandLine(lumadex::ui::Narrow(GetCommandLineW()))), 'S')
      << "run this program with /s";
  // Taken before the saver exists, as the reference for both the hidden cursor and the restored
  // one.
  const int cursorBefore = CursorCount();
  bool beforeEvent = false, afterEvent = false;
  {
    Saver s;
    // The two handlers together check the order. If the main event came first, it would copy a
    // beforeEvent that is still false, afterEvent would stay false and the check below would fail.
    s.saver->OnBeforeMainSaverActive = [&](lumadex::ui::TObject*) { beforeEvent = !afterEvent; };
    s.saver->OnMainSaverActive = [&](lumadex::ui::TObject*) { afterEvent = beforeEvent; };
    s.form->FinishCreation();
    EXPECT_TRUE(beforeEvent && afterEvent);
    EXPECT_EQ(s.saver->mode, lumadex::saver::scrmode::mRun);
    EXPECT_FALSE(s.panel->Visible()) << "the configuration panel is hidden at load";
    EXPECT_FALSE(IsWindowVisible(lumadex::ui::Application->Handle())) << "the application window is hidden";
    EXPECT_TRUE(ScreenSaverRunningFlag());
    EXPECT_EQ(CursorCount(), cursorBefore - 1);

    s.form->Show();
    HWND h = s.form->Handle();
    EXPECT_TRUE(IsZoomed(h));
    EXPECT_FALSE(GetWindowLongPtrW(h, GWL_STYLE) & (WS_CAPTION | WS_THICKFRAME));
    EXPECT_TRUE(GetWindowLongPtrW(h, GWL_EXSTYLE) & WS_EX_TOPMOST);

    EXPECT_EQ(SendMessageW(h, WM_SYSCOMMAND, SC_SCREENSAVE, 0), 0);
    // The result 0 above proves little, since RecordingForm also returns 0 for this command. The
    // empty list shows that the message was stopped before the form's own window procedure.
    EXPECT_TRUE(s.form->SysCommands.empty()) << "SC_SCREENSAVE must not reach the form";
    // Sends 0xF140 | 1 = 0xF141. The form's mask still catches it, so the test starts no real
    // screen saver.
    SendMessageW(h, WM_SYSCOMMAND, SC_SCREENSAVE | 1, 0);
    // An ASSERT, because the next line reads element 0.
    ASSERT_EQ(s.form->SysCommands.size(), 1u) << "0xF141 is passed on";
    EXPECT_EQ(s.form->SysCommands[0], static_cast<WPARAM>(0xF141));
  }
  EXPECT_FALSE(ScreenSaverRunningFlag()) << "cleared when the component goes";
  EXPECT_EQ(CursorCount(), cursorBefore) << "the cursor is shown again";
}

TEST(RunMode, WithoutTheGateOnlyTheHookAndTheEventsRemain) {
  // With the gate closed the cursor must not be hidden at the start, so the count is compared with
  // this value both while the saver lives and after it has gone.
  const int cursorBefore = CursorCount();
  {
    Saver s(/*mainScreenSaver=*/false);
    int events = 0;
    s.saver->OnBeforeMainSaverActive = [&](lumadex::ui::TObject*) { ++events; };
    s.saver->OnMainSaverActive = [&](lumadex::ui::TObject*) { ++events; };
    s.form->FinishCreation();
    EXPECT_EQ(events, 2);
    EXPECT_FALSE(ScreenSaverRunningFlag());
    EXPECT_EQ(CursorCount(), cursorBefore);
    s.form->Show();
    EXPECT_FALSE(IsZoomed(s.form->Handle()));
    EXPECT_EQ(SendMessageW(s.form->Handle(), WM_SYSCOMMAND, SC_SCREENSAVE, 0), 0);
    EXPECT_TRUE(s.form->SysCommands.empty()) << "the hook is installed whatever the gate says";
  }
  // The destructor shows the cursor once whatever happened before (AutoMouseHide).
  EXPECT_EQ(CursorCount(), cursorBefore + 1);
  // Takes back the extra step, so the next test in this process finds the count as it was.
  ShowCursor(FALSE);
}

TEST(AutoMouseHide, CallsShowCursorOnlyOnAChange) {
  Saver s;
  s.form->FinishCreation();
  // Read after the start has already hidden the cursor. With c0 = -1, setting true again leaves
  // -1, false gives 0, and true gives -1 once more.
  const int c0 = CursorCount();
  s.saver->SetAutoMouseHide(true);
  EXPECT_EQ(CursorCount(), c0);
  s.saver->SetAutoMouseHide(false);
  EXPECT_EQ(CursorCount(), c0 + 1);
  s.saver->SetAutoMouseHide(true);
  EXPECT_EQ(CursorCount(), c0);
}

// The verifier is a stand-in PASSWORD.CPL in the system directory; the desktop's
// password value is set in this prefix.
class Password : public ::testing::Test {
 protected:
  void SetUp() override {
    const std::wstring target = SystemDir() + L"\\PASSWORD.CPL";
    DeleteFileW(target.c_str());
    ASSERT_TRUE(CopyFileW(BuildFile(L"testpassword.dll").c_str(), target.c_str(), FALSE));
    log = TempDir() + L"verify.log";
    DeleteFileW(log.c_str());
    // The verifier is loaded into this process, so it reads the variables set here and in the
    // tests.
    SetEnvironmentVariableW(L"LUMADEX_TEST_LOG", log.c_str());
    HKEY key;
    ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                              nullptr),
              ERROR_SUCCESS);
    DWORD one = 1;
    RegSetValueExW(key, L"ScreenSaveUsePassword", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), sizeof one);
    RegCloseKey(key);
  }
  // Removes the value so that later tests start without a password. A key that can't be opened is
  // passed over.
  void TearDown() override {
    HKEY key;
    if (RegOpenKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, KEY_WRITE, &key) == ERROR_SUCCESS) {
      RegDeleteValueW(key, L"ScreenSaveUsePassword");
      RegCloseKey(key);
    }
  }
  std::string Log() { return ReadFileBytes(log); }
  std::wstring log;
};

TEST_F(Password, ARefusedCloseLeavesTheCursorAsItWasAnAcceptedOneShowsIt) {
  Saver s;
  s.form->FinishCreation();
  // Read before the call, because the log is expected to name the window that was in front at that
  // moment.
  HWND fg = GetForegroundWindow();
  const int c0 = CursorCount();
  SetEnvironmentVariableW(L"LUMADEX_TEST_ANSWER", L"0");
  EXPECT_FALSE(s.saver->VerifyPassword());
  EXPECT_EQ(CursorCount(), c0);
  // The verifier writes the handle as a decimal number, hence to_string. The check stands before
  // the second call, which would add another line to the log.
  EXPECT_EQ(Log(), "verify " + std::to_string(reinterpret_cast<UINT_PTR>(fg)) + "\n");
  SetEnvironmentVariableW(L"LUMADEX_TEST_ANSWER", L"1");
  EXPECT_TRUE(s.saver->VerifyPassword());
  EXPECT_EQ(CursorCount(), c0 + 1);
  // Lowers the count again after the accepted close raised it.
  ShowCursor(FALSE);
}

TEST_F(Password, AValueOfAnotherTypeCountsAsMissing) {
  HKEY key;
  ASSERT_EQ(RegOpenKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, KEY_WRITE, &key), ERROR_SUCCESS);
  // Replaces the number set by SetUp with a string under the same name. The 4 bytes are the
  // character and its terminator, two bytes each.
  RegSetValueExW(key, L"ScreenSaveUsePassword", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"1"), 4);
  RegCloseKey(key);
  Saver s;
  s.form->FinishCreation();
  // The verifier would refuse, so a true result can only mean that it did not decide.
  SetEnvironmentVariableW(L"LUMADEX_TEST_ANSWER", L"0");
  EXPECT_TRUE(s.saver->VerifyPassword());
  EXPECT_EQ(Log(), "") << "the verifier is not asked";
  ShowCursor(FALSE);
}
