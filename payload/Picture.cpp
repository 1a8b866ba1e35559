/*
 * Turns JPEG or GIF bytes into full-canvas RGBA frames and works out which frame an animation
 * shows at a given time. DecodePicture selects the decoder by the caller's flag and turns
 * exceptions from it into an error string. The JPEG path leaves libjpeg by longjmp on fatal
 * errors, while the GIF path draws its images onto one shared canvas and copies that canvas out
 * for each frame. Both compare the dimensions with the limits before allocating pixels. The clock
 * copies the timing out of a finished picture and keeps no reference to it.
 */
#include "payload/Picture.h"

#include <algorithm>
#include <csetjmp>
#include <cstdio>
#include <cstring>
#include <memory>
#include <new>

// libjpeg's headers need FILE and size_t declared first.
#include <jpeglib.h>
#include <gif_lib.h>

namespace lumadex::payload {

TPictureFormat SniffPictureFormat(std::span<const std::uint8_t> b) {
  if (b.size() >= 3 && b[0] == 0xFF && b[1] == 0xD8 && b[2] == 0xFF) return TPictureFormat::Jpeg;
  if (b.size() >= 6 && (std::memcmp(b.data(), "GIF87a", 6) == 0 ||
                        std::memcmp(b.data(), "GIF89a", 6) == 0))
    return TPictureFormat::Gif;
  return TPictureFormat::Unknown;
}

namespace {

bool FitsLimits(std::uint64_t w, std::uint64_t h, std::uint64_t frames, const TDecodeLimits& l,
                std::string& error) {
  if (w == 0 || h == 0) {
    error = "the picture is empty (" + std::to_string(w) + " x " + std::to_string(h) + ")";
    return false;
  }
  // The side checks come first, so with the default limits the product stays far from 64-bit
  // overflow. The byte limit can bind earlier than the sides: 8192 x 8192 x 4 is exactly 256 MiB
  // and passes, while 16384 x 16384 needs 1 GiB and fails.
  if (w > l.MaxWidth || h > l.MaxHeight || w * h * 4 * frames > l.MaxTotalBytes) {
    error = "the picture is too large (" + std::to_string(w) + " x " + std::to_string(h) +
            (frames > 1 ? ", " + std::to_string(frames) + " frames" : std::string()) + ")";
    return false;
  }
  return true;
}

// ---------------------------------------------------------------- JPEG

// libjpeg reports fatal errors through error_exit, which must not return. It jumps back
// into DecodeJpeg; only libjpeg's own C frames lie in between, so no destructor is
// skipped. Everything DecodeJpeg changes after setjmp lives in this heap object, whose
// pointer stays unchanged, so nothing is indeterminate after the jump.
struct JpegState {
  jpeg_decompress_struct cinfo{};
  jpeg_error_mgr err{};
  jpeg_progress_mgr progress{};
  std::jmp_buf jump{};
  char message[JMSG_LENGTH_MAX] = {};
  int maxScans = 0;
  // Becomes true only once jpeg_create_decompress has returned, so the destructor does not destroy
  // a decompressor that was never set up.
  bool created = false;
  std::vector<std::uint8_t> rgba;
  std::vector<std::uint8_t> row;

