// The settings dialog against its settings file, through real clicks: OK writes the
// seven keys in their order, Cancel writes nothing, loading couples "allowclick" to
// "allowmouse", and a file that cannot be written keeps the dialog open with the
// application's error box.
#include <gtest/gtest.h>

#include <cctype>

#include "tests/win/app/SaverSession.h"

using namespace saverwin;
using wintest::Utf8;

namespace {

const char* const kSkip = "自动跳过停顿";          // CheckBox1
const char* const kShowTime = "显示系统时间";      // CheckBox2
const char* const kAllowMouse = "鼠标移动不退出";  // CheckBox8
const char* const kAllowClick = "鼠标点击不退出,显示光标";  // CheckBox4
const char* const kAllowKey = "键盘输入不退出,Alt+F4退出";  // CheckBox5
const char* const kOk = "确定";
const char* const kCancel = "取消";

class SettingsDialog : public ::testing::Test {
 protected:
  void SetUp() override {
    LetWinePlaceWindows();
    RemoveSettings();
  }
  void TearDown() override { RemoveSettings(); }

  // The text of an edit field of the saver's process: an edit keeps its text itself,
  // so it has to be asked for it.
  static std::wstring FieldText(HWND field) {
    wchar_t buf[64] = {};
    SendMessageW(field, WM_GETTEXT, 64, reinterpret_cast<LPARAM>(buf));
    return buf;
  }

  // Clicks into the minutes field (the form's one edit), replaces its text by typing
  // and returns the field.
  static HWND TypeMinutes(Saver& s, const char* typed) {
    HWND field = wintest::FindChild(s.form, L"Edit", L"");
    if (!field || FieldText(field) != L"30") return nullptr;
    ClickControl(field, 10);
    // Once the click has given it the focus, select the whole text and type over it.
    const DWORD thread = GetWindowThreadProcessId(field, nullptr);
    if (!WaitUntil([&] {
          GUITHREADINFO info{sizeof info};
          return GetGUIThreadInfo(thread, &info) && info.hwndFocus == field;
        }, 5000))
      return nullptr;
    SendMessageW(field, EM_SETSEL, 0, -1);
    for (const char* p = typed; *p; ++p) wintest::KeyPress(static_cast<WORD>(std::toupper(*p)));
    return WaitUntil([&] { return FieldText(field) == Utf8(typed); }, 5000) ? field : nullptr;
  }

  // Toggles a check box with a click on its box and waits for the new state.
  static void Toggle(Saver& s, const char* caption) {
    HWND box = s.Control(caption);
    ASSERT_NE(box, nullptr) << caption;
    const bool before = IsChecked(box);
    ClickControl(box, 6);
    EXPECT_TRUE(WaitUntil([&] { return IsChecked(box) != before; }, 5000)) << caption;
  }
};

}  // namespace

TEST_F(SettingsDialog, OkWritesTheSevenKeysInOrder) {
  Saver s(L"");
  ASSERT_NE(s.form, nullptr);
  // No file: the defaults (skip and mouse movement on, the rest off).
  EXPECT_TRUE(IsChecked(s.Control(kSkip)));
  EXPECT_TRUE(IsChecked(s.Control(kAllowMouse)));
  EXPECT_FALSE(IsChecked(s.Control(kAllowClick)));

  Toggle(s, kSkip);
  Toggle(s, kAllowMouse);
  Toggle(s, kAllowClick);  // checks "allowmouse" again
  EXPECT_TRUE(IsChecked(s.Control(kAllowMouse)));
  Toggle(s, kAllowKey);
  Toggle(s, kShowTime);
  ClickControl(s.Control(kOk), 20);
  ASSERT_TRUE(s.proc.WaitExit(10000)) << "OK did not close the dialog";

  EXPECT_EQ(ReadSettings(),
            "[config]\r\nskip=0\r\nshutdown=0\r\nshuttime=30\r\nallowmouse=1\r\nallowclick=1\r\n"
            "allowkey=1\r\nshowtime=1\r\n");
}

