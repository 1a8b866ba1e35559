/*
 * Treats several text pieces as one run of characters and answers range, search and selection
 * questions about it. The total is counted once at construction, and the queries walk the pieces
 * in order, turning a position in the whole text into a piece and an offset. The pieces only point
 * at their selection flags, so those vectors must outlive this object.
 */
#include "player/swf/text/SnapshotText.h"

#include <algorithm>

namespace lumadex::swf {

namespace {

// Letters compare without case in ASCII and Latin-1 (the multiplication and division signs
// are not letters).
char16_t Fold(char16_t c) {
  if (c >= 'A' && c <= 'Z') return static_cast<char16_t>(c + 32);
  // 0xDF lies outside the range because it has no capital 32 below it; 0xC9 becomes 0xE9.
  if (c >= 0xC0 && c <= 0xDE && c != 0xD7) return static_cast<char16_t>(c + 32);
  return c;
}

}  // namespace

SnapshotText::SnapshotText(std::vector<SnapshotPiece> pieces) : pieces_(std::move(pieces)) {
  size_t n = 0;
  for (const auto& p : pieces_) n += p.text.size();
  count_ = static_cast<int32_t>(std::min<size_t>(n, INT32_MAX));
}

std::u16string SnapshotText::Range(int32_t start, int32_t end, bool lineEndings) const {
  std::u16string out;
  if (count_ == 0) return out;
  // The early return keeps the clamp bounds ordered, since count_ - 1 is at least 0 here. With 5
  // units, a start of 9 and an end of 2 become 4 and 5, giving the last unit.
  start = std::clamp(start, 0, count_ - 1);
  end = std::clamp(end, start + 1, count_);
  int32_t pos = 0;
  for (const auto& p : pieces_) {
    const auto len = static_cast<int32_t>(p.text.size());
    if (pos >= end) break;
    if (pos + len > start) {
      if (lineEndings && pos > start) out += u'\n';
      const int32_t from = std::max(start - pos, 0), to = std::min(end - pos, len);
      out.append(p.text, static_cast<size_t>(from), static_cast<size_t>(to - from));
    }
    pos += len;
  }
  return out;
}

int32_t SnapshotText::Find(int32_t start, std::u16string_view needle, bool caseSensitive) const {
  // A start equal to the count passes, but the search then covers nothing and gives -1.
  if (start < 0 || needle.empty() || start > count_) return -1;
  std::u16string all;
  all.reserve(static_cast<size_t>(count_));
  for (const auto& p : pieces_) all += p.text;
  auto eq = [caseSensitive](char16_t a, char16_t b) { return caseSensitive ? a == b : Fold(a) == Fold(b); };
  auto it = std::search(all.begin() + start, all.end(), needle.begin(), needle.end(), eq);
  return it == all.end() ? -1 : static_cast<int32_t>(it - all.begin());
}

std::u16string SnapshotText::Selected(bool lineEndings) const {
  std::u16string out;
  for (const auto& p : pieces_) {
    bool first = true;
    for (size_t i = 0; i < p.text.size(); ++i) {
      if (!IsSelected(p, i)) continue;
      if (first && lineEndings && !out.empty()) out += u'\n';
      first = false;
      out += p.text[i];
    }
  }
  return out;
}

bool SnapshotText::AnySelected(int32_t start, int32_t end) const {
  start = std::max(start, 0);
  end = std::min(end, count_);
  size_t piece = 0, offset = 0;
  for (int32_t i = start; i < end; ++i)
    if (Locate(i, piece, offset) && IsSelected(pieces_[piece], offset)) return true;
  return false;
}

bool SnapshotText::Locate(int32_t index, size_t& piece, size_t& offset) const {
  if (index < 0) return false;
  auto rest = static_cast<size_t>(index);
  for (size_t k = 0; k < pieces_.size(); ++k) {
    // Empty pieces are stepped over, as rest is never below 0: with lengths 3, 0 and 2, index 3
    // lands in the third piece at offset 0.
    if (rest < pieces_[k].text.size()) {
      piece = k, offset = rest;
      return true;
    }
    rest -= pieces_[k].text.size();
  }
  return false;
}

}  // namespace lumadex::swf
