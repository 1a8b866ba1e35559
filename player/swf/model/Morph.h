#pragma once
// A morph shape at a ratio: its start and end outlines, styles and gradients blended
// (0 the start, 65535 the end). Both ends share one structure, so edges and styles pair
// up by position; what one end lacks is taken from the start.
#include <cstdint>

#include "player/swf/model/Movie.h"

namespace lumadex::swf {

Shape MorphShapeAt(const MorphDef& d, uint16_t ratio);

}  // namespace lumadex::swf
