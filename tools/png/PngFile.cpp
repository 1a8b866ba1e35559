/*
 * Moves pictures between PNG data and 8-bit RGBA pixels, and turns BGRA frame buffers into that
 * form. Reading loads the whole file and leaves decoding to swf::DecodePng; writing encodes in
 * memory through libpng's simplified API before the file is opened, so a failed encode leaves an
 * existing file untouched.
 */
#include "tools/png/PngFile.h"

#include <png.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <vector>

namespace lumadex::png {

bool ReadPngFile(const std::string& path, RgbaImage& out, std::string* error) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    if (error) *error = "cannot open " + path;
    return false;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  return swf::DecodePng(bytes.data(), bytes.size(), out, error);
}

std::vector<uint8_t> EncodePng(int width, int height, const uint8_t* rgba, int stride, std::string* error) {
  // libpng requires the structure to be zeroed before use apart from the version. Its stride
  // counts components, which equal bytes for 8-bit channels.
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  img.width = static_cast<png_uint_32>(width);
  img.height = static_cast<png_uint_32>(height);
  img.format = PNG_FORMAT_RGBA;
  png_alloc_size_t size = 0;
  // The first pass asks for the size alone; the second fills the buffer and reports the bytes
  // written.
  if (!png_image_write_get_memory_size(img, size, 0, rgba, stride, nullptr)) {
    if (error) *error = img.message;
    return {};
  }
  std::vector<uint8_t> buf(size);
  if (!png_image_write_to_memory(&img, buf.data(), &size, 0, rgba, stride, nullptr)) {
    if (error) *error = img.message;
    return {};
  }
  buf.resize(size);
  return buf;
}

bool WritePngFile(const std::string& path, int width, int height, const uint8_t* rgba, int stride,
                  std::string* error) {
  const std::vector<uint8_t> buf = EncodePng(width, height, rgba, stride, error);
  // EncodePng has already filled in the error.
  if (buf.empty()) return false;
  std::ofstream f(path, std::ios::binary);
  f.write(reinterpret_cast<const char*>(buf.data()), static_cast<std::streamsize>(buf.size()));
  // Also catches a file that could not be opened, because writing to it sets the stream's failure
  // state.
  if (!f) {
    if (error) *error = "cannot write " + path;
    return false;
  }
  return true;
}

RgbaImage FromBgraPremultiplied(const uint8_t* bgra, int width, int height, int stride) {
  RgbaImage img;
  img.width = width;
  img.height = height;
  img.rgba.resize(static_cast<size_t>(width) * height * 4);
  for (int y = 0; y < height; ++y) {
    const uint8_t* s = bgra + static_cast<ptrdiff_t>(y) * stride;
    uint8_t* d = img.rgba.data() + static_cast<size_t>(y) * width * 4;
    for (int x = 0; x < width; ++x, s += 4, d += 4) {
      unsigned a = s[3];
      // Undoes the premultiplication with rounding: colour 64 at alpha 128 gives (16320 + 64) /
      // 128 = 128. Alpha 0 would divide by zero and yields black instead; a colour above its alpha
      // is capped at 255.
      auto un = [a](unsigned c) { return a == 255 ? c : a == 0 ? 0u : std::min(255u, (c * 255 + a / 2) / a); };
      d[0] = static_cast<uint8_t>(un(s[2]));
      d[1] = static_cast<uint8_t>(un(s[1]));
      d[2] = static_cast<uint8_t>(un(s[0]));
      d[3] = static_cast<uint8_t>(a);
    }
  }
  return img;
}

}  // namespace lumadex::png
