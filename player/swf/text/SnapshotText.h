#pragma once
// The characters of a clip's static texts as TextSnapshot reads them: one piece per static
// text (in the order the clip holds them), counted in UTF-16 units, each with the flags
// of its selected characters. Reading a range may put a line end between two pieces;
// searching never sees one.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace lumadex::swf {

struct SnapshotPiece {
  std::u16string text;
  const std::vector<bool>* selected = nullptr;  // per unit; null or short: not selected
};

class SnapshotText {
 public:
  explicit SnapshotText(std::vector<SnapshotPiece> pieces);

  int32_t Count() const { return count_; }
  // Units from `start` up to `end`: start is moved into the text (its last unit at most)
  // and the range always holds at least one unit. With lineEndings, a "\n" comes before
  // each piece that begins inside the range.
  std::u16string Range(int32_t start, int32_t end, bool lineEndings) const;
  // The first place at or after `start` where `needle` begins, or -1 (also for a
  // negative start and an empty needle). Case-insensitive search folds letters.
  int32_t Find(int32_t start, std::u16string_view needle, bool caseSensitive) const;
  // The selected units, in order; with lineEndings a "\n" between pieces that give some.
  std::u16string Selected(bool lineEndings) const;
  // Whether a unit in [start, end) is selected.
  bool AnySelected(int32_t start, int32_t end) const;
  // Which piece holds unit `index`, and where in it; false past the end.
  bool Locate(int32_t index, size_t& piece, size_t& offset) const;

 private:
  static bool IsSelected(const SnapshotPiece& p, size_t i) {
    return p.selected && i < p.selected->size() && (*p.selected)[i];
  }
  std::vector<SnapshotPiece> pieces_;
  int32_t count_ = 0;
};

}  // namespace lumadex::swf
