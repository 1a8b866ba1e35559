/*
 * Supplies one default-constructed font, built on first call and shared afterwards.
 */
#include "player/swf/Renderer.h"

namespace lumadex::swf {

const FontDef& Renderer::FallbackFont() {
  static const FontDef font;
  return font;
}

}  // namespace lumadex::swf
