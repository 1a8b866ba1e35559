#pragma once
// Helpers for the tests that run under Wine: starting the built saver as a process of
// its own, finding its windows, reading pixels, sending real input.
#include <windows.h>

#include <functional>
#include <string>
#include <vector>

namespace wintest {

// Path of a file of the build (the folder that holds this test program is the base).
std::wstring BuildFile(const std::wstring& relative);
// A path given by CTest in an environment variable, as a Windows path.
std::wstring EnvPath(const wchar_t* name);
// The saver that the build made (LUMADEX_SAVER).
std::wstring SaverPath();
std::wstring TempDir();
std::wstring SystemDir();
std::wstring WindowsDir();

class Process {
 public:
  Process() = default;
  Process(const std::wstring& exe, const std::wstring& args);
  ~Process();
  Process(Process&& o) noexcept;
  Process& operator=(Process&& o) noexcept;
  bool Started() const { return FInfo.hProcess != nullptr; }
  DWORD Id() const { return FInfo.dwProcessId; }
  // Waits for the process to end; true when it ended within the time.
  bool WaitExit(DWORD ms);
  DWORD ExitCode() const;
  void Kill();

 private:
  PROCESS_INFORMATION FInfo{};
};

// Top-level windows of a process (visible ones only when asked).
std::vector<HWND> WindowsOf(DWORD pid, bool visibleOnly);
// Waits until pred finds a window; nullptr after the timeout. Messages are pumped meanwhile.
HWND WaitForWindow(const std::function<HWND()>& find, DWORD timeoutMs);
// The main form of a saver process: its visible top-level window of our form class.
HWND WaitForSaverForm(DWORD pid, DWORD timeoutMs = 10000);
std::wstring WindowText(HWND h);
std::wstring ClassName(HWND h);
// A child window (any depth) whose class and text match (empty text: any).
HWND FindChild(HWND parent, const std::wstring& cls, const std::wstring& text);

// Pumps this thread's messages for the given time.
void Pump(DWORD ms);

// Reads a pixel of the screen (what the user sees).
COLORREF ScreenPixel(int x, int y);
// Copies a rectangle of the screen into 0x00RRGGBB pixels.
std::vector<std::uint32_t> ScreenRect(const RECT& r);

// Real input through the system's input queue.
void MoveMouseTo(int x, int y);
void Click(int x, int y);
void KeyPress(WORD vk);

std::wstring Utf8(const char* s);
// The whole content of a file; empty when it cannot be read.
std::string ReadFileBytes(const std::wstring& path);

}  // namespace wintest
