/*
 * Builds the test inputs in memory: small PE files, payloads and their footers, JPEG and GIF
 * images, plus temporary directories and file access. The binary formats are assembled by writing
 * little-endian numbers at fixed offsets, while the images go through libjpeg and giflib so that
 * real decoders accept them. Each builder returns its own byte vector, and Concat joins such
 * pieces into one file image.
 */
#include "tests/unit/payload/Fixtures.h"

#include <algorithm>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <stdexcept>

#include <jpeglib.h>
#include <gif_lib.h>

namespace fixtures {

namespace fs = std::filesystem;

Bytes ToBytes(const std::string& s) { return Bytes(s.begin(), s.end()); }
std::string ToString(const Bytes& b) { return std::string(b.begin(), b.end()); }

// Overwrites four bytes in place, lowest first, so 0x200 becomes 00 02 00 00. The buffer must
// already reach at + 4, as indexing is unchecked.
void PutLe32(Bytes& b, std::size_t at, std::uint32_t v) {
  for (int i = 0; i < 4; ++i) b[at + i] = static_cast<std::uint8_t>(v >> (8 * i));
}
static void PutLe16(Bytes& b, std::size_t at, std::uint16_t v) {
  b[at] = static_cast<std::uint8_t>(v);
  b[at + 1] = static_cast<std::uint8_t>(v >> 8);
}
void AppendLe32(Bytes& b, std::uint32_t v) {
  b.resize(b.size() + 4);
  PutLe32(b, b.size() - 4, v);
}

// Lays out 0x200 bytes of headers and one 0x200-byte section mapped at 0x1000. A file offset o in
// that section therefore has the address 0x1000 + o - 0x200, the conversion used for each import
// field below.
Bytes MakePe(const PeSpec& spec) {
  Bytes b(0x400, 0);
  b[0] = 'M', b[1] = 'Z';
  PutLe32(b, 0x3C, 0x40);
  std::memcpy(&b[0x40], "PE\0\0", 4);
  const std::size_t coff = 0x44;
  // Both sizes include 16 data directories of 8 bytes: 96 + 128 for 32-bit and 112 + 128 for
  // 64-bit.
  const std::uint16_t optSize = spec.x64 ? 240 : 224;
  PutLe16(b, coff, spec.x64 ? 0x8664 : 0x14C);
  PutLe16(b, coff + 2, 1);
  PutLe16(b, coff + 16, optSize);
  PutLe16(b, coff + 18, spec.x64 ? 0x0022 : 0x0102);
  const std::size_t opt = coff + 20;
  PutLe16(b, opt, spec.x64 ? 0x20B : 0x10B);
  PutLe32(b, opt + 16, 0x1000);  // entry point
  PutLe32(b, opt + 32, 0x1000);  // section alignment
  PutLe32(b, opt + 36, 0x200);   // file alignment
  PutLe32(b, opt + 56, 0x2000);  // size of image
  PutLe32(b, opt + 60, 0x200);   // size of headers
  PutLe16(b, opt + 68, spec.subsystem);
  // The directory count sits 16 bytes later in the 64-bit header, whose stack and heap sizes are
  // wider.
  const std::size_t dirCount = opt + (spec.x64 ? 108 : 92);
  PutLe32(b, dirCount, 16);
  const std::size_t dirs = dirCount + 4;

  const std::size_t sect = opt + optSize;
  std::memcpy(&b[sect], ".idata", 6);
  PutLe32(b, sect + 8, 0x200);
  PutLe32(b, sect + 12, 0x1000);
  PutLe32(b, sect + 16, 0x200);
  PutLe32(b, sect + 20, 0x200);
  PutLe32(b, sect + 36, 0xC0000040);

  // Import descriptors, then an empty thunk list, then the names.
  const std::size_t n = spec.dlls.size();
  // One descriptor more than there are DLLs: the zeroed last one ends the list. With two DLLs the
  // thunk list starts at 0x200 + 60 = 0x23C and the names at 0x244.
  std::size_t at = 0x200 + (n + 1) * 20;
  const std::size_t thunk = at;
  at += 8;
  for (std::size_t i = 0; i < n; ++i) {
    const std::size_t d = 0x200 + i * 20;
    // Every descriptor points at the same zeroed thunk list, so each DLL is named but imports no
    // functions.
    PutLe32(b, d, static_cast<std::uint32_t>(0x1000 + thunk - 0x200));
    PutLe32(b, d + 12, static_cast<std::uint32_t>(0x1000 + at - 0x200));
    PutLe32(b, d + 16, static_cast<std::uint32_t>(0x1000 + thunk - 0x200));
    std::memcpy(&b[at], spec.dlls[i].c_str(), spec.dlls[i].size() + 1);
    at += spec.dlls[i].size() + 1;
  }
  if (at > 0x400) throw std::runtime_error("too many imports for the fake PE");
  // The import directory is the second one, hence dirs + 8. Without DLLs it stays zero, meaning no
  // imports.
  if (n > 0) {
    PutLe32(b, dirs + 8, 0x1000);
    PutLe32(b, dirs + 12, static_cast<std::uint32_t>((n + 1) * 20));
  }
  return b;
}

// Layout: opening tag, total size, entry count, one 32-bit word per entry, the data in the same
// order, closing tag.
Bytes MakePayload(const std::vector<RawEntry>& entries) {
  Bytes p = ToBytes("..unavok");
  AppendLe32(p, 0);  // T, set below
  AppendLe32(p, static_cast<std::uint32_t>(entries.size()));
  // The low 24 bits hold the size and the top 8 the kind: five bytes of kind 2 give 0x02000005.
  // Data of 16 MiB or more would spill into the kind.
  for (const auto& e : entries)
    AppendLe32(p, static_cast<std::uint32_t>(e.data.size()) | std::uint32_t{e.kind} << 24);
  for (const auto& e : entries) p.insert(p.end(), e.data.begin(), e.data.end());
  const Bytes end = ToBytes("..unavok");
  p.insert(p.end(), end.begin(), end.end());
  // Known only now, since it counts both tags: a single 5-byte entry gives 8 + 4 + 4 + 4 + 5 + 8 =
  // 33.
  PutLe32(p, 8, static_cast<std::uint32_t>(p.size()));
  return p;
}

// The tail tag fills the last 8 of the 220 bytes. Both tags must hold at least 8 characters,
// because exactly 8 are copied from each.
Bytes MakeFooter(std::uint32_t size, const std::string& headTag, const std::string& tailTag) {
  Bytes f(220, 0);
  std::memcpy(&f[0], headTag.data(), 8);
  PutLe32(f, 8, size);
  std::memcpy(&f[212], tailTag.data(), 8);
  return f;
}

Bytes Concat(std::initializer_list<const Bytes*> parts) {
  Bytes r;
  for (const Bytes* p : parts) r.insert(r.end(), p->begin(), p->end());
  return r;
}

Bytes MakeJpeg(int w, int h, Rgb (*color)(int x, int y), bool progressive, bool grey, bool cmyk) {
  jpeg_compress_struct c{};
  jpeg_error_mgr err{};
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* buf = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &buf, &size);
  c.image_width = static_cast<JDIMENSION>(w);
  c.image_height = static_cast<JDIMENSION>(h);
  c.input_components = grey ? 1 : cmyk ? 4 : 3;
  c.in_color_space = grey ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_RGB;
  // Needs the input colour space set above, and must precede the quality and progression calls,
  // whose settings it would reset.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, 95, TRUE);
  if (progressive) jpeg_simple_progression(&c);
  jpeg_start_compress(&c, TRUE);
  // Four bytes a pixel covers the widest case, CMYK.
  std::vector<unsigned char> row(static_cast<std::size_t>(w) * 4);
  while (c.next_scanline < c.image_height) {
    const int y = static_cast<int>(c.next_scanline);
    for (int x = 0; x < w; ++x) {
      const Rgb p = color(x, y);
      if (grey) {
        row[x] = p.r;
      } else if (cmyk) {
        // Written the way Adobe does (inverted): 255 = no ink. With K = 0 ink, the
        // colour is carried by C, M, Y alone.
        row[x * 4 + 0] = p.r, row[x * 4 + 1] = p.g, row[x * 4 + 2] = p.b, row[x * 4 + 3] = 255;
      } else {
        row[x * 3 + 0] = p.r, row[x * 3 + 1] = p.g, row[x * 3 + 2] = p.b;
      }
    }
    JSAMPROW r = row.data();
    jpeg_write_scanlines(&c, &r, 1);
  }
  jpeg_finish_compress(&c);
  jpeg_destroy_compress(&c);
  // The buffer and size are final only after jpeg_finish_compress. libjpeg allocated the memory
  // with malloc, so it is copied and then released with free.
  Bytes out(buf, buf + size);
  std::free(buf);
  return out;
}

