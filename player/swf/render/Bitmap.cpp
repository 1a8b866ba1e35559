/*
 * Turns the encoded bitmaps of a movie into premultiplied BGRA images. DecodeBitmap is the way in:
 * it sends lossless data to DecodeLossless, tells PNG and GIF from their first bytes, and treats
 * the rest as JPEG, which NormaliseJpeg first joins into one stream for DecodeJpeg. A separate
 * alpha plane is multiplied into the JPEG's colours last. The GIF, lossless and JPEG decoders pass
 * their dimensions through SizeOk before they allocate pixels.
 */
#include "player/swf/render/Bitmap.h"

#include <gif_lib.h>
#include <zlib.h>

#include <algorithm>
#include <atomic>
#include <csetjmp>
#include <cstdio>
#include <cstring>

// jpeglib.h needs FILE and size_t declared first.
#include <jpeglib.h>

#include "player/swf/Png.h"

namespace lumadex::swf {

// The counter is atomic, so images made on different threads still get different numbers; the
// first one is 1.
uint64_t NewImageSerial() {
  static std::atomic<uint64_t> next{1};
  return next++;
}

namespace {

constexpr int kMaxSide = 16384;
// Flash itself never took bitmaps above 16 million pixels.
constexpr uint64_t kMaxPixels = 16u << 20;

// Both limits apply: 4096 x 4096 is exactly 16 << 20 pixels and passes, while 16384 x 1025 has
// legal sides but too many pixels.
bool SizeOk(int w, int h) {
  return w > 0 && h > 0 && w <= kMaxSide && h <= kMaxSide && static_cast<uint64_t>(w) * h <= kMaxPixels;
}

// Inflates exactly `want` bytes (or fewer when the data ends); false on a zlib error
// before any byte came out.
bool Inflate(const uint8_t* data, size_t size, size_t want, std::vector<uint8_t>& out) {
  // Zeroed in full first, so callers may index all `want` bytes even when the stream ends early.
  out.assign(want, 0);
  z_stream zs{};
  if (inflateInit(&zs) != Z_OK) return false;
  zs.next_in = const_cast<Bytef*>(data);
  zs.avail_in = static_cast<uInt>(std::min<size_t>(size, 0xffffffffu));
  zs.next_out = out.data();
  zs.avail_out = static_cast<uInt>(want);
  // With Z_FINISH a stream longer than `want` stops with Z_BUF_ERROR once the buffer is full. That
  // is no failure here, which is why the result looks at the bytes produced and not at rc alone.
  int rc = inflate(&zs, Z_FINISH);
  size_t got = zs.total_out;
  inflateEnd(&zs);
  // A short stream leaves the rest of the picture transparent black, as far as it got.
  return got > 0 || rc == Z_STREAM_END;
}

// Adding 127 before the division rounds to nearest: 200 at alpha 128 gives 25727 / 255 = 100.
uint8_t Premul(unsigned c, unsigned a) { return static_cast<uint8_t>((c * a + 127) / 255); }

// `mgr` has to stay the first member: libjpeg only knows a pointer to it, and OnJpegError casts
// that pointer back to the whole struct to reach `jump`.
struct JpegError {
  jpeg_error_mgr mgr;
  jmp_buf jump;
};

// libjpeg requires that error_exit does not return to it, so this jumps to the setjmp in
// DecodeJpeg, which must still be on the stack.
void OnJpegError(j_common_ptr cinfo) {
  auto* e = reinterpret_cast<JpegError*>(cinfo->err);
  longjmp(e->jump, 1);
}
// Replaces libjpeg's default handler, which prints to stderr.
void OnJpegMessage(j_common_ptr) {}

// Swaps red and blue while premultiplying, and clears `opaque` at the first alpha below 255.
std::shared_ptr<Image> FromRgba(const RgbaImage& src) {
  auto img = std::make_shared<Image>();
  img->width = src.width;
  img->height = src.height;
  img->bgra.resize(src.rgba.size());
  for (size_t i = 0; i + 3 < src.rgba.size(); i += 4) {
    unsigned a = src.rgba[i + 3];
    img->bgra[i] = Premul(src.rgba[i + 2], a);
    img->bgra[i + 1] = Premul(src.rgba[i + 1], a);
    img->bgra[i + 2] = Premul(src.rgba[i], a);
    img->bgra[i + 3] = static_cast<uint8_t>(a);
    if (a != 255) img->opaque = false;
  }
  return img;
}

struct GifSource {
  const uint8_t* data;
  size_t size, pos;
};

// giflib's read callback. At the end of the data it returns fewer bytes than asked, down to 0, and
// giflib takes the short count as a read error; `pos` never passes `size`.
int GifRead(GifFileType* gif, GifByteType* buf, int n) {
  auto* s = static_cast<GifSource*>(gif->UserData);
  size_t k = std::min<size_t>(static_cast<size_t>(n), s->size - s->pos);
  std::memcpy(buf, s->data + s->pos, k);
  s->pos += k;
  return static_cast<int>(k);
}

// Draws only the first frame, at its offset on a canvas the size of the logical screen. Drawn
// pixels have alpha 255 and the others stay 0, so nothing needs premultiplying.
std::shared_ptr<Image> DecodeGif(const uint8_t* data, size_t size) {
  GifSource src{data, size, 0};
  int err = 0;
  GifFileType* gif = DGifOpen(&src, GifRead, &err);
  if (!gif) return nullptr;
  std::shared_ptr<Image> img;
  if (DGifSlurp(gif) == GIF_OK && gif->ImageCount > 0 && SizeOk(gif->SWidth, gif->SHeight)) {
    const SavedImage& f = gif->SavedImages[0];
    // A frame's own colour table takes precedence over the global one; a file may have neither,
    // which the pixel loop checks through `cm`.
    const ColorMapObject* cm = f.ImageDesc.ColorMap ? f.ImageDesc.ColorMap : gif->SColorMap;
    int transparent = -1;
    GraphicsControlBlock gcb;
    // Without a graphics control block `transparent` stays -1, which no raster index equals.
    if (DGifSavedExtensionToGCB(gif, 0, &gcb) == GIF_OK) transparent = gcb.TransparentColor;
    img = std::make_shared<Image>();
    img->width = gif->SWidth;
    img->height = gif->SHeight;
    img->bgra.assign(static_cast<size_t>(img->width) * img->height * 4, 0);
    img->opaque = false;
    const GifImageDesc& d = f.ImageDesc;
    for (int y = 0; y < d.Height; ++y) {
      for (int x = 0; x < d.Width; ++x) {
        int px = d.Left + x, py = d.Top + y;
        // A frame may reach past the logical screen, so each pixel is clipped before it is
        // written.
        if (px < 0 || py < 0 || px >= img->width || py >= img->height || !cm) continue;
        int idx = f.RasterBits[static_cast<size_t>(y) * d.Width + x];
        if (idx == transparent || idx >= cm->ColorCount) continue;
        const GifColorType& c = cm->Colors[idx];
        uint8_t* p = &img->bgra[(static_cast<size_t>(py) * img->width + px) * 4];
        p[0] = c.Blue;
        p[1] = c.Green;
        p[2] = c.Red;
        p[3] = 255;
      }
    }
  }
  // Frees the saved frames and colour tables too, so the pixels must have been copied out by now.
  DGifCloseFile(gif, &err);
  return img;
}

std::shared_ptr<Image> DecodeLossless(const BitmapDef& def) {
  int w = def.width, h = def.height;
  if (!SizeOk(w, h)) return nullptr;
  auto img = std::make_shared<Image>();
  img->width = w;
  img->height = h;
  img->bgra.assign(static_cast<size_t>(w) * h * 4, 0);
  std::vector<uint8_t> raw;
  const uint8_t* z = def.data.data();
  size_t zn = def.data.size();
  if (def.losslessFormat == 3) {
    size_t entry = def.hasAlpha ? 4 : 3;
    // Each row of indices is padded to four bytes: a width of 5 takes 8. The colour table comes
    // before the rows in the same zlib stream.
    size_t stride = (static_cast<size_t>(w) + 3) & ~size_t{3};
    size_t tableBytes = def.colorTableSize * entry;
    if (!Inflate(z, zn, tableBytes + stride * h, raw)) return nullptr;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        size_t i = raw[tableBytes + y * stride + x];
        uint8_t* p = &img->bgra[(static_cast<size_t>(y) * w + x) * 4];
        if (i >= def.colorTableSize) continue;
        const uint8_t* c = &raw[i * entry];
        uint8_t a = def.hasAlpha ? c[3] : 255;
        // The alpha palette is stored premultiplied; clamp colours that exceed alpha.
        p[0] = std::min(c[2], a);
        p[1] = std::min(c[1], a);
        p[2] = std::min(c[0], a);
        p[3] = a;
      }
    }
  } else if (def.losslessFormat == 4) {
    // Two bytes per pixel, again padded to four: a width of 3 takes 8 bytes instead of 6.
    size_t stride = (static_cast<size_t>(w) * 2 + 3) & ~size_t{3};
    if (!Inflate(z, zn, stride * h, raw)) return nullptr;
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        const uint8_t* s = &raw[y * stride + x * 2];
        // The 16 bits are stored high byte first, with five bits each for red, green and blue
        // below an unused top bit.
        unsigned v = (s[0] << 8) | s[1];
        unsigned r = (v >> 10) & 31, g = (v >> 5) & 31, b = v & 31;
        uint8_t* p = &img->bgra[(static_cast<size_t>(y) * w + x) * 4];
        // Repeating the top bits at the bottom spreads 0..31 over the full 0..255: 31 becomes 248
        // | 7 = 255 and 16 becomes 128 | 4 = 132.
        p[0] = static_cast<uint8_t>((b << 3) | (b >> 2));
        p[1] = static_cast<uint8_t>((g << 3) | (g >> 2));
        p[2] = static_cast<uint8_t>((r << 3) | (r >> 2));
        p[3] = 255;
      }
    }
  } else if (def.losslessFormat == 5) {
    if (!Inflate(z, zn, static_cast<size_t>(w) * h * 4, raw)) return nullptr;
    for (size_t i = 0; i < static_cast<size_t>(w) * h; ++i) {
      const uint8_t* s = &raw[i * 4];
      uint8_t* p = &img->bgra[i * 4];
      // Pixels are stored as A, R, G, B. Without alpha the first byte is ignored; with it the
      // colours are already premultiplied and are only clamped to alpha, which keeps later
      // blending in range.
      uint8_t a = def.hasAlpha ? s[0] : 255;
      p[0] = std::min(s[3], a);
      p[1] = std::min(s[2], a);
      p[2] = std::min(s[1], a);
      p[3] = a;
    }
  } else {
    return nullptr;
  }
  if (def.hasAlpha)
    for (size_t i = 3; i < img->bgra.size(); i += 4)
      if (img->bgra[i] != 255) { img->opaque = false; break; }
  return img;
}

}  // namespace