  ~JpegState() {
    if (created) jpeg_destroy_decompress(&cinfo);
  }
};

JpegState* StateOf(j_common_ptr c) { return static_cast<JpegState*>(c->client_data); }

void JpegErrorExit(j_common_ptr c) {
  // The text is formatted into the state before the jump, because DecodeJpeg reads it from there
  // after landing.
  JpegState* st = StateOf(c);
  (*c->err->format_message)(c, st->message);
  std::longjmp(st->jump, 1);
}

// Warnings (corrupt data that libjpeg can step over) are not printed; the picture is
// shown as far as it decodes.
void JpegOutputMessage(j_common_ptr) {}

// A progressive JPEG may hold any number of scans, each a pass over the whole picture:
// a small hostile file could keep the decoder busy for minutes.
void JpegProgress(j_common_ptr c) {
  JpegState* st = StateOf(c);
  // Takes the same way out as a fatal libjpeg error, but with its own message in place of the
  // library's.
  if (st->cinfo.input_scan_number > st->maxScans) {
    std::snprintf(st->message, sizeof st->message, "the JPEG has more than %d scans",
                  st->maxScans);
    std::longjmp(st->jump, 1);
  }
}

}  // namespace

bool DecodeJpeg(std::span<const std::uint8_t> bytes, TPicture& out, std::string& error,
                const TDecodeLimits& limits) {
  out = TPicture{};
  if (bytes.empty()) {
    error = "the JPEG is empty";
    return false;
  }
  const auto st = std::make_unique<JpegState>();
  st->maxScans = limits.MaxJpegScans;
  // jpeg_std_error fills in the whole handler table, so the two overrides must come after it.
  st->cinfo.err = jpeg_std_error(&st->err);
  st->err.error_exit = JpegErrorExit;
  st->err.output_message = JpegOutputMessage;
  st->cinfo.client_data = st.get();
  st->progress.progress_monitor = JpegProgress;

  // The direct call returns 0 and decoding goes on; a jump from a handler lands here with 1. It
  // must be armed before the first libjpeg call that can fail. Returning from here releases the
  // state, and with it the decompressor.
  if (setjmp(st->jump)) {
    error = std::string("JPEG: ") + st->message;
    return false;
  }
  jpeg_create_decompress(&st->cinfo);
  st->created = true;
  // Attached after creation because jpeg_create_decompress clears the struct except for err and
  // client_data.
  st->cinfo.progress = &st->progress;
  jpeg_mem_src(&st->cinfo, bytes.data(), static_cast<unsigned long>(bytes.size()));
  jpeg_read_header(&st->cinfo, TRUE);
  // The header alone gives the dimensions, so an oversized picture is refused before its pixel
  // buffers exist.
  if (!FitsLimits(st->cinfo.image_width, st->cinfo.image_height, 1, limits, error)) return false;

  const bool cmyk = st->cinfo.jpeg_color_space == JCS_CMYK || st->cinfo.jpeg_color_space == JCS_YCCK;
  // libjpeg converts YCCK to CMYK but not CMYK to RGB, so those pictures are converted by hand in
  // the loop below. For the others the library writes RGBA itself, with alpha 255.
  st->cinfo.out_color_space = cmyk ? JCS_CMYK : JCS_EXT_RGBA;
  jpeg_start_decompress(&st->cinfo);

  const std::size_t w = st->cinfo.output_width;
  const std::size_t h = st->cinfo.output_height;
  st->rgba.resize(w * h * 4);
  st->row.resize(w * 4);
  // Adobe writes CMYK inverted (0 = full ink); without its marker the values are plain.
  const bool inverted = st->cinfo.saw_Adobe_marker;
  while (st->cinfo.output_scanline < h) {
    std::uint8_t* dst = st->rgba.data() + std::size_t{st->cinfo.output_scanline} * w * 4;
    // RGBA rows decode straight into their final place; CMYK rows go through the one-row buffer
    // first.
    JSAMPROW rowPtr = cmyk ? st->row.data() : dst;
    if (jpeg_read_scanlines(&st->cinfo, &rowPtr, 1) != 1) break;
    if (!cmyk) continue;
    for (std::size_t x = 0; x < w; ++x) {
      const std::uint8_t* p = st->row.data() + x * 4;
      unsigned c = p[0], m = p[1], y = p[2], k = p[3];
      // After this step 255 means no ink for both variants, so a channel is its ink value scaled
      // by black. Plain c=0, m=255, y=255, k=0 turns into 255, 0, 0, 255 and gives pure red.
      if (!inverted) c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
      dst[x * 4 + 0] = static_cast<std::uint8_t>(c * k / 255);
      dst[x * 4 + 1] = static_cast<std::uint8_t>(m * k / 255);
      dst[x * 4 + 2] = static_cast<std::uint8_t>(y * k / 255);
      dst[x * 4 + 3] = 255;
    }
  }
  jpeg_finish_decompress(&st->cinfo);

  // Filled only after the last libjpeg call, so a jump from any of them leaves out empty.
  out.Width = static_cast<int>(w);
  out.Height = static_cast<int>(h);
  out.Frames.push_back({std::move(st->rgba), 0});
  return true;
}

// ---------------------------------------------------------------- GIF

namespace {

struct GifSource {
  std::span<const std::uint8_t> bytes;
  std::size_t pos = 0;
};

int GifRead(GifFileType* gif, GifByteType* dst, int n) {
  auto* src = static_cast<GifSource*>(gif->UserData);
  if (n <= 0) return 0;
  // pos never passes the end, so the subtraction cannot wrap. At the end of the data the count
  // falls short of n, which is how giflib notices a cut-off file.
  const std::size_t k = std::min<std::size_t>(static_cast<std::size_t>(n), src->bytes.size() - src->pos);
  if (k) std::memcpy(dst, src->bytes.data() + src->pos, k);
  src->pos += k;
  return static_cast<int>(k);
}

struct GifCloser {
  void operator()(GifFileType* g) const {
    int err = 0;
    DGifCloseFile(g, &err);
  }
};

std::string GifError(int code) {
  // GifErrorString returns null for codes it does not know, hence the fallback text.
  const char* s = GifErrorString(code);
  return std::string("GIF: ") + (s ? s : "cannot be read");
}

// Rows of an interlaced image in the order they are stored.
std::vector<int> RowOrder(int height, bool interlaced) {
  std::vector<int> rows;
  rows.reserve(static_cast<std::size_t>(height));
  if (!interlaced) {
    for (int y = 0; y < height; ++y) rows.push_back(y);
    return rows;
  }
  // Four passes fill the gaps left by earlier ones. A height of 10 gives rows 0, 8, then 4, then
  // 2, 6, then 1, 3, 5, 7, 9.
  static constexpr int kStart[] = {0, 4, 2, 1};
  static constexpr int kStep[] = {8, 8, 4, 2};
  for (int pass = 0; pass < 4; ++pass)
    for (int y = kStart[pass]; y < height; y += kStep[pass]) rows.push_back(y);
  return rows;
}

// Reads the rest of an image's LZW data without decoding it (an image of no pixels).
bool SkipImageData(GifFileType* gif) {
  int codeSize = 0;
  GifByteType* block = nullptr;
  if (DGifGetCode(gif, &codeSize, &block) == GIF_ERROR) return false;
  // giflib sets block to null at the end of the data; stopping earlier would leave the stream in
  // the middle of the image instead of at the next record.
  while (block) {
    if (DGifGetCodeNext(gif, &block) == GIF_ERROR) return false;
  }
  return true;
}

// Reads one extension with all its sub-blocks; keeps what a graphic control block or a
// loop extension (NETSCAPE2.0, or its twin ANIMEXTS1.0) says.
bool ReadExtension(GifFileType* gif, GraphicsControlBlock& gcb, int& loopCount) {
  int code = 0;
  GifByteType* ext = nullptr;
  if (DGifGetExtension(gif, &code, &ext) == GIF_ERROR) return false;
  bool loopBlock = false;
  if (ext && code == GRAPHICS_EXT_FUNC_CODE) {
    // ext[0] is the block length and the data follows it. Parsing into a local keeps gcb unchanged
    // when giflib rejects the block.
    GraphicsControlBlock g;
    if (DGifExtensionToGCB(ext[0], ext + 1, &g) == GIF_OK) gcb = g;
  } else if (ext && code == APPLICATION_EXT_FUNC_CODE && ext[0] == 11 &&
             (std::memcmp(ext + 1, "NETSCAPE2.0", 11) == 0 ||
              std::memcmp(ext + 1, "ANIMEXTS1.0", 11) == 0)) {
    loopBlock = true;
  }
  while (ext) {
    if (DGifGetExtensionNext(gif, &ext) == GIF_ERROR) return false;
    // The loop sub-block holds the id 1 and a little-endian count, so count bytes 05 01 mean 5 +
    // 256 = 261. The length test guards the reads up to ext[3].
    if (loopBlock && ext && ext[0] >= 3 && ext[1] == 1) loopCount = ext[2] | ext[3] << 8;
  }
  return true;
}

bool DecodeGifFrames(GifFileType* gif, TPicture& out, std::string& error,
                     const TDecodeLimits& limits) {
  const int cw = gif->SWidth, ch = gif->SHeight;
  // Negative sizes are raised to 0 so that they are reported as empty instead of becoming huge
  // unsigned values.
  if (!FitsLimits(static_cast<std::uint64_t>(std::max(cw, 0)),
                  static_cast<std::uint64_t>(std::max(ch, 0)), 1, limits, error))
    return false;
  const std::size_t canvasBytes = std::size_t(cw) * std::size_t(ch) * 4;

  // Areas no frame has painted, and areas disposed "to background", are transparent so
  // that the settings page shows through, as web browsers do.
  std::vector<std::uint8_t> canvas(canvasBytes, 0);
  std::vector<std::uint8_t> saved;
  std::vector<GifPixelType> line;
  // Holds the settings for the next image only and is reset after each stored frame, so an image
  // without a control block gets these defaults.
  GraphicsControlBlock gcb{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
  int loopCount = -1;  // -1: no loop extension

  // A damaged or cut-off GIF keeps the frames read before the damage, as viewers do.
  auto stop = [&](const std::string& why) {
    // False makes the caller give up with this error; true tells it to leave the loop and finish
    // with the frames it already has.
    if (out.Frames.empty()) {
      error = why;
      return false;
    }
    return true;
  };

  for (;;) {
    GifRecordType type = UNDEFINED_RECORD_TYPE;
    if (DGifGetRecordType(gif, &type) == GIF_ERROR) {
      if (!stop(GifError(gif->Error))) return false;
      break;
    }
    if (type == TERMINATE_RECORD_TYPE) break;

    if (type == EXTENSION_RECORD_TYPE) {
      if (!ReadExtension(gif, gcb, loopCount)) {
        if (!stop(GifError(gif->Error))) return false;
        break;
      }
      continue;
    }

    if (type != IMAGE_DESC_RECORD_TYPE) {
      if (!stop("GIF: unknown record")) return false;
      break;
    }
    if (DGifGetImageHeader(gif) == GIF_ERROR) {
      if (!stop(GifError(gif->Error))) return false;
      break;
    }
    const GifImageDesc& d = gif->Image;
    const ColorMapObject* map = d.ColorMap ? d.ColorMap : gif->SColorMap;
    if (!map) {
      if (!stop("GIF: an image has no colour table")) return false;
      break;
    }
    if (static_cast<std::uint64_t>(d.Width) > limits.MaxWidth ||
        static_cast<std::uint64_t>(d.Height) > limits.MaxHeight) {
      if (!stop("GIF: an image is too large (" + std::to_string(d.Width) + " x " +
                std::to_string(d.Height) + ")"))
        return false;
      break;
    }
    // Counts the frame about to be stored. A 1000 x 1000 canvas takes 4,000,000 bytes, so under
    // the default limit 67 frames fit and the 68th ends the decoding.
    if (canvasBytes * (out.Frames.size() + 1) > limits.MaxTotalBytes) {
      if (!stop("the GIF is too large (" + std::to_string(cw) + " x " + std::to_string(ch) +
                ", more than " + std::to_string(out.Frames.size()) + " frames)"))
        return false;
      break;
    }

    // The copy must precede the drawing, since it is what the canvas returns to once this frame is
    // stored.
    if (gcb.DisposalMode == DISPOSE_PREVIOUS) saved = canvas;
    bool complete = true;
    if (d.Width <= 0 || d.Height <= 0) {
      // An image of no pixels still yields a frame: the unchanged canvas with its own delay.
      complete = SkipImageData(gif);
    } else {
      line.resize(static_cast<std::size_t>(d.Width));
      // y is the row's place in the image, while lines arrive in stored order. Lines that fall off
      // the canvas are still read before being skipped, because the decoder must consume the whole
      // image.
      for (int y : RowOrder(d.Height, d.Interlace)) {
        if (DGifGetLine(gif, line.data(), d.Width) == GIF_ERROR) {
          complete = false;
          break;
        }
        const int cy = d.Top + y;
        if (cy < 0 || cy >= ch) continue;
        std::uint8_t* row = canvas.data() + std::size_t(cy) * std::size_t(cw) * 4;
        for (int x = 0; x < d.Width; ++x) {
          const int cx = d.Left + x;
          if (cx >= cw) break;
          const int index = line[std::size_t(x)];
          // An index outside the colour table draws nothing, like the transparent one.
          if (index == gcb.TransparentColor || index >= map->ColorCount) continue;
          const GifColorType& c = map->Colors[index];
          std::uint8_t* p = row + std::size_t(cx) * 4;
          p[0] = c.Red, p[1] = c.Green, p[2] = c.Blue, p[3] = 255;
        }
      }
    }
    // A partly drawn image is never stored; the loop ends here, so its pixels on the canvas reach
    // no frame.
    if (!complete) {
      if (!stop(GifError(gif->Error))) return false;
      break;
    }

    // The canvas is copied because later images go on drawing over it. GIF delays are in
    // hundredths of a second, so 7 becomes 70 ms.
    out.Frames.push_back({canvas, gcb.DelayTime * 10});

    // Disposal runs after the frame is stored and so affects only what follows. The rectangle is
    // clipped to the canvas: Left 90 and Width 20 on a canvas 100 wide clear columns 90 to 99.
    if (gcb.DisposalMode == DISPOSE_BACKGROUND) {
      const int x0 = std::clamp(d.Left, 0, cw), x1 = std::clamp(d.Left + d.Width, 0, cw);
      const int y0 = std::clamp(d.Top, 0, ch), y1 = std::clamp(d.Top + d.Height, 0, ch);
      for (int y = y0; y < y1; ++y)
        std::fill_n(canvas.data() + (std::size_t(y) * std::size_t(cw) + std::size_t(x0)) * 4,
                    std::size_t(x1 - x0) * 4, std::uint8_t{0});
    } else if (gcb.DisposalMode == DISPOSE_PREVIOUS) {
      canvas.swap(saved);
    }
    gcb = GraphicsControlBlock{DISPOSAL_UNSPECIFIED, false, 0, NO_TRANSPARENT_COLOR};
  }
  if (out.Frames.empty()) {
    error = "the GIF holds no image";
    return false;
  }
  out.Width = cw;
  out.Height = ch;
  if (out.Frames.size() == 1) {
    out.Frames[0].DelayMs = 0;
    out.Plays = 1;
  } else {
    // A stored delay of 1 gives 10 ms and is replaced by 100, while 2 gives 20 ms and stays.
    for (auto& f : out.Frames)
      if (f.DelayMs < kMinFrameDelayMs) f.DelayMs = kDefaultFrameDelayMs;
    // No loop extension gives 1 play, a count of 0 stays 0 for endless, and a count of 3 gives 4
    // plays.
    out.Plays = loopCount < 0 ? 1 : loopCount == 0 ? 0 : loopCount + 1;
  }
  return true;
}

}  // namespace

bool DecodeGif(std::span<const std::uint8_t> bytes, TPicture& out, std::string& error,
               const TDecodeLimits& limits) {
  out = TPicture{};
  if (SniffPictureFormat(bytes) != TPictureFormat::Gif) {
    error = "not a GIF87a or GIF89a picture";
    return false;
  }
  GifSource src{bytes, 0};
  int err = 0;
  // src is declared before gif and therefore outlives it, as the handle keeps a pointer to it for
  // GifRead.
  std::unique_ptr<GifFileType, GifCloser> gif(DGifOpen(&src, GifRead, &err));
  if (!gif) {
    error = GifError(err);
    return false;
  }
  if (!DecodeGifFrames(gif.get(), out, error, limits)) {
    out = TPicture{};
    return false;
  }
  return true;
}

bool DecodePicture(std::span<const std::uint8_t> bytes, bool isJpeg, TPicture& out,
                   std::string& error, const TDecodeLimits& limits) {
  try {
    return isJpeg ? DecodeJpeg(bytes, out, error, limits) : DecodeGif(bytes, out, error, limits);
  } catch (const std::bad_alloc&) {
    error = "not enough memory to decode the picture";
  } catch (const std::exception& e) {
    error = e.what();
  }
  // An exception can strike after some GIF frames were stored, so the partial picture is dropped
  // here.
  out = TPicture{};
  return false;
}

// ---------------------------------------------------------------- animation clock

TAnimationClock::TAnimationClock(const TPicture& picture) : plays_(picture.Plays) {
  // With fewer than two frames ends_ stays empty, which the other methods take as a still picture.
  if (picture.Frames.size() < 2) return;
  std::uint64_t t = 0;
  for (const auto& f : picture.Frames) {
    // Counting at least 1 ms per frame keeps the end times strictly rising and period_ above zero,
    // which the modulo needs. Delays of 100, 50 and 200 give ends 100, 150, 350 and a period of
    // 350.
    t += static_cast<std::uint64_t>(std::max(f.DelayMs, 1));
    ends_.push_back(t);
  }
  period_ = t;
}

bool TAnimationClock::Finished(std::uint64_t elapsedMs) const {
  if (ends_.empty()) return true;
  // Zero plays never finish; two plays of 350 ms finish at 700.
  return plays_ > 0 && elapsedMs >= period_ * static_cast<std::uint64_t>(plays_);
}

std::size_t TAnimationClock::FrameAt(std::uint64_t elapsedMs) const {
  if (ends_.empty()) return 0;
  if (Finished(elapsedMs)) return ends_.size() - 1;
  const std::uint64_t t = elapsedMs % period_;
  // Finds the first end later than t, so a frame's end already belongs to the next one: with ends
  // 100, 150, 350, t = 100 gives frame 1. As t is below the last end, the index is in range.
  return static_cast<std::size_t>(std::upper_bound(ends_.begin(), ends_.end(), t) - ends_.begin());
}

std::int64_t TAnimationClock::NextChangeIn(std::uint64_t elapsedMs) const {
  if (Finished(elapsedMs)) return -1;
  const std::uint64_t t = elapsedMs % period_;
  // With ends 100, 150, 350, an elapsed time of 480 gives t = 130 in frame 1 and a wait of 20.
  // With two plays, 600 gives a wait of 100 that reaches 700, the end of the last play, so the
  // result is -1.
  const std::uint64_t wait = ends_[FrameAt(elapsedMs)] - t;
  // The end of the last play leaves the last frame standing: no change to wait for.
  if (plays_ > 0 && elapsedMs + wait >= period_ * static_cast<std::uint64_t>(plays_)) return -1;
  return static_cast<std::int64_t>(wait);
}

}  // namespace lumadex::payload
