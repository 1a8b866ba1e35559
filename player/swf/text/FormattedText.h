#pragma once
// A field's text with a complete format for every character. Paragraphs end with '\r'
// (the last may end with the text); all characters of a paragraph share the paragraph
// attributes of its first character, which every change keeps true.
#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "player/swf/text/TextFormat.h"

namespace lumadex::swf {

class FormattedText {
 public:
  const std::u16string& Text() const { return text_; }
  size_t Size() const { return text_.size(); }
  bool Empty() const { return text_.empty(); }
  const Format& At(size_t i) const { return table_[ids_[i]]; }

  void Clear();
  // Replaces [begin, end) (clamped to the text) by `s`, every new character in `f`.
  void Replace(size_t begin, size_t end, std::u16string_view s, const Format& f);
  void Append(std::u16string_view s, const Format& f) { Replace(text_.size(), text_.size(), s, f); }
  // Character attributes change over [begin, end); paragraph attributes over every
  // paragraph that range touches.
  void SetFormat(size_t begin, size_t end, const TextFormat& tf);
  // The attributes shared by every character of [begin, end), paragraph attributes by
  // every paragraph it touches; nothing set for an empty text or range.
  TextFormat GetFormat(size_t begin, size_t end) const;

  // Where the paragraph holding `i` starts, and where it ends (its '\r', or the end).
  size_t ParagraphStart(size_t i) const;
  size_t ParagraphEnd(size_t i) const;
  // Runs of one format from `i`: the index past the run.
  size_t RunEnd(size_t i) const;

 private:
  uint32_t Intern(const Format& f);
  // Gives the characters from `begin` to the end of the paragraph holding `end` the
  // attributes of their paragraph's first character (the rest were right already);
  // drops unused formats now and then.
  void Normalize(size_t begin, size_t end);
  std::u16string text_;
  std::vector<uint32_t> ids_;   // per character, into table_
  std::vector<Format> table_;   // formats in use (and some that were)
  uint32_t last_ = 0;           // the format interned last: most text comes in runs
  size_t compactAt_ = 64;       // table size that triggers the next compaction
};

}  // namespace lumadex::swf
