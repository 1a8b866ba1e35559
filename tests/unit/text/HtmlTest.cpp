// HTML text as Flash Player reads and writes it: the text a piece of HTML gives and the
// htmlText Flash writes back for it, for fields whose format is Noto Sans 6, black.
#include <gtest/gtest.h>

#include "player/swf/text/Encoding.h"
#include "player/swf/text/Html.h"
#include "player/swf/text/StyleSheet.h"

namespace lumadex::swf {
namespace {

// Leaves all but font and size at their defaults, which the written HTML shows as left aligned,
// black, no letter spacing and no kerning.
Format Base() {
  Format f;
  f.chars.font = "Noto Sans";
  f.chars.size = 6;
  return f;
}

// A paragraph's start whose first text has this size and colour.
std::string P(const std::string& size, const std::string& color) {
  return "<P ALIGN=\"LEFT\"><FONT FACE=\"Noto Sans\" SIZE=\"" + size + "\" COLOR=\"#" + color +
         "\" LETTERSPACING=\"0\" KERNING=\"0\">";
}

struct Result {
  std::string text, html;
};

// Parses into one FormattedText and writes back from it, so text and html of a Result describe the
// same content.
Result Read(const std::string& html, bool keepBlank) {
  FormattedText t;
  HtmlOptions o;
  o.keepBlankText = keepBlank;
  ParseHtml(Utf8ToUtf16(html), Base(), o, t);
  return {Utf16ToUtf8(t.Text()), Utf16ToUtf8(WriteHtml(t))};
}

// The first 16 characters are the P tag itself, so kP.substr(16) is the bare FONT tag, put behind
// another alignment or an LI in the tables below.
const std::string kP = "<P ALIGN=\"LEFT\"><FONT FACE=\"Noto Sans\" SIZE=\"6\" COLOR=\"#000000\" LETTERSPACING=\"0\" KERNING=\"0\">";
const std::string kEndP = "</FONT></P>";
const std::string kLi = "<LI><FONT FACE=\"Noto Sans\" SIZE=\"6\" COLOR=\"#000000\" LETTERSPACING=\"0\" KERNING=\"0\">";
const std::string kEndLi = "</FONT></LI>";

TEST(Html, ParagraphsBreaksAndListsAsFlashReadsThem) {
  struct Case {
    // An opening P adds no break, a closing one does: t, P, e, closing P, st gives te and st. An
    // opening LI breaks a line that already has text, so text and a part, and c stays a list item
    // because the outer LI is still open.
    const char* html;
    // A break at the very end starts no paragraph: test with a trailing break is written as a
    // single one, while two breaks in a row leave an empty one between.
    std::string text, written;
  } cases[] = {
      {"test", "test", kP + "test" + kEndP},
      {"test\ntest\n\ntest", "test\rtest\r\rtest", kP + "test" + kEndP + kP + "test" + kEndP + kP + kEndP + kP + "test" + kEndP},
      {"test\n", "test\r", kP + "test" + kEndP},
      {"<p>test</p>", "test\r", kP + "test" + kEndP},
      {"<p></p>", "\r", kP + kEndP},
      {"<p>line 1</p><br><p>line 2</p>", "line 1\r\rline 2\r", kP + "line 1" + kEndP + kP + kEndP + kP + "line 2" + kEndP},
      {"line 1 <br> line 2", "line 1 \r line 2", kP + "line 1 " + kEndP + kP + " line 2" + kEndP},
      {"<li>test</li>", "test\r", kLi + "test" + kEndLi},
      {"text<li>a<li>b</li>c</li>d", "text\ra\rb\rc\rd",
       kP + "text" + kEndP + kLi + "a" + kEndLi + kLi + "b" + kEndLi + kLi + "c" + kEndLi + kP + "d" + kEndP},
      {"<p align=\"right\">a</p><p align=\"center\">b</p>", "a\rb\r",
       "<P ALIGN=\"RIGHT\">" + kP.substr(16) + "a" + kEndP + "<P ALIGN=\"CENTER\">" + kP.substr(16) + "b" + kEndP},
      {"<font size=\"16\">t<p>e</p>st</font>", "te\rst", P("16", "000000") + "te" + kEndP + P("16", "000000") + "st" + kEndP},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.html);
    Result r = Read(c.html, true);
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(r.html, c.written);
  }
}

TEST(Html, CharacterFormatsNestAsFlashWritesThem) {
  // The first FONT carries every attribute of the first text; later ones what changes,
  // nested, closed back when the text returns to an outer one's format.
  struct Case {
    // One colour case traced: the first text is AAAAAA at 6 and sets the paragraph's FONT; size 16
    // nests in it; the last text is black at 6 again, a format no open FONT has, so it nests
    // deeper and names both size and colour.
    const char* html;
    // U, I, B as read come out as B, I, U, and B is closed before a FONT opens and opened again
    // inside it. An unknown entity stays as text, so its ampersand is escaped on writing.
    std::string inner;  // between the paragraph's first FONT and its end
    std::string start = kP;
  } cases[] = {
      {"<u><i><b>test</b></i></u>", "<B><I><U>test</U></I></B>"},
      {"<b>te</b>st", "<B>te</B>st"},
      {"<a href=\"http://example.com/\" target=\"_blank\"><b>x</b></a>",
       "<A HREF=\"http://example.com/\" TARGET=\"_blank\"><B>x</B></A>"},
      {"<font face=\"Noto Sans\">test <font color=\"#aaaaaa\">test <font size=\"16\">test</font></font> test</font>",
       "test <FONT COLOR=\"#AAAAAA\">test <FONT SIZE=\"16\">test</FONT></FONT> test"},
      {"<font color=\"#aaaaaa\">test <font size=\"16\">test</font></font> test",
       "test <FONT SIZE=\"16\">test<FONT SIZE=\"6\" COLOR=\"#000000\"> test</FONT></FONT>", P("6", "AAAAAA")},
      {"test <font color=\"#aaaaaa\">test</font><font size=\"16\">test</font>",
       "test <FONT COLOR=\"#AAAAAA\">test<FONT SIZE=\"16\" COLOR=\"#000000\">test</FONT></FONT>"},
      {"te<b>st <font color=\"#aaaaaa\">test</font><font size=\"16\">test</font></b>",
       "te<B>st </B><FONT COLOR=\"#AAAAAA\"><B>test</B><FONT SIZE=\"16\" COLOR=\"#000000\"><B>test</B></FONT></FONT>"},
      {"<font size=\"+2\">a</font><font size=\"-2\">b</font>", "a<FONT SIZE=\"4\">b</FONT>", P("8", "000000")},
      {"&lt;b&gt; &amp; &#20013;&#x6587; &quot;", "&lt;b&gt; &amp; 中文 \""},
      {"a &bogus; & b", "a &amp;bogus; &amp; b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.html);
    EXPECT_EQ(Read(c.html, true).html, c.start + c.inner + kEndP);
  }
}

TEST(Html, ParagraphFormatsComeFromTheParagraphsFirstCharacter) {
  // Leading 1 holds at a, right margin 2 at b alone. Since a opens the paragraph, its format
  // counts and the margin is dropped.
  Result r = Read("<textformat leading=\"1\">a<textformat rightmargin=\"2\">b</textformat>c</textformat>d", true);
  EXPECT_EQ(r.text, "abcd");
  EXPECT_EQ(r.html, "<TEXTFORMAT LEADING=\"1\">" + kP + "abcd" + kEndP + "</TEXTFORMAT>");
  r = Read("<textformat leftmargin=\"1\" indent=\"-3\" blockindent=\"4\" tabstops=\"1,2,3\"><p>x</p></textformat>", true);
  EXPECT_EQ(r.html, "<TEXTFORMAT LEFTMARGIN=\"1\" INDENT=\"-3\" BLOCKINDENT=\"4\" TABSTOPS=\"1,2,3\">" + kP + "x" + kEndP +
                        "</TEXTFORMAT>");
  // Clamped to 0, the margin equals the default, so no TEXTFORMAT tag is written; an indent may be
  // negative, as -3 above.
  r = Read("<textformat leftmargin=\"-5\">x</textformat>", true);
  EXPECT_EQ(r.html, kP + "x" + kEndP) << "margins are never negative";
}

TEST(Html, BlankTextBetweenTagsIsDroppedByOlderMoviesOnly) {
  EXPECT_EQ(Read("Regular<b> </b>and", true).text, "Regular and");
  EXPECT_EQ(Read("Regular<b> </b>and", false).text, "Regularand");
  EXPECT_EQ(Read(" <p>test</p>  <p>test</p> ", false).text, "test\rtest\r");
  EXPECT_EQ(Read("<b> test </b>", false).text, " test ") << "text with more than white space keeps it";

  FormattedText t;
  HtmlOptions condense;
  condense.condenseWhite = true;
  // Blanks are joined across tags: the two before the B tag give one space, and the one before c
  // inside it adds none. The space after c stays.
  ParseHtml(u"\n  a \n\t b  <b> c </b>", Base(), condense, t);
  EXPECT_EQ(Utf16ToUtf8(t.Text()), "a b c ") << "runs of white space become one space, none at the start";
}

TEST(Html, BrokenHtmlReadsWhatItCan) {
  struct Case {
    // An unknown tag vanishes while its text stays. A less-than sign followed by a space is text.
    // A comment or tag still open at the end swallows the rest.
    const char* html;
    const char* text;
  } cases[] = {
      {"<b>bold<i>both</b>plain", "boldbothplain"},
      {"</b></p></font>text", "text"},
      {"a < b > c", "a < b > c"},
      {"<font color=\"#zz\" size=\"x\">t</font>", "t"},
      {"<p align=left>unquoted</p>", "unquoted\r"},
      {"<!-- hidden -->shown<!-- open", "shown"},
      {"<font face=\"", ""},
      {"<img src=\"x.jpg\">text<unknown>more</unknown>", "textmore"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.html);
    EXPECT_EQ(Read(c.html, true).text, c.text);
  }
  // Only the innermost open tag closes: a close naming another changes nothing.
  FormattedText t;
  ParseHtml(u"<b>x<i>y</b>z</i>w</b>v", Base(), {}, t);
  ASSERT_EQ(t.Size(), 5u);
  EXPECT_TRUE(t.At(2).chars.bold && t.At(2).chars.italic) << "z";
  EXPECT_TRUE(t.At(3).chars.bold && !t.At(3).chars.italic) << "w";
  EXPECT_FALSE(t.At(4).chars.bold || t.At(4).chars.italic) << "v";
  // Kilobytes of nested tags stay linear and never overflow anything.
  std::string deep;
  // Ten thousand open tags, each FONT asking for one size more, far past the limit of 127 that
  // font sizes are held to.
  for (int i = 0; i < 5000; ++i) deep += "<font size=\"+1\"><b>";
  deep += "x";
  Result r = Read(deep, true);
  EXPECT_EQ(r.text, "x");
}

TEST(Html, ParagraphEndsTakeTheFormatFlashGivesThem) {
  // A closing P ends its paragraph in the format of the last FONT closed without text
  // (kept from then on), else of the last character that is no break, else the field's;
  // a closing LI, BR and line breaks in the text take the format in force. A break
  // formatted apart from the text before it is written as an empty run at its
  // paragraph's end.
  const std::string kBold = "<B></B>";
  struct Case {
    // In the link row the LI ends with the link in force, so its break is written as an empty A,
    // while the P's end takes the field's format and has none. In the row with 555555 the FONT is
    // still open when the P ends, so its colour is not used.
    const char* html;
    std::string text, written;
  } cases[] = {
      {"<p><font color=\"#111111\"></font></p>", "\r", P("6", "111111") + kEndP},
      {"<p><font color=\"#111111\"><b></b></font></p>", "\r", P("6", "111111") + kEndP},
      {"<p>a<font color=\"#121212\"></font><p>b</p></p>", "ab\r", kP + "ab<FONT COLOR=\"#121212\"></FONT>" + kEndP},
      {"<p>a<font color=\"#121212\"></font></p><p>b</p>", "a\rb\r",
       kP + "a<FONT COLOR=\"#121212\"></FONT>" + kEndP + kP + "b<FONT COLOR=\"#121212\"></FONT>" + kEndP},
      {"<font color=\"#555555\"><p></p></font>", "\r", kP + kEndP},
      {"<b><p></p></b>", "\r", kP + kEndP},
      {"<b><p>x</p></b>", "x\r", kP + "<B>x</B>" + kEndP},
      {"<li><font color=\"#010101\">x</font></li>", "x\r",
       "<LI>" + P("6", "010101").substr(16) + "x<FONT COLOR=\"#000000\"></FONT>" + kEndLi},
      {"<li>x<font color=\"#121212\"></font><li>y</li></li>", "x\ry\r\r", kLi + "x" + kEndLi + kLi + "y" + kEndLi + kLi + kEndLi},
      {"<i>x<li></li></i>", "x\r\r", kP + "<I>x</I>" + kEndP + kLi + "<I></I>" + kEndLi},
      {"<font color=\"#010101\">ab<b><br></b></font>", "ab\r", P("6", "010101") + "ab" + kBold + kEndP},
      {"<a href=\"u\"><p><li></li></p></a>", "\r\r",
       kLi + "<A HREF=\"u\" TARGET=\"\"></A>" + kEndLi + kP + kEndP},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.html);
    Result r = Read(c.html, true);
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(r.html, c.written);
  }
}

TEST(Html, ParagraphsInsideListItemsInsideParagraphs) {
  // A P inside a P adds no paragraph, yet the paragraph format where it opens is the one
  // the open P's end takes: a list item's here.
  struct Case {
    // One closing P ends the paragraph for all open Ps, and further ones add no break until a P
    // opens again: a, P, b, closing P, c, P, d, closing P, e, closing P gives ab, cd and an
    // unfinished e.
    const char* html;
    // In the second row the P opens before the LI, so its end is written as a P; in the third a P
    // opens again inside the LI, so both breaks are list items.
    std::string text, written;
  } cases[] = {
      {"<p><p>test</p></p>", "test\r", kP + "test" + kEndP},
      {"<p><li>test</li></p>", "test\r\r", kLi + "test" + kEndLi + kP + kEndP},
      {"<p><li><p>test</p></li></p>", "test\r\r", kLi + "test" + kEndLi + kLi + kEndLi},
      {"<li><p>test</p></li>", "test\r\r", kLi + "test" + kEndLi + kLi + kEndLi},
      {"<p>a<p>b</p>c<p>d</p>e</p>", "ab\rcd\re", kP + "ab" + kEndP + kP + "cd" + kEndP + kP + "e" + kEndP},
      {"<p align=\"right\">x<li></li></p>", "x\r\r\r",
       "<P ALIGN=\"RIGHT\">" + kP.substr(16) + "x" + kEndP + kLi + kEndLi + "<P ALIGN=\"RIGHT\">" + kP.substr(16) + kEndP},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.html);
    Result r = Read(c.html, true);
    EXPECT_EQ(r.text, c.text);
    EXPECT_EQ(r.html, c.written);
  }
}

