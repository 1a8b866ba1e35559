#pragma once
// Shared steps of the tests that drive the real saver: its settings file in the
// prefix's Windows directory, starting it, finding its controls by caption, reading
// check boxes, and waiting for a condition while pumping messages.
#include <windows.h>

#include <cwctype>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <optional>
#include <string>

#include "tests/win/common/WinTest.h"

namespace saverwin {

// The test display has no window manager. Wine then has to place windows itself, or
// a window that maximises keeps its first size on the X side and the rest of what it
// paints never reaches the screen. Saver processes started afterwards read this.
inline void LetWinePlaceWindows() {
  HKEY key = nullptr;
  if (RegCreateKeyExW(HKEY_CURRENT_USER, L"Software\\Wine\\X11 Driver", 0, nullptr, 0, KEY_SET_VALUE, nullptr,
                      &key, nullptr) == ERROR_SUCCESS) {
    const wchar_t value[] = L"N";
    RegSetValueExW(key, L"Managed", 0, REG_SZ, reinterpret_cast<const BYTE*>(value), sizeof value);
    RegCloseKey(key);
  }
}

// vexa.scr keeps its settings in kovanu_vexa_vexa.ini, whether or not the shell
// shows the extension.
inline std::wstring SettingsFile() { return wintest::WindowsDir() + L"\\kovanu_vexa_vexa.ini"; }

inline void RemoveSettings() {
  const std::wstring f = SettingsFile();
  SetFileAttributesW(f.c_str(), FILE_ATTRIBUTE_NORMAL);
  DeleteFileW(f.c_str());
  RemoveDirectoryW(f.c_str());
}

inline void WriteSettings(const std::string& text) {
  RemoveSettings();
  std::ofstream(std::filesystem::path(SettingsFile()), std::ios::binary) << text;
}

// The file's bytes, or nullopt when there is no file.
inline std::optional<std::string> ReadSettings() {
  if (GetFileAttributesW(SettingsFile().c_str()) == INVALID_FILE_ATTRIBUTES) return std::nullopt;
  std::ifstream in(std::filesystem::path(SettingsFile()), std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Pumps messages until pred holds; false after the timeout.
inline bool WaitUntil(const std::function<bool()>& pred, DWORD timeoutMs) {
  const DWORD start = GetTickCount();
  for (;;) {
    if (pred()) return true;
    if (GetTickCount() - start > timeoutMs) return false;
    wintest::Pump(20);
  }
}

struct Saver {
  wintest::Process proc;
  HWND form = nullptr;

  explicit Saver(const std::wstring& args) : proc(wintest::SaverPath(), args) {
    if (proc.Started()) form = wintest::WaitForSaverForm(proc.Id());
  }
  bool Running() { return !proc.WaitExit(0); }

  // A control of the form by its caption (UTF-8 here).
  HWND Control(const char* captionUtf8) const {
    return wintest::FindChild(form, L"LumadexControl", wintest::Utf8(captionUtf8));
  }
};

inline bool IsChecked(HWND box) { return SendMessageW(box, BM_GETCHECK, 0, 0) == BST_CHECKED; }

inline RECT ScreenRectOf(HWND h) {
  RECT r{};
  GetWindowRect(h, &r);
  return r;
}

// The clock of the bottom bar: the one control whose text begins with a year (it has
// one from the first second on, also while it is hidden). nullptr when there is none.
inline HWND FindClock(HWND form, std::wstring* text = nullptr) {
  struct Ctx {
    HWND found = nullptr;
    std::wstring text;
  } ctx;
  EnumChildWindows(
      form,
      [](HWND h, LPARAM lp) -> BOOL {
        auto* c = reinterpret_cast<Ctx*>(lp);
        std::wstring t = wintest::WindowText(h);
        if (t.size() > 4 && std::iswdigit(t[0]) && t[4] == L'\u5E74') {  // 年
          c->found = h;
          c->text = t;
          return FALSE;
        }
        return TRUE;
      },
      reinterpret_cast<LPARAM>(&ctx));
  if (text) *text = ctx.text;
  return ctx.found;
}

// Clicks a control with real input, at a point inside it (x from its left edge).
inline void ClickControl(HWND h, int x) {
  const RECT r = ScreenRectOf(h);
  wintest::Click(r.left + x, (r.top + r.bottom) / 2);
}

}  // namespace saverwin
