#include "controls/core/CreditsMarkup.h"

#include <algorithm>
#include <array>
#include <utility>

namespace lumadex::controls {
namespace {

// Markup letters are ASCII; GBK bytes (all >= 0x81) are never letters here.
char UpperAscii(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c; }

std::string UpperAscii(std::string_view s) {
  std::string r(s);
  for (auto& c : r) c = UpperAscii(c);
  return r;
}

void Drop(std::string_view& s, size_t n) { s.remove_prefix(std::min(n, s.size())); }

int HexDigit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// The (at most six) characters of a colour tag read as the hexadecimal number "$00"
// followed by them, so six digits are written in the order blue, green, red, which is
// the COLORREF layout. A tag cut short by the line's end has fewer: "<c12" reads as
// $0012. Nothing when a character is not a hexadecimal digit.
std::optional<TColor> ColorDigits(std::string_view s) {
  if (s.size() > 6) return std::nullopt;
  TColor v = 0;
  for (char c : s) {
    const int d = HexDigit(c);
    if (d < 0) return std::nullopt;
    v = (v << 4) | static_cast<TColor>(d);
  }
  return v;
}

std::uint8_t StyleBit(char upper) {
  switch (upper) {
    case 'B': return fsBold;
    case 'I': return fsItalic;
    default: return fsUnderline;
  }
}

constexpr std::array<std::pair<std::string_view, TColor>, 18> kColorNames{{
    {"RED", 0x000000FF},     {"GREEN", 0x00008000},  {"AQUA", 0x00FFFF00},
    {"BLACK", 0x00000000},   {"BLUE", 0x00FF0000},   {"DDKGRAY", 0x00808080},
    {"FUCHSIA", 0x00FF00FF}, {"GRAY", 0x00808080},   {"LIME", 0x0000FF00},
    {"LTGRAY", 0x00C0C0C0},  {"MAROON", 0x00000080}, {"NAVY", 0x00800000},
    {"OLIVE", 0x00008080},   {"PURPLE", 0x00800080}, {"SILVER", 0x00C0C0C0},
    {"TEAL", 0x00808000},    {"WHITE", 0x00FFFFFF},  {"YELLOW", 0x0000FFFF},
}};

}  // namespace

std::optional<TColor> MarkupColorByName(std::string_view upperName) {
  for (const auto& [name, value] : kColorNames)
    if (name == upperName) return value;
  return std::nullopt;
}

std::string StripTags(std::string_view line) {
  if (line.find('<') == std::string_view::npos) return std::string(line);
  std::string out;
  std::string_view rest = line;
  for (size_t lt; (lt = rest.find('<')) != std::string_view::npos;) {
    out.append(rest.substr(0, lt));
    Drop(rest, lt + 2);  // the text, the "<" and the character after it
    if (const size_t gt = rest.find('>'); gt != std::string_view::npos) Drop(rest, gt + 1);
  }
  out.append(rest);
  return out;
}

int StartPosition(std::string_view line, TAlignment alignment, int bufferWidth,
                  IMarkupCanvas& canvas) {
  const int w = canvas.TextWidth(StripTags(line));
  switch (alignment) {
    case taLeftJustify: return 0;
    case taRightJustify: return bufferWidth - w;
    default: return bufferWidth / 2 - w / 2;  // both halvings truncate toward zero
  }
}

void DrawMarkupLine(std::string_view line, int x, int y, TColor gradientColor,
                    TMarkupState& state, const TMarkupContext& context,
                    IMarkupCanvas& canvas) {
  bool explicitColor = false;  // an opening colour tag is in force on this line
  bool literal = false;        // the last thing drawn was the "<" of "<<"
  std::string_view rest = line;
  while (!rest.empty()) {
    bool closing = false;
    std::string_view segment;
    if (rest.front() == '<' && !literal) {
      Drop(rest, 1);
      bool draw = false;
      // A tag opener with nothing after it ("<" or "</" ending the line, including
      // the last "<" of "<<<") is dropped: the loop ends with rest empty.
      while (!rest.empty()) {
        const char c = UpperAscii(rest.front());
        if (c == '/') {
          Drop(rest, 1);
          closing = true;
          continue;
        }
        if (c == '<') {
          Drop(rest, 1);
          segment = "<";
          literal = true;
          draw = true;
        } else if (c == 'B' || c == 'I' || c == 'U') {
          const std::uint8_t bit = StyleBit(c);
          state.Style = closing ? static_cast<std::uint8_t>(state.Style & ~bit)
                                : static_cast<std::uint8_t>(state.Style | bit);
          canvas.SetFontStyle(state.Style);
          Drop(rest, 2);
        } else if ((c == 'N' || c == 'C') && closing) {
          state.FCurrentColor = context.FontColor;
          explicitColor = false;
          Drop(rest, 2);
        } else if (c == 'N') {
          Drop(rest, 1);
          const size_t gt = rest.find('>');
          const std::string name =
              gt == std::string_view::npos ? std::string() : UpperAscii(rest.substr(0, gt));
          if (gt != std::string_view::npos) Drop(rest, gt + 1);
          explicitColor = true;
          if (auto v = MarkupColorByName(name)) state.FCurrentColor = *v;
        } else if (c == 'C') {
          Drop(rest, 1);
          explicitColor = true;
          // Six characters, or fewer when the line ends sooner.
          if (auto v = ColorDigits(rest.substr(0, std::min<size_t>(6, rest.size())))) {
            state.FCurrentColor = *v;
            Drop(rest, 7);  // the digits and the ">" that should follow them
          } else if (const size_t gt = rest.find('>'); gt != std::string_view::npos) {
            // Not hex digits: the colour stays (as for an unknown name) and the tag
            // ends at its ">", so the text behind it still shows.
            Drop(rest, gt + 1);
          }
          // With no ">" at all only "<c" is consumed and the rest is drawn as text.
        }
        // Any other character: nothing consumed; it is read as text next time round.
        break;
      }
      if (!draw) continue;
    } else if (const size_t lt = rest.find('<'); lt != std::string_view::npos) {
      segment = rest.substr(0, lt);
      Drop(rest, lt);
      literal = false;
    } else {
      segment = rest;
      rest = {};
    }
    if (segment.empty()) continue;  // nothing to show; the colour is set per segment anyway
    TColor color = context.UseGradient ? gradientColor : state.FCurrentColor;
    if (explicitColor) color = state.FCurrentColor;
    canvas.SetFontColor(color);
    canvas.TextOutAt(x, y, segment);
    x += canvas.TextWidth(segment);
  }
}

}  // namespace lumadex::controls
