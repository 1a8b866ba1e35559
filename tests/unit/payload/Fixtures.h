#pragma once
// Test inputs made on the spot: minimal PE executables, JPEG and GIF pictures encoded
// with the same libraries the decoder uses, raw payload bytes and temporary folders.
#include <cstdint>
#include <filesystem>
#include <string>
#include <vector>

namespace fixtures {

using Bytes = std::vector<std::uint8_t>;

Bytes ToBytes(const std::string& s);
std::string ToString(const Bytes& b);
void PutLe32(Bytes& b, std::size_t at, std::uint32_t v);
void AppendLe32(Bytes& b, std::uint32_t v);

// A minimal PE executable: DOS header, PE header, one section holding the import table
// for `dlls`. 0x400 bytes, ImageEnd 0x400.
struct PeSpec {
  bool x64 = false;
  std::uint16_t subsystem = 2;  // GUI
  std::vector<std::string> dlls = {"KERNEL32.dll", "USER32.dll"};
};
Bytes MakePe(const PeSpec& spec = {});

// Payload bytes (without footer) with entries of the given kinds and contents.
struct RawEntry {
  std::uint8_t kind;
  Bytes data;
};
Bytes MakePayload(const std::vector<RawEntry>& entries);
// The 220-byte footer for a payload of `size` bytes.
Bytes MakeFooter(std::uint32_t size, const std::string& headTag = "19760109",
                 const std::string& tailTag = "19760109");
Bytes Concat(std::initializer_list<const Bytes*> parts);

// Pixels as R, G, B per pixel, rows top down.
struct Rgb {
  std::uint8_t r, g, b;
};
Bytes MakeJpeg(int w, int h, Rgb (*color)(int x, int y), bool progressive, bool grey = false,
               bool cmyk = false);

// A GIF built frame by frame. Indexes refer to `palette`.
struct GifFrame {
  int left = 0, top = 0, width = 0, height = 0;
  std::vector<std::uint8_t> indexes;  // width * height
  int disposal = 0;                    // 0..3 as in the graphic control block
  int delayCs = 0;                     // hundredths of a second
  int transparent = -1;
  bool interlaced = false;
  bool withControlBlock = true;
};
struct GifSpec {
  int width = 0, height = 0;
  std::vector<Rgb> palette;
  std::vector<GifFrame> frames;
  int loopCount = -1;  // -1: no NETSCAPE2.0 extension
  bool gif89 = true;
};
Bytes MakeGif(const GifSpec& spec);

// A folder under the system's temporary folder, removed with everything in it.
class TempDir {
 public:
  TempDir();
  ~TempDir();
  const std::filesystem::path& path() const { return path_; }
  std::filesystem::path operator/(const std::string& name) const { return path_ / name; }

 private:
  std::filesystem::path path_;
};

void WriteFile(const std::filesystem::path& p, const Bytes& b);
Bytes ReadFile(const std::filesystem::path& p);

}  // namespace fixtures
