// libFuzzer: arbitrary bytes as the actions of a movie's frames. The first byte picks the
// SWF version (5 to 8, whose rules differ); the rest runs as frame 1's DoAction and again
// as frame 2's, then a few frames play so that handlers and intervals the script left
// behind run too.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "player/swf/Player.h"
#include "tests/fuzz/swf/ActionMovie.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  const uint8_t version = static_cast<uint8_t>(5 + data[0] % 4);
  std::vector<uint8_t> code(data + 1, data + size);
  auto swf = lumadex::swf::fuzz::ActionMovie(version, {code, code});
  lumadex::swf::Player p;
  p.SetTraceSink([](const std::string&) {});
  p.LoadBytes(swf.data(), swf.size());
  for (int i = 0; i < 3; ++i) p.Tick();
  return 0;
}
