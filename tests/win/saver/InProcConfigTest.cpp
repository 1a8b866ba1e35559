// The configuration box in this very process, started as "/c:1234" (this program's
// first argument): the panel style and the message style, and the Display Properties
// window that the system's dialog would be.
#include <gtest/gtest.h>

#include <thread>

#include "saver/ScreenSaver.h"
#include "tests/win/common/WinTest.h"

using namespace wintest;

namespace {

// Leaves every message to the system's default handling, because the tests need this window only
// to be found, enabled and disabled.
LRESULT CALLBACK PlainProc(HWND h, UINT m, WPARAM w, LPARAM l) { return DefWindowProcW(h, m, w, l); }

// Both tests call this in one process. The class stays registered after the first call, so the
// second RegisterClassW fails and CreateWindowExW goes on with the class already there. The caller
// destroys the window.
HWND MakeDisplayProperties() {
  WNDCLASSW wc{};
  wc.lpfnWndProc = PlainProc;
  wc.lpszClassName = L"FakeDisplayProperties";
  RegisterClassW(&wc);
  return CreateWindowExW(0, wc.lpszClassName, L"Display Properties", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 10, 10, 300,
                         200, nullptr, nullptr, nullptr, nullptr);
}

// Builds the form with its panels and the saver and sets the properties, but does not finish the
// creation. Each test calls FinishCreation itself, after it has set up its handlers.
struct Saver {
  lumadex::ui::TApplication app;
  lumadex::ui::TForm* form;
  lumadex::ui::TPanel* config;
  lumadex::ui::TPanel* other;
  lumadex::ui::TCustomPanel* custom;
  lumadex::saver::TScreenSaver* saver;
  explicit Saver(lumadex::saver::TConfigBoxStyle style) {
    form = new lumadex::ui::TForm(&app);
    other = new lumadex::ui::TPanel(form);
    other->Name = "Panel3";
    other->SetParent(form);
    custom = new lumadex::ui::TCustomPanel(form);
    custom->Name = "Ticker";
    custom->SetParent(form);
    config = new lumadex::ui::TPanel(form);
    config->Name = "Panel2";
    config->SetParent(form);
    // Placed away from the origin, so that the later Left and Top of 0 show that the panel was
    // moved.
    config->SetBounds(40, 30, 577, 441);
    saver = new lumadex::saver::TScreenSaver(form);
    saver->ConfigurationBoxStyle = style;
    saver->ConfigurationBoxPanel = config;
    saver->ConfigurationBoxMessage = "abc";
  }
  // Runs before the member app is destroyed. The checks after each test's inner block rely on this
  // delete to end the saver component too.
  ~Saver() { delete form; }
};

}  // namespace

TEST(ConfigBox, PanelStyleMakesACentredDialogAroundThePanel) {
  // The mode comes from the command line of this process, so a wrong start stops the test here
  // instead of failing in every later check.
  ASSERT_EQ(lumadex::saver::SwitchLetter(lumadex::saver::SplitCommandLine(lumadex::ui::Narrow(GetCommandLineW()))), 'C')
      << "run this program with /c:1234";
  // Must exist before FinishCreation, or there would be no window to disable.
  HWND dp = MakeDisplayProperties();
  {
    Saver s(lumadex::saver::TConfigBoxStyle::cbsPanel);
    s.form->FinishCreation();
    EXPECT_EQ(s.saver->mode, lumadex::saver::scrmode::mConfig);
    EXPECT_FALSE(IsWindowEnabled(dp)) << "disabled while the box is up";
    EXPECT_FALSE(s.other->Visible());
    EXPECT_TRUE(s.custom->Visible()) << "panels without the standard panel class stay";
    EXPECT_TRUE(s.config->Visible());
    EXPECT_EQ(s.config->Left(), 0);
    EXPECT_EQ(s.config->Top(), 0);
    s.form->Show();
    HWND h = s.form->Handle();
    RECT rc, wr;
    GetClientRect(h, &rc);
    // A client rectangle starts at 0,0, so right and bottom are the width and height, here those
    // given to the panel.
    EXPECT_EQ(rc.right, 577);
    EXPECT_EQ(rc.bottom, 441);
    EXPECT_TRUE(GetWindowLongPtrW(h, GWL_STYLE) & DS_MODALFRAME);
    GetWindowRect(h, &wr);
    // The tolerance of 1 covers integer halving. A window 583 wide on a 1024 screen starts at 220
    // and ends at 803, so its middle is 1023 / 2 = 511 against 512.
    EXPECT_NEAR((wr.left + wr.right) / 2, GetSystemMetrics(SM_CXSCREEN) / 2, 1);
    EXPECT_NEAR((wr.top + wr.bottom) / 2, GetSystemMetrics(SM_CYSCREEN) / 2, 1);
  }
  EXPECT_TRUE(IsWindowEnabled(dp)) << "enabled again when the component goes";
  DestroyWindow(dp);
}

TEST(ConfigBox, MessageStyleShowsOneInformationBoxThenEnds) {
  HWND dp = MakeDisplayProperties();
  bool disabledDuringBox = false;
  std::wstring boxText;
  // The box is modal on this thread; another thread answers it.
  std::thread answer([&] {
    // The thread has to run before FinishCreation, which blocks while the box is up. The time
    // limit lets the thread end, and the join return, when no box appears.
    HWND box = WaitForWindow([] { return FindWindowW(L"#32770", L"Information"); }, 10000);
    if (!box) return;
    disabledDuringBox = !IsWindowEnabled(dp);
    // FindWindowExW compares the whole window text, so finding the child already proves what the
    // box says.
    HWND text = FindWindowExW(box, nullptr, L"Static", L"abc");
    if (text) boxText = L"abc";
    // IDOK with a zero high word is what a click on the OK button sends.
    PostMessageW(box, WM_COMMAND, IDOK, 0);
  });
  // Declared outside the block so that the handler's references outlive the saver.
  int events = 0;
  bool enabledAtFirstEvent = false;
  {
    Saver s(lumadex::saver::TConfigBoxStyle::cbsMessageDlg);
    s.saver->OnConfigBoxActive = [&](lumadex::ui::TObject*) {
      if (++events == 1) enabledAtFirstEvent = IsWindowEnabled(dp);
    };
    s.form->FinishCreation();
    // The join must come before the checks: the other thread writes disabledDuringBox and boxText
    // without a lock.
    answer.join();
    EXPECT_TRUE(disabledDuringBox);
    EXPECT_EQ(boxText, L"abc");
    EXPECT_EQ(events, 2) << "raised after the box and at the end";
    EXPECT_FALSE(enabledAtFirstEvent) << "the first event comes right after the box, before re-enabling";
    EXPECT_TRUE(IsWindowEnabled(dp));
    EXPECT_LT(s.form->Left(), 0) << "moved off the screen";
    MSG m;
    EXPECT_TRUE(PeekMessageW(&m, nullptr, WM_QUIT, WM_QUIT, PM_NOREMOVE)) << "the end was requested";
  }
  DestroyWindow(dp);
}
