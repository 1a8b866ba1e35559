#include "player/swf/text/Layout.h"

#include <algorithm>
#include <cmath>
#include <map>

#include "player/swf/text/Encoding.h"

namespace lumadex::swf {

namespace {

constexpr char32_t kBullet = 0x2022;
// A list paragraph's text starts this far right of its margins, whatever its size; the
// bullet itself stands at kBulletAt.
constexpr int32_t kBulletIndent = 35 * 20;
constexpr int32_t kBulletAt = 18 * 20;
// Positions stay far inside int32 however long the text: past this they stop growing.
constexpr int64_t kMaxCoord = int64_t{1} << 29;

int32_t Clamp(int64_t v) { return static_cast<int32_t>(std::clamp(v, -kMaxCoord, kMaxCoord)); }

bool IsCjk(char32_t c) {
  return (c >= 0x2e80 && c <= 0x9fff) || (c >= 0xac00 && c <= 0xd7af) || (c >= 0xf900 && c <= 0xfaff) ||
         (c >= 0xff00 && c <= 0xffef) || (c >= 0x20000 && c <= 0x2fa1f);
}

// Punctuation that never starts a line, and punctuation that never ends one.
bool NoBreakBefore(char32_t c) {
  static const char32_t kList[] = {U'、', U'。', U'，', U'．', U'：', U'；', U'？', U'！', U'）', U'］', U'｝',
                                   U'〉', U'》', U'」', U'』', U'】', U'〕', U'〗', U'〙', U'〛', U'’', U'”',
                                   U'ー', U'…', U'‥', U'・', U'ゝ', U'ゞ', U'々', U'％', U'～',
                                   U')', U']', U'}', U',', U'.', U':', U';', U'?', U'!', U'%'};
  return std::find(std::begin(kList), std::end(kList), c) != std::end(kList);
}

bool NoBreakAfter(char32_t c) {
  static const char32_t kList[] = {U'（', U'［', U'｛', U'〈', U'《', U'「', U'『', U'【', U'〔', U'〖',
                                   U'〘', U'〚', U'‘', U'“', U'(', U'[', U'{', U'＄', U'￥'};
  return std::find(std::begin(kList), std::end(kList), c) != std::end(kList);
}

int32_t SizeTwips(const Format& f) { return std::clamp(f.chars.size * 20, 20, kMaxTextSizeTwips); }

int32_t Twips(double px) {
  double v = px * 20;
  return std::isfinite(v) ? static_cast<int32_t>(std::lround(std::clamp(v, -1e8, 1e8))) : 0;
}

struct Item {
  size_t index = 0, units = 1;
  char32_t cp = 0;        // as written
  char32_t shown = 0;     // as drawn
  const Format* f = nullptr;
  TextFont* font = nullptr;
  std::shared_ptr<TextFont> fontRef;
  int32_t size = 240;
  int32_t x = 0, advance = 0;  // from the line's start
  bool space = false;
};

struct Line {
  size_t from = 0, to = 0;     // items
  size_t begin = 0, end = 0;   // text
  bool first = false;          // first line of its paragraph
  bool last = false;           // last line of its paragraph
  const Format* para = nullptr;
  int32_t x0 = 0;              // start before alignment
  int32_t avail = 0;
  int32_t width = 0;           // without hanging spaces
  int32_t full = 0;            // with them, for the text width
};

class Layouter {
 public:
  Layouter(const FormattedText& t, const LayoutParams& p, FontLibrary& lib) : t_(t), p_(p), lib_(lib) {}

  TextLayout Run() {
    const std::u16string& s = t_.Text();
    for (size_t i = 0; i < s.size();) {
      size_t units;
      char32_t cp = CodePointAt(s, i, &units);
      Item it;
      it.index = i;
      it.units = units;
      it.cp = cp;
      it.shown = p_.password && cp != u'\r' ? U'*' : cp;
      it.f = &t_.At(i);
      it.fontRef = FontFor(*it.f);
      it.font = it.fontRef.get();
      it.size = SizeTwips(*it.f);
      it.space = cp == U' ' || cp == U'\t';
      items_.push_back(std::move(it));
      i += units;
    }
    BreakLines();
    return Place();
  }

 private:
  std::shared_ptr<TextFont> FontFor(const Format& f) {
    auto it = fonts_.find(&f);
    if (it != fonts_.end()) return it->second;
    const CharFormat& c = f.chars;
    std::shared_ptr<TextFont> font =
        p_.embedFonts ? lib_.Embedded(c.font, c.bold, c.italic) : lib_.Device(c.font, c.bold, c.italic);
    fonts_[&f] = font;
    return font;
  }

