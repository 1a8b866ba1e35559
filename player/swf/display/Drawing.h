#pragma once
// What a script draws into a movie clip (moveTo, lineTo, beginFill, lineStyle, ...): a
// shape built edge by edge, shown below the clip's children. Fills are closed back to
// where they started when they end (or when the picture is taken while one is open);
// lines are stroked as drawn.
#include <cstdint>
#include <memory>
#include <optional>
#include <vector>

#include "player/swf/model/Movie.h"

namespace lumadex::swf {

class Drawing {
 public:
  // Ends the open fill and starts `fill`, or none.
  void BeginFill(std::optional<FillStyle> fill);
  void EndFill();
  // Lines drawn from now on use `line`, or none.
  void SetLineStyle(std::optional<LineStyle> line);
  // Gives the current line style a fill (a gradient) instead of its colour; false
  // without a line style.
  bool SetLineFill(const FillStyle& fill);
  // Coordinates in twips.
  void MoveTo(int32_t x, int32_t y);
  void LineTo(int32_t x, int32_t y);
  void CurveTo(int32_t cx, int32_t cy, int32_t x, int32_t y);
  void Clear();

  bool Empty() const { return paths_.empty() && fillEdges_.empty() && lineEdges_.empty(); }
  // The picture so far; the same object until the drawing changes.
  std::shared_ptr<const Shape> Picture() const;
  // Changes with every edit that alters the picture.
  uint64_t Revision() const { return revision_; }

 private:
  void AddEdge(const Edge& e);
  void CloseFillRun();   // closes and keeps the open fill's current outline
  void EndLineRun();     // keeps the lines drawn since the last move or style change
  void Changed();

  std::vector<FillStyle> fills_;
  std::vector<LineStyle> lines_;
  std::vector<ShapePath> paths_;
  uint32_t fill_ = 0, line_ = 0;          // 1-based current styles; 0: none
  int32_t penX_ = 0, penY_ = 0;
  int32_t fillStartX_ = 0, fillStartY_ = 0;
  std::vector<Edge> fillEdges_, lineEdges_;
  size_t edges_ = 0;                      // edges kept, open runs included
  uint64_t revision_ = 1;
  mutable std::shared_ptr<const Shape> picture_;
};

}  // namespace lumadex::swf
