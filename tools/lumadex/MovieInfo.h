#pragma once
// What the built-in engine cannot play of a movie, as "lumadex info" and the studio say it.
#include <string>
#include <vector>

#include "player/swf/model/Movie.h"

namespace lumadex {

// Names of the tags the movie holds that the engine skips ("tag N" for unnamed codes),
// in tag-code order, then the sound codecs it cannot decode ("Nellymoser sound"), then the
// video streams' ("video codec NAME").
std::vector<std::string> UnsupportedTags(const swf::Movie& movie);

}  // namespace lumadex