  // The advance of `it` (then followed by `next`, for kerning), the pen at `penAbs`.
  int32_t Advance(Item& it, const Item* next, int32_t penAbs, const ParaFormat& para) {
    if (it.cp == U'\t') {
      // To the next tab stop (measured from the text area's left); past the last stop a
      // tab takes no room. A paragraph without stops has one every 2.7 ems of the tab's
      // own size.
      if (para.tabStops.empty()) {
        int32_t every = std::max(1, it.size * 27 / 10);
        return every - (penAbs % every + every) % every;
      }
      for (int stop : para.tabStops) {
        int32_t at = Twips(stop);
        if (at > penAbs) return at - penAbs;
      }
      return 0;
    }
    if (!it.font || it.cp < 0x20) return 0;
    if (it.font->Embedded() && !it.font->Has(it.shown)) return 0;
    int32_t adv = it.font->Advance(it.shown, it.size) + Twips(it.f->chars.letterSpacing);
    if (next && it.f->chars.kerning && next->font == it.font && next->size == it.size)
      adv += it.font->Kerning(it.shown, next->shown, it.size);
    return adv;
  }

  void BreakLines() {
    const size_t n = items_.size();
    for (size_t k = 0;;) {
      // One paragraph: items [k, e), e at its '\r' or the end. A text that ends with a
      // break has an empty paragraph after it, with the break's format.
      size_t e = k;
      while (e < n && items_[e].cp != U'\r') ++e;
      const Format* para = k < n ? items_[k].f : n > 0 ? items_[n - 1].f : &p_.empty;
      const ParaFormat& pf = para->para;
      bool first = true;
      size_t start = k;
      do {
        Line line;
        line.from = start;
        line.first = first;
        line.para = para;
        line.x0 = Twips(static_cast<double>(pf.leftMargin) + pf.blockIndent + (first ? pf.indent : 0));
        if (pf.bullet) line.x0 += kBulletIndent;
        line.avail = Clamp(int64_t{p_.width} - line.x0 - Twips(pf.rightMargin));
        int64_t x = 0;
        size_t next = e, breakAt = start;
        for (size_t j = start; j < e; ++j) {
          Item& it = items_[j];
          if (j > start) {
            const Item& prev = items_[j - 1];
            if (prev.space || MayBreakBetween(prev.cp, it.cp)) breakAt = j;
          }
          int32_t adv = Advance(it, j + 1 < e ? &items_[j + 1] : nullptr, Clamp(line.x0 + x), pf);
          if (p_.wordWrap && !it.space && j > start && x + adv > line.avail) {
            next = breakAt > start ? breakAt : j;
            break;
          }
          it.x = Clamp(x);
          it.advance = adv;
          x = std::clamp<int64_t>(x + adv, -kMaxCoord, kMaxCoord);
        }
        line.to = next;
        line.last = next >= e;
        Measure(line);
        lines_.push_back(line);
        start = next;
        first = false;
      } while (start < e);
      if (e >= n) break;
      k = e + 1;
    }
  }

  void Measure(Line& line) {
    line.full = 0;
    line.width = 0;
    for (size_t j = line.from; j < line.to; ++j) {
      const Item& it = items_[j];
      line.full = std::max(line.full, it.x + it.advance);
      if (!it.space) line.width = std::max(line.width, it.x + it.advance);
    }
    line.begin = line.from < items_.size() ? items_[line.from].index : t_.Size();
    line.end = line.to < items_.size() ? items_[line.to].index : t_.Size();
  }

