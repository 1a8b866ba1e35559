#pragma once
// PNG reading and writing for the tool, the tests and PNG data inside bitmap tags.
#include <cstdint>
#include <string>
#include <vector>

namespace lumadex::swf {

struct RgbaImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // 8-bit RGBA, straight alpha, rows top-down, no padding
};

bool DecodePng(const uint8_t* data, size_t size, RgbaImage& out, std::string* error = nullptr);
bool ReadPngFile(const std::string& path, RgbaImage& out, std::string* error = nullptr);
// Writes 8-bit RGBA rows (`stride` bytes apart).
bool WritePngFile(const std::string& path, int width, int height, const uint8_t* rgba, int stride,
                  std::string* error = nullptr);

// Converts an opaque or premultiplied BGRA frame buffer to straight RGBA.
RgbaImage FromBgraPremultiplied(const uint8_t* bgra, int width, int height, int stride);

}  // namespace lumadex::swf
