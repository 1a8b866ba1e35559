// Cost of one frame of the credits panel through the real GDI path (markup lines drawn
// into the off-screen bitmap, one BitBlt to the window): the About page's 472 x 412
// panel and a 1920-wide ticker, each with texts of 10, 1,000 and 10,000 lines. A frame
// only touches the lines in view, so its cost must not grow with the text's length.
//
// Run under Wine with a screen wide enough for the ticker:
//   tests/win/wine-run --screen 2048x768 build/win64/tests/win/bench/bench_credits_paint.exe [frames]
#include <windows.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "base/Gbk.h"
#include "controls/CRPanel.h"
#include "ui/Forms.h"

namespace {

std::vector<std::string> Lines(int count) {
  std::vector<std::string> out;
  out.reserve(static_cast<size_t>(count));
  const std::string a = lumadex::base::Utf8ToGbk("<b>第 ");
  const std::string b = lumadex::base::Utf8ToGbk(" 行</b> 制作人员 credits line <nyellow>黄色</n> and <i>italic</i> text");
  for (int i = 0; i < count; ++i) out.push_back(a + std::to_string(i) + b);
  return out;
}

double MicrosPerFrame(lumadex::controls::TCRPanel& panel, int frames) {
  for (int i = 0; i < 100; ++i) panel.TimerTick();  // let the text fill the panel
  GdiFlush();
  LARGE_INTEGER f, t0, t1;
  QueryPerformanceFrequency(&f);
  QueryPerformanceCounter(&t0);
  for (int i = 0; i < frames; ++i) panel.TimerTick();
  GdiFlush();
  QueryPerformanceCounter(&t1);
  return 1e6 * static_cast<double>(t1.QuadPart - t0.QuadPart) / static_cast<double>(f.QuadPart) / frames;
}

}  // namespace

int main(int argc, char** argv) {
  const int frames = argc > 1 ? std::max(1, std::atoi(argv[1])) : 2000;
  lumadex::ui::TApplication app;
  app.Initialize();
  auto* form = new lumadex::ui::TForm(&app);
  form->SetBorderStyle(lumadex::ui::TBorderStyle::bsNone);
  form->SetBounds(0, 0, 1940, 460);
  form->Show();

  struct Config {
    const char* name;
    int left, top, width, height, pixels;
    lumadex::ui::TColor color;
  };
  const Config configs[] = {
      {"credits 472x412", 0, 0, 472, 412, 15, lumadex::ui::clWhite},
      {"ticker 1920x25", 0, 420, 1920, 25, 14, lumadex::ui::clYellow},
  };
  std::printf("%-16s %8s %14s\n", "panel", "lines", "us per frame");
  for (const Config& c : configs) {
    auto* panel = new lumadex::controls::TCRPanel(form);
    panel->SetBounds(c.left, c.top, c.width, c.height);
    panel->Font()->SetName(lumadex::base::Utf8ToGbk("宋体"));
    panel->Font()->SetCharset(GB2312_CHARSET);
    panel->Font()->SetHeight(-c.pixels);
    panel->Font()->SetColor(c.color);
    panel->SetParent(form);
    app.ProcessMessages();
    for (int count : {10, 1000, 10000}) {
      panel->SetStrings(Lines(count));
      panel->SetActive(true);
      std::printf("%-16s %8d %14.1f\n", c.name, count, MicrosPerFrame(*panel, frames));
      std::fflush(stdout);
    }
    panel->SetActive(false);
    delete panel;
  }
  delete form;
  return 0;
}
