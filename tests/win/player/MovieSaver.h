#pragma once
// A saver made by the tool under test from a movie a test wrote: the movie's bytes go to
// `movie`, then `lumadex build` packs them into `saver` for the 64-bit stub. Also the
// pieces such movies are made of, and where their stage lands on the screen.
#include <algorithm>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

#include "player/swfwriter/SwfWriter.h"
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

// A box filled with one colour, in stage pixels.
inline uint16_t DefineBox(lumadex::swfwriter::MovieWriter& w, lumadex::swf::Rgba c, int x, int y, int width,
                          int height) {
  lumadex::swfwriter::ShapeBuilder s;
  s.SetFill1(s.AddFill(lumadex::swfwriter::SolidFill(c))).Rect(x * 20, y * 20, width * 20, height * 20);
  return w.DefineShape(s);
}

// A full-screen saver shows the whole stage as large as the screen allows, centred.
struct StageOnScreen {
  double scale, ox, oy;
  StageOnScreen(int stageW, int stageH) {
    const int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    scale = std::min(double(sw) / stageW, double(sh) / stageH);
    ox = (sw - stageW * scale) / 2;
    oy = (sh - stageH * scale) / 2;
  }
  POINT At(double x, double y) const { return POINT{LONG(ox + x * scale), LONG(oy + y * scale)}; }
};

}  // namespace wintest
