// The password road through real processes: the saver started with "/s" asks the
// stand-in PASSWORD.CPL on close; "/a 1234" calls the stand-in MPR.DLL.
#include <gtest/gtest.h>

#include "tests/win/common/WinTest.h"

using namespace wintest;

namespace {

void SetUsePassword(bool on) {
  HKEY key;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, nullptr, 0, KEY_WRITE, nullptr, &key,
                            nullptr),
            ERROR_SUCCESS);
  if (on) {
    DWORD one = 1;
    RegSetValueExW(key, L"ScreenSaveUsePassword", 0, REG_DWORD, reinterpret_cast<BYTE*>(&one), sizeof one);
  } else {
    RegDeleteValueW(key, L"ScreenSaveUsePassword");
  }
  RegCloseKey(key);
}

// Replaces a file of the system directory (they are hard links into the template
// prefix, so the old name is removed first).
void InstallSystemFile(const std::wstring& built, const std::wstring& name) {
  const std::wstring target = SystemDir() + L"\\" + name;
  DeleteFileW(target.c_str());
  ASSERT_TRUE(CopyFileW(BuildFile(built).c_str(), target.c_str(), FALSE));
}

}  // namespace

TEST(PasswordProcess, ARefusedCloseKeepsTheSaverAnAcceptedOneEndsIt) {
  InstallSystemFile(L"testpassword.dll", L"PASSWORD.CPL");
  SetUsePassword(true);
  const std::wstring log = TempDir() + L"verify-process.log";
  DeleteFileW(log.c_str());
  SetEnvironmentVariableW(L"LUMADEX_TEST_LOG", log.c_str());
  SetEnvironmentVariableW(L"LUMADEX_TEST_ANSWER", L"0");
  Process p(SaverPath(), L"/s");
  ASSERT_TRUE(p.Started());
  HWND form = WaitForSaverForm(p.Id());
  ASSERT_NE(form, nullptr);
  PostMessageW(form, WM_CLOSE, 0, 0);
  EXPECT_FALSE(p.WaitExit(2000)) << "a refused password keeps the saver running";
  EXPECT_EQ(ReadFileBytes(log).rfind("verify ", 0), 0u) << ReadFileBytes(log);
  SetUsePassword(false);  // the next close is allowed without asking
  PostMessageW(form, WM_CLOSE, 0, 0);
  EXPECT_TRUE(p.WaitExit(10000));
}

TEST(PasswordProcess, AcceptedPasswordClosesTheSaver) {
  InstallSystemFile(L"testpassword.dll", L"PASSWORD.CPL");
  SetUsePassword(true);
  SetEnvironmentVariableW(L"LUMADEX_TEST_ANSWER", L"1");
  Process p(SaverPath(), L"/s");
  ASSERT_TRUE(p.Started());
  HWND form = WaitForSaverForm(p.Id());
  ASSERT_NE(form, nullptr);
  PostMessageW(form, WM_CLOSE, 0, 0);
  EXPECT_TRUE(p.WaitExit(10000));
  SetUsePassword(false);
}

TEST(PasswordProcess, PasswordSwitchCallsTheProviderWithTheHandle) {
  InstallSystemFile(L"testmpr.dll", L"mpr.dll");
  const std::wstring log = TempDir() + L"mpr.log";
  DeleteFileW(log.c_str());
  SetEnvironmentVariableW(L"LUMADEX_TEST_LOG", log.c_str());
  // Wine's own MPR.DLL would be taken otherwise: ask for the file in the system directory.
  HKEY key;
  ASSERT_EQ(RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\DllOverrides", 0, nullptr, 0, KEY_WRITE, nullptr,
                            &key, nullptr),
            ERROR_SUCCESS);
  RegSetValueExW(key, L"mpr", 0, REG_SZ, reinterpret_cast<const BYTE*>(L"native"), 14);
  RegCloseKey(key);
  Process p(SaverPath(), L"/a 1234");
  ASSERT_TRUE(p.Started());
  EXPECT_TRUE(p.WaitExit(10000)) << "the application ends after the change";
  EXPECT_EQ(ReadFileBytes(log), "change SCRSAVE 1234 0 0\n");
}