TEST(Html, FontSizesAreWholeAndBounded) {
  struct Case {
    const char* html;
    // Fractions are cut, not rounded (1.9 gives 1), the result is held within 1 and 127, and a
    // value without leading digits leaves the size as it was.
    std::string size;         // of the first text
    // The default asserts that y has the same size as x; a different one would open a FONT between
    // them, as 126 + 5 held at 127 does.
    std::string inner = "xy";  // the paragraph's text and inner FONT tags
  } cases[] = {
      {"<font size=\"1.9\">x<font size=\"+0.2\">y</font></font>", "1"},
      {"<font size=\"12abc\">xy</font>", "12"},
      {"<font size=\"not a number\">xy</font>", "6"},
      {"<font size=\"+\">x</font><font size=\"-\">y</font>", "6"},
      {"<font size=\"13\">x<font size=\"-nan\">y</font></font>", "13"},
      {"<font size=\"300\">xy</font>", "127"},
      {"<font size=\"126\">x<font size=\"+5\">y</font></font>", "126", "x<FONT SIZE=\"127\">y</FONT>"},
      {"<font size=\"0\">x<font size=\"-3\">y</font></font>", "1"},
      {"<font size=\"1-1\">xy</font>", "1"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.html);
    EXPECT_EQ(Read(c.html, true).html, P(c.size, "000000") + c.inner + kEndP);
  }
}

