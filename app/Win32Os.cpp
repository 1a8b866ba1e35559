/*
 * Carries out on Windows what the portable parts of the program ask for through small interfaces:
 * time, power-off, opening links, finding files and the settings profile. Text is narrow on the
 * program's side and is converted to and from wide strings at each system call. Most functions
 * stand alone, but TWin32PowerOs keeps one piece of state: the error left by
 * AdjustTokenPrivileges, which the next GetLastError hands out.
 */
#include "app/Win32Os.h"

#include <shellapi.h>

#include "ui/Win.h"

namespace lumadex::app {

// Falls back to the full path when the shell gives no answer. The display name follows the user's
// Explorer settings, so the extension may be there or not.
std::string ShellDisplayName(const std::wstring& path) {
  SHFILEINFOW info{};
  if (SHGetFileInfoW(path.c_str(), 0, &info, sizeof info, SHGFI_DISPLAYNAME) == 0) return ui::Narrow(path);
  info.szDisplayName[MAX_PATH - 1] = L'\0';
  return ui::Narrow(info.szDisplayName);
}

// Gives local time as days since 1899-12-30, with the time of day as the fraction: noon on
// 1899-12-31 is 1.5. The divisor is a day in 100 ns ticks, 24 * 3600 * 10,000,000.
double NowDateTime() {
  SYSTEMTIME st;
  GetLocalTime(&st);
  FILETIME ft;
  SystemTimeToFileTime(&st, &ft);
  const unsigned long long ticks = (static_cast<unsigned long long>(ft.dwHighDateTime) << 32) | ft.dwLowDateTime;
  // FILETIME counts 100 ns from 1601-01-01, which lies 109205 days before 1899-12-30.
  return static_cast<double>(ticks) / 864000000000.0 - 109205.0;
}

TDateTimeFields LocalDateTimeFields() {
  SYSTEMTIME st;
  GetLocalTime(&st);
  return {st.wYear, st.wMonth, st.wDay, st.wHour, st.wMinute, st.wSecond};
}

// The result is a single char, so a separator that is longer, not printable ASCII or unavailable
// gives ':' instead.
char TimeSeparator() {
  wchar_t buf[8] = {};
  const int n = GetLocaleInfoW(LOCALE_USER_DEFAULT, LOCALE_STIME, buf, 8);
  // n counts the terminating zero: one character gives 2.
  if (n == 2 && buf[0] > 0x20 && buf[0] < 0x7F) return static_cast<char>(buf[0]);
  return ':';
}

// ---------------------------------------------------------------- power-off

bool TWin32PowerOs::IsWindowsNt() {
  OSVERSIONINFOW v{};
  v.dwOSVersionInfoSize = sizeof v;
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wdeprecated-declarations"
  if (!GetVersionExW(&v)) return true;  // every system that can run this program is of that family
#pragma GCC diagnostic pop
  return v.dwPlatformId == VER_PLATFORM_WIN32_NT;
}

// On success the caller owns the token and must give it back through CloseHandle; on failure the
// argument is left untouched.
bool TWin32PowerOs::OpenProcessToken(std::uint32_t desiredAccess, TTokenHandle& token) {
  HANDLE h = nullptr;
  if (!::OpenProcessToken(GetCurrentProcess(), desiredAccess, &h)) return false;
  token = reinterpret_cast<TTokenHandle>(h);
  return true;
}

bool TWin32PowerOs::LookupPrivilege(const char* systemName, const char* name, TLuid& luid) {
  // Held in a local so that its buffer lives through the call; a null systemName is passed on as
  // null, which means the local machine.
  const std::wstring system = systemName ? ui::Wide(systemName) : std::wstring();
  LUID l{};
  if (!LookupPrivilegeValueW(systemName ? system.c_str() : nullptr, ui::Wide(name).c_str(), &l)) return false;
  luid.LowPart = l.LowPart;
  luid.HighPart = l.HighPart;
  return true;
}

bool TWin32PowerOs::AdjustTokenPrivileges(TTokenHandle token, bool disableAll, const TLuid& luid,
                                          std::uint32_t attributes, std::uint32_t previousStateSize) {
  TOKEN_PRIVILEGES tp{};
  tp.PrivilegeCount = 1;
  tp.Privileges[0].Luid.LowPart = luid.LowPart;
  tp.Privileges[0].Luid.HighPart = luid.HighPart;
  tp.Privileges[0].Attributes = attributes;
  TOKEN_PRIVILEGES previous{};
  DWORD returned = 0;
  // Never tells Windows that the buffer is larger than the one structure really provided.
  const DWORD size = previousStateSize < sizeof previous ? previousStateSize : sizeof previous;
  const BOOL ok = ::AdjustTokenPrivileges(reinterpret_cast<HANDLE>(token), disableAll ? TRUE : FALSE, &tp, size,
                                          &previous, &returned);
  // Saved at once, before another call can overwrite it. Windows reports success even when the
  // privilege was not assigned, and only this code tells the difference.
  FAdjustError = ::GetLastError();
  return ok != FALSE;
}

// Hands out the saved error once, then goes back to the thread's current one.
std::uint32_t TWin32PowerOs::GetLastError() {
  if (FAdjustError) {
    const std::uint32_t e = *FAdjustError;
    FAdjustError.reset();
    return e;
  }
  return ::GetLastError();
}

bool TWin32PowerOs::ExitWindowsEx(std::uint32_t flags, std::uint32_t reason) {
  return ::ExitWindowsEx(flags, reason) != FALSE;
}

void TWin32PowerOs::CloseHandle(TTokenHandle token) { ::CloseHandle(reinterpret_cast<HANDLE>(token)); }

void TWin32PowerOs::ShowErrorBox(const char* text, const char* caption) {
  MessageBoxW(nullptr, ui::Wide(text).c_str(), ui::Wide(caption).c_str(), MB_OK);
}

// ---------------------------------------------------------------- links

void TWin32Shell::Open(const std::string& file) {
  ShellExecuteW(nullptr, L"open", ui::Wide(file).c_str(), nullptr, nullptr, SW_SHOW);
}

// Returns the name as the directory stores it, without the path, or nothing if there is no match.
std::optional<std::string> TWin32FileFinder::FindStoredName(const std::string& path) {
  WIN32_FIND_DATAW found{};
  HANDLE h = FindFirstFileW(ui::Wide(path).c_str(), &found);
  if (h == INVALID_HANDLE_VALUE) return std::nullopt;
  FindClose(h);
  found.cFileName[MAX_PATH - 1] = L'\0';
  return ui::Narrow(found.cFileName);
}

// ---------------------------------------------------------------- settings file

std::optional<std::string> TIniProfile::ReadString(std::string_view section, std::string_view key) {
  // With an empty default, a missing key and an empty value look the same, and both become
  // nullopt.
  std::string v = FIni.ReadString(std::string(section), std::string(key), "");
  if (v.empty()) return std::nullopt;
  return v;
}

// Turns the INI exception into false, so callers handle a plain result; other exceptions pass
// through.
bool TIniProfile::WriteString(std::string_view section, std::string_view key, std::string_view value) {
  try {
    FIni.WriteString(std::string(section), std::string(key), std::string(value));
    return true;
  } catch (const ui::EIniFileException&) {
    return false;
  }
}

}  // namespace lumadex::app
