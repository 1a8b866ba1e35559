#pragma once
// The HTML of Flash text fields: reading htmlText into formatted text and writing a
// field's text back as htmlText, in the form Flash Player writes it.
//
// Tags read: p (align, class), br, b, i, u, font (face, size with +/- steps, color,
// letterSpacing, kerning), a (href, target), li, textformat (blockindent, indent, leading,
// leftmargin, rightmargin, tabstops), span (class); others are skipped, their text kept.
// Entities: &lt; &gt; &amp; &quot; &apos; &nbsp; and numeric ones. Tags need not balance:
// a closing tag ends the innermost open tag when it names it and is ignored otherwise. A
// P inside a P adds no paragraph. Paragraph breaks from closing P tags take the format of
// the last FONT closed without text inside it, else of the last character before them that
// is no break; other breaks take the format in force. FONT sizes are whole, from 1 to 127.
// In a field of one line, no tag breaks the text. Whitespace as Flash keeps it: text is kept as written with its line breaks as paragraph
// breaks (text between tags that is only white space is dropped for older movies); with
// condenseWhite, runs of white space (line breaks too) become one space, none at the
// start of a paragraph.
#include <map>
#include <string>
#include <string_view>

#include "player/swf/text/FormattedText.h"
#include "player/swf/text/TextFormat.h"

namespace lumadex::swf {

struct HtmlOptions {
  bool condenseWhite = false;
  // Movies before version 8 drop text between tags that is only white space, and with
  // condenseWhite condense each piece of text on its own, a space that starts a
  // paragraph kept; later ones keep such text ("Regular<b> </b>and" keeps its space),
  // drop that space and one that follows a space.
  bool keepBlankText = true;
  // A field of one line: paragraphs, list items and line breaks end no line there.
  bool multiline = true;
  // Kerning is read from FONT tags by movies of version 8 and later only.
  bool readKerning = true;
  // A style sheet's styles by selector ("p", "span", ".name", "a:link"), applied to the
  // tags they name and to tags of that class.
  const std::map<std::string, TextFormat>* styles = nullptr;
};

// Appends the text `html` describes to `out`, formats starting from `base`.
void ParseHtml(std::u16string_view html, const Format& base, const HtmlOptions& options, FormattedText& out);

// The htmlText of a field's text.
std::u16string WriteHtml(const FormattedText& text);

// Text for plain `text` assignment: every line break ("\n", "\r") is a paragraph break
// ("\r\n" makes two).
std::u16string PlainToFieldText(std::u16string_view s);

}  // namespace lumadex::swf
