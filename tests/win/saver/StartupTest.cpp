// Starts the real saver with each kind of command line and checks the mode it reaches
// by what it does to its windows; every start must end cleanly.
#include <gtest/gtest.h>

#include "tests/win/common/WinTest.h"

using namespace wintest;

namespace {

// A running saver with its main window. The form is null when the process did not start or no form
// was found, so tests assert it before they use it.
struct Started {
  Process proc;
  HWND form;
};

Started Start(const std::wstring& args) {
  Process p(SaverPath(), args);
  // EXPECT and not ASSERT, because ASSERT can't be used in a function that returns a value.
  EXPECT_TRUE(p.Started()) << "cannot start the saver";
  HWND f = p.Started() ? WaitForSaverForm(p.Id()) : nullptr;
  return {std::move(p), f};
}

// Needs a form that is not null: PostMessageW with a null window would post to this test's own
// thread, and the saver would never see the close.
void CloseAndExpectExit(Started& s) {
  PostMessageW(s.form, WM_CLOSE, 0, 0);
  EXPECT_TRUE(s.proc.WaitExit(10000)) << "the saver did not end";
  EXPECT_TRUE(WindowsOf(s.proc.Id(), false).empty());
}

}  // namespace

TEST(Startup, NoArgumentShowsTheSettingsDialog) {
  Started s = Start(L"");
  ASSERT_NE(s.form, nullptr);
  EXPECT_EQ(WindowText(s.form), Utf8("屏保设置－制作工具Lumadex"));
  RECT rc;
  GetClientRect(s.form, &rc);
  EXPECT_EQ(rc.right, 577);
  EXPECT_EQ(rc.bottom, 441);
  LONG_PTR style = GetWindowLongPtrW(s.form, GWL_STYLE);
  EXPECT_TRUE(style & WS_CAPTION);
  EXPECT_TRUE(style & DS_MODALFRAME);
  CloseAndExpectExit(s);
}

TEST(Startup, RunSwitchAndDemoGiveAFullScreenTopmostWindow) {
  for (const wchar_t* args : {L"/s", L"DEMO1"}) {
    Started s = Start(args);
    ASSERT_NE(s.form, nullptr) << args;
    RECT r;
    GetWindowRect(s.form, &r);
    EXPECT_EQ(r.left, 0) << args;
    EXPECT_EQ(r.top, 0) << args;
    // The edges must match the screen exactly. A maximized window that kept its sizing frame would
    // reach past them.
    EXPECT_EQ(r.right, GetSystemMetrics(SM_CXSCREEN)) << args;
    EXPECT_EQ(r.bottom, GetSystemMetrics(SM_CYSCREEN)) << args;
    EXPECT_FALSE(GetWindowLongPtrW(s.form, GWL_STYLE) & WS_CAPTION) << args;
    EXPECT_TRUE(GetWindowLongPtrW(s.form, GWL_EXSTYLE) & WS_EX_TOPMOST) << args;
    CloseAndExpectExit(s);
  }
}

TEST(Startup, PasswordSwitchEndsByItself) {
  Process p(SaverPath(), L"/a 1234");
  ASSERT_TRUE(p.Started());
  EXPECT_TRUE(p.WaitExit(10000));
}

// There is no form to wait for here, so the test checks the exit alone.
TEST(Startup, PreviewOfAWindowThatDoesNotExistEnds) {
  Process p(SaverPath(), L"/p 1234");
  ASSERT_TRUE(p.Started());
  EXPECT_TRUE(p.WaitExit(10000));
}
