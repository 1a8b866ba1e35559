#pragma once
// PNG files for the authoring tool and the tests: reading a picture to compare with,
// writing a rendered frame. The saver never writes pictures, so none of this is in the
// engine.
#include <cstdint>
#include <string>
#include <vector>

#include "player/swf/Png.h"

namespace lumadex::png {

using swf::RgbaImage;

bool ReadPngFile(const std::string& path, RgbaImage& out, std::string* error = nullptr);
// PNG data of 8-bit RGBA rows (`stride` bytes apart); empty on failure.
std::vector<uint8_t> EncodePng(int width, int height, const uint8_t* rgba, int stride,
                               std::string* error = nullptr);
// Writes 8-bit RGBA rows (`stride` bytes apart).
bool WritePngFile(const std::string& path, int width, int height, const uint8_t* rgba, int stride,
                  std::string* error = nullptr);

// Converts an opaque or premultiplied BGRA frame buffer to straight RGBA.
RgbaImage FromBgraPremultiplied(const uint8_t* bgra, int width, int height, int stride);

}  // namespace lumadex::png