  TextLayout Place() {
    TextLayout out;
    int32_t areaWidth = p_.width;
    int32_t widest = 0;
    // The text width counts the spaces a wrapped line ends with, as it counts those of a
    // paragraph's last line.
    for (const Line& l : lines_) widest = std::max(widest, l.full);
    if (p_.fitWidth) {
      areaWidth = 0;
      for (const Line& l : lines_)
        areaWidth = std::max(areaWidth, Clamp(int64_t{l.x0} + (l.last ? l.full : l.width) + Twips(l.para->para.rightMargin)));
    }
    out.textWidth = widest;
    int64_t top = 0;
    for (size_t li = 0; li < lines_.size(); ++li) {
      Line& l = lines_[li];
      const ParaFormat& pf = l.para->para;
      LaidLine laid;
      laid.begin = l.begin;
      laid.end = l.end;
      laid.top = Clamp(top);
      laid.leading = Twips(pf.leading);
      // The line's height: its tallest text, or for an empty line the format of its break.
      const Item* metric = nullptr;
      for (size_t j = l.from; j < l.to; ++j) {
        const Item& it = items_[j];
        if (!it.font) continue;
        laid.ascent = std::max(laid.ascent, it.font->Ascent(it.size));
        laid.descent = std::max(laid.descent, it.font->Descent(it.size));
        metric = &it;
      }
      if (!metric) {
        const Format& f = l.to < items_.size() ? *items_[l.to].f : *l.para;
        if (auto font = FontFor(f)) {
          laid.ascent = font->Ascent(SizeTwips(f));
          laid.descent = font->Descent(SizeTwips(f));
        }
      }
      int32_t avail = p_.fitWidth ? Clamp(int64_t{areaWidth} - l.x0 - Twips(pf.rightMargin)) : l.avail;
      int32_t free = avail - l.width;
      int32_t x = l.x0;
      int32_t gap = 0;
      size_t spaces = 0;
      // A list paragraph is always aligned left.
      const TextAlign align = pf.bullet ? TextAlign::kLeft : pf.align;
      if (align == TextAlign::kRight) x += free;
      else if (align == TextAlign::kCenter) x += free / 2;
      else if (align == TextAlign::kJustify && !l.last && free > 0) {
        size_t lastInk = l.from;
        for (size_t j = l.from; j < l.to; ++j)
          if (!items_[j].space) lastInk = j;
        for (size_t j = l.from; j < lastInk; ++j) spaces += items_[j].cp == U' ';
        if (spaces) gap = free / static_cast<int32_t>(spaces);
      }
      laid.x = x;
      laid.width = l.last ? l.full : l.width;
      // Runs of one font, size and colour.
      int32_t shift = 0;
      for (size_t j = l.from; j < l.to; ++j) {
        const Item& it = items_[j];
        if (it.cp == U'\r') continue;
        bool same = !out.runs.empty() && out.runs.back().line == li && out.runs.back().end == it.index &&
                    out.runs.back().font.get() == it.font && out.runs.back().size == it.size &&
                    out.runs.back().color == it.f->chars.color && out.runs.back().underline == it.f->chars.underline;
        if (!same) {
          LaidRun r;
          r.font = it.fontRef;
          r.size = it.size;
          r.color = it.f->chars.color;
          r.underline = it.f->chars.underline;
          r.line = li;
          r.begin = it.index;
          r.end = it.index;
          out.runs.push_back(std::move(r));
        }
        LaidRun& r = out.runs.back();
        r.glyphs.push_back({it.shown, Clamp(int64_t{x} + it.x + shift), it.advance});
        r.end = it.index + it.units;
        if (gap && it.cp == U' ' && spaces) {
          shift += gap;
          --spaces;
        }
      }
      if (pf.bullet && l.first) {
        TextLayout::Bullet b;
        b.line = li;
        const Format& f = l.from < items_.size() ? *items_[l.from].f : p_.empty;
        b.run.font = FontFor(f);
        b.run.size = SizeTwips(f);
        b.run.color = f.chars.color;
        b.run.line = li;
        b.x = x - kBulletIndent + kBulletAt;
        if (b.run.font) b.run.glyphs.push_back({kBullet, b.x, b.run.font->Advance(kBullet, b.run.size)});
        out.bullets.push_back(std::move(b));
      }
      out.lines.push_back(laid);
      top = std::min<int64_t>(top + laid.Height(), kMaxCoord);
    }
    // The empty line after a final break adds nothing: the text ends with the line
    // above it, leading and all.
    if (out.lines.size() > 1 && lines_.back().from >= items_.size()) top = out.lines.back().top;
    else if (out.lines.size() > 1) top -= out.lines.back().leading;
    out.textHeight = Clamp(top);
    return out;
  }

  const FormattedText& t_;
  const LayoutParams& p_;
  FontLibrary& lib_;
  std::vector<Item> items_;
  std::vector<Line> lines_;
  std::map<const Format*, std::shared_ptr<TextFont>> fonts_;
};

}  // namespace

bool MayBreakBetween(char32_t prev, char32_t next) {
  if (!IsCjk(prev) && !IsCjk(next)) return false;
  return !NoBreakBefore(next) && !NoBreakAfter(prev);
}

TextLayout LayoutText(const FormattedText& text, const LayoutParams& params, FontLibrary& fonts) {
  Layouter l(text, params, fonts);
  return l.Run();
}

TextExtent MeasureText(FontLibrary& fonts, const Format& format, std::u16string_view text, bool embedFonts,
                       int32_t wrapWidth) {
  FormattedText t;
  t.Append(text, format);
  LayoutParams p;
  p.width = wrapWidth > 0 ? wrapWidth : INT32_MAX / 2;
  p.wordWrap = wrapWidth > 0;
  p.embedFonts = embedFonts;
  p.empty = format;
  TextLayout l = LayoutText(t, p, fonts);
  TextExtent e;
  e.width = l.textWidth;
  e.height = l.textHeight;
  e.ascent = l.lines.front().ascent;
  e.descent = l.lines.front().descent;
  e.fieldWidth = e.width + 2 * kTextGutter;
  e.fieldHeight = e.height + 2 * kTextGutter;
  return e;
}

}  // namespace lumadex::swf
