// libFuzzer: the parser on arbitrary bytes (and the same bytes behind a valid header,
// so that the tag parsers get exercised too).
#include <cstddef>
#include <cstdint>
#include <vector>

#include "player/swf/model/Movie.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  lumadex::swf::Movie::Parse(data, size);
  // "FWS", version 8, a 100 x 100 stage at 12 fps and one frame, then the input as tags.
  std::vector<uint8_t> swf = {'F', 'W', 'S', 8, 0, 0, 0, 0, 0x50, 0x00, 0x7d, 0x00, 0x3e, 0x80, 0x00, 0x0c, 0x01, 0x00};
  swf.insert(swf.end(), data, data + size);
  lumadex::swf::Movie::Parse(swf.data(), swf.size());
  return 0;
}
