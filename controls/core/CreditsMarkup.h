#pragma once
// The credits markup: the tag language of the lines that a TCRPanel scrolls.
//
// A line is a GBK byte string. Inline tags switch bold ("<b>", "</b>"), italic
// ("<i>"), underline ("<u>") and the text colour ("<nNAME>", "<cBBGGRR>", "</n>",
// "</c>"); "<<" draws a literal "<". The markup state (current colour and the style
// bits of the drawing font) is not reset between lines or frames: a tag left open
// on one line acts on the following ones until the panel's layout is reset.
//
// Drawing goes through IMarkupCanvas, which the Win32 panel implements over the
// device context of its off-screen bitmap and tests implement by recording.
#include <optional>
#include <string>
#include <string_view>

#include "controls/core/Types.h"

namespace lumadex::controls {

// What the markup needs of a canvas. The canvas holds one drawing font; its style
// bits are whatever SetFontStyle last set, and measuring uses that font.
class IMarkupCanvas {
 public:
  virtual ~IMarkupCanvas() = default;
  // Replaces the drawing font's style bits (TFontStyle); face and size stay.
  virtual void SetFontStyle(std::uint8_t style) = 0;
  virtual void SetFontColor(TColor color) = 0;
  // Draws text with its top-left corner at (x, y), without a background.
  virtual void TextOutAt(int x, int y, std::string_view text) = 0;
  // Extent of text in the drawing font as it is now, in pixels.
  virtual int TextWidth(std::string_view text) = 0;
  virtual int TextHeight(std::string_view text) = 0;
};

// The state that lives across lines and frames. ResetLayout of the panel is the only
// place that resets it: Style := the panel Font's style, FCurrentColor := its colour.
struct TMarkupState {
  TColor FCurrentColor = 0;
  std::uint8_t Style = 0;  // mirrors the canvas's drawing font style at all times
};

// What a line's drawing needs from the panel besides the state.
struct TMarkupContext {
  TColor FontColor = 0;      // colour of the panel's Font: what closing colour tags restore
  bool UseGradient = false;  // segments outside an explicit colour take the row's gradient
};

// Colour of a name from the fixed table ("RED", "GREEN", ... "YELLOW"); the name must
// already be upper case and match exactly.
std::optional<TColor> MarkupColorByName(std::string_view upperName);

// The visible text used to measure a line: every "<", the character after it and
// everything up to the next ">" removed. It can differ from what is drawn: "<<" is
// measured as nothing and an unknown tag "<p>" as nothing although "p>" is drawn.
std::string StripTags(std::string_view line);

// x of a line's first segment in a bitmap bufferWidth pixels wide, measured in the
// drawing font as the previous line left it. Centred lines use
// (bufferWidth div 2) - (width div 2) and may start left of 0.
int StartPosition(std::string_view line, TAlignment alignment, int bufferWidth,
                  IMarkupCanvas& canvas);

// Scans a line, applies its tags to state (and to the canvas font) and draws its
// text segments left to right from (x, y). Never reads past the line and accepts
// every line. Where a line is malformed:
//  - a tag opener with nothing after it ("<" or "</" ending the line, including the
//    last "<" of "<<<") is dropped;
//  - a "c" tag reads the six characters after the letter, or what is left of the
//    line when it ends sooner ("<c12" at the end sets the colour 0x000012);
//  - a "c" tag whose characters are not all hexadecimal digits keeps the current
//    colour (as an unknown name does, the explicit-colour flag is still set) and ends
//    at the next ">", or at "<c" itself when the line has no ">".
void DrawMarkupLine(std::string_view line, int x, int y, TColor gradientColor,
                    TMarkupState& state, const TMarkupContext& context,
                    IMarkupCanvas& canvas);

}  // namespace lumadex::controls
