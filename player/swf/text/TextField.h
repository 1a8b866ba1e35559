#pragma once
// A text field's whole state, apart from scripts and drawing: its box, its settings, its
// formatted text, scrolling and selection, and the layout made from them (Layout.h).
// DefineEditText fields and script-made ones are both this; the script classes
// (TextField, TextFormat, Selection) drive it, the renderer draws its layout.
//
// Text crosses this interface as UTF-8 with "\r" between paragraphs; inside it is UTF-16
// and every index (selection, ranges, length) counts UTF-16 units, as Flash's do.
// Lengths are twips unless named pixels.
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>

#include "player/swf/model/Movie.h"
#include "player/swf/text/FormattedText.h"
#include "player/swf/text/Layout.h"
#include "player/swf/text/TextFormat.h"

namespace lumadex::swf {

class FontLibrary;

enum class AutoSize : uint8_t { kNone, kLeft, kCenter, kRight };
enum class GridFit : uint8_t { kNone, kPixel, kSubpixel };

class TextField {
 public:
  // An empty script-made field of the given box: Times New Roman 12, black, single line.
  TextField(std::shared_ptr<FontLibrary> fonts, const Rect& bounds);
  // A field as its DefineEditText defines it, with the initial text.
  TextField(std::shared_ptr<FontLibrary> fonts, const EditTextDef& def);

  // ---- the box, in the field's own coordinates. autoSize moves its edges.
  const Rect& Bounds() { Update(); return bounds_; }
  void SetBounds(const Rect& r);
  // How far autoSize has moved the box's left edge from where it was set (twips).
  int32_t AutoSizeShiftX() { Update(); return bounds_.xmin - setBounds_.xmin; }

  // ---- settings
  bool WordWrap() const { return wordWrap_; }
  void SetWordWrap(bool v) { Set(wordWrap_, v); }
  bool Multiline() const { return multiline_; }
  void SetMultiline(bool v) { Set(multiline_, v); }
  bool Password() const { return password_; }
  void SetPassword(bool v) { Set(password_, v); }
  bool Html() const { return html_; }
  void SetHtml(bool v) { Set(html_, v); }
  bool EmbedFonts() const { return embedFonts_; }
  void SetEmbedFonts(bool v) { Set(embedFonts_, v); }
  bool Border() const { return border_; }
  void SetBorder(bool v) { Set(border_, v); }
  bool Background() const { return background_; }
  void SetBackground(bool v) { Set(background_, v); }
  uint32_t BorderColor() const { return borderColor_; }
  void SetBorderColor(uint32_t c) { Set(borderColor_, c & 0xffffff); }
  uint32_t BackgroundColor() const { return backgroundColor_; }
  void SetBackgroundColor(uint32_t c) { Set(backgroundColor_, c & 0xffffff); }
  bool Selectable() const { return selectable_; }
  void SetSelectable(bool v) { Set(selectable_, v); }
  bool Editable() const { return editable_; }  // an input field
  void SetEditable(bool v) { Set(editable_, v); }
  bool CondenseWhite() const { return condenseWhite_; }
  void SetCondenseWhite(bool v) { condenseWhite_ = v; }
  AutoSize AutoSizeMode() const { return autoSize_; }
  void SetAutoSize(AutoSize a) { Set(autoSize_, a); }
  int MaxChars() const { return maxChars_; }  // 0: no limit
  void SetMaxChars(int n) { maxChars_ = n < 0 ? 0 : n; }
  const std::string& Variable() const { return variable_; }
  void SetVariable(std::string v) { variable_ = std::move(v); }
  // The style sheet's styles by selector (HtmlOptions::styles); applied when htmlText is
  // set. Null: none.
  void SetStyles(std::shared_ptr<const std::map<std::string, TextFormat>> styles) { styles_ = std::move(styles); }
  // The characters typing may enter ("A-Z 0-9", "^abc"); none: any.
  const std::optional<std::string>& Restrict() const { return restrict_; }
  void SetRestrict(std::optional<std::string> r) { restrict_ = std::move(r); }
  bool MouseWheelEnabled() const { return mouseWheelEnabled_; }
  void SetMouseWheelEnabled(bool v) { mouseWheelEnabled_ = v; }
  // The place in the tab order a script gave the field; none: the default order.
  const std::optional<double>& TabIndex() const { return tabIndex_; }
  void SetTabIndex(std::optional<double> v) { tabIndex_ = v; }
  // Rendering hints for embedded fonts: advanced anti-aliasing, grid fitting, and the
  // sharpness and thickness that go with advanced anti-aliasing.
  bool AdvancedAntiAlias() const { return advancedAntiAlias_; }
  void SetAdvancedAntiAlias(bool v) { Set(advancedAntiAlias_, v); }
  GridFit GridFitType() const { return gridFit_; }
  void SetGridFitType(GridFit g) { Set(gridFit_, g); }
  double Sharpness() const { return sharpness_; }
  void SetSharpness(double v) { sharpness_ = v; }
  double Thickness() const { return thickness_; }
  void SetThickness(double v) { thickness_ = v; }

