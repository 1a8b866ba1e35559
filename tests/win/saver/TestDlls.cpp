// Stand-ins for the system's password libraries: they record what they were given in
// the file named by LUMADEX_TEST_LOG and answer as LUMADEX_TEST_ANSWER says.
#include <windows.h>

#include <cstdio>

namespace {

// Appends one line and closes the file at once, so a test can read the log while the calling
// process still runs. Without the variable nothing is written.
void Record(const char* line) {
  char path[MAX_PATH];
  if (!GetEnvironmentVariableA("LUMADEX_TEST_LOG", path, MAX_PATH)) return;
  if (FILE* f = std::fopen(path, "ab")) {
    std::fputs(line, f);
    std::fputs("\n", f);
    std::fclose(f);
  }
}

}  // namespace

extern "C" {

#ifdef LUMADEX_TEST_PASSWORD_CPL
__declspec(dllexport) BOOL WINAPI VerifyScreenSavePwd(HWND hwnd) {
  char buf[64], line[128];
  DWORD n = GetEnvironmentVariableA("LUMADEX_TEST_ANSWER", buf, sizeof buf);
  // Refuses unless the value starts with '1'. The test of n comes first because buf is not filled
  // when the variable is missing.
  BOOL accept = n > 0 && buf[0] == '1';
  std::snprintf(line, sizeof line, "verify %llu", static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(hwnd)));
  Record(line);
  return accept;
}
#endif

#ifdef LUMADEX_TEST_MPR
// Writes all four arguments in order, with the handle and pointer as decimal numbers, such as
// "change SCRSAVE 1234 0 0". It returns 0 whatever it is given.
__declspec(dllexport) DWORD WINAPI PwdChangePasswordA(LPCSTR provider, HWND parent, DWORD a, LPVOID b) {
  char line[256];
  std::snprintf(line, sizeof line, "change %s %llu %lu %llu", provider ? provider : "(null)",
                static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(parent)), static_cast<unsigned long>(a),
                static_cast<unsigned long long>(reinterpret_cast<UINT_PTR>(b)));
  Record(line);
  return 0;
}
#endif
}