// Walks the header segments of tables and image as one run of bytes and copies them behind a
// single SOI, dropping each SOI and EOI met on the way. From the start of scan on, the bytes are
// copied unread, so the image's final EOI survives.
std::vector<uint8_t> NormaliseJpeg(const uint8_t* tables, size_t tablesSize, const uint8_t* data, size_t size) {
  std::vector<uint8_t> in;
  in.reserve(tablesSize + size);
  if (tables) in.insert(in.end(), tables, tables + tablesSize);
  in.insert(in.end(), data, data + size);
  std::vector<uint8_t> out{0xff, 0xd8};
  out.reserve(in.size() + 2);
  size_t i = 0;
  while (i + 1 < in.size()) {
    if (in[i] != 0xff) {  // not at a marker: the rest is taken as it is
      break;
    }
    uint8_t m = in[i + 1];
    if (m == 0xff) { ++i; continue; }  // fill byte
    if (m == 0xd8 || m == 0xd9) { i += 2; continue; }  // the extra SOI/EOI pairs go
    if (m == 0xda) break;  // start of scan: entropy-coded data follows
    // These markers stand alone with no length field, so reading one would misinterpret the bytes
    // that follow.
    if (m == 0x01 || (m >= 0xd0 && m <= 0xd7)) {
      out.insert(out.end(), in.begin() + static_cast<ptrdiff_t>(i), in.begin() + static_cast<ptrdiff_t>(i + 2));
      i += 2;
      continue;
    }
    if (i + 4 > in.size()) break;
    // The length counts its own two bytes but not the marker: 67 means 69 bytes to copy. Cutting
    // at the end of the input handles a truncated segment, and even a length of 0 moves on by two,
    // so the loop ends.
    size_t len = (in[i + 2] << 8) | in[i + 3];
    size_t seg = std::min(in.size(), i + 2 + len);
    out.insert(out.end(), in.begin() + static_cast<ptrdiff_t>(i), in.begin() + static_cast<ptrdiff_t>(seg));
    i = seg;
  }
  if (i < in.size()) out.insert(out.end(), in.begin() + static_cast<ptrdiff_t>(i), in.end());
  return out;
}

