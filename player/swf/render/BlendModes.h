#pragma once
// The fourteen blend modes of Flash, compositing a layer's premultiplied pixels over the
// pixels below. The separable modes (multiply, screen, lighten, darken, difference,
// overlay, hard light) blend straight colours and mix the result in by both alphas, so
// transparent parts of either side show the other unchanged; add and subtract work on
// the premultiplied values with a ceiling and a floor; invert inverts what is below by
// the layer's alpha; alpha and erase keep or cut what is below by the layer's alpha and
// draw nothing themselves. Alpha comes out as for normal drawing except for invert,
// alpha and erase. Every result is rounded as the plain code does it; the SSE2 paths of
// the common modes give the same bytes.
#include <cstdint>

#include "player/swf/model/Effects.h"

namespace lumadex::swf {

// d[i] = mode(s[i], d[i]) for `len` pixels.
void BlendSpan(BlendMode mode, uint32_t* d, const uint32_t* s, unsigned len);

// The same through the plain code only (the reference the SSE2 paths are tested against).
void BlendSpanPlain(BlendMode mode, uint32_t* d, const uint32_t* s, unsigned len);

}  // namespace lumadex::swf
