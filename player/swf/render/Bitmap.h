#pragma once
// Decoding of the movie's bitmaps: JPEG (with shared tables, alpha planes and the
// doubled header of old authoring tools), PNG and GIF inside JPEG tags, and the zlib
// lossless formats. Pixels come out premultiplied, in the frame buffer's BGRA order.
#include <cstdint>
#include <memory>
#include <vector>

#include "player/swf/model/Movie.h"

namespace lumadex::swf {

// A number no other image or version of an image had: caches of drawn pixels key on it.
uint64_t NewImageSerial();

struct Image {
  int width = 0, height = 0;
  std::vector<uint8_t> bgra;  // premultiplied, rows top-down, width * 4 bytes each
  bool opaque = true;
  uint64_t serial = NewImageSerial();  // renewed whenever the pixels change
};

// Null when the data does not decode. `jpegTables` is the movie's JPEGTables tag.
std::shared_ptr<Image> DecodeBitmap(const BitmapDef& def, const std::vector<uint8_t>& jpegTables);

// A JPEG stream as the tags carry it: tables and image may be two streams in a row, and
// an extra EOI/SOI pair may follow the first SOI. Returns one well-formed stream.
std::vector<uint8_t> NormaliseJpeg(const uint8_t* tables, size_t tablesSize, const uint8_t* data, size_t size);

bool DecodeJpeg(const uint8_t* data, size_t size, Image& out);

}  // namespace lumadex::swf