TEST(Html, FormattedTextKeepsParagraphAttributesWhole) {
  FormattedText t;
  t.Append(u"ab\rcd", Base());
  TextFormat right;
  right.align = TextAlign::kRight;
  right.bold = true;
  // The range is half open. Paragraph attributes reach the whole first paragraph, character
  // attributes just the range, and fields left unset in right change nothing.
  t.SetFormat(1, 2, right);  // "b": bold itself, right-aligned with its whole paragraph
  EXPECT_EQ(t.At(0).para.align, TextAlign::kRight);
  EXPECT_FALSE(t.At(0).chars.bold);
  EXPECT_TRUE(t.At(1).chars.bold);
  EXPECT_EQ(t.At(3).para.align, TextAlign::kLeft);
  TextFormat got = t.GetFormat(0, 5);
  EXPECT_FALSE(got.bold.has_value()) << "mixed over the range";
  EXPECT_FALSE(got.align.has_value());
  EXPECT_EQ(got.font, "Noto Sans");
  // Joining two paragraphs: the first one's attributes win.
  t.Replace(2, 3, u"", Base());
  // Taking out the break at 2 moves d from 4 to 3, and it now follows the right alignment of ab.
  EXPECT_EQ(Utf16ToUtf8(t.Text()), "abcd");
  EXPECT_EQ(t.At(3).para.align, TextAlign::kRight);
}

