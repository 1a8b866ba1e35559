#pragma once
// PNG data inside bitmap tags, decoded into straight RGBA.
#include <cstdint>
#include <string>
#include <vector>

namespace lumadex::swf {

struct RgbaImage {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;  // 8-bit RGBA, straight alpha, rows top-down, no padding
};

bool DecodePng(const uint8_t* data, size_t size, RgbaImage& out, std::string* error = nullptr);

}  // namespace lumadex::swf
