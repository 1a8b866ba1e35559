#pragma once
// Text layout as Flash Player lays out a text field: a pure function from formatted text
// and the field's settings to lines and positioned glyphs, apart from any drawing, so
// that it is tested without pixels.
//
// Paragraphs end at '\r'. A line starts at the paragraph's left margin plus its block
// indent (and its indent on a paragraph's first line, and 35 px of room for the bullet in
// a list paragraph, which is always aligned left); with word wrap, a line breaks at the
// last space that keeps it inside the width, between any two Chinese, Japanese or Korean
// characters (but never before closing or after opening punctuation), and inside a word
// too long for a line of its own. Spaces at a break hang past the line's end, and the
// text width counts them. A line is as tall as the largest ascent plus the largest
// descent of its text, and the paragraph's leading lies below it; the text height counts
// the leading of every line but the last (of a single line, it counts), and nothing of
// the empty line a final break leaves. Advances are the font's at the size, cut to whole
// twips, plus letter spacing and, where asked for, the font's kerning. Tabs go to the
// paragraph's next tab stop, or without stops to the next multiple of 2.7 ems.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "player/swf/text/FormattedText.h"
#include "player/swf/text/Fonts.h"

namespace lumadex::swf {

struct LaidGlyph {
  char32_t cp = 0;          // the character shown ('*' in a password field)
  int32_t x = 0;            // pen position in twips from the text area's left
  int32_t advance = 0;
};

// Glyphs of one font, size and colour on one line.
struct LaidRun {
  std::shared_ptr<TextFont> font;  // null: nothing to show (no embedded font of that name)
  int32_t size = 240;              // twips
  uint32_t color = 0;
  bool underline = false;
  size_t line = 0;
  size_t begin = 0, end = 0;       // text indices (UTF-16 units)
  std::vector<LaidGlyph> glyphs;
};

struct LaidLine {
  size_t begin = 0, end = 0;       // text indices; end excludes the line's break
  int32_t top = 0;                 // twips from the text area's top
  int32_t ascent = 0, descent = 0, leading = 0;
  int32_t x = 0, width = 0;        // where the text starts after alignment, and its width
  int32_t Height() const { return ascent + descent + leading; }
  int32_t Baseline() const { return top + ascent; }
};

struct TextLayout {
  std::vector<LaidLine> lines;     // at least one, even for no text
  std::vector<LaidRun> runs;       // in line order
  struct Bullet {
    size_t line;
    int32_t x;                     // pen position of the bullet glyph
    LaidRun run;                   // the bullet itself ("•")
  };
  std::vector<Bullet> bullets;
  int32_t textWidth = 0, textHeight = 0;  // twips
};

struct LayoutParams {
  int32_t width = 0;               // of the text area (the field less its gutters), twips
  bool wordWrap = false;
  bool password = false;
  bool embedFonts = false;
  // With autoSize and no word wrap the area is as wide as the widest line: alignment is
  // within that width.
  bool fitWidth = false;
  Format empty;                    // the format of an empty field's only line
};

TextLayout LayoutText(const FormattedText& text, const LayoutParams& params, FontLibrary& fonts);

// TextFormat.getTextExtent: the size of a text in a format, as one line or wrapped at
// `wrapWidth` twips (0: not wrapped), in twips; the field that would just hold it is the
// text and its gutters.
struct TextExtent {
  int32_t width = 0, height = 0, ascent = 0, descent = 0;
  int32_t fieldWidth = 0, fieldHeight = 0;
};
TextExtent MeasureText(FontLibrary& fonts, const Format& format, std::u16string_view text, bool embedFonts,
                       int32_t wrapWidth);

// Where Chinese, Japanese and Korean text may break: before `next` after `prev`.
bool MayBreakBetween(char32_t prev, char32_t next);

// The gutter Flash keeps between a field's box and its text, on every side.
constexpr int32_t kTextGutter = 40;

// Sizes beyond any screen are drawn as the largest that is (bad input must stay cheap).
constexpr int32_t kMaxTextSizeTwips = 20 * 1000;

}  // namespace lumadex::swf
