/*
 * Drives a program from outside: it starts the process, finds its windows, reads screen pixels and
 * injects input. Process owns the handles of one started program, and its id is what WindowsOf and
 * WaitForSaverForm search by. The waits share one pattern: look, pump this thread's messages, look
 * again until a GetTickCount deadline. Pumping keeps windows of the test thread responsive while
 * another process talks to them. Failed searches and starts come back as null windows or an
 * unstarted Process, so callers check before going on.
 */
#include "tests/win/common/WinTest.h"

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace wintest {

static std::wstring ModuleDir() {
  wchar_t buf[MAX_PATH];
  DWORD n = GetModuleFileNameW(nullptr, buf, MAX_PATH);
  std::wstring p(buf, n);
  return p.substr(0, p.find_last_of(L"\\/"));
}

std::wstring BuildFile(const std::wstring& relative) { return ModuleDir() + L"\\" + relative; }

// CTest hands paths over as Unix paths; Wine shows the Unix root as drive Z:.
static std::wstring FromUnixPath(std::wstring p) {
  // Only a leading slash triggers the change: /tmp/a.exe becomes Z:\tmp\a.exe, while C:\a.exe
  // passes as it is.
  if (!p.empty() && p[0] == L'/') {
    std::replace(p.begin(), p.end(), L'/', L'\\');
    p = L"Z:" + p;
  }
  return p;
}

std::wstring EnvPath(const wchar_t* name) {
  wchar_t buf[1024];
  DWORD n = GetEnvironmentVariableW(name, buf, 1024);
  // Zero means unset or empty. A value too long for the buffer returns the size it needs, which is
  // above 1024, so both cases give an empty string.
  return n && n < 1024 ? FromUnixPath(std::wstring(buf, n)) : std::wstring();
}

std::wstring SaverPath() { return EnvPath(L"LUMADEX_SAVER"); }

std::wstring TempDir() {
  wchar_t buf[MAX_PATH];
  DWORD n = GetTempPathW(MAX_PATH, buf);
  return std::wstring(buf, n);
}

std::wstring SystemDir() {
  wchar_t buf[MAX_PATH];
  UINT n = GetSystemDirectoryW(buf, MAX_PATH);
  return std::wstring(buf, n);
}

std::wstring WindowsDir() {
  wchar_t buf[MAX_PATH];
  UINT n = GetWindowsDirectoryW(buf, MAX_PATH);
  return std::wstring(buf, n);
}

Process::Process(const std::wstring& exe, const std::wstring& args) {
  // The quotes keep a path with spaces together as the first argument. args is appended as given,
  // so callers quote their own paths.
  std::wstring cmd = L"\"" + exe + L"\"" + (args.empty() ? L"" : L" " + args);
  STARTUPINFOW si{};
  si.cb = sizeof si;
  // CreateProcessW may write into the command line, hence the mutable buffer of cmd.
  if (!CreateProcessW(exe.c_str(), cmd.data(), nullptr, nullptr, FALSE, 0, nullptr, nullptr, &si, &FInfo))
    FInfo = {};
}

Process::~Process() {
  if (FInfo.hProcess) {
    // A zero wait only asks whether the process still runs. Killing it here means a test that
    // returns early from a failed ASSERT leaves no program behind.
    if (WaitForSingleObject(FInfo.hProcess, 0) == WAIT_TIMEOUT) Kill();
    CloseHandle(FInfo.hProcess);
    CloseHandle(FInfo.hThread);
  }
}

// Clearing the source keeps its destructor from killing the process and closing handles that now
// belong here.
Process::Process(Process&& o) noexcept : FInfo(o.FInfo) { o.FInfo = {}; }

Process& Process::operator=(Process&& o) noexcept {
  // The old process moves into o and ends when o is destroyed.
  std::swap(FInfo, o.FInfo);
  return *this;
}

bool Process::WaitExit(DWORD ms) {
  if (!FInfo.hProcess) return true;
  DWORD start = GetTickCount();
  // The unsigned difference stays right when the tick count wraps. With ms = 0 the loop is skipped
  // and the last line just polls.
  while (GetTickCount() - start < ms) {
    if (WaitForSingleObject(FInfo.hProcess, 20) == WAIT_OBJECT_0) return true;
    Pump(0);
  }
  return WaitForSingleObject(FInfo.hProcess, 0) == WAIT_OBJECT_0;
}

DWORD Process::ExitCode() const {
  // STILL_ACTIVE is also the answer when nothing was started, so the code means something only
  // after WaitExit returned true.
  DWORD c = STILL_ACTIVE;
  if (FInfo.hProcess) GetExitCodeProcess(FInfo.hProcess, &c);
  return c;
}

void Process::Kill() {
  if (FInfo.hProcess) {
    TerminateProcess(FInfo.hProcess, 99);
    // TerminateProcess returns before the process is gone, so wait for the real end.
    WaitForSingleObject(FInfo.hProcess, 5000);
  }
}

struct EnumCtx {
  DWORD pid;
  bool visibleOnly;
  std::vector<HWND> out;
};

static BOOL CALLBACK EnumTop(HWND h, LPARAM lp) {
  auto* c = reinterpret_cast<EnumCtx*>(lp);
  DWORD pid = 0;
  GetWindowThreadProcessId(h, &pid);
  if (pid == c->pid && (!c->visibleOnly || IsWindowVisible(h))) c->out.push_back(h);
  return TRUE;
}

std::vector<HWND> WindowsOf(DWORD pid, bool visibleOnly) {
  EnumCtx c{pid, visibleOnly, {}};
  EnumWindows(EnumTop, reinterpret_cast<LPARAM>(&c));
  return c.out;
}

void Pump(DWORD ms) {
  DWORD start = GetTickCount();
  // The body runs before the time check, so Pump(0) still delivers everything already queued.
  do {
    MSG m;
    while (PeekMessageW(&m, nullptr, 0, 0, PM_REMOVE)) {
      TranslateMessage(&m);
      DispatchMessageW(&m);
    }
    if (ms) Sleep(10);
  } while (GetTickCount() - start < ms);
}

HWND WaitForWindow(const std::function<HWND()>& find, DWORD timeoutMs) {
  DWORD start = GetTickCount();
  for (;;) {
    if (HWND h = find()) return h;
    // The deadline is checked after the search, so find runs at least once even with a timeout of
    // 0.
    if (GetTickCount() - start > timeoutMs) return nullptr;
    Pump(50);
  }
}

std::wstring WindowText(HWND h) {
  wchar_t buf[512];
  int n = GetWindowTextW(h, buf, 512);
  return std::wstring(buf, static_cast<size_t>(std::max(n, 0)));
}

std::wstring ClassName(HWND h) {
  wchar_t buf[256];
  int n = GetClassNameW(h, buf, 256);
  return std::wstring(buf, static_cast<size_t>(std::max(n, 0)));
}

HWND WaitForSaverForm(DWORD pid, DWORD timeoutMs) {
  return WaitForWindow(
      [pid]() -> HWND {
        for (HWND h : WindowsOf(pid, true))
          if (ClassName(h) == L"LumadexControl") return h;
        return nullptr;
      },
      timeoutMs);
}

struct ChildCtx {
  std::wstring cls, text;
  HWND found = nullptr;
};

static BOOL CALLBACK EnumChild(HWND h, LPARAM lp) {
  auto* c = reinterpret_cast<ChildCtx*>(lp);
  // An empty cls accepts any class, just as an empty text accepts any text.
  if ((c->cls.empty() || ClassName(h) == c->cls) && (c->text.empty() || WindowText(h) == c->text)) {
    c->found = h;
    return FALSE;
  }
  return TRUE;
}

HWND FindChild(HWND parent, const std::wstring& cls, const std::wstring& text) {
  ChildCtx c{cls, text};
  EnumChildWindows(parent, EnumChild, reinterpret_cast<LPARAM>(&c));
  return c.found;
}

COLORREF ScreenPixel(int x, int y) {
  HDC dc = GetDC(nullptr);
  // A COLORREF is 0x00BBGGRR, the reverse of ScreenRect: pure red is 0x0000FF here and 0xFF0000
  // there.
  COLORREF c = GetPixel(dc, x, y);
  ReleaseDC(nullptr, dc);
  return c;
}

std::vector<std::uint32_t> ScreenRect(const RECT& r) {
  int w = r.right - r.left, h = r.bottom - r.top;
  std::vector<std::uint32_t> px(static_cast<size_t>(w) * static_cast<size_t>(h));
  HDC screen = GetDC(nullptr);
  HDC mem = CreateCompatibleDC(screen);
  BITMAPINFO bi{};
  bi.bmiHeader.biSize = sizeof bi.bmiHeader;
  bi.bmiHeader.biWidth = w;
  // A negative height stores the top row first, so pixel (x, y) of the rectangle is px[y * w + x].
  bi.bmiHeader.biHeight = -h;
  bi.bmiHeader.biPlanes = 1;
  bi.bmiHeader.biBitCount = 32;
  void* bits = nullptr;
  HBITMAP bmp = CreateDIBSection(screen, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
  HGDIOBJ old = SelectObject(mem, bmp);
  BitBlt(mem, 0, 0, w, h, screen, r.left, r.top, SRCCOPY);
  // GDI may batch the copy; it must be finished before the bits are read directly.
  GdiFlush();
  std::copy_n(static_cast<std::uint32_t*>(bits), px.size(), px.begin());
  SelectObject(mem, old);
  DeleteObject(bmp);
  DeleteDC(mem);
  ReleaseDC(nullptr, screen);
  // The top byte carries no colour, and clearing it lets callers compare with plain 0x00RRGGBB
  // values.
  for (auto& p : px) p &= 0xFFFFFF;
  return px;
}

void MoveMouseTo(int x, int y) {
  SetCursorPos(x, y);
  INPUT in{};
  in.type = INPUT_MOUSE;
  // Absolute input runs from 0 to 65535 across the screen: at a width of 1024, x = 1023 gives
  // 65535 and x = 512 gives 32799.
  in.mi.dx = (x * 65535) / (GetSystemMetrics(SM_CXSCREEN) - 1);
  in.mi.dy = (y * 65535) / (GetSystemMetrics(SM_CYSCREEN) - 1);
  in.mi.dwFlags = MOUSEEVENTF_MOVE | MOUSEEVENTF_ABSOLUTE;
  SendInput(1, &in, sizeof in);
}

void Click(int x, int y) {
  MoveMouseTo(x, y);
  INPUT in[2]{};
  in[0].type = in[1].type = INPUT_MOUSE;
  // Button events carry no position and act where the cursor is, so the move has to come first.
  in[0].mi.dwFlags = MOUSEEVENTF_LEFTDOWN;
  in[1].mi.dwFlags = MOUSEEVENTF_LEFTUP;
  SendInput(2, in, sizeof in[0]);
}

void KeyPress(WORD vk) {
  INPUT in[2]{};
  in[0].type = in[1].type = INPUT_KEYBOARD;
  in[0].ki.wVk = in[1].ki.wVk = vk;
  in[1].ki.dwFlags = KEYEVENTF_KEYUP;
  SendInput(2, in, sizeof in[0]);
}

std::wstring Utf8(const char* s) {
  int n = MultiByteToWideChar(CP_UTF8, 0, s, -1, nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, s, -1, w.data(), n);
  // The length -1 makes n count the terminator: "ab" gives 3, cut to 2 here.
  w.resize(static_cast<size_t>(n > 0 ? n - 1 : 0));
  return w;
}

std::string ReadFileBytes(const std::wstring& path) {
  std::ifstream f(std::filesystem::path(path), std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

}  // namespace wintest