TEST_F(SettingsDialog, CancelWritesNothing) {
  const std::optional<std::string> files[] = {
      std::nullopt,  // and creates no file
      std::string("[config]\r\nskip=0\r\nallowkey=1\r\n"),
  };
  for (const auto& before : files) {
    if (before) WriteSettings(*before);
    Saver s(L"/c");
    ASSERT_NE(s.form, nullptr);
    Toggle(s, kShowTime);
    ClickControl(s.Control(kCancel), 20);
    ASSERT_TRUE(s.proc.WaitExit(10000)) << "Cancel did not close the dialog";
    EXPECT_EQ(ReadSettings(), before);
    RemoveSettings();
  }
}

TEST_F(SettingsDialog, TheMinutesAreClampedWhenTheFieldIsLeftButWrittenAsTyped) {
  // Typed and left for a check box: only an out-of-range number is put into range.
  struct Case { const char* typed; const wchar_t* left; };
  const Case cases[] = {{"3", L"5"}, {"2000", L"1440"}, {"abc", L"abc"}, {"77", L"77"}};
  for (const Case& c : cases) {
    Saver s(L"");
    ASSERT_NE(s.form, nullptr);
    HWND field = TypeMinutes(s, c.typed);
    ASSERT_NE(field, nullptr);
    ClickControl(s.Control(kShowTime), 6);
    EXPECT_TRUE(WaitUntil([&] { return FieldText(field) == c.left; }, 5000)) << c.typed;
    PostMessageW(s.form, WM_CLOSE, 0, 0);
    ASSERT_TRUE(s.proc.WaitExit(10000));
  }
  // OK takes no focus: the field is not left, and the number goes out as typed.
  Saver s(L"");
  ASSERT_NE(s.form, nullptr);
  ASSERT_NE(TypeMinutes(s, "3"), nullptr);
  ClickControl(s.Control(kOk), 20);
  ASSERT_TRUE(s.proc.WaitExit(10000)) << "OK did not close the dialog";
  const std::string file = ReadSettings().value_or("");
  EXPECT_NE(file.find("\r\nshuttime=3\r\n"), std::string::npos) << file;
}

TEST_F(SettingsDialog, AllowClickLoadsWithAllowMouseChecked) {
  WriteSettings("[config]\r\nallowmouse=0\r\nallowclick=1\r\n");
  Saver s(L"");
  ASSERT_NE(s.form, nullptr);
  EXPECT_TRUE(IsChecked(s.Control(kAllowClick)));
  EXPECT_TRUE(IsChecked(s.Control(kAllowMouse)));
  EXPECT_FALSE(IsChecked(s.Control(kAllowKey)));
  PostMessageW(s.form, WM_CLOSE, 0, 0);
  EXPECT_TRUE(s.proc.WaitExit(10000));
}

TEST_F(SettingsDialog, AFailedWriteShowsTheErrorAndKeepsTheDialog) {
  // A directory of the file's name cannot be written as a file.
  ASSERT_TRUE(CreateDirectoryW(SettingsFile().c_str(), nullptr));
  Saver s(L"");
  ASSERT_NE(s.form, nullptr);
  ClickControl(s.Control(kOk), 20);
  HWND box = wintest::WaitForWindow(
      [&]() -> HWND {
        for (HWND h : wintest::WindowsOf(s.proc.Id(), true))
          if (h != s.form && wintest::FindChild(h, L"Static", L"Unable to write to kovanu_vexa_vexa.ini")) return h;
        return nullptr;
      },
      10000);
  ASSERT_NE(box, nullptr) << "no error box";
  EXPECT_TRUE(s.Running());
  EXPECT_TRUE(IsWindowVisible(s.form));
  PostMessageW(box, WM_COMMAND, IDOK, 0);
  EXPECT_TRUE(WaitUntil([&] { return !IsWindow(box); }, 5000));
  EXPECT_TRUE(s.Running()) << "the dialog closed after the failed write";
  PostMessageW(s.form, WM_CLOSE, 0, 0);
  EXPECT_TRUE(s.proc.WaitExit(10000));
}
