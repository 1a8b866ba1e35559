/*
 * Draws text and rectangles into RGBA pixels in memory. Text goes from GBK to code points, then to
 * cached glyph outlines, which are flattened to lines, rasterised and blended into `buffer_`.
 * Present copies that buffer to `surface_`, while FillPanel paints on `surface_` directly. Drawing
 * calls change pixels only while `drawing_` is set, but text can be measured at any time with the
 * same glyph cache, so measured and drawn widths agree.
 */
#include "tools/lumadex/studio/PixelCanvas.h"

#include <algorithm>
#include <cmath>

#include "base/Gbk.h"
#include "player/swf/render/Raster.h"

namespace lumadex::studio {

using controls::TColor;
using controls::TRect;

// Drops the old contents and leaves every pixel transparent black. Negative sizes become 0.
void Pixels::Resize(int w, int h) {
  width = std::max(0, w);
  height = std::max(0, h);
  rgba.assign(static_cast<std::size_t>(width) * height * 4, 0);
}

// The right and bottom edges are exclusive, and the rectangle is clipped to the image: Left -10
// and Right 20 fill columns 0 to 19. One that lies outside fills nothing.
void Pixels::Fill(const TRect& r, TColor color) {
  const int x0 = std::max(0, r.Left), y0 = std::max(0, r.Top);
  const int x1 = std::min(width, r.Right), y1 = std::min(height, r.Bottom);
  for (int y = y0; y < y1; ++y) {
    std::uint8_t* p = rgba.data() + (static_cast<std::size_t>(y) * width + x0) * 4;
    for (int x = x0; x < x1; ++x, p += 4) {
      p[0] = controls::RedOf(color);
      p[1] = controls::GreenOf(color);
      p[2] = controls::BlueOf(color);
      p[3] = 255;
    }
  }
}

// `src` holds w by h RGBA pixels without row padding, their colours not premultiplied by alpha.
// Parts outside the image are skipped: with y = -3 the copy starts at source row 3.
void Pixels::Blend(int x, int y, int w, int h, const std::uint8_t* src) {
  for (int row = std::max(0, -y); row < h && y + row < height; ++row) {
    for (int col = std::max(0, -x); col < w && x + col < width; ++col) {
      const std::uint8_t* s = src + (static_cast<std::size_t>(row) * w + col) * 4;
      std::uint8_t* d = rgba.data() + (static_cast<std::size_t>(y + row) * width + x + col) * 4;
      const unsigned a = s[3];
      // Adding 127 rounds the division to nearest. Source 200 over 100 with alpha 128 gives (25600
      // + 12700 + 127) / 255 = 150.
      for (int k = 0; k < 3; ++k) d[k] = static_cast<std::uint8_t>((s[k] * a + d[k] * (255 - a) + 127) / 255);
      d[3] = 255;
    }
  }
}

namespace {

// Code points of a GBK text, as the saver's GDI draws the ANSI string on a Chinese system.
std::u32string Characters(std::string_view gbk) {
  const std::string utf8 = base::GbkToUtf8(gbk);
  std::u32string out;
  for (std::size_t i = 0; i < utf8.size();) {
    const unsigned char c = static_cast<unsigned char>(utf8[i]);
    // The lead byte gives the length of the UTF-8 sequence. For E4 B8 AD, n is 3 and cp goes from
    // 4 to 0x138 to 0x4E2D. The bounds test below keeps a sequence cut off at the end from reading
    // past the string.
    int n = c < 0x80 ? 1 : c < 0xE0 ? 2 : c < 0xF0 ? 3 : 4;
    char32_t cp = n == 1 ? c : n == 2 ? (c & 0x1F) : n == 3 ? (c & 0x0F) : (c & 0x07);
    for (int k = 1; k < n && i + k < utf8.size(); ++k) cp = (cp << 6) | (static_cast<unsigned char>(utf8[i + k]) & 0x3F);
    out.push_back(cp);
    i += static_cast<std::size_t>(n);
  }
  return out;
}

}  // namespace

PixelCanvas::PixelCanvas(std::shared_ptr<swf::FontProvider> fonts, std::string face, int emPixels)
    : fonts_(std::move(fonts)), family_(std::move(face)), em_(emPixels) {}

// Keeps one face per style value. A face that could not be opened stays null in the cache and is
// asked for again on the next call.
swf::FontFace* PixelCanvas::Face() {
  auto& f = faces_[style_];
  if (!f && fonts_) {
    swf::FaceRequest req;
    req.families = {family_};
    req.cjk = true;
    req.bold = (style_ & controls::fsBold) != 0;
    req.italic = (style_ & controls::fsItalic) != 0;
    f = fonts_->Open(req);
  }
  return f.get();
}

const PixelCanvas::Glyph& PixelCanvas::GlyphFor(char32_t cp) {
  auto key = std::make_pair(style_, cp);
  auto it = glyphs_.find(key);
  if (it != glyphs_.end()) return it->second;
  Glyph g;
  swf::FontFace* face = Face();
  // Keeps the substitute face alive while its outline is read below; `face` is only a raw pointer
  // to it.
  std::shared_ptr<swf::FontFace> fallback;
  if (face && !face->HasGlyph(cp) && fonts_) {
    fallback = fonts_->Fallback(cp, (style_ & controls::fsBold) != 0, (style_ & controls::fsItalic) != 0);
    if (fallback) face = fallback.get();
  }
  auto outline = std::make_shared<swf::GlyphOutline>();
  // Outlines are requested in twentieths of a pixel: an em of 12 asks for 240, and an advance of
  // 130 becomes 6.5, rounded to 7 pixels.
  if (face && face->Glyph(cp, em_ * 20, *outline)) {
    g.advance = static_cast<int>(std::lround(outline->advance / 20.0));
    // A glyph without paths, such as a space, keeps a null outline, so it moves the pen but draws
    // nothing.
    if (!outline->shape.paths.empty()) g.outline = std::move(outline);
  } else {
    g.advance = em_ / 2;
  }
  return glyphs_.emplace(key, std::move(g)).first->second;
}

int PixelCanvas::TextWidth(std::string_view text) {
  int w = 0;
  for (char32_t cp : Characters(text)) w += GlyphFor(cp).advance;
  return w;
}

// The height comes from the face alone, whatever the text. An ascent of 900 and a descent of 250
// in 1000 units give 18 pixels at an em of 16.
int PixelCanvas::TextHeight(std::string_view) {
  swf::FontFace* face = Face();
  if (!face) return em_;
  const swf::FaceMetrics m = face->Metrics();
  return std::max(1, static_cast<int>(std::lround((m.ascent + m.descent) * em_ / m.unitsPerEm)));
}

void PixelCanvas::DrawGlyph(const swf::GlyphOutline& g, double penX, double baseline) {
  swf::Raster raster;
  // The bounds are inclusive. The blending loop below indexes `buffer_` without a test of its own
  // and relies on this clip.
  raster.SetClip(0, 0, buffer_.width - 1, buffer_.height - 1);
  for (const auto& path : g.shape.paths) {
    if (path.fill1 == 0 && path.fill0 == 0) continue;
    bool open = false;
    double lastX = 0, lastY = 0;
    for (const auto& e : path.edges) {
      const double x0 = penX + e.x0 / 20.0, y0 = baseline + e.y0 / 20.0;
      const double x1 = penX + e.x1 / 20.0, y1 = baseline + e.y1 / 20.0;
      // An edge that does not begin where the last one ended starts a new contour; otherwise a
      // stray line would join the two.
      if (!open || std::abs(x0 - lastX) > 1e-6 || std::abs(y0 - lastY) > 1e-6) {
        raster.MoveTo(x0, y0);
        open = true;
      }
      if (e.curve) {
        const double cx = penX + e.cx / 20.0, cy = baseline + e.cy / 20.0;
        constexpr int kSteps = 6;
        // Replaces a quadratic curve by six lines. From x 0 to 12 with the control point at 12,
        // step 3 has t = 0.5 and lands on 9.
        for (int k = 1; k <= kSteps; ++k) {
          const double t = static_cast<double>(k) / kSteps, u = 1 - t;
          raster.LineTo(u * u * x0 + 2 * u * t * cx + t * t * x1, u * u * y0 + 2 * u * t * cy + t * t * y1);
        }
      } else {
        raster.LineTo(x1, y1);
      }
      lastX = x1;
      lastY = y1;
    }
  }
  if (raster.Empty()) return;
  raster.Begin();
  int y = 0;
  const swf::RasterSpan* spans = nullptr;
  std::size_t count = 0;
  while (raster.NextRow(y, spans, count)) {
    for (std::size_t i = 0; i < count; ++i) {
      const swf::RasterSpan& s = spans[i];
      std::uint8_t* d = buffer_.rgba.data() + (static_cast<std::size_t>(y) * buffer_.width + s.x) * 4;
      for (int k = 0; k < s.len; ++k, d += 4) {
        // A span carries either one coverage value per pixel or a single value for its whole
        // length.
        const unsigned a = s.covers ? s.covers[k] : s.cover;
        const std::uint8_t c[3] = {controls::RedOf(color_), controls::GreenOf(color_), controls::BlueOf(color_)};
        for (int ch = 0; ch < 3; ++ch) d[ch] = static_cast<std::uint8_t>((c[ch] * a + d[ch] * (255 - a) + 127) / 255);
        d[3] = 255;
      }
    }
  }
}

void PixelCanvas::TextOutAt(int x, int y, std::string_view text) {
  if (!drawing_) return;
  swf::FontFace* face = Face();
  // `y` is the top of the text, so the baseline lies one rounded ascent below it. Without a face,
  // 0.8 em stands in for the ascent.
  const double ascent = face ? face->Metrics().ascent * em_ / face->Metrics().unitsPerEm : em_ * 0.8;
  const double baseline = y + std::round(ascent);
  int pen = x;
  for (char32_t cp : Characters(text)) {
    const Glyph& g = GlyphFor(cp);
    // Skips glyphs beyond the left or right edge, with a margin of two ems for wide ones. The pen
    // still advances, so later glyphs and the underline keep their places.
    if (g.outline && pen < buffer_.width && pen + 2 * em_ > 0) DrawGlyph(*g.outline, pen, baseline);
    pen += g.advance;
  }
  if (style_ & controls::fsUnderline) buffer_.Fill({x, static_cast<int>(baseline) + 1, pen, static_cast<int>(baseline) + 2}, color_);
  if (style_ & controls::fsStrikeOut) {
    const int mid = static_cast<int>(baseline - ascent / 3);
    buffer_.Fill({x, mid, pen, mid + 1}, color_);
  }
}

void PixelCanvas::FillRect(const TRect& rect, TColor color) {
  if (drawing_) buffer_.Fill(rect, color);
}

// Paints on `surface_` at once, whereas FillRect shows only after Present. A later Present
// overwrites the panel wherever the buffer covers it.
void PixelCanvas::FillPanel(const TRect& rect, TColor color) {
  if (surface_.width != buffer_.width || surface_.height != buffer_.height) surface_.Resize(buffer_.width, buffer_.height);
  if (drawing_) surface_.Fill(rect, color);
}

void PixelCanvas::Present(int width, int height) {
  if (!drawing_) return;
  // Resizing also clears what FillPanel had painted.
  if (surface_.width != width || surface_.height != height) surface_.Resize(width, height);
  const int w = std::min(width, buffer_.width), h = std::min(height, buffer_.height);
  // Rows are copied one by one because the widths can differ: a 300-pixel buffer on a 200-pixel
  // surface copies 800 bytes per row, stepping 1200 in the source.
  for (int y = 0; y < h; ++y)
    std::copy_n(buffer_.rgba.data() + static_cast<std::size_t>(y) * buffer_.width * 4, static_cast<std::size_t>(w) * 4,
                surface_.rgba.data() + static_cast<std::size_t>(y) * surface_.width * 4);
}

}  // namespace lumadex::studio
