/*
 * Keeps a text field's content, default format, box and scroll position, and lays the text out
 * only when a result is needed. Text comes in and goes out as UTF-8 but is held as UTF-16 with
 * formats. Readers of layout results go through Update, which does nothing until the field is
 * dirty, then lays out, fits the box to the text if autoSize asks for it, and limits the scroll
 * position. Boxes and layout are in twips, while format sizes and the horizontal scroll are in
 * pixels.
 */
#include "player/swf/text/TextField.h"

#include <algorithm>

#include "player/swf/text/Encoding.h"
#include "player/swf/text/FaceNames.h"
#include "player/swf/text/Fonts.h"
#include "player/swf/text/Html.h"

namespace lumadex::swf {

namespace {

int Px(int32_t twips) { return RoundPixels(twips / 20.0); }

}  // namespace

TextField::TextField(std::shared_ptr<FontLibrary> fonts, const Rect& bounds)
    : fonts_(std::move(fonts)), bounds_(bounds), setBounds_(bounds) {}

TextField::TextField(std::shared_ptr<FontLibrary> fonts, const EditTextDef& def) : fonts_(std::move(fonts)) {
  // setBounds_ keeps the box as it was given, while bounds_ may later be fitted to the text.
  bounds_ = setBounds_ = def.bounds;
  const int version = fonts_ ? fonts_->SwfVersion() : 8;
  CharFormat& c = newFormat_.chars;
  c.size = std::max(1, Px(def.height));
  c.color = (static_cast<uint32_t>(def.color.r) << 16) | (def.color.g << 8) | def.color.b;
  if (fonts_ && def.fontId) {
    // The font's name and style, whether the font has outlines or only names a system font.
    if (const Movie* m = fonts_->GetMovie())
      if (const Character* ch = m->Find(def.fontId); ch && ch->kind == CharKind::kFont) {
        auto* f = static_cast<const FontDef*>(ch);
        c.font = FontNameToUtf8(f->name, version);
        // Plain text shows in the font's style; HTML text says its style in tags.
        if (!def.html) {
          c.bold = f->bold;
          c.italic = f->italic;
        }
      }
  }
  ParaFormat& p = newFormat_.para;
  // The limit keeps the cast within the known alignments; larger stored values become 3. The grid
  // fit below is held to 2 in the same way.
  p.align = static_cast<TextAlign>(std::min<uint8_t>(def.align, 3));
  p.leftMargin = Px(def.leftMargin);
  p.rightMargin = Px(def.rightMargin);
  p.indent = Px(def.indent);
  p.leading = Px(def.leading);
  wordWrap_ = def.wordWrap;
  multiline_ = def.multiline;
  password_ = def.password;
  editable_ = !def.readOnly;
  html_ = def.html;
  embedFonts_ = def.useOutlines;
  selectable_ = !def.noSelect;
  // The border flag gives a field its frame and a white ground.
  border_ = background_ = def.border;
  autoSize_ = def.autoSize ? AutoSize::kLeft : AutoSize::kNone;
  maxChars_ = def.maxLength;
  advancedAntiAlias_ = def.advancedAntiAlias;
  gridFit_ = static_cast<GridFit>(std::min<uint8_t>(def.gridFit, 2));
  thickness_ = def.thickness;
  sharpness_ = def.sharpness;
  variable_ = MovieTextToUtf8(def.variable, version);
  std::string initial = MovieTextToUtf8(def.initialText, version);
  // The initial text goes in last because both setters read newFormat_, and the HTML path also
  // depends on html_ and multiline_.
  if (html_) SetHtmlText(initial);
  else SetText(initial);
}

void TextField::SetBounds(const Rect& r) {
  // The requested box is recorded even when bounds_ already equals it, since bounds_ may have
  // reached that size through autoSize.
  setBounds_ = r;
  if (r == bounds_) return;
  bounds_ = r;
  Changed();
}

std::string TextField::Text() const { return Utf16ToUtf8(text_.Text()); }

void TextField::SetText(std::string_view utf8) {
  text_.Clear();
  // These positions refer to the old text, so a running composition must end with it.
  composeBegin_ = composeEnd_ = -1;
  text_.Append(PlainToFieldText(Utf8ToUtf16(utf8)), newFormat_);
  scroll_ = 1;
  hscroll_ = 0;
  Changed();
}

std::string TextField::HtmlText() const {
  if (!html_) return Text();
  return Utf16ToUtf8(WriteHtml(text_));
}

void TextField::SetHtmlText(std::string_view utf8) {
  if (!html_) {
    SetText(utf8);
    return;
  }
  text_.Clear();
  composeBegin_ = composeEnd_ = -1;
  HtmlOptions o;
  o.condenseWhite = condenseWhite_;
  // Without a font library the field behaves as for version 8 or later.
  o.keepBlankText = !fonts_ || fonts_->SwfVersion() >= 8;
  // Movies before version 7 break lines at paragraphs whether the field has one line or more.
  o.multiline = multiline_ || (fonts_ && fonts_->SwfVersion() < 7);
  o.readKerning = !fonts_ || fonts_->SwfVersion() >= 8;
  o.styles = styles_.get();
  ParseHtml(Utf8ToUtf16(utf8), newFormat_, o, text_);
  scroll_ = 1;
  hscroll_ = 0;
  Changed();
}

void TextField::ReplaceText(size_t begin, size_t end, std::string_view utf8) {
  begin = std::min(begin, text_.Size());
  // The end is limited after begin, so the range cannot be reversed: in a text of 5 units, 9 and 2
  // both become 5 and the new text is appended.
  end = std::clamp(end, begin, text_.Size());
  const Format& f = begin > 0 ? text_.At(begin - 1) : text_.Empty() ? newFormat_ : text_.At(0);
  // The reference may point into text_, which the next call changes, so the format is copied
  // first.
  Format copy = f;
  text_.Replace(begin, end, PlainToFieldText(Utf8ToUtf16(utf8)), copy);
  Changed();
}

void TextField::ReplaceSel(std::string_view utf8) {
  ClampSelection();
  // Without a selection the text goes to the end and the selection stays unset. Unlike typed
  // input, this path applies neither restrict nor maxChars.
  if (selBegin_ < 0) {
    size_t at = text_.Size();
    std::u16string s = PlainToFieldText(Utf8ToUtf16(utf8));
    text_.Replace(at, at, s, newFormat_);
    Changed();
    return;
  }
  size_t b = static_cast<size_t>(std::min(selBegin_, selEnd_));
  size_t e = static_cast<size_t>(std::max(selBegin_, selEnd_));
  std::u16string s = PlainToFieldText(Utf8ToUtf16(utf8));
  text_.Replace(b, e, s, newFormat_);
  selBegin_ = selEnd_ = static_cast<int>(std::min(b + s.size(), text_.Size()));
  Changed();
}

TextFormat TextField::GetTextFormat(size_t begin, size_t end) const {
  // Besides giving the default format, this keeps Size() - 1 below from wrapping around.
  if (text_.Empty()) return TextFormat::From(newFormat_);
  if (begin >= end) {
    // One position: the character there (the last one at the end).
    size_t at = std::min(begin, text_.Size() - 1);
    return TextFormat::From(text_.At(at));
  }
  return text_.GetFormat(begin, end);
}

void TextField::SetTextFormat(size_t begin, size_t end, const TextFormat& tf) {
  text_.SetFormat(begin, end, tf);
  Changed();
}

void TextField::SetTextColor(uint32_t c) {
  TextFormat tf;
  tf.color = c & 0xffffff;
  // The default format changes too, so text set later takes the same colour.
  tf.ApplyTo(newFormat_);
  text_.SetFormat(0, text_.Size(), tf);
  Changed();
}

void TextField::SetSelection(int begin, int end) {
  int n = static_cast<int>(text_.Size());
  int b = std::clamp(begin, 0, n), e = std::clamp(end, 0, n);
  // Setting the same selection again must not raise revision_. The two ends keep the order given,
  // which is why users of the selection take the smaller and larger of them.
  if (b == selBegin_ && e == selEnd_) return;
  selBegin_ = b;
  selEnd_ = e;
  ++revision_;
}

// ------------------------------------------------------------------ layout and scrolling

void TextField::Update() {
  if (!dirty_ || !fonts_) return;
  // The flag is cleared before any work, because ClampScroll at the end calls MaxScroll, which
  // calls Update again; with the flag still set, that would recurse without end.
  dirty_ = false;
  LayoutParams p;
  p.width = std::max<int32_t>(0, static_cast<int32_t>(std::min<int64_t>(bounds_.Width(), INT32_MAX)) - 2 * kTextGutter);
  p.wordWrap = wordWrap_;
  p.password = password_;
  p.embedFonts = embedFonts_;
  // The width follows the text only when lines do not wrap, because wrapping needs a fixed width
  // to break at.
  p.fitWidth = autoSize_ != AutoSize::kNone && !wordWrap_;
  p.empty = newFormat_;
  layout_ = LayoutText(text_, p, *fonts_);
  if (autoSize_ != AutoSize::kNone) {
    // The box follows the text: its height always, its width when lines do not wrap
    // (the edge named by autoSize stays put, or the centre). An empty field shrinks to
    // its gutters.
    int64_t h = (text_.Empty() ? 0 : static_cast<int64_t>(layout_.textHeight)) + 2 * kTextGutter;
    bounds_.ymax = static_cast<int32_t>(std::min<int64_t>(bounds_.ymin + h, INT32_MAX));
    if (!wordWrap_) {
      int64_t w = static_cast<int64_t>(layout_.textWidth) + 2 * kTextGutter;
      if (autoSize_ == AutoSize::kLeft) {
        bounds_.xmax = static_cast<int32_t>(std::min<int64_t>(bounds_.xmin + w, INT32_MAX));
      } else if (autoSize_ == AutoSize::kRight) {
        bounds_.xmin = static_cast<int32_t>(std::max<int64_t>(bounds_.xmax - w, INT32_MIN));
      } else {
        int64_t mid2 = static_cast<int64_t>(bounds_.xmin) + bounds_.xmax;  // twice the centre
        // Working with twice the centre avoids losing half a twip: edges 100 and 301 with a width
        // of 101 give 150 and 251, still centred on 200.5.
        bounds_.xmin = static_cast<int32_t>(std::clamp<int64_t>((mid2 - w) / 2, INT32_MIN, INT32_MAX));
        bounds_.xmax = static_cast<int32_t>(std::clamp<int64_t>(bounds_.xmin + w, INT32_MIN, INT32_MAX));
      }
    }
  }
  // The limits depend on the new layout and the fitted box, so this comes last.
  ClampScroll();
}

const TextLayout& TextField::Layout() {
  Update();
  return layout_;
}

void TextField::ClampScroll() {
  int maxv = MaxScroll();
  scroll_ = std::clamp(scroll_, 1, maxv);
  hscroll_ = std::clamp(hscroll_, 0, MaxHScroll());
}

int TextField::MaxScroll() {
  Update();
  const auto& lines = layout_.lines;
  if (lines.empty()) return 1;
  int64_t area = bounds_.Height() - 2 * kTextGutter;
  // The first line from which every later line fits in the box.
  int64_t bottom = static_cast<int64_t>(lines.back().top) + lines.back().ascent + lines.back().descent;
  // Steps back from the last line while the tail still fits. With five lines of 300 twips and an
  // area of 900, it stops at index 2 and returns 3. A last line taller than the box can still be
  // scrolled to.
  size_t first = lines.size() - 1;
  while (first > 0 && bottom - lines[first - 1].top <= area) --first;
  return static_cast<int>(first) + 1;
}

int TextField::Scroll() {
  Update();
  return scroll_;
}

void TextField::SetScroll(int line) {
  Update();
  int v = std::clamp(line, 1, MaxScroll());
  if (v == scroll_) return;
  scroll_ = v;
  ++revision_;
}

int TextField::BottomScroll() {
  Update();
  const auto& lines = layout_.lines;
  size_t from = static_cast<size_t>(scroll_ - 1);
  if (from >= lines.size()) return scroll_;
  int64_t area = bounds_.Height() - 2 * kTextGutter;
  size_t last = from;
  for (size_t i = from; i < lines.size(); ++i) {
    int64_t bottom = static_cast<int64_t>(lines[i].top) - lines[from].top + lines[i].ascent + lines[i].descent;
    // The first visible line counts even when it is taller than the box.
    if (bottom > area && i > from) break;
    last = i;
  }
  return static_cast<int>(last) + 1;
}

int TextField::MaxHScroll() {
  Update();
  if (wordWrap_) return 0;
  int64_t over = static_cast<int64_t>(layout_.textWidth) - (bounds_.Width() - 2 * kTextGutter);
  // Rounds up to whole pixels so that the last twips can be reached: 41 twips over gives 3.
  return over > 0 ? static_cast<int>((over + 19) / 20) : 0;
}

int TextField::HScroll() {
  Update();
  return hscroll_;
}

void TextField::SetHScroll(int px) {
  Update();
  int v = std::clamp(px, 0, MaxHScroll());
  // An unchanged position leaves revision_ alone.
  if (v == hscroll_) return;
  hscroll_ = v;
  ++revision_;
}

int32_t TextField::OriginX() {
  Update();
  // The scroll offset is turned from pixels into twips, and scrolling right moves the origin left.
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{bounds_.xmin} + kTextGutter - int64_t{hscroll_} * 20,
                                                  INT32_MIN, INT32_MAX));
}

int32_t TextField::OriginY() {
  Update();
  const auto& lines = layout_.lines;
  // Subtracting the top of the first visible line places that line just below the upper gutter.
  int32_t off = scroll_ > 1 && static_cast<size_t>(scroll_ - 1) < lines.size() ? lines[scroll_ - 1].top : 0;
  return static_cast<int32_t>(std::clamp<int64_t>(int64_t{bounds_.ymin} + kTextGutter - off, INT32_MIN, INT32_MAX));
}

}  // namespace lumadex::swf
