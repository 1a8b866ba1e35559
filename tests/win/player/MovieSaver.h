#pragma once
// A saver made by the tool under test from a movie a test wrote: the movie's bytes go to
// `movie`, then `lumadex build` packs them into `saver` for the 64-bit stub.
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "tests/win/common/WinTest.h"

namespace wintest {

// True when the movie was written and the tool made the saver.
inline bool MakeSaver(const std::vector<uint8_t>& swf, const std::wstring& movie, const std::wstring& saver) {
  {
    std::ofstream out(std::filesystem::path(movie), std::ios::binary);
    out.write(reinterpret_cast<const char*>(swf.data()), static_cast<std::streamsize>(swf.size()));
    if (!out) return false;
  }
  Process tool(EnvPath(L"LUMADEX_TOOL"),
               L"build --movie \"" + movie + L"\" --stub \"" + SaverPath() + L"\" --arch win64 -o \"" + saver + L"\"");
  return tool.Started() && tool.WaitExit(30000) && tool.ExitCode() == 0u;
}

}  // namespace wintest
