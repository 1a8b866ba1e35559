// Editing a text field as its user does: typing through restrict and maxChars, the editing
// keys, copy, cut and paste, and placing the caret with the mouse.
#include <algorithm>
#include <cwctype>
#include <vector>

#include "player/swf/text/Encoding.h"
#include "player/swf/text/TextField.h"

namespace lumadex::swf {

namespace {

// Joins surrogate pairs so that restrict patterns and typed characters compare as whole code
// points. An unpaired half passes through with its own value.
std::u32string ToCodepoints(std::u16string_view s) {
  std::u32string out;
  for (size_t i = 0; i < s.size(); ++i) {
    char32_t c = s[i];
    if (c >= 0xd800 && c < 0xdc00 && i + 1 < s.size() && s[i + 1] >= 0xdc00 && s[i + 1] < 0xe000) {
      // For example, 0xD83D 0xDE00 gives 0x10000 + 0xF400 + 0x200, which is 0x1F600.
      c = 0x10000 + ((c - 0xd800) << 10) + (s[i + 1] - 0xdc00);
      ++i;
    }
    out.push_back(c);
  }
  return out;
}

void AppendUtf16(std::u16string& out, char32_t cp) {
  if (cp >= 0x10000) {
    out.push_back(static_cast<char16_t>(0xd800 + ((cp - 0x10000) >> 10)));
    out.push_back(static_cast<char16_t>(0xdc00 + ((cp - 0x10000) & 0x3ff)));
  } else {
    out.push_back(static_cast<char16_t>(cp));
  }
}

// Whether a restrict pattern lets `cp` through. The pattern lists characters and ranges
// ("a-z"); "^" switches between allowing and excluding what follows, and a pattern that
// starts with it allows everything it does not exclude; "\" takes the next character as
// it is.
bool Allows(const std::u32string& pattern, char32_t cp) {
  // The loop meets this same leading "^" again and flips including to false, so in "^0-9"
  // everything starts allowed and the digits are then refused.
  bool allowed = !pattern.empty() && pattern[0] == U'^';
  bool including = true;
  for (size_t i = 0; i < pattern.size(); ++i) {
    char32_t c = pattern[i];
    if (c == U'^') {
      including = !including;
      continue;
    }
    if (c == U'\\' && i + 1 < pattern.size()) c = pattern[++i];
    char32_t last = c;
    // A range needs a character after the dash, so a dash at the end of the pattern stands for
    // itself.
    if (i + 2 < pattern.size() && pattern[i + 1] == U'-') {
      last = pattern[i + 2];
      if (last == U'\\' && i + 3 < pattern.size()) {
        last = pattern[i + 3];
        // An escaped range end takes one more place, which keeps i on the last character used.
        ++i;
      }
      i += 2;
    }
    // There is no early exit, so the last entry that matches decides: "a-z^m" first allows "m" and
    // then refuses it.
    if (cp >= c && cp <= last) allowed = including;
  }
  return allowed;
}

char32_t OtherCase(char32_t cp) {
  // wint_t can be as narrow as 16 bits, so higher code points are passed back unchanged.
  if (cp > 0xffff) return cp;
  auto w = static_cast<wint_t>(cp);
  wint_t lower = std::towlower(w), upper = std::towupper(w);
  return static_cast<char32_t>(lower != w ? lower : upper);
}

}  // namespace

// Gives the character to insert, or 0 to refuse it. A character the pattern refuses is tried in
// its other case, so with "A-Z" a typed "a" arrives as "A". An unset restrict admits everything,
// while one that is set but empty admits nothing.
char32_t TextField::Admit(char32_t cp) const {
  if (!restrict_) return cp;
  const std::u32string pattern = ToCodepoints(Utf8ToUtf16(*restrict_));
  if (Allows(pattern, cp)) return cp;
  char32_t other = OtherCase(cp);
  return other != cp && Allows(pattern, other) ? other : 0;
}

// Replaces the selection (the caret at the end when there is none) by `text`, cut to what
// maxChars leaves room for; the caret follows it.
void TextField::ClampSelection() {
  const int n = static_cast<int>(text_.Size());
  // A negative index means no selection and must stay negative; other positions may lie past the
  // end after the text was shortened.
  if (selBegin_ >= 0) selBegin_ = std::min(selBegin_, n);
  if (selEnd_ >= 0) selEnd_ = std::min(selEnd_, n);
}

bool TextField::InsertAtSelection(std::u16string_view text) {
  ClampSelection();
  const size_t n = text_.Size();
  if (selBegin_ < 0) selBegin_ = selEnd_ = static_cast<int>(n);
  size_t b = static_cast<size_t>(std::min(selBegin_, selEnd_));
  size_t e = static_cast<size_t>(std::max(selBegin_, selEnd_));
  std::u16string s(text);
  if (maxChars_ > 0) {
    // The selected units are about to go, so they do not count against the limit: 10 units with 3
    // selected and a limit of 12 leave room for 5.
    size_t kept = n - (e - b);
    size_t room = kept >= static_cast<size_t>(maxChars_) ? 0 : static_cast<size_t>(maxChars_) - kept;
    if (s.size() > room) {
      s.resize(room);
      // (Never half a surrogate pair.)
      if (!s.empty() && s.back() >= 0xd800 && s.back() < 0xdc00) s.pop_back();
    }
  }
  // Leaving before the replacement means that refused or fully cut input does not delete the
  // selected text.
  if (s.empty()) return false;
  // Inserted text continues the format of the character before it; at the very start it takes the
  // field's default.
  Format f = b > 0 ? text_.At(b - 1) : newFormat_;
  text_.Replace(b, e, s, f);
  selBegin_ = selEnd_ = static_cast<int>(b + s.size());
  Changed();
  return true;
}

bool TextField::Type(char32_t cp) {
  // Control characters stop here, so a line break from the keyboard has to come through Press with
  // kEnter.
  if (!editable_ || cp < 0x20 || cp == 0x7f) return false;
  cp = Admit(cp);
  if (!cp) return false;
  std::u16string s;
  AppendUtf16(s, cp);
  return InsertAtSelection(s);
}

bool TextField::Paste(std::string_view utf8) {
  if (!editable_ || utf8.empty()) return false;
  const std::u32string in = ToCodepoints(Utf8ToUtf16(utf8));
  std::u16string s;
  for (size_t i = 0; i < in.size(); ++i) {
    char32_t c = in[i];
    if (c == U'\r' || c == U'\n') {
      // A CR LF pair counts as one break: "a\r\nb" becomes "a\rb" in a multiline field and "ab" in
      // a single-line one. Breaks skip Admit, so restrict does not filter them.
      if (c == U'\r' && i + 1 < in.size() && in[i + 1] == U'\n') ++i;
      if (multiline_) s.push_back(u'\r');
      continue;
    }
    if (c < 0x20 && c != U'\t') continue;
    if (char32_t a = Admit(c)) AppendUtf16(s, a);
  }
  return InsertAtSelection(s);
}

bool TextField::Copy(std::string& out) const {
  if (password_ || selBegin_ < 0 || selBegin_ == selEnd_) return false;
  const size_t n = text_.Size();
  // Copy is const and cannot call ClampSelection, so it limits the positions locally.
  size_t b = std::min(static_cast<size_t>(std::min(selBegin_, selEnd_)), n);
  size_t e = std::min(static_cast<size_t>(std::max(selBegin_, selEnd_)), n);
  if (b == e) return false;
  out = Utf16ToUtf8(std::u16string_view(text_.Text()).substr(b, e - b));
  return true;
}

bool TextField::Cut(std::string& out) {
  // Copy succeeds only for a selection that is not empty, so the delete that follows removes just
  // the range that was copied.
  if (!editable_ || !Copy(out)) return false;
  return Press(Key::kDelete);
}

bool TextField::Press(Key k) {
  // The result says whether the text changed. Caret moves return false but still raise revision_.
  if (selBegin_ < 0) return false;
  ClampSelection();
  const int n = static_cast<int>(text_.Size());
  int b = std::min(selBegin_, selEnd_), e = std::max(selBegin_, selEnd_);
  switch (k) {
    // With a selection, the arrows collapse it to the side they point at instead of stepping: from
    // 2 to 5, left gives 2 and right gives 5.
    case Key::kLeft: selBegin_ = selEnd_ = b == e ? std::max(0, b - 1) : b; break;
    case Key::kRight: selBegin_ = selEnd_ = b == e ? std::min(n, e + 1) : e; break;
    case Key::kHome: selBegin_ = selEnd_ = 0; break;
    case Key::kEnd: selBegin_ = selEnd_ = n; break;
    case Key::kBackspace:
    case Key::kDelete:
      if (!editable_) return false;
      // Without a selection the range grows by one unit to the left or right. At the edge of the
      // text it stays empty, and the key does nothing.
      if (b == e) {
        if (k == Key::kBackspace) b = std::max(0, b - 1);
        else e = std::min(n, e + 1);
      }
      if (b == e) return false;
      text_.Replace(static_cast<size_t>(b), static_cast<size_t>(e), u"", newFormat_);
      selBegin_ = selEnd_ = b;
      Changed();
      return true;
    case Key::kEnter:
      if (!editable_ || !multiline_) return false;
      return InsertAtSelection(u"\r");
  }
  ++revision_;
  return false;
}

bool TextField::SetComposition(std::string_view utf8, int cursor) {
  if (!editable_) return false;
  const int n = static_cast<int>(text_.Size());
  size_t b, e;
  // While a composition is active, each call replaces the previous preedit in place; the first
  // call replaces the selection instead. Both ends are limited to the current text before use.
  if (composeBegin_ >= 0) {
    b = static_cast<size_t>(std::min(composeBegin_, n));
    e = static_cast<size_t>(std::clamp(composeEnd_, static_cast<int>(b), n));
  } else {
    ClampSelection();
    if (selBegin_ < 0) selBegin_ = selEnd_ = n;
    b = static_cast<size_t>(std::min(selBegin_, selEnd_));
    e = static_cast<size_t>(std::max(selBegin_, selEnd_));
  }
  // Line breaks and control characters never enter a preedit.
  std::u16string s;
  for (char16_t c : Utf8ToUtf16(utf8))
    if (c >= 0x20 && c != 0x7f) s.push_back(c);
  // With nothing to show and nothing to remove, the text is left untouched.
  if (s.empty() && b == e) {
    composeBegin_ = composeEnd_ = -1;
    return false;
  }
  Format f = b > 0 ? text_.At(b - 1) : text_.Empty() ? newFormat_ : text_.At(0);
  text_.Replace(b, e, s, f);
  const int at = static_cast<int>(b);
  const int len = static_cast<int>(s.size());
  if (s.empty()) {
    composeBegin_ = composeEnd_ = -1;
    selBegin_ = selEnd_ = at;
  } else {
    composeBegin_ = at;
    composeEnd_ = at + len;
    // A negative cursor puts the caret after the preedit. Larger values are limited to the length
    // left once control characters are gone.
    selBegin_ = selEnd_ = at + (cursor < 0 ? len : std::min(cursor, len));
  }
  Changed();
  return true;
}

bool TextField::CommitComposition() {
  if (composeBegin_ < 0) return false;
  const int at = std::min(composeBegin_, static_cast<int>(text_.Size()));
  composeBegin_ = composeEnd_ = -1;
  selBegin_ = selEnd_ = at;
  ++revision_;
  return true;
}

int TextField::CaretIndexAt(int32_t x, int32_t y) {
  const TextLayout& layout = Layout();
  // The origin already includes both scroll offsets, so subtracting it turns field coordinates
  // into layout coordinates.
  const int32_t lx = x - OriginX(), ly = y - OriginY();
  if (layout.lines.empty()) return 0;
  // A point above the text falls on the first line and one below it on the last.
  size_t line = 0;
  while (line + 1 < layout.lines.size() && ly >= layout.lines[line].top + layout.lines[line].Height()) ++line;
  const LaidLine& l = layout.lines[line];
  // The gap nearest to x: before a glyph while x is left of its middle.
  for (const LaidRun& r : layout.runs) {
    if (r.line != line) continue;
    const size_t units = r.end - r.begin;
    for (size_t g = 0; g < r.glyphs.size(); ++g) {
      const LaidGlyph& glyph = r.glyphs[g];
      if (lx < glyph.x + glyph.advance / 2) {
        // When glyphs and units differ in number, the position is spread in proportion: for 4
        // units drawn as 2 glyphs, the second glyph maps to begin + 2.
        size_t at = r.glyphs.size() == units ? r.begin + g : r.begin + g * units / r.glyphs.size();
        return static_cast<int>(at);
      }
    }
  }
  // The point lies right of every glyph's middle, or the line has no glyphs.
  return static_cast<int>(l.end);
}

}  // namespace lumadex::swf
