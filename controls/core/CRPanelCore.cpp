#include "controls/core/CRPanelCore.h"

#include <algorithm>
#include <utility>

namespace lumadex::controls {

TCRPanelCore::TCRPanelCore(ICRPanelCanvas& canvas) : FCanvas(canvas) {
  FMarkup.FCurrentColor = FFontColor;
  ResetLayout();
  ResizeBuffer();
}

void TCRPanelCore::SetStrings(std::vector<std::string> lines) {
  FLines = std::move(lines);
  ResetLayout();
  Paint();
}

void TCRPanelCore::StringsChanged() { ResetLayout(); }

void TCRPanelCore::SetActive(bool value) {
  FActiveOn = value;
  ResetLayout();
  Paint();
}

void TCRPanelCore::SetGlyph(int width, int height) {
  GlyphChanged(width, height);
  if (!FActiveOn) Paint();
}

void TCRPanelCore::GlyphChanged(int width, int height) {
  FGlyphWidth = width;
  FGlyphHeight = height;
  ResetLayout();
  Paint();
}

void TCRPanelCore::SetDrawGlyph(bool value) {
  FGlyphOn = value;
  if (!FActiveOn) Paint();
}

void TCRPanelCore::SetGlyphDrawType(TGlyphDrawType value) {
  FGlyphMode = value;
  if (!FActiveOn) Paint();
}

void TCRPanelCore::SizeChanged(int width, int height) {
  FWidth = std::max(0, width);
  FHeight = std::max(0, height);
  if (FPainting) {
    // The bitmap is in use by the frame under way; rebuild it when that frame ends.
    FPendingSize = true;
    return;
  }
  FPendingSize = false;
  ResizeBuffer();
  ResetLayout();
  Paint();
}

void TCRPanelCore::ApplyPendingSize() {
  FPendingSize = false;
  ResizeBuffer();
  ResetLayout();
  Paint();
}

void TCRPanelCore::FontChanged(TColor fontColor, std::uint8_t fontStyle) {
  FFontColor = fontColor;
  FFontStyle = fontStyle;
  ResetLayout();
}

void TCRPanelCore::ColorChanged(TColor color) {
  FColor = color;
  ResetLayout();
}

void TCRPanelCore::TimerTick() {
  if (FPainting) return;
  if (FPendingSize) ApplyPendingSize();  // a size change left waiting by a failed frame
  FPainting = true;
  try {
    Paint();
  } catch (...) {
    FPainting = false;  // a failed frame must never stop the ticks
    throw;
  }
  FPainting = false;
  if (FPendingSize) ApplyPendingSize();
}

void TCRPanelCore::ResizeBuffer() {
  FBufferWidth = FWidth;
  FBufferHeight = FHeight;
  FCanvas.ResizeBuffer(FBufferWidth, FBufferHeight);
}

void TCRPanelCore::ResetLayout() {
  // Assigning the panel's Font to the drawing font: style and colour come back.
  FMarkup.Style = FFontStyle;
  FCanvas.SetFontStyle(FFontStyle);
  FCanvas.SetFontColor(FFontColor);
  // A canvas never reports a negative height; if one did, the pitch stays positive.
  FScroll.FLineHeight = std::max(0, FCanvas.TextHeight("W")) + 5;
  FScroll.FLinesToDraw = FBufferHeight / (FScroll.FLineHeight + 3) + 5;
  FScroll.FFirstLine = 0;
  FScroll.FTopY = FBufferHeight;  // the first line starts just below the bottom edge
  FMarkup.FCurrentColor = FFontColor;
}

TColor TCRPanelCore::GradientColor(TColor begin, TColor end, int steps, int index) {
  if (steps < 1) steps = 1;
  const int idx = index & 0xFF;
  const int b[3] = {RedOf(begin), GreenOf(begin), BlueOf(begin)};
  const int e[3] = {RedOf(end), GreenOf(end), BlueOf(end)};
  std::uint8_t ch[3];
  for (int c = 0; c < 3; ++c) {
    const int d = (e[c] - b[c]) / steps;  // truncated toward zero
    ch[c] = static_cast<std::uint8_t>((b[c] + d * idx) & 0xFF);
  }
  return MakeColor(ch[0], ch[1], ch[2]);
}

bool TCRPanelCore::TileDraw(ICRPanelCanvas& canvas, int glyphWidth, int glyphHeight,
                            const TRect& rect) {
  if (glyphWidth <= 0 || glyphHeight <= 0) return false;
  for (int y = rect.Top; y < rect.Bottom; y += glyphHeight)
    for (int x = rect.Left; x < rect.Right; x += glyphWidth) canvas.CopyGlyph(x, y);
  return true;
}

void TCRPanelCore::DrawBackground(const TRect& client) {
  if (!FGlyphOn) {
    FCanvas.FillRect(client, FColor);
  } else if (FGlyphMode == dgStrech) {
    FCanvas.StretchGlyph(client);
  } else if (!TileDraw(FCanvas, FGlyphWidth, FGlyphHeight, client)) {
    // Tiling an empty glyph has no step. The plain colour keeps the text of earlier
    // frames from smearing, since the bitmap is not cleared before a glyph.
    FCanvas.FillRect(client, FColor);
  }
}

void TCRPanelCore::DrawLines() {
  const int count = static_cast<int>(std::min<size_t>(FLines.size(), 0x7FFFFFFF));
  const TMarkupContext context{FFontColor, FGradientOn};
  const int q = FScroll.FTopY / FScroll.FLineHeight;  // truncated toward zero
  for (int i = 0; i <= FScroll.FLinesToDraw; ++i) {
    const int index = FScroll.FFirstLine + i;
    if (index >= count) break;
    const std::string& line = FLines[static_cast<size_t>(index)];
    const int x = StartPosition(line, FAlignment, FBufferWidth, FCanvas);
    const int y = i * FScroll.FLineHeight + FScroll.FTopY;
    const TColor gradient = GradientColor(FGradFrom, FGradTo, FScroll.FLinesToDraw, q + i);
    DrawMarkupLine(line, x, y, gradient, FMarkup, context, FCanvas);
  }
}

void TCRPanelCore::Advance() {
  --FScroll.FTopY;
  if (FScroll.FTopY < -FScroll.FLineHeight) {
    ++FScroll.FFirstLine;
    FScroll.FTopY = 0;
    if (FScroll.FFirstLine >= static_cast<long long>(FLines.size())) {
      FScroll.FFirstLine = 0;
      FScroll.FTopY = FBufferHeight;
    }
  }
}

void TCRPanelCore::Paint() {
  const TRect client{0, 0, FWidth, FHeight};
  if (FLines.empty() || !FActiveOn) {
    FCanvas.FillPanel(client, FColor);
    return;
  }
  DrawBackground(client);
  DrawLines();
  FCanvas.Present(FWidth, FHeight);
  Advance();
}

}  // namespace lumadex::controls