  // ---- text
  std::string Text() const;
  void SetText(std::string_view utf8);
  // The text as HTML (a field without html gives its plain text).
  std::string HtmlText() const;
  void SetHtmlText(std::string_view utf8);
  size_t Length() const { return text_.Size(); }
  // Replaces [begin, end) by plain text in the format of the character before `begin`
  // (the new-text format at the start).
  void ReplaceText(size_t begin, size_t end, std::string_view utf8);
  // Replaces the selection (or inserts at the caret); a field without focus appends.
  void ReplaceSel(std::string_view utf8);
  const FormattedText& Content() const { return text_; }

  // ---- formats (pixels, as scripts see them)
  TextFormat GetTextFormat(size_t begin, size_t end) const;
  void SetTextFormat(size_t begin, size_t end, const TextFormat& tf);
  TextFormat GetNewTextFormat() const { return TextFormat::From(newFormat_); }
  void SetNewTextFormat(const TextFormat& tf) { tf.ApplyTo(newFormat_); }
  // textColor: the colour of all text, and of text added later.
  uint32_t TextColor() const { return newFormat_.chars.color; }
  void SetTextColor(uint32_t c);

  // ---- scrolling: lines count from 1, horizontal scrolling is in pixels.
  int Scroll();
  void SetScroll(int line);
  int MaxScroll();
  int BottomScroll();
  int HScroll();
  void SetHScroll(int px);
  int MaxHScroll();

  // ---- selection in UTF-16 units: a caret at the start until the field gets the focus
  // (which selects all) or a script or the user moves it; -1 for both once cleared.
  int SelectionBegin() const { return selBegin_; }
  int SelectionEnd() const { return selEnd_; }
  void SetSelection(int begin, int end);
  void ClearSelection() { selBegin_ = selEnd_ = -1; }

  // ---- editing (TextEditing.cpp), as the user does it in a field with focus. Typed and
  // pasted text goes through restrict and maxChars; each returns whether the text changed.
  // What restrict lets through of a typed character: itself, the same letter in the other
  // case when only that is allowed, or 0.
  char32_t Admit(char32_t cp) const;
  enum class Key : uint8_t { kBackspace, kDelete, kLeft, kRight, kHome, kEnd, kEnter };
  bool Type(char32_t cp);
  bool Press(Key k);
  // Replaces the selection by `utf8` as if typed, character by character (line breaks
  // only in a multiline field); an empty paste changes nothing.
  bool Paste(std::string_view utf8);
  // The selected text, which copy and cut take; a password field gives none (false).
  bool Copy(std::string& out) const;
  bool Cut(std::string& out);
  void SelectAll() { SetSelection(0, static_cast<int>(Length())); }
  // The caret position nearest to a point in the field's coordinates (twips): on the line
  // under the point, at the gap between characters nearest to it.
  int CaretIndexAt(int32_t x, int32_t y);

  // ---- input-method composition. The text being composed shows in the field as part of
  // its text, where the selection was when composing began, until the input method
  // replaces it (a new preedit), takes it away (an empty preedit) or the composition is
  // committed. `cursor` is the caret inside the preedit (UTF-16 units; -1: its end).
  // Each returns whether the text changed.
  bool SetComposition(std::string_view utf8, int cursor);
  // The preedit text stays as typed text, the caret where it began; false when nothing
  // was being composed.
  bool CommitComposition();
  bool Composing() const { return composeBegin_ >= 0; }

  // ---- measures and drawing
  const TextLayout& Layout();
  int32_t TextWidth() { return Layout().textWidth; }
  int32_t TextHeight() { return Layout().textHeight; }
  // Where the text area's origin lies in the field's coordinates, scrolling applied.
  int32_t OriginX();
  int32_t OriginY();
  // Changes whenever anything drawn changes (text, formats, settings, scrolling, box).
  uint64_t Revision() const { return revision_; }

 private:
  template <class T>
  void Set(T& field, T v) {
    if (field == v) return;
    field = v;
    Changed();
  }
  void Changed() {
    ++revision_;
    dirty_ = true;
  }
  void Update();
  void ClampScroll();
  bool InsertAtSelection(std::u16string_view text);
  // Keeps the selection inside the text after the text changed under it.
  void ClampSelection();

  std::shared_ptr<FontLibrary> fonts_;
  Rect bounds_, setBounds_;
  bool wordWrap_ = false, multiline_ = false, password_ = false, html_ = false, embedFonts_ = false;
  bool border_ = false, background_ = false, selectable_ = true, editable_ = false, condenseWhite_ = false;
  uint32_t borderColor_ = 0, backgroundColor_ = 0xffffff;
  AutoSize autoSize_ = AutoSize::kNone;
  int maxChars_ = 0;
  std::string variable_;
  std::shared_ptr<const std::map<std::string, TextFormat>> styles_;
  std::optional<std::string> restrict_;
  bool mouseWheelEnabled_ = true;
  std::optional<double> tabIndex_;
  bool advancedAntiAlias_ = false;
  GridFit gridFit_ = GridFit::kPixel;
  double sharpness_ = 0, thickness_ = 0;

  FormattedText text_;
  Format newFormat_;
  int scroll_ = 1, hscroll_ = 0;
  int selBegin_ = 0, selEnd_ = 0;
  // The preedit text's range while composing; -1 when not composing.
  int composeBegin_ = -1, composeEnd_ = -1;

  TextLayout layout_;
  bool dirty_ = true;
  uint64_t revision_ = 1;
};

}  // namespace lumadex::swf
