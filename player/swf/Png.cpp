/*
 * Decodes a PNG held in memory into packed 8-bit RGBA with libpng's simplified read API: the
 * header is read first, its size checked, and only then is the pixel buffer allocated and filled.
 */
#include "player/swf/Png.h"

#include <png.h>

namespace lumadex::swf {

bool DecodePng(const uint8_t* data, size_t size, RgbaImage& out, std::string* error) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_memory(&img, data, size)) {
    if (error) *error = img.message;
    return false;
  }
  // Refuse absurd sizes before allocating (a corrupt header can claim gigapixels).
  if (img.width == 0 || img.height == 0 || img.width > 16384 || img.height > 16384 ||
      static_cast<uint64_t>(img.width) * img.height > (64u << 20)) {
    png_image_free(&img);
    if (error) *error = "picture too large";
    return false;
  }
  // Makes libpng convert whatever the file holds, such as palette or grey pixels, to four bytes
  // each.
  img.format = PNG_FORMAT_RGBA;
  out.width = static_cast<int>(img.width);
  out.height = static_cast<int>(img.height);
  out.rgba.assign(PNG_IMAGE_SIZE(img), 0);
  // On failure `out` already has its new size and buffer, so only the return value tells whether
  // the pixels count.
  if (!png_image_finish_read(&img, nullptr, out.rgba.data(), 0, nullptr)) {
    if (error) *error = img.message;
    png_image_free(&img);
    return false;
  }
  return true;
}

}  // namespace lumadex::swf
