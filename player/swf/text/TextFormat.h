#pragma once
// The formatting of text in a field. Every character of a field carries a complete
// Format: the attributes of the character itself and those of its paragraph (which all
// characters of one paragraph share). A TextFormat is the scripts' view: each attribute
// may be left unset, as in a TextFormat object, and getTextFormat leaves unset what
// differs over the range asked for.
//
// Units are those scripts use: sizes, margins, indents and leading in whole pixels,
// letter spacing in (fractional) pixels, colours as 0xRRGGBB.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace lumadex::swf {

enum class TextAlign : uint8_t { kLeft, kRight, kCenter, kJustify };

struct CharFormat {
  std::string font = "Times New Roman";
  int size = 12;
  uint32_t color = 0;
  bool bold = false, italic = false, underline = false;
  std::string url, target;
  double letterSpacing = 0;
  bool kerning = false;
  bool operator==(const CharFormat&) const = default;
};

struct ParaFormat {
  TextAlign align = TextAlign::kLeft;
  int leftMargin = 0, rightMargin = 0, indent = 0, blockIndent = 0, leading = 0;
  bool bullet = false;
  std::vector<int> tabStops;
  bool operator==(const ParaFormat&) const = default;
};

struct Format {
  CharFormat chars;
  ParaFormat para;
  bool operator==(const Format&) const = default;
};

struct TextFormat {
  std::optional<std::string> font;
  std::optional<int> size;
  std::optional<uint32_t> color;
  std::optional<bool> bold, italic, underline;
  std::optional<std::string> url, target;
  std::optional<TextAlign> align;
  std::optional<int> leftMargin, rightMargin, indent, blockIndent, leading;
  std::optional<bool> bullet;
  std::optional<std::vector<int>> tabStops;
  std::optional<double> letterSpacing;
  std::optional<bool> kerning;
  bool operator==(const TextFormat&) const = default;

  // Every attribute set, from a complete format.
  static TextFormat From(const Format& f);
  // Sets in `f` what is set here. Margins never go below zero.
  void ApplyTo(Format& f) const;
  // Unsets what differs from `f` (the attributes getTextFormat reports over a range).
  void Intersect(const Format& f);
  // True when nothing is set.
  bool Empty() const { return *this == TextFormat{}; }
};

// Pixel values from scripts are rounded as Flash rounds them: halves go up.
int RoundPixels(double v);

}  // namespace lumadex::swf
