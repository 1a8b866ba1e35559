// libFuzzer: arbitrary bytes as the HTML or plain text of a text field, with settings
// from the first bytes; the field is laid out, edited, reformatted, scrolled and written
// back as HTML, which is read again. Embedded and built-in fonts both take part.
#include <cstddef>
#include <cstdint>
#include <memory>
#include <string>

#include "player/swf/text/Fonts.h"
#include "player/swf/text/TextField.h"

using namespace lumadex::swf;

namespace {

std::shared_ptr<FontLibrary> Library() {
  static std::shared_ptr<FontLibrary> lib = [] {
    auto m = std::make_shared<Movie>();
    m->version = 8;
    auto font = std::make_shared<FontDef>();
    font->name = "E";
    font->hasLayout = true;
    font->ascent = 800;
    font->descent = 224;
    for (char32_t c : {U'a', U'b', U' ', U'中', U'。', U'\t'}) {
      Glyph g;
      g.code = static_cast<uint16_t>(c);
      g.advance = static_cast<int16_t>(c > 0xff ? 1024 : 512);
      g.shape.fills.emplace_back();
      ShapePath p;
      p.fill1 = 1;
      p.edges = {{0, 0, 0, 0, 400, 0, false}, {400, 0, 0, 0, 400, -700, false}, {400, -700, 0, 0, 0, 0, false}};
      g.shape.paths.push_back(p);
      SetBoundsFromEdges(g.shape);
      font->glyphs.push_back(g);
    }
    font->kerning = {{'a', 'b', -300}};
    m->dictionary[1] = font;
    return std::make_shared<FontLibrary>(m, nullptr);
  }();
  return lib;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 4) return 0;
  const uint8_t a = data[0], b = data[1], c = data[2], d = data[3];
  std::string text(reinterpret_cast<const char*>(data + 4), size - 4);
  TextField f(Library(), Rect{0, 40 + (a & 0x3f) * 100, 0, 40 + (b & 0x3f) * 60});
  f.SetWordWrap(a & 0x40);
  f.SetMultiline(a & 0x80);
  f.SetHtml(b & 0x40);
  f.SetPassword(b & 0x80);
  f.SetCondenseWhite(c & 0x01);
  f.SetEmbedFonts(c & 0x02);
  f.SetAutoSize(static_cast<AutoSize>((c >> 2) & 3));
  f.SetMaxChars(d & 0x0f);
  f.SetEditable(true);
  TextFormat tf;
  tf.font = (c & 0x10) ? "E" : "_sans";
  tf.size = (d >> 4) * 9 - 20;
  tf.letterSpacing = (c & 0x20) ? -3.5 : 0.25;
  tf.kerning = c & 0x40;
  tf.align = static_cast<TextAlign>(d & 3);
  tf.indent = static_cast<int>(b) - 128;
  tf.leading = static_cast<int>(a) - 100;
  tf.tabStops = std::vector<int>{static_cast<int>(d), 7, -5};
  // Script values have no bounds: margins and indents far beyond any field.
  tf.leftMargin = (d & 0x04) ? 1000000000 : 3;
  tf.rightMargin = (d & 0x08) ? 1000000000 : 0;
  tf.blockIndent = (c & 0x80) ? -1000000000 : 2;
  f.SetNewTextFormat(tf);
  f.SetHtmlText(text);
  f.Layout();
  std::string html = f.HtmlText();
  f.SetHtml(true);
  f.SetHtmlText(html);  // what was written reads again
  const size_t n = f.Length();
  f.SetTextFormat(n / 3, n, tf);
  f.GetTextFormat(0, n);
  f.GetTextFormat(n / 2, n / 2);
  f.ReplaceText(n / 4, n / 2, text.substr(0, 16));
  f.SetSelection(static_cast<int>(n / 5), static_cast<int>(n));
  f.Type(U'中');
  f.Press(TextField::Key::kBackspace);
  f.Press(TextField::Key::kEnter);
  f.SetScroll(b);
  f.SetHScroll(a);
  f.BottomScroll();
  f.MaxHScroll();
  f.Layout();
  f.OriginX();
  f.OriginY();
  f.Bounds();
  return 0;
}
