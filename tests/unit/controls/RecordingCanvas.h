#pragma once
// A canvas that records what a frame does, with a fixed text measure: every byte is
// 10 pixels wide (12 in bold, so a wrong font state shows in the positions) and the
// text is 15 pixels high.
#include <functional>
#include <stdexcept>
#include <string>
#include <vector>

#include "controls/core/CRPanelCore.h"

namespace lumadex::controls::testing {

struct Op {
  enum Kind { Text, Fill, Stretch, Copy, FillPanel, Present, Resize } kind = Text;
  int x = 0, y = 0;
  TRect rect{};
  TColor color = 0;
  std::uint8_t style = 0;
  std::string text;
};

class RecordingCanvas : public ICRPanelCanvas {
 public:
  std::vector<Op> ops;
  std::uint8_t style = 0;
  TColor color = 0;
  int textHeight = 15;
  std::function<void()> onTextOut;  // runs inside TextOutAt, after recording

  void SetFontStyle(std::uint8_t s) override { style = s; }
  void SetFontColor(TColor c) override { color = c; }
  void TextOutAt(int x, int y, std::string_view text) override {
    Add(Op::Text, x, y, {}, color).text = text;
    if (onTextOut) onTextOut();
  }
  int TextWidth(std::string_view text) override {
    return static_cast<int>(text.size()) * ((style & fsBold) ? 12 : 10);
  }
  int TextHeight(std::string_view) override { return textHeight; }
  void ResizeBuffer(int w, int h) override { Add(Op::Resize, w, h); }
  void FillRect(const TRect& r, TColor c) override { Add(Op::Fill, 0, 0, r, c); }
  void StretchGlyph(const TRect& r) override { Add(Op::Stretch, 0, 0, r); }
  void CopyGlyph(int x, int y) override { Add(Op::Copy, x, y); }
  void FillPanel(const TRect& r, TColor c) override { Add(Op::FillPanel, 0, 0, r, c); }
  void Present(int w, int h) override { Add(Op::Present, w, h); }

  std::vector<Op> Only(Op::Kind kind) const {
    std::vector<Op> r;
    for (const auto& op : ops)
      if (op.kind == kind) r.push_back(op);
    return r;
  }

 private:
  Op& Add(Op::Kind kind, int x, int y, TRect rect = {}, TColor c = 0) {
    Op op;
    op.kind = kind;
    op.x = x;
    op.y = y;
    op.rect = rect;
    op.color = c;
    op.style = style;
    return ops.emplace_back(std::move(op));
  }
};

}  // namespace lumadex::controls::testing
