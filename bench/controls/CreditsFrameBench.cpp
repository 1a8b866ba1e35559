// Cost per frame of the credits panel's frame algorithm (background, up to
// FLinesToDraw + 1 markup lines, the advance), measured over a canvas that only
// counts its calls. A frame must cost the same whatever the length of the text,
// because it only touches the lines in view.
//
// Build in the linux-release preset and run: bench_credits_frame [frames]
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "controls/core/CRPanelCore.h"

using namespace lumadex::controls;

namespace {

class CountingCanvas : public ICRPanelCanvas {
 public:
  long long texts = 0, measures = 0, fills = 0, presents = 0, bytes = 0;
  int height = 15;

  void SetFontStyle(std::uint8_t) override {}
  void SetFontColor(TColor) override {}
  void TextOutAt(int, int, std::string_view text) override {
    ++texts;
    bytes += static_cast<long long>(text.size());
  }
  int TextWidth(std::string_view text) override {
    ++measures;
    return static_cast<int>(text.size()) * 8;
  }
  int TextHeight(std::string_view) override { return height; }
  void ResizeBuffer(int, int) override {}
  void FillRect(const TRect&, TColor) override { ++fills; }
  void StretchGlyph(const TRect&) override { ++fills; }
  void CopyGlyph(int, int) override { ++fills; }
  void FillPanel(const TRect&, TColor) override { ++fills; }
  void Present(int, int) override { ++presents; }
};

std::vector<std::string> Credits(int count) {
  // A mix of plain lines, styled lines and colour spans, GBK text included.
  const std::string kinds[] = {
      "<b>\xC6\xC1\xB1\xA3 Lumadex</b>",
      "<nyellow>Design</n> and <i>animation</i>: Someone Somewhere",
      "<c80FF80>\xD6\xC6\xD7\xF7</c> <u>2006</u> all rights reserved",
      "plain line of credits text without any markup in it at all",
      "",
  };
  std::vector<std::string> lines;
  lines.reserve(static_cast<size_t>(count));
  for (int i = 0; i < count; ++i) lines.push_back(kinds[i % 5] + " #" + std::to_string(i));
  return lines;
}

struct Result {
  double nsPerFrame;
  double linesPerFrame;
};

TCRPanelCore* Setup(CountingCanvas& canvas, int width, int height, int lineCount) {
  canvas.height = height >= 100 ? 15 : 14;
  auto* panel = new TCRPanelCore(canvas);
  panel->FontChanged(0x00FFFFFF, 0);
  panel->SizeChanged(width, height);
  panel->SetStrings(Credits(lineCount));
  panel->SetUseGradient(true);
  panel->SetActive(true);
  return panel;
}

Result Measure(int width, int height, int lineCount, int frames) {
  Result r{};
  {
    // Lines drawn per frame, from the scroll state (untimed pass).
    CountingCanvas canvas;
    std::unique_ptr<TCRPanelCore> panel(Setup(canvas, width, height, lineCount));
    long long lines = 0;
    for (int i = 0; i < frames; ++i) {
      const auto& s = panel->Scroll();
      lines += std::min(s.FLinesToDraw + 1, lineCount - s.FFirstLine);
      panel->TimerTick();
    }
    r.linesPerFrame = double(lines) / frames;
  }
  CountingCanvas canvas;
  std::unique_ptr<TCRPanelCore> panel(Setup(canvas, width, height, lineCount));
  const auto start = std::chrono::steady_clock::now();
  for (int i = 0; i < frames; ++i) panel->TimerTick();
  const auto stop = std::chrono::steady_clock::now();
  r.nsPerFrame = std::chrono::duration<double, std::nano>(stop - start).count() / frames;
  if (canvas.presents != frames + 1) std::printf("unexpected frame count\n");
  return r;
}

void Report(const char* name, int width, int height, int lineCount, int frames) {
  const Result r = Measure(width, height, lineCount, frames);
  std::printf("%-7s %4dx%-4d %6d lines: %7.0f ns/frame, %5.1f lines/frame, %5.0f ns/line\n",
              name, width, height, lineCount, r.nsPerFrame, r.linesPerFrame,
              r.nsPerFrame / r.linesPerFrame);
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::atoi(argv[1]) : 200000;
  std::printf("credits frame cost over %d frames (counting canvas)\n", frames);
  // 10 lines fill only part of the About page; 100 fill it, as 10,000 do.
  for (int lines : {10, 100, 10000}) Report("about", 472, 412, lines, frames);
  for (int lines : {10, 100, 10000}) Report("ticker", 1920, 25, lines, frames);
  return 0;
}
