/*
 * Reads the id and header of an embedded bitmap tag and copies the remaining bytes, still encoded,
 * into a definition registered under that id. JPEG data with alpha is split into image and alpha
 * parts.
 */
#include <algorithm>

#include "player/swf/format/Parser.h"
#include "player/swf/format/Reader.h"
#include "player/swf/format/TagCode.h"

namespace lumadex::swf {

// The encoded data is kept; the renderer decodes a bitmap on first use.
void Parser::ParseBitsJpeg(Reader& t, TagCode code) {
  auto b = std::make_shared<BitmapDef>();
  uint16_t id = t.U16();
  b->tagCode = static_cast<uint16_t>(code);
  b->format = BitmapDef::kJpeg;
  const bool withAlpha = code == TagCode::kDefineBitsJpeg3 || code == TagCode::kDefineBitsJpeg4;
  uint32_t alphaOffset = withAlpha ? t.U32() : 0;
  if (code == TagCode::kDefineBitsJpeg4) t.U16();  // deblocking strength: not applied
  const uint8_t* p = t.Here();
  size_t n = t.Left();
  if (withAlpha) {
    // The offset counts from the first image byte. Limiting it to what is left keeps both copies
    // in range: offset 500 with 300 bytes left gives 300 image bytes and empty alpha.
    size_t img = std::min<size_t>(alphaOffset, n);
    b->data.assign(p, p + img);
    b->alpha.assign(p + img, p + n);
  } else {
    b->data.assign(p, p + n);
  }
  Define(b, id);
}

void Parser::ParseBitsLossless(Reader& t, TagCode code) {
  auto b = std::make_shared<BitmapDef>();
  uint16_t id = t.U16();
  b->tagCode = static_cast<uint16_t>(code);
  b->format = BitmapDef::kLossless;
  b->losslessFormat = t.U8();
  b->width = t.U16();
  b->height = t.U16();
  // The file stores the size minus one, so 255 means 256 entries, which a byte could not hold.
  if (b->losslessFormat == 3) b->colorTableSize = static_cast<uint16_t>(t.U8() + 1);
  b->hasAlpha = code == TagCode::kDefineBitsLossless2;
  b->data.assign(t.Here(), t.Here() + t.Left());
  Define(b, id);
}

}  // namespace lumadex::swf
