#pragma once
// The CSS of Flash text style sheets: parsing a style sheet's text into styles, and a
// style's properties into the TextFormat it applies to HTML text (Html.h, HtmlOptions).
// Properties are named as scripts see them (camel case: fontFamily, marginLeft); those
// Flash applies are color, display, fontFamily, fontSize, fontStyle, fontWeight, kerning,
// letterSpacing, marginLeft, marginRight, textAlign, textDecoration and textIndent.
#include <map>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

#include "player/swf/text/TextFormat.h"

namespace lumadex::swf {

using CssStyle = std::map<std::string, std::string>;  // property (camel case) -> value

// Rules in the order written ("p, .note {…}" gives one rule per selector). False when the
// text is not CSS (an unclosed block, a rule without a selector); `out` then holds the
// rules read before the fault.
bool ParseCss(std::string_view css, std::vector<std::pair<std::string, CssStyle>>& out);

// The format a style applies; what it does not say stays unset.
TextFormat StyleToTextFormat(const CssStyle& style);

// "font-family" -> "fontFamily".
std::string CssNameToCamel(std::string_view name);

}  // namespace lumadex::swf
