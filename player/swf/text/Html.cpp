/*
 * Converts between Flash's HTML and formatted text. For reading, ParseHtml cuts the source into
 * text pieces and tags; ReadTag splits a tag into name and attributes, and Reader keeps the format
 * in force, appends text in it and goes back to the earlier format when a tag closes. For writing,
 * WriteHtml goes paragraph by paragraph and nests FONT tags as the character formats change.
 * Pieces have to reach Reader in source order, since blanks, breaks and fonts depend on what was
 * added before.
 */
#include "player/swf/text/Html.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <optional>
#include <vector>

#include "player/swf/text/Encoding.h"

namespace lumadex::swf {

namespace {

// The largest size a FONT tag sets.
constexpr int kMaxFontSize = 127;

bool IsSpace(char16_t c) { return c == u' ' || c == u'\t' || c == u'\n' || c == u'\r'; }

char16_t Lower(char16_t c) { return c >= u'A' && c <= u'Z' ? static_cast<char16_t>(c + 32) : c; }

// Lower-cases, and turns each unit outside ASCII into '?', so a name or value holding one matches
// none of the words it is compared with here.
std::string Ascii(std::u16string_view s) {
  std::string out;
  for (char16_t c : s) out.push_back(c < 0x80 ? static_cast<char>(Lower(c)) : '?');
  return out;
}

// Reads the number at the start and ignores what follows, so "12px" is 12; text without a number,
// an infinity or NaN gives 0.
double Number(std::u16string_view s) {
  std::string a = Ascii(s);
  const char* p = a.c_str();
  while (*p == ' ') ++p;
  double v = std::strtod(p, nullptr);
  return std::isfinite(v) ? v : 0;
}

// Entities of a piece of text or an attribute value.
std::u16string Decode(std::u16string_view s) {
  std::u16string out;
  for (size_t i = 0; i < s.size(); ++i) {
    if (s[i] != u'&') {
      out.push_back(s[i]);
      continue;
    }
    size_t semi = s.find(u';', i);
    // A semicolon more than 10 units on is taken to belong to other text; the limit leaves room
    // for the highest code point, "#x10ffff".
    if (semi == std::u16string_view::npos || semi - i > 10) {
      out.push_back(s[i]);
      continue;
    }
    std::string name = Ascii(s.substr(i + 1, semi - i - 1));
    char32_t cp = 0;
    if (name == "lt") cp = '<';
    else if (name == "gt") cp = '>';
    else if (name == "amp") cp = '&';
    else if (name == "quot") cp = '"';
    else if (name == "apos") cp = '\'';
    else if (name == "nbsp") cp = 0xa0;
    else if (name.size() > 1 && name[0] == '#') {
      bool hex = name[1] == 'x';
      unsigned long v = std::strtoul(name.c_str() + (hex ? 2 : 1), nullptr, hex ? 16 : 10);
      // Zero, surrogates and values past 0x10ffff give 0, which, like an unknown name, leaves the
      // ampersand as text. "#65" gives the letter A.
      cp = v > 0 && v <= 0x10ffff && !(v >= 0xd800 && v <= 0xdfff) ? static_cast<char32_t>(v) : 0;
    }
    if (!cp) {
      out.push_back(s[i]);
      continue;
    }
    if (cp >= 0x10000) {
      // A code point above 0xffff takes two units: 0x1f600 less 0x10000 is 0xf600, which gives
      // 0xd83d and 0xde00.
      out.push_back(static_cast<char16_t>(0xd800 + ((cp - 0x10000) >> 10)));
      out.push_back(static_cast<char16_t>(0xdc00 + ((cp - 0x10000) & 0x3ff)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    // Goes on after the semicolon, so a decoded ampersand never starts another entity.
    i = semi;
  }
  return out;
}

struct Tag {
  std::string name;  // lower case ASCII
  bool closing = false, selfClosing = false;
  std::vector<std::pair<std::string, std::u16string>> attrs;
  // When an attribute is repeated the first one counts. Null means it is absent, while one written
  // without a value gives an empty string. The pointer is good only as long as the tag.
  const std::u16string* Attr(const char* n) const {
    for (const auto& [k, v] : attrs)
      if (k == n) return &v;
    return nullptr;
  }
};

// Reads a tag at s[i] == '<'; false when this '<' starts no tag (it is then text).
bool ReadTag(std::u16string_view s, size_t& i, Tag& t) {
  size_t j = i + 1;
  if (j < s.size() && s[j] == u'!') {
    // A comment or declaration: skipped whole.
    size_t end = s.substr(j, 3) == u"!--" ? s.find(u"-->", j) : s.find(u'>', j);
    // Without an end marker the rest of the source is skipped. The empty name tells ParseHtml that
    // there is nothing to open or close.
    i = end == std::u16string_view::npos ? s.size() : end + (s[end] == u'-' ? 3 : 1);
    t.name.clear();
    return true;
  }
  if (j < s.size() && s[j] == u'/') {
    t.closing = true;
    ++j;
  }
  size_t n0 = j;
  while (j < s.size() && ((Lower(s[j]) >= u'a' && Lower(s[j]) <= u'z') || (s[j] >= u'0' && s[j] <= u'9'))) ++j;
  // In "a < b" no letter or digit follows, so the position is left as it was and the caller keeps
  // the character as text.
  if (j == n0) return false;
  t.name = Ascii(s.substr(n0, j - n0));
  while (j < s.size() && s[j] != u'>') {
    if (IsSpace(s[j])) {
      ++j;
      continue;
    }
    if (s[j] == u'/') {
      t.selfClosing = true;
      ++j;
      continue;
    }
    size_t k0 = j;
    while (j < s.size() && s[j] != u'=' && s[j] != u'>' && !IsSpace(s[j]) && s[j] != u'/') ++j;
    std::string key = Ascii(s.substr(k0, j - k0));
    while (j < s.size() && IsSpace(s[j])) ++j;
    std::u16string value;
    if (j < s.size() && s[j] == u'=') {
      ++j;
      while (j < s.size() && IsSpace(s[j])) ++j;
      if (j < s.size() && (s[j] == u'"' || s[j] == u'\'')) {
        char16_t q = s[j++];
        size_t v0 = j;
        while (j < s.size() && s[j] != q) ++j;
        value = Decode(s.substr(v0, j - v0));
        if (j < s.size()) ++j;
      } else {
        // Only white space or '>' ends an unquoted value, so the slashes of an address stay in it.
        size_t v0 = j;
        while (j < s.size() && !IsSpace(s[j]) && s[j] != u'>') ++j;
        value = Decode(s.substr(v0, j - v0));
      }
    }
    if (!key.empty()) t.attrs.emplace_back(std::move(key), std::move(value));
    if (j == k0) ++j;  // a stray character: never loop on it
  }
  i = j < s.size() ? j + 1 : s.size();
  return true;
}

// Builds the text from pieces and tags given in source order. It refers to the options and the
// output, which must outlive it. open_ lists the tags not yet closed, innermost last, each with
// the format to go back to.
class Reader {
 public:
  Reader(const Format& base, const HtmlOptions& o, FormattedText& out)
      : cur_(base), base_(base), paraAtP_(base.para), o_(o), out_(out) {}

  void Text(std::u16string_view raw) {
    std::u16string s = Decode(raw);
    if (!o_.keepBlankText && std::all_of(s.begin(), s.end(), IsSpace)) return;
    if (o_.condenseWhite) {
      std::u16string c;
      // Starting as if a space had gone before drops blanks at the head of a paragraph: there "  a
      // b " becomes "a b ", its trailing run kept as one space.
      bool space = o_.keepBlankText && ParagraphEmpty();
      for (char16_t ch : s) {
        if (IsSpace(ch)) {
          // Older movies condense each piece of text on its own.
          if (!space && !(c.empty() && o_.keepBlankText && EndsWithSpace())) c.push_back(u' ');
          space = true;
        } else {
          c.push_back(ch);
          space = false;
        }
      }
      Add(c);
      return;
    }
    Add(PlainToFieldText(s));
  }

  void Open(const Tag& t) {
    if (t.name == "br") {
      Break();
      return;
    }
    if (t.name == "li" && !ParagraphEmpty()) Break();
    static const char* const kKnown[] = {"p", "li", "b", "i", "u", "font", "a", "textformat", "span"};
    // Unknown tags change nothing and are not pushed, so text inside them keeps the format around
    // it.
    if (std::none_of(std::begin(kKnown), std::end(kKnown), [&](const char* k) { return t.name == k; })) return;
    if (t.selfClosing) return;
    // A paragraph inside a paragraph is no paragraph of its own, but the paragraph
    // format in force where it opens is what the open paragraph's end takes.
    if (t.name == "p" && std::any_of(open_.begin(), open_.end(), [](const OpenTag& o) { return o.name == "p"; })) {
      paraAtP_ = cur_.para;
      return;
    }
    // The format is saved before anything changes it. Later steps win over earlier ones: the style
    // for the tag's name, then the one for its class, then its attributes.
    open_.push_back({t.name, cur_, out_.Size()});
    Style(t.name);
    if (const auto* cls = t.Attr("class")) {
      std::string selector(".");
      selector += Utf16ToUtf8(*cls);
      Style(selector);
    }
    if (t.name == "b") cur_.chars.bold = true;
    else if (t.name == "i") cur_.chars.italic = true;
    else if (t.name == "u") cur_.chars.underline = true;
    else if (t.name == "li") cur_.para.bullet = true;
    else if (t.name == "p") {
      if (const auto* a = t.Attr("align")) {
        std::string v = Ascii(*a);
        if (v == "left") cur_.para.align = TextAlign::kLeft;
        else if (v == "right") cur_.para.align = TextAlign::kRight;
        else if (v == "center") cur_.para.align = TextAlign::kCenter;
        else if (v == "justify") cur_.para.align = TextAlign::kJustify;
      }
      paraAtP_ = cur_.para;
    } else if (t.name == "a") {
      if (const auto* a = t.Attr("href")) cur_.chars.url = Utf16ToUtf8(*a);
      if (const auto* a = t.Attr("target")) cur_.chars.target = Utf16ToUtf8(*a);
    } else if (t.name == "font") {
      Font(t);
    } else if (t.name == "textformat") {
      // A missing attribute leaves the inherited value; one that is present but holds no number
      // sets 0.
      auto px = [&](const char* n, int& v) {
        if (const auto* a = t.Attr(n)) v = RoundPixels(Number(*a));
      };
      px("blockindent", cur_.para.blockIndent);
      px("indent", cur_.para.indent);
      px("leading", cur_.para.leading);
      px("leftmargin", cur_.para.leftMargin);
      px("rightmargin", cur_.para.rightMargin);
      cur_.para.leftMargin = std::max(0, cur_.para.leftMargin);
      cur_.para.rightMargin = std::max(0, cur_.para.rightMargin);
      if (const auto* a = t.Attr("tabstops")) {
        cur_.para.tabStops.clear();
        std::string v = Ascii(*a);
        // Empty items are passed over, so "10,,20" gives two stops; the list ends at 64.
        for (size_t k = 0; k < v.size() && cur_.para.tabStops.size() < 64;) {
          size_t comma = v.find(',', k);
          std::string item = v.substr(k, comma == std::string::npos ? std::string::npos : comma - k);
          if (!item.empty()) cur_.para.tabStops.push_back(RoundPixels(std::strtod(item.c_str(), nullptr)));
          if (comma == std::string::npos) break;
          k = comma + 1;
        }
      }
    }
  }

  void Close(const Tag& t) {
    if (t.name == "br") return;
    // Only the innermost open tag closes; a closing tag that names another is ignored
    // ("<b>a<i>b</b>c</i>" keeps "c" bold).
    if (open_.empty() || open_.back().name != t.name) return;
    const OpenTag& o = open_.back();
    // A font closed before any text was added inside it gives its format to the
    // paragraph breaks that closing paragraphs add from then on.
    if (t.name == "font" && out_.Size() == o.size) emptyFont_ = cur_.chars;
    if (t.name == "p") {
      // The break takes the format of that font, else that of the last character that is
      // no break, else the field's.
      Format f = cur_;
      f.para = paraAtP_;
      f.chars = emptyFont_ ? *emptyFont_ : lastText_ ? *lastText_ : base_.chars;
      Break(f);
    } else if (t.name == "li") {
      Break(cur_);
    }
    // `o` is the last element of open_, so the format is taken from it before the pop, and only
    // after the break above, which still needs the inner one.
    cur_ = o.before;
    open_.pop_back();
  }

 private:
  struct OpenTag {
    std::string name;
    Format before;
    size_t size;  // the text's length when the tag opened
  };
  bool ParagraphEmpty() const { return out_.Empty() || out_.Text().back() == u'\r'; }
  bool EndsWithSpace() const { return !out_.Empty() && out_.Text().back() == u' '; }
  // Text in the format in force.
  void Add(std::u16string_view s) {
    if (s.empty()) return;
    out_.Append(s, cur_);
    // Text made only of breaks does not count, so a later closing paragraph still finds the format
    // of the last real character.
    if (s.find_first_not_of(u'\r') != std::u16string_view::npos) lastText_ = cur_.chars;
  }
  void Break() { Break(cur_); }
  void Break(const Format& f) {
    // In a field of one line tags add no breaks, so its paragraphs run on from one another.
    if (o_.multiline) out_.Append(u"\r", f);
  }
  void Style(const std::string& selector) {
    if (!o_.styles) return;
    if (auto it = o_.styles->find(selector); it != o_.styles->end()) it->second.ApplyTo(cur_);
  }
  void Font(const Tag& t) {
    if (const auto* a = t.Attr("face"); a && !a->empty()) cur_.chars.font = Utf16ToUtf8(*a);
    if (const auto* a = t.Attr("size")) {
      // Whole points: "+n" and "-n" step from the size in force, digits after the number
      // are ignored, and a size without digits changes nothing.
      std::string v = Ascii(*a);
      size_t k = v.find_first_not_of(' ');
      const bool step = k != std::string::npos && (v[k] == '+' || v[k] == '-');
      const bool down = step && v[k] == '-';
      if (step) ++k;
      int n = 0, digits = 0;
      // The cap keeps the multiplication by 10 from overflowing on a long string of digits.
      for (; k < v.size() && v[k] >= '0' && v[k] <= '9'; ++k, ++digits) n = std::min(n * 10 + (v[k] - '0'), 100000);
      // From size 12, "+2" gives 14 and "-20" is clamped to 1; a plain "200" gives 127.
      if (digits > 0) cur_.chars.size = std::clamp(step ? cur_.chars.size + (down ? -n : n) : n, 1, kMaxFontSize);
    }
    if (const auto* a = t.Attr("color")) {
      std::string v = Ascii(*a);
      size_t k = v.find('#');
      // Digits start after '#', after a leading "0x", or at once. The first character that is not
      // hexadecimal ends them, and short forms are not widened: "#f00" is 0x000f00.
      k = k == std::string::npos ? (v.rfind("0x", 0) == 0 ? 2 : 0) : k + 1;
      uint32_t c = 0;
      int digits = 0;
      for (; k < v.size() && digits < 6; ++k, ++digits) {
        char ch = v[k];
        int d = ch >= '0' && ch <= '9' ? ch - '0' : ch >= 'a' && ch <= 'f' ? ch - 'a' + 10 : -1;
        if (d < 0) break;
        c = c * 16 + static_cast<uint32_t>(d);
      }
      if (digits > 0) cur_.chars.color = c;
    }
    if (const auto* a = t.Attr("letterspacing")) cur_.chars.letterSpacing = Number(*a);
    if (const auto* a = t.Attr("kerning"); a && o_.readKerning) {
      std::string v = Ascii(*a);
      cur_.chars.kerning = v == "true" || Number(*a) != 0;
    }
  }

  Format cur_;
  const Format base_;
  std::optional<CharFormat> emptyFont_;
  std::optional<CharFormat> lastText_;  // the format of the last character that is no break
  ParaFormat paraAtP_;                  // the paragraph format where the last P tag opened
  const HtmlOptions& o_;
  FormattedText& out_;
  std::vector<OpenTag> open_;
};

// ------------------------------------------------------------------ writing

void Put(std::u16string& out, std::string_view ascii) { out.append(ascii.begin(), ascii.end()); }

void PutEscaped(std::u16string& out, std::u16string_view s, bool attr) {
  for (char16_t c : s) {
    if (c == u'<') Put(out, "&lt;");
    else if (c == u'>') Put(out, "&gt;");
    else if (c == u'&') Put(out, "&amp;");
    else if (c == u'"' && attr) Put(out, "&quot;");
    else out.push_back(c);
  }
}

std::string NumberText(double v) {
  // Whole numbers are written without a point, 2.0 as "2"; the limit keeps the cast to long long
  // in range.
  if (v == std::floor(v) && std::fabs(v) < 1e15) return std::to_string(static_cast<long long>(v));
  char buf[40];
  std::snprintf(buf, sizeof buf, "%.15g", v);
  return buf;
}

std::string ColorText(uint32_t c) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "#%06X", c & 0xffffff);
  return buf;
}

// The attributes a FONT tag carries, in Flash's order; `all` writes every one, otherwise
// only those that differ from `outer`.
void PutFont(std::u16string& out, const CharFormat& f, const CharFormat* outer) {
  Put(out, "<FONT");
  if (!outer || f.font != outer->font) {
    Put(out, " FACE=\"");
    PutEscaped(out, Utf8ToUtf16(f.font), true);
    Put(out, "\"");
  }
  if (!outer || f.size != outer->size) Put(out, " SIZE=\"" + std::to_string(f.size) + "\"");
  if (!outer || f.color != outer->color) Put(out, " COLOR=\"" + ColorText(f.color) + "\"");
  if (!outer || f.letterSpacing != outer->letterSpacing)
    Put(out, " LETTERSPACING=\"" + NumberText(f.letterSpacing) + "\"");
  if (!outer || f.kerning != outer->kerning) Put(out, std::string(" KERNING=\"") + (f.kerning ? "1" : "0") + "\"");
  Put(out, ">");
}

// Compares just what a FONT tag carries; links, bold, italic and underline are written anew around
// each run by PutStyled.
bool SameFont(const CharFormat& a, const CharFormat& b) {
  return a.font == b.font && a.size == b.size && a.color == b.color && a.letterSpacing == b.letterSpacing &&
         a.kerning == b.kerning;
}

void PutStyled(std::u16string& out, const CharFormat& f, std::u16string_view text) {
  if (!f.url.empty()) {
    Put(out, "<A HREF=\"");
    PutEscaped(out, Utf8ToUtf16(f.url), true);
    Put(out, "\" TARGET=\"");
    PutEscaped(out, Utf8ToUtf16(f.target), true);
    Put(out, "\">");
  }
  if (f.bold) Put(out, "<B>");
  if (f.italic) Put(out, "<I>");
  if (f.underline) Put(out, "<U>");
  PutEscaped(out, text, false);
  if (f.underline) Put(out, "</U>");
  if (f.italic) Put(out, "</I>");
  if (f.bold) Put(out, "</B>");
  if (!f.url.empty()) Put(out, "</A>");
}

void PutParagraph(std::u16string& out, const FormattedText& t, size_t begin, size_t end) {
  // An empty paragraph is written with the format of its break.
  const Format& first = t.At(std::min(begin, t.Size() - 1));
  const ParaFormat& p = first.para;
  std::string tf;
  // Values of zero are left out, and when there are no tab stops either the enclosing tag is left
  // out too.
  if (p.leftMargin) tf += " LEFTMARGIN=\"" + std::to_string(p.leftMargin) + "\"";
  if (p.rightMargin) tf += " RIGHTMARGIN=\"" + std::to_string(p.rightMargin) + "\"";
  if (p.indent) tf += " INDENT=\"" + std::to_string(p.indent) + "\"";
  if (p.blockIndent) tf += " BLOCKINDENT=\"" + std::to_string(p.blockIndent) + "\"";
  if (p.leading) tf += " LEADING=\"" + std::to_string(p.leading) + "\"";
  if (!p.tabStops.empty()) {
    tf += " TABSTOPS=\"";
    for (size_t i = 0; i < p.tabStops.size(); ++i) {
      if (i) tf += ',';
      tf += std::to_string(p.tabStops[i]);
    }
    tf += "\"";
  }
  if (!tf.empty()) Put(out, "<TEXTFORMAT" + tf + ">");
  if (p.bullet) {
    Put(out, "<LI>");
  } else {
    // Indexed by the value of TextAlign, so the order here has to follow the enum's.
    static const char* const kAlign[] = {"LEFT", "RIGHT", "CENTER", "JUSTIFY"};
    Put(out, std::string("<P ALIGN=\"") + kAlign[static_cast<int>(p.align)] + "\">");
  }
  // The FONT tags open at this point, outermost first. The first one is closed only after the
  // loop, so back() is valid throughout.
  std::vector<CharFormat> fonts{first.chars};
  PutFont(out, first.chars, nullptr);
  if (begin == end) {
    PutStyled(out, first.chars, u"");
  } else {
    // A paragraph break formatted apart from the text before it is written as an empty
    // run of its format at the paragraph's end.
    const size_t stop = end < t.Size() && !(t.At(end).chars == t.At(end - 1).chars) ? end + 1 : end;
    for (size_t i = begin; i < stop;) {
      // A run may go on through the break into the next paragraph; it is cut at `end` so that the
      // break is not written as text.
      size_t j = std::min(t.RunEnd(i), end);
      if (i == end) j = end;
      const CharFormat& f = t.At(i).chars;
      if (!SameFont(f, fonts.back())) {
        // Back to a font opened before, or a new one inside the current.
        auto it = std::find_if(fonts.begin(), fonts.end(), [&](const CharFormat& o) { return SameFont(o, f); });
        if (it != fonts.end()) {
          // With three fonts open and a run in the outermost, one is kept and two are closed.
          size_t keep = static_cast<size_t>(it - fonts.begin()) + 1;
          while (fonts.size() > keep) {
            Put(out, "</FONT>");
            fonts.pop_back();
          }
        } else {
          PutFont(out, f, &fonts.back());
          fonts.push_back(f);
        }
      }
      PutStyled(out, f, std::u16string_view(t.Text()).substr(i, j - i));
      // The extra run for the break is empty, so `j` would not advance; going straight to `stop`
      // ends the loop.
      i = i == end ? stop : j;
    }
  }
  for (size_t k = 0; k < fonts.size(); ++k) Put(out, "</FONT>");
  Put(out, p.bullet ? "</LI>" : "</P>");
  if (!tf.empty()) Put(out, "</TEXTFORMAT>");
}

}  // namespace

// Replaces unit for unit, so the length stays the same; a line feed becomes the break that ends a
// paragraph in FormattedText.
std::u16string PlainToFieldText(std::u16string_view s) {
  std::u16string out;
  out.reserve(s.size());
  for (char16_t c : s) out.push_back(c == u'\n' ? u'\r' : c);
  return out;
}

// `text` marks where the text not yet handed over begins. It is handed over before the tag that
// follows takes effect, so it gets the format in force ahead of that tag. The result is added to
// `out`, which is not cleared.
void ParseHtml(std::u16string_view html, const Format& base, const HtmlOptions& options, FormattedText& out) {
  Reader r(base, options, out);
  size_t text = 0;
  for (size_t i = 0; i < html.size();) {
    if (html[i] != u'<') {
      ++i;
      continue;
    }
    Tag t;
    size_t at = i;
    if (!ReadTag(html, i, t)) {
      ++i;
      continue;
    }
    if (at > text) r.Text(html.substr(text, at - text));
    text = i;
    if (t.name.empty()) continue;
    if (t.closing) r.Close(t);
    else r.Open(t);
  }
  if (text < html.size()) r.Text(html.substr(text));
}

std::u16string WriteHtml(const FormattedText& t) {
  std::u16string out;
  if (t.Empty()) return out;
  const std::u16string& s = t.Text();
  for (size_t p = 0; p < s.size();) {
    size_t e = t.ParagraphEnd(p);
    PutParagraph(out, t, p, e);
    // Steps over the break, which the paragraph's closing tag stands for. A break at the very end
    // starts no further paragraph, so "a\rb\r" is written as two.
    p = e + 1;
  }
  return out;
}

}  // namespace lumadex::swf
