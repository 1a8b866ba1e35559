/*
 * Edits text in which each character carries an index into a table of distinct formats. A change
 * interns the formats it needs, rewrites the text or the indices over its range, then ends in
 * Normalize, which makes each touched paragraph follow its first character again and now and then
 * renumbers the table. The text and the index array have to stay the same length, and an index
 * taken before Normalize may mean another format after it.
 */
#include "player/swf/text/FormattedText.h"

#include <algorithm>

namespace lumadex::swf {

namespace {

constexpr size_t kTableSlack = 64;  // unused formats kept before the table is compacted

}  // namespace

void FormattedText::Clear() {
  text_.clear();
  ids_.clear();
  table_.clear();
  last_ = 0;
  compactAt_ = kTableSlack;
}

// Equal formats share one index, which lets RunEnd compare indices alone. Adding an entry may move
// the table, so callers copy a Format out of it before changing and interning it.
uint32_t FormattedText::Intern(const Format& f) {
  if (last_ < table_.size() && table_[last_] == f) return last_;
  for (size_t i = table_.size(); i-- > 0;)
    if (table_[i] == f) return last_ = static_cast<uint32_t>(i);
  table_.push_back(f);
  return last_ = static_cast<uint32_t>(table_.size() - 1);
}

size_t FormattedText::ParagraphStart(size_t i) const {
  i = std::min(i, text_.size());
  while (i > 0 && text_[i - 1] != u'\r') --i;
  return i;
}

size_t FormattedText::ParagraphEnd(size_t i) const {
  while (i < text_.size() && text_[i] != u'\r') ++i;
  return i;
}

size_t FormattedText::RunEnd(size_t i) const {
  size_t j = i + 1;
  while (j < ids_.size() && ids_[j] == ids_[i]) ++j;
  return j;
}

void FormattedText::Replace(size_t begin, size_t end, std::u16string_view s, const Format& f) {
  begin = std::min(begin, text_.size());
  end = std::clamp(end, begin, text_.size());
  uint32_t id = Intern(f);
  text_.replace(begin, end - begin, s);
  ids_.erase(ids_.begin() + static_cast<ptrdiff_t>(begin), ids_.begin() + static_cast<ptrdiff_t>(end));
  ids_.insert(ids_.begin() + static_cast<ptrdiff_t>(begin), s.size(), id);
  Normalize(begin, begin + s.size());
}

void FormattedText::SetFormat(size_t begin, size_t end, const TextFormat& tf) {
  begin = std::min(begin, text_.size());
  end = std::clamp(end, begin, text_.size());
  if (begin == end) return;
  // Paragraph attributes go to the first character of each paragraph touched; Normalize
  // spreads them.
  TextFormat para;
  para.align = tf.align;
  para.leftMargin = tf.leftMargin;
  para.rightMargin = tf.rightMargin;
  para.indent = tf.indent;
  para.blockIndent = tf.blockIndent;
  para.leading = tf.leading;
  para.bullet = tf.bullet;
  para.tabStops = tf.tabStops;
  TextFormat chars = tf;
  chars.align.reset();
  chars.leftMargin.reset();
  chars.rightMargin.reset();
  chars.indent.reset();
  chars.blockIndent.reset();
  chars.leading.reset();
  chars.bullet.reset();
  chars.tabStops.reset();
  // Characters of one format become characters of one new format.
  uint32_t from = UINT32_MAX, to = 0;
  for (size_t i = begin; i < end; ++i) {
    if (ids_[i] != from) {
      from = ids_[i];
      Format f = table_[from];
      chars.ApplyTo(f);
      to = Intern(f);
    }
    ids_[i] = to;
  }
  if (!para.Empty()) {
    for (size_t p = ParagraphStart(begin); p < end;) {
      Format f = table_[ids_[p]];
      para.ApplyTo(f);
      ids_[p] = Intern(f);
      p = ParagraphEnd(p) + 1;
    }
  }
  // A paragraph change was put on the paragraph's first character, which may lie before `begin`,
  // so the spreading has to start there.
  Normalize(para.Empty() ? begin : ParagraphStart(begin), end);
}

TextFormat FormattedText::GetFormat(size_t begin, size_t end) const {
  begin = std::min(begin, text_.size());
  end = std::clamp(end, begin, text_.size());
  if (begin == end) return {};
  TextFormat t = TextFormat::From(At(begin));
  // A run may reach past `end`; that does no harm, since each run is read at a character inside
  // the range.
  for (size_t i = begin; i < end; i = RunEnd(i)) t.Intersect(At(i));
  return t;
}

void FormattedText::Normalize(size_t begin, size_t end) {
  if (text_.empty()) return;
  // `end` itself counts: deleting the break in "a\rb" calls this with 1 and 1, and "b", now in the
  // paragraph of "a", takes its attributes.
  for (size_t p = ParagraphStart(begin); p < text_.size() && p <= end;) {
    size_t e = ParagraphEnd(p);
    size_t last = std::min(e, text_.size() - 1);
    const ParaFormat para = table_[ids_[p]].para;
    uint32_t from = UINT32_MAX, to = 0;
    // What lies before `begin` in its paragraph was right before the change.
    for (size_t i = std::max(p + 1, begin); i <= last; ++i) {
      if (ids_[i] == from) {
        ids_[i] = to;
        continue;
      }
      if (table_[ids_[i]].para == para) continue;
      from = ids_[i];
      Format f = table_[from];
      f.para = para;
      ids_[i] = to = Intern(f);
    }
    p = e + 1;
  }
  if (table_.size() <= compactAt_) return;
  // Compact: keep only the formats in use; the next compaction waits until as many
  // again have been made.
  std::vector<uint32_t> map(table_.size(), UINT32_MAX);
  std::vector<Format> kept;
  // New numbers are given in order of first use, so indices 5, 2, 5 become 0, 1, 0.
  for (uint32_t& id : ids_) {
    if (map[id] == UINT32_MAX) {
      map[id] = static_cast<uint32_t>(kept.size());
      kept.push_back(table_[id]);
    }
    id = map[id];
  }
  table_ = std::move(kept);
  last_ = 0;
  // With 10 formats kept the next compaction comes above 64 entries, with 100 above 200.
  compactAt_ = std::max(kTableSlack, table_.size() * 2);
}

}  // namespace lumadex::swf
