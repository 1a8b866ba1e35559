#pragma once
// Plain value types shared by the display components. Nothing here knows about the
// windowing system: the Win32 panels translate these into GDI calls one to one.
#include <cstdint>

namespace lumadex::controls {

// A colour in the COLORREF layout 0x00BBGGRR. Values are used as stored: the GUI
// library's system colour codes (high byte 0x80) are split into channels like any
// other number, never resolved to the current system colour.
using TColor = std::uint32_t;

// Channel helpers (named apart from the platform's RGB/GetRValue macros, so that the
// Win32 side can include both).
constexpr std::uint8_t RedOf(TColor c) { return static_cast<std::uint8_t>(c); }
constexpr std::uint8_t GreenOf(TColor c) { return static_cast<std::uint8_t>(c >> 8); }
constexpr std::uint8_t BlueOf(TColor c) { return static_cast<std::uint8_t>(c >> 16); }
constexpr TColor MakeColor(std::uint8_t r, std::uint8_t g, std::uint8_t b) {
  return TColor(r) | (TColor(g) << 8) | (TColor(b) << 16);
}

// A rectangle with exclusive right and bottom edges, as GDI fills it.
struct TRect {
  int Left = 0;
  int Top = 0;
  int Right = 0;
  int Bottom = 0;
  friend bool operator==(const TRect&, const TRect&) = default;
};

// Bits of a font's style, in the GUI library's order.
enum TFontStyle : std::uint8_t {
  fsBold = 1 << 0,
  fsItalic = 1 << 1,
  fsUnderline = 1 << 2,
  fsStrikeOut = 1 << 3,
};

// A panel's horizontal text placement, in the GUI library's order.
enum TAlignment : std::uint8_t { taLeftJustify = 0, taRightJustify = 1, taCenter = 2 };

}  // namespace lumadex::controls