TEST(Html, StyleSheetsStyleTagsAndClasses) {
  std::vector<std::pair<std::string, CssStyle>> rules;
  // Selectors come out in lower case, one rule per name in a comma list, so two blocks give three
  // rules; property names turn to camel case, and the font list stays as written, quotes included.
  ASSERT_TRUE(ParseCss("/* a note */ P { font-family: 'Courier New', monospace; text-align: center }\n"
                       ".warn, .big { color: #FF0000; font-size: 20px; font-weight: bold; margin-left: 4.5 }",
                       rules));
  ASSERT_EQ(rules.size(), 3u);
  EXPECT_EQ(rules[0].first, "p");
  EXPECT_EQ(rules[0].second.at("fontFamily"), "'Courier New', monospace");
  EXPECT_EQ(rules[1].first, ".warn");
  EXPECT_EQ(rules[2].first, ".big");
  std::map<std::string, TextFormat> styles;
  // Values are interpreted here: the first font of the list without its quotes, 20px as 20, and
  // 4.5 rounded up to 5, unlike FONT sizes, which are cut.
  for (const auto& [sel, style] : rules) styles[sel] = StyleToTextFormat(style);
  EXPECT_EQ(styles["p"].font, "Courier New");
  EXPECT_EQ(styles["p"].align, TextAlign::kCenter);
  EXPECT_EQ(styles[".warn"].color, 0xff0000u);
  EXPECT_EQ(styles[".warn"].size, 20);
  EXPECT_EQ(styles[".warn"].bold, true);
  EXPECT_EQ(styles[".warn"].leftMargin, 5);

  FormattedText t;
  HtmlOptions o;
  // Held as a pointer, so styles has to live through ParseHtml. A tag finds its rule by name, p,
  // and a class by its name with a dot, .warn.
  o.styles = &styles;
  ParseHtml(u"<p>a<span class=\"warn\">b</span>c</p>", Base(), o, t);
  ASSERT_EQ(t.Size(), 4u);
  EXPECT_EQ(t.At(0).chars.font, "Courier New");
  EXPECT_EQ(t.At(0).para.align, TextAlign::kCenter);
  EXPECT_EQ(t.At(1).chars.color, 0xff0000u);
  EXPECT_TRUE(t.At(1).chars.bold);
  EXPECT_FALSE(t.At(2).chars.bold) << "the span's style ends with it";

  std::vector<std::pair<std::string, CssStyle>> bad;
  // An unclosed block and a block without a selector are refused; an empty sheet is valid.
  EXPECT_FALSE(ParseCss("p { color: #000", bad));
  EXPECT_FALSE(ParseCss("{ color: #000 }", bad));
  EXPECT_TRUE(ParseCss("", bad));
}

}  // namespace
}  // namespace lumadex::swf
