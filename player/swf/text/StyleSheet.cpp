/*
 * Reads style sheet text into property maps and turns such a map into a text format. ParseCss
 * removes comments, then takes one block at a time, storing the same style under each of its
 * selectors. Values stay as trimmed strings there; StyleToTextFormat interprets them later. The
 * two halves meet in the property names, which must match the camel-case keys exactly.
 */
#include "player/swf/text/StyleSheet.h"

#include <cctype>
#include <cstdlib>

namespace lumadex::swf {

namespace {

std::string Trim(std::string_view s) {
  size_t a = 0, b = s.size();
  while (a < b && std::isspace(static_cast<unsigned char>(s[a]))) ++a;
  while (b > a && std::isspace(static_cast<unsigned char>(s[b - 1]))) --b;
  return std::string(s.substr(a, b - a));
}

std::string Lower(std::string s) {
  for (char& c : s) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return s;
}

// Comments /* … */ removed.
std::string StripComments(std::string_view css) {
  std::string out;
  for (size_t i = 0; i < css.size(); ++i) {
    if (css[i] == '/' && i + 1 < css.size() && css[i + 1] == '*') {
      size_t end = css.find("*/", i + 2);
      // A comment that never closes swallows the rest of the text.
      if (end == std::string_view::npos) break;
      i = end + 1;
      continue;
    }
    out.push_back(css[i]);
  }
  return out;
}

bool Number(const std::string& v, double& out) {
  const char* p = v.c_str();
  char* end = nullptr;
  // Only the leading number is read, so "12px" gives 12, while "px" moves end nowhere and fails.
  out = std::strtod(p, &end);
  return end != p;
}

}  // namespace

std::string CssNameToCamel(std::string_view name) {
  std::string out;
  bool up = false;
  for (char c : name) {
    if (c == '-') {
      // The dash itself is dropped and a run of dashes counts as one, so "a--b" gives "aB".
      up = true;
      continue;
    }
    out.push_back(up ? static_cast<char>(std::toupper(static_cast<unsigned char>(c))) : c);
    up = false;
  }
  return out;
}

bool ParseCss(std::string_view text, std::vector<std::pair<std::string, CssStyle>>& out) {
  std::string css = StripComments(text);
  size_t i = 0;
  while (true) {
    size_t open = css.find('{', i);
    // With no further block, only white space may remain; stray text makes the parse fail although
    // earlier rules are already in out.
    if (open == std::string::npos) return Trim(std::string_view(css).substr(i)).empty();
    size_t close = css.find('}', open);
    if (close == std::string::npos) return false;
    std::string selectors = Trim(std::string_view(css).substr(i, open - i));
    if (selectors.empty()) return false;
    CssStyle style;
    std::string_view body = std::string_view(css).substr(open + 1, close - open - 1);
    for (size_t k = 0; k < body.size();) {
      size_t semi = body.find(';', k);
      std::string_view decl = body.substr(k, semi == std::string_view::npos ? std::string_view::npos : semi - k);
      size_t colon = decl.find(':');
      if (colon != std::string_view::npos) {
        std::string name = Trim(decl.substr(0, colon));
        // Lowering has to come first, or it would undo the capitals: "Font-Size" becomes
        // "font-size", then "fontSize". A repeated property keeps its last value, and a value may
        // itself contain colons, since the split is at the first one.
        if (!name.empty()) style[CssNameToCamel(Lower(name))] = Trim(decl.substr(colon + 1));
      }
      if (semi == std::string_view::npos) break;
      k = semi + 1;
    }
    for (size_t s = 0; s <= selectors.size();) {
      size_t comma = selectors.find(',', s);
      std::string one = Trim(std::string_view(selectors).substr(s, comma == std::string::npos ? std::string::npos : comma - s));
      // Class selectors keep their case while others are lowered: ".Note, P" gives ".Note" and
      // "p". Empty parts between commas are skipped.
      if (!one.empty()) out.emplace_back(one[0] == '.' ? one : Lower(one), style);
      if (comma == std::string::npos) break;
      s = comma + 1;
    }
    i = close + 1;
  }
}

TextFormat StyleToTextFormat(const CssStyle& style) {
  TextFormat t;
  auto get = [&](const char* name) -> const std::string* {
    auto it = style.find(name);
    return it == style.end() ? nullptr : &it->second;
  };
  double n;
  // Only the "#" form is read, as hexadecimal, so "#ff8000" gives 0xff8000; a colour name leaves
  // the colour unset.
  if (const auto* v = get("color"); v && v->size() > 1 && (*v)[0] == '#')
    t.color = static_cast<uint32_t>(std::strtoul(v->c_str() + 1, nullptr, 16)) & 0xffffff;
  if (const auto* v = get("fontFamily")) {
    // The first family of a list, without quotes.
    std::string first = Trim(v->substr(0, v->find(',')));
    if (first.size() >= 2 && (first.front() == '"' || first.front() == '\'') && first.back() == first.front())
      first = first.substr(1, first.size() - 2);
    if (!first.empty()) t.font = first;
  }
  if (const auto* v = get("fontSize"); v && Number(*v, n)) t.size = RoundPixels(n);
  // A property that is present but holds another value sets false rather than staying unset, so
  // "normal" can turn off an inherited italic. The weight, kerning and underline tests work the
  // same way.
  if (const auto* v = get("fontStyle")) t.italic = Lower(*v) == "italic";
  if (const auto* v = get("fontWeight")) t.bold = Lower(*v) == "bold";
  if (const auto* v = get("kerning")) t.kerning = Lower(*v) == "true";
  if (const auto* v = get("letterSpacing"); v && Number(*v, n)) t.letterSpacing = n;
  if (const auto* v = get("marginLeft"); v && Number(*v, n)) t.leftMargin = RoundPixels(n);
  if (const auto* v = get("marginRight"); v && Number(*v, n)) t.rightMargin = RoundPixels(n);
  if (const auto* v = get("textIndent"); v && Number(*v, n)) t.indent = RoundPixels(n);
  if (const auto* v = get("textDecoration")) t.underline = Lower(*v) == "underline";
  if (const auto* v = get("textAlign")) {
    std::string a = Lower(*v);
    // An unknown alignment leaves the field unset.
    if (a == "left") t.align = TextAlign::kLeft;
    else if (a == "right") t.align = TextAlign::kRight;
    else if (a == "center") t.align = TextAlign::kCenter;
    else if (a == "justify") t.align = TextAlign::kJustify;
  }
  return t;
}

}  // namespace lumadex::swf