// giflib's output callback: appends to the vector given to EGifOpen and reports all bytes as
// written, as any other count is an error.
static int GifWrite(GifFileType* gif, const GifByteType* data, int n) {
  auto* out = static_cast<Bytes*>(gif->UserData);
  out->insert(out->end(), data, data + n);
  return n;
}

Bytes MakeGif(const GifSpec& spec) {
  Bytes out;
  int err = 0;
  GifFileType* gif = EGifOpen(&out, GifWrite, &err);
  if (!gif) throw std::runtime_error("EGifOpen failed");
  EGifSetGifVersion(gif, spec.gif89);
  // giflib colour maps need a power of two entries: 5 colours give 3 bits and a map of 8.
  int bits = 1;
  while ((1 << bits) < static_cast<int>(spec.palette.size())) ++bits;
  ColorMapObject* map = GifMakeMapObject(1 << bits, nullptr);
  for (std::size_t i = 0; i < spec.palette.size(); ++i)
    map->Colors[i] = {spec.palette[i].r, spec.palette[i].g, spec.palette[i].b};
  EGifPutScreenDesc(gif, spec.width, spec.height, bits, 0, map);
  // A negative count leaves the loop extension out. The count is stored low byte first, so 300
  // becomes 44, 1.
  if (spec.loopCount >= 0) {
    EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE);
    EGifPutExtensionBlock(gif, 11, "NETSCAPE2.0");
    const unsigned char loop[3] = {1, static_cast<unsigned char>(spec.loopCount & 0xFF),
                                   static_cast<unsigned char>(spec.loopCount >> 8)};
    EGifPutExtensionBlock(gif, 3, loop);
    EGifPutExtensionTrailer(gif);
  }
  for (const auto& f : spec.frames) {
    // The control block applies to the image that follows it, so it has to be written before the
    // image descriptor.
    if (spec.gif89 && f.withControlBlock) {
      GraphicsControlBlock gcb{f.disposal, false, f.delayCs, f.transparent};
      GifByteType ext[4];
      const size_t n = EGifGCBToExtension(&gcb, ext);
      EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), ext);
    }
    EGifPutImageDesc(gif, f.left, f.top, f.width, f.height, f.interlaced, nullptr);
    std::vector<GifPixelType> line(static_cast<std::size_t>(f.width));
    // Interlaced images are written in pass order, as a reader expects them.
    std::vector<int> rows;
    // For 8 rows the passes give 0, 4, 2, 6, 1, 3, 5, 7.
    if (f.interlaced) {
      for (int y = 0; y < f.height; y += 8) rows.push_back(y);
      for (int y = 4; y < f.height; y += 8) rows.push_back(y);
      for (int y = 2; y < f.height; y += 4) rows.push_back(y);
      for (int y = 1; y < f.height; y += 2) rows.push_back(y);
    } else {
      for (int y = 0; y < f.height; ++y) rows.push_back(y);
    }
    for (int y : rows) {
      // Indexes are stored top to bottom whatever the writing order, so each frame needs width *
      // height of them.
      std::copy_n(f.indexes.begin() + static_cast<std::ptrdiff_t>(y) * f.width, f.width, line.begin());
      EGifPutLine(gif, line.data(), f.width);
    }
  }
  // Closing writes the GIF trailer, so the output is complete only after this. The map is freed
  // separately because giflib keeps its own copy.
  EGifCloseFile(gif, &err);
  GifFreeMapObject(map);
  return out;
}

TempDir::TempDir() {
  std::random_device rd;
  for (;;) {
    path_ = fs::temp_directory_path() / ("lumadex-test-" + std::to_string(rd()));
    // Returns false when the directory already exists; another number is then tried, so two tests
    // never share one.
    if (fs::create_directory(path_)) break;
  }
}

TempDir::~TempDir() {
  // The error_code overload keeps a failed removal from throwing out of the destructor.
  std::error_code ec;
  fs::remove_all(path_, ec);
}

void WriteFile(const fs::path& p, const Bytes& b) {
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(b.data()), static_cast<std::streamsize>(b.size()));
  if (!out) throw std::runtime_error("cannot write " + p.string());
}

Bytes ReadFile(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  // A missing file throws, while an empty one returns no bytes.
  if (!in) throw std::runtime_error("cannot read " + p.string());
  return Bytes(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

}  // namespace fixtures
