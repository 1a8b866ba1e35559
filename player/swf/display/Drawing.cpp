#include "player/swf/display/Drawing.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace lumadex::swf {

namespace {
// Styles one clip may define; beyond this a script's further styles draw nothing new.
constexpr size_t kMaxStyles = 1u << 16;
// Edges one clip may hold (some 30 MB), so that a script drawing on and on without
// clearing cannot take the machine's memory: further edges only move the pen.
constexpr size_t kMaxEdges = 1u << 20;
}  // namespace

void Drawing::Changed() {
  ++revision_;
  picture_.reset();
}

void Drawing::CloseFillRun() {
  if (!fill_ || fillEdges_.empty()) {
    fillEdges_.clear();
    return;
  }
  if (penX_ != fillStartX_ || penY_ != fillStartY_) {
    Edge e;
    e.x0 = penX_;
    e.y0 = penY_;
    e.x1 = fillStartX_;
    e.y1 = fillStartY_;
    fillEdges_.push_back(e);
  }
  ShapePath p;
  p.fill1 = fill_;
  p.edges = std::move(fillEdges_);
  fillEdges_.clear();
  paths_.push_back(std::move(p));
}

void Drawing::EndLineRun() {
  if (lineEdges_.empty()) return;
  ShapePath p;
  p.line = line_;
  p.edges = std::move(lineEdges_);
  lineEdges_.clear();
  paths_.push_back(std::move(p));
}

void Drawing::BeginFill(std::optional<FillStyle> fill) {
  EndFill();
  if (!fill || fills_.size() >= kMaxStyles) return;
  fills_.push_back(std::move(*fill));
  fill_ = static_cast<uint32_t>(fills_.size());
  fillStartX_ = penX_;
  fillStartY_ = penY_;
}

void Drawing::EndFill() {
  if (!fill_) return;
  // The outline closes with an edge of the fill alone: no line is drawn along it.
  CloseFillRun();
  fill_ = 0;
  Changed();
}

void Drawing::SetLineStyle(std::optional<LineStyle> line) {
  EndLineRun();
  if (!line || lines_.size() >= kMaxStyles) {
    line_ = 0;
    return;
  }
  lines_.push_back(std::move(*line));
  line_ = static_cast<uint32_t>(lines_.size());
}

bool Drawing::SetLineFill(const FillStyle& fill) {
  if (!line_) return false;
  LineStyle& l = lines_[line_ - 1];
  l.hasFill = true;
  l.fill = fill;
  Changed();
  return true;
}

void Drawing::MoveTo(int32_t x, int32_t y) {
  CloseFillRun();
  EndLineRun();
  penX_ = fillStartX_ = x;
  penY_ = fillStartY_ = y;
  Changed();
}

void Drawing::AddEdge(const Edge& e) {
  if (edges_ < kMaxEdges) {
    if (fill_) fillEdges_.push_back(e);
    if (line_) lineEdges_.push_back(e);
    edges_ += (fill_ ? 1 : 0) + (line_ ? 1 : 0);
  }
  penX_ = e.x1;
  penY_ = e.y1;
  Changed();
}

void Drawing::LineTo(int32_t x, int32_t y) {
  Edge e;
  e.x0 = penX_;
  e.y0 = penY_;
  e.x1 = x;
  e.y1 = y;
  AddEdge(e);
}

void Drawing::CurveTo(int32_t cx, int32_t cy, int32_t x, int32_t y) {
  Edge e;
  e.x0 = penX_;
  e.y0 = penY_;
  e.cx = cx;
  e.cy = cy;
  e.x1 = x;
  e.y1 = y;
  e.curve = true;
  AddEdge(e);
}

void Drawing::Clear() {
  fills_.clear();
  lines_.clear();
  paths_.clear();
  fillEdges_.clear();
  lineEdges_.clear();
  fill_ = line_ = 0;
  edges_ = 0;
  penX_ = penY_ = fillStartX_ = fillStartY_ = 0;
  Changed();
}

std::shared_ptr<const Shape> Drawing::Picture() const {
  if (picture_) return picture_;
  auto s = std::make_shared<Shape>();
  s->fills = fills_;
  s->lines = lines_;
  s->paths = paths_;
  // An open fill shows closed; the lines since the last move show as drawn.
  if (fill_ && !fillEdges_.empty()) {
    ShapePath p;
    p.fill1 = fill_;
    p.edges = fillEdges_;
    if (penX_ != fillStartX_ || penY_ != fillStartY_) {
      Edge e;
      e.x0 = penX_;
      e.y0 = penY_;
      e.x1 = fillStartX_;
      e.y1 = fillStartY_;
      p.edges.push_back(e);
    }
    s->paths.push_back(std::move(p));
  }
  if (line_ && !lineEdges_.empty()) {
    ShapePath p;
    p.line = line_;
    p.edges = lineEdges_;
    s->paths.push_back(std::move(p));
  }
  double x0 = std::numeric_limits<double>::max(), y0 = x0, x1 = -x0, y1 = -x0;
  auto add = [&](double x, double y) {
    x0 = std::min(x0, x);
    y0 = std::min(y0, y);
    x1 = std::max(x1, x);
    y1 = std::max(y1, y);
  };
  // The bounds take in half of each line's width, as a movie's own shapes give them.
  for (const auto& p : s->paths) {
    const double half = p.line ? s->lines[p.line - 1].width / 2.0 : 0;
    auto grow = [&](double x, double y) {
      add(x - half, y - half);
      add(x + half, y + half);
    };
    for (const auto& e : p.edges) {
      grow(e.x0, e.y0);
      grow(e.x1, e.y1);
      if (e.curve) grow(e.cx, e.cy);
    }
  }
  if (x0 <= x1) {
    s->bounds.xmin = static_cast<int32_t>(std::floor(x0));
    s->bounds.ymin = static_cast<int32_t>(std::floor(y0));
    s->bounds.xmax = static_cast<int32_t>(std::ceil(x1));
    s->bounds.ymax = static_cast<int32_t>(std::ceil(y1));
  }
  picture_ = std::move(s);
  return picture_;
}

}  // namespace lumadex::swf
