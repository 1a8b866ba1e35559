#pragma once
// The credits panel's canvas drawn into memory instead of a window: the off-screen bitmap
// and the panel's surface are RGBA pixel buffers, and text is drawn with the machine's
// fonts (the font provider the engine uses: FreeType natively, GDI on Windows) through
// the engine's anti-aliasing rasteriser. The studio shows the surface as a picture, so
// the frames it shows are made by the same TCRPanelCore that scrolls the saver's credits.
#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <vector>

#include "controls/core/CRPanelCore.h"
#include "player/swf/text/FontProvider.h"

namespace lumadex::studio {

// RGBA pixels, rows top down without padding.
struct Pixels {
  int width = 0, height = 0;
  std::vector<std::uint8_t> rgba;
  void Resize(int w, int h);
  // A solid rectangle, clipped to the picture.
  void Fill(const controls::TRect& r, controls::TColor color);
  // Draws RGBA pixels (straight alpha) with their top-left at (x, y), clipped.
  void Blend(int x, int y, int w, int h, const std::uint8_t* rgba);
};

class PixelCanvas : public controls::ICRPanelCanvas {
 public:
  // `face` names the font family (UTF-8); `emPixels` its character height.
  PixelCanvas(std::shared_ptr<swf::FontProvider> fonts, std::string face, int emPixels);

  // While off, frames are worked out (the scroll moves on) but nothing is drawn: the
  // studio catches a panel up to the time of the frame it shows.
  void SetDrawing(bool on) { drawing_ = on; }
  const Pixels& Surface() const { return surface_; }

  // IMarkupCanvas
  void SetFontStyle(std::uint8_t style) override { style_ = style & 15; }
  void SetFontColor(controls::TColor color) override { color_ = color; }
  void TextOutAt(int x, int y, std::string_view text) override;
  int TextWidth(std::string_view text) override;
  int TextHeight(std::string_view text) override;
  // ICRPanelCanvas
  void ResizeBuffer(int width, int height) override { buffer_.Resize(width, height); }
  void FillRect(const controls::TRect& rect, controls::TColor color) override;
  void StretchGlyph(const controls::TRect&) override {}  // the saver's panels carry no glyph
  void CopyGlyph(int, int) override {}
  void FillPanel(const controls::TRect& rect, controls::TColor color) override;
  void Present(int width, int height) override;

 private:
  struct Glyph {
    std::shared_ptr<const swf::GlyphOutline> outline;  // null: nothing to draw
    int advance = 0;                                   // whole pixels, as GDI advances
  };
  swf::FontFace* Face();
  const Glyph& GlyphFor(char32_t cp);
  void DrawGlyph(const swf::GlyphOutline& g, double penX, double baseline);

  std::shared_ptr<swf::FontProvider> fonts_;
  std::string family_;
  int em_;
  std::uint8_t style_ = 0;
  controls::TColor color_ = 0;
  bool drawing_ = true;
  std::array<std::shared_ptr<swf::FontFace>, 16> faces_{};  // by style bits
  std::map<std::pair<std::uint8_t, char32_t>, Glyph> glyphs_;
  Pixels buffer_, surface_;
};

}  // namespace lumadex::studio
