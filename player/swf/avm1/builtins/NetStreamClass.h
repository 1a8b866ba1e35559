#pragma once
// What the Video class needs of a NetStream object: the playback it shows.
#include <memory>

#include "player/swf/avm1/Value.h"
#include "player/swf/video/StreamPlayback.h"

namespace lumadex::swf {
class Instance;
}

namespace lumadex::swf::avm1 {

// The playback of a NetStream object; null for anything else.
std::shared_ptr<video::StreamPlayback> StreamPlaybackOf(const Value& v);
// The video object a NetStream's pictures are shown in (Video.attachVideo): the stream's
// sound takes the sound transform of the clips it sits in.
void SetStreamShownIn(const Value& stream, Instance* video);

}  // namespace lumadex::swf::avm1