// Expects an `out` without pixels: after a libjpeg error, a non-empty `bgra` is what tells a
// partly decoded picture from a failure.
bool DecodeJpeg(const uint8_t* data, size_t size, Image& out) {
  // Everything touched after setjmp lives outside this frame's registers.
  jpeg_decompress_struct cinfo;
  JpegError err;
  std::vector<uint8_t> row;
  cinfo.err = jpeg_std_error(&err.mgr);
  err.mgr.error_exit = OnJpegError;
  err.mgr.output_message = OnJpegMessage;
  // Control comes back here with a non-zero value when OnJpegError jumps, from any libjpeg call
  // below.
  if (setjmp(err.jump)) {
    jpeg_destroy_decompress(&cinfo);
    return !out.bgra.empty();  // keep the rows decoded before the error
  }
  jpeg_create_decompress(&cinfo);
  jpeg_mem_src(&cinfo, const_cast<unsigned char*>(data), static_cast<unsigned long>(size));
  if (jpeg_read_header(&cinfo, TRUE) != JPEG_HEADER_OK) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  // libjpeg turns YCCK into CMYK but does not turn CMYK into RGB, so four-channel pictures are
  // requested as CMYK and converted in the row loop.
  bool cmyk = cinfo.jpeg_color_space == JCS_CMYK || cinfo.jpeg_color_space == JCS_YCCK;
  cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_RGB;
  jpeg_start_decompress(&cinfo);
  int w = static_cast<int>(cinfo.output_width), h = static_cast<int>(cinfo.output_height);
  if (!SizeOk(w, h) || (cinfo.output_components != 3 && cinfo.output_components != 4)) {
    jpeg_destroy_decompress(&cinfo);
    return false;
  }
  out.width = w;
  out.height = h;
  out.bgra.assign(static_cast<size_t>(w) * h * 4, 0);
  // Alpha is set before any row is read, so rows lost to an error come out opaque black instead of
  // transparent.
  for (size_t i = 3; i < out.bgra.size(); i += 4) out.bgra[i] = 255;
  row.resize(static_cast<size_t>(w) * cinfo.output_components);
  while (cinfo.output_scanline < cinfo.output_height) {
    JSAMPROW rp = row.data();
    // Taken before the read, because jpeg_read_scanlines advances output_scanline.
    int y = static_cast<int>(cinfo.output_scanline);
    if (jpeg_read_scanlines(&cinfo, &rp, 1) != 1) break;
    uint8_t* d = &out.bgra[static_cast<size_t>(y) * w * 4];
    for (int x = 0; x < w; ++x, d += 4) {
      if (cmyk) {
        // Adobe writes inverted CMYK.
        const uint8_t* s = &row[x * 4];
        // As the values are inverted, 255 means no ink and a plain product gives the colour: 200
        // with k = 128 gives 200 * 128 / 255 = 100.
        unsigned k = s[3];
        d[0] = static_cast<uint8_t>(s[2] * k / 255);
        d[1] = static_cast<uint8_t>(s[1] * k / 255);
        d[2] = static_cast<uint8_t>(s[0] * k / 255);
      } else {
        const uint8_t* s = &row[x * 3];
        d[0] = s[2];
        d[1] = s[1];
        d[2] = s[0];
      }
    }
  }
  jpeg_finish_decompress(&cinfo);
  jpeg_destroy_decompress(&cinfo);
  return true;
}

