// Embedded video: DefineVideoStream makes the character, VideoFrame tags (anywhere after
// it, at any timeline level) add its encoded frames by number.
#include "player/swf/format/Parser.h"
#include "player/swf/format/Reader.h"
#include "player/swf/model/Video.h"

namespace lumadex::swf {

void Parser::ParseVideoStream(Reader& t) {
  auto v = std::make_shared<VideoDef>();
  uint16_t id = t.U16();
  v->frameCount = t.U16();
  v->width = t.U16();
  v->height = t.U16();
  uint8_t flags = t.U8();
  v->codec = t.U8();
  if (t.Overrun()) return;
  uint8_t deblocking = (flags >> 1) & 7;
  v->deblocking = static_cast<Deblocking>(deblocking <= 5 ? deblocking : 0);
  v->smoothing = flags & 1;
  // Only the definition that takes the id receives frames.
  if (!m_.Find(id)) videos_[id] = v;
  Define(v, id);
}

void Parser::ParseVideoFrame(Reader& t) {
  uint16_t id = t.U16();
  uint16_t frame = t.U16();
  if (t.Overrun()) return;
  auto it = videos_.find(id);
  if (it == videos_.end()) return;  // no such stream: the frame has nowhere to go
  // A repeated frame number replaces the earlier data, as a later tag would show it.
  it->second->frames[frame].assign(t.Here(), t.Here() + t.Left());
}

}  // namespace lumadex::swf
