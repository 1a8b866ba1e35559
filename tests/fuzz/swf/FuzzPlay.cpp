// libFuzzer: load an arbitrary movie with sound on, play a few frames with clicks, render
// and mix each one.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "player/swf/Player.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lumadex::swf::Player p;
  p.SetTraceSink([](const std::string&) {});
  p.EnableSound(true);
  p.LoadBytes(data, size);
  std::vector<uint8_t> buf(48 * 32 * 4);
  std::vector<int16_t> audio(2 * 1024);
  for (int i = 0; i < 4; ++i) {
    p.Render(buf.data(), 48, 32, 48 * 4);
    p.MixAudio(audio.data(), 1024);
    p.FramesDue(1);
    p.MouseMove(10 + i * 8, 10);
    if (i == 1) p.MouseDown(20, 10);
    if (i == 2) p.MouseUp(20, 10);
    p.Tick();
  }
  p.Rewind();
  p.Forward();
  p.Render(buf.data(), 48, 32, 48 * 4);
  return 0;
}