// PNG and GIF are recognised by signature whatever the tag code says. Only tag 6 gets the shared
// tables; other JPEG tags are taken to carry their own.
std::shared_ptr<Image> DecodeBitmap(const BitmapDef& def, const std::vector<uint8_t>& tables) {
  if (def.format == BitmapDef::kLossless) return DecodeLossless(def);
  const uint8_t* d = def.data.data();
  size_t n = def.data.size();
  if (n >= 8 && d[0] == 0x89 && d[1] == 'P' && d[2] == 'N' && d[3] == 'G') {
    RgbaImage rgba;
    if (!DecodePng(d, n, rgba)) return nullptr;
    return FromRgba(rgba);
  }
  if (n >= 6 && d[0] == 'G' && d[1] == 'I' && d[2] == 'F') return DecodeGif(d, n);
  std::vector<uint8_t> jpeg = def.tagCode == 6 ? NormaliseJpeg(tables.data(), tables.size(), d, n)
                                               : NormaliseJpeg(nullptr, 0, d, n);
  auto img = std::make_shared<Image>();
  if (!DecodeJpeg(jpeg.data(), jpeg.size(), *img)) return nullptr;
  if (!def.alpha.empty()) {
    std::vector<uint8_t> alpha;
    size_t count = static_cast<size_t>(img->width) * img->height;
    // The plane holds one alpha byte per pixel, and JPEG colours are not yet premultiplied, so
    // they are scaled here. If the plane does not inflate, the picture stays opaque; if it is
    // short, the remaining pixels turn transparent.
    if (Inflate(def.alpha.data(), def.alpha.size(), count, alpha)) {
      for (size_t i = 0; i < count; ++i) {
        uint8_t a = alpha[i];
        uint8_t* p = &img->bgra[i * 4];
        p[0] = Premul(p[0], a);
        p[1] = Premul(p[1], a);
        p[2] = Premul(p[2], a);
        p[3] = a;
        if (a != 255) img->opaque = false;
      }
    }
  }
  return img;
}

}  // namespace lumadex::swf
