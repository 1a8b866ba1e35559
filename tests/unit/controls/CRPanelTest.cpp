/*
 * Checks the scrolling text panel by the drawing operations it sends to a RecordingCanvas.
 * Activation puts the text below the bottom edge and draws the first frame; each tick draws
 * another and then moves the position on. Scroll() therefore tells where the next frame will draw,
 * not where the last one did. Markup state is carried from frame to frame too, until a restart
 * resets it.
 */
#include <gtest/gtest.h>

#include <stdexcept>

#include "RecordingCanvas.h"
#include "controls/core/CRPanelCore.h"

using namespace lumadex::controls;
using lumadex::controls::testing::Op;
using lumadex::controls::testing::RecordingCanvas;

namespace {

constexpr TColor kYellow = 0x0000FFFF;

// A panel of the given size with the ticker's look: black, yellow text 15 high, so
// the row pitch is 20.
struct Panel {
  RecordingCanvas canvas;
  // Takes the canvas declared above it; members are built in the order of declaration, so the two
  // must not be swapped.
  TCRPanelCore core{canvas};

  Panel(int w, int h, std::vector<std::string> lines) {
    core.FontChanged(kYellow, 0);
    core.SizeChanged(w, h);
    core.SetStrings(std::move(lines));
    // Drops what the set-up calls recorded, so a test's log starts empty.
    canvas.ops.clear();
  }
  void Activate() {
    canvas.ops.clear();
    core.SetActive(true);  // draws the first frame
  }
  // The text ops of the next frame.
  std::vector<Op> Frame() {
    canvas.ops.clear();
    core.TimerTick();
    return canvas.Only(Op::Text);
  }
};

}  // namespace

TEST(CRPanelLayout, ResetLayoutMeasuresAndStartsBelowTheBottom) {
  struct Case { int height, textHeight, lineHeight, linesToDraw; };
  // The row pitch is the text height plus 5. The expected counts fit the panel height divided by
  // the pitch plus 3, rounded down, plus 5: 412 / 23 gives 17, so 22, and 1000 / 23 gives 43, so
  // 48. A panel without height still gets 5.
  const Case cases[] = {
      {412, 15, 20, 22}, {1000, 15, 20, 48}, {25, 14, 19, 6}, {0, 15, 20, 5},
  };
  for (const auto& c : cases) {
    RecordingCanvas canvas;
    canvas.textHeight = c.textHeight;
    TCRPanelCore core(canvas);
    core.SizeChanged(472, c.height);
    EXPECT_EQ(core.Scroll().FLineHeight, c.lineHeight) << c.height;
    EXPECT_EQ(core.Scroll().FLinesToDraw, c.linesToDraw) << c.height;
    EXPECT_EQ(core.Scroll().FTopY, c.height);
    EXPECT_EQ(core.Scroll().FFirstLine, 0);
  }
}

TEST(CRPanelLayout, ConstructionDefaults) {
  RecordingCanvas canvas;
  TCRPanelCore core(canvas);
  EXPECT_FALSE(core.Active());
  EXPECT_EQ(core.Color(), 0x000000u);
  EXPECT_EQ(core.BeginColor(), 0x00FF7171u);
  EXPECT_EQ(core.EndColor(), 0x0080FFFFu);
  EXPECT_FALSE(core.UseGradient());
  EXPECT_FALSE(core.DrawGlyph());
  EXPECT_EQ(core.GlyphDrawType(), dgStrech);
  EXPECT_EQ(core.Alignment(), taCenter);
  EXPECT_EQ(core.Scroll().FTopY, 0);
  EXPECT_EQ(core.Scroll().FLinesToDraw, 5);
}

TEST(CRPanelPaint, InactiveOrEmptyShowsOnlyTheColour) {
  for (bool active : {false, true}) {
    // The first round is inactive with a line, the second active without lines, so either
    // condition alone holds back text and glyph.
    Panel p(100, 60, active ? std::vector<std::string>{} : std::vector<std::string>{"x"});
    p.core.ColorChanged(0x112233);
    p.core.SetGlyph(8, 8);
    p.core.SetDrawGlyph(true);
    p.core.SetActive(active);
    p.canvas.ops.clear();
    const TCRScroll before = p.core.Scroll();
    p.core.Paint();
    ASSERT_EQ(p.canvas.ops.size(), 1u);
    EXPECT_EQ(p.canvas.ops[0].kind, Op::FillPanel);
    EXPECT_EQ(p.canvas.ops[0].rect, (TRect{0, 0, 100, 60}));
    EXPECT_EQ(p.canvas.ops[0].color, 0x112233u);
    // Painting the plain colour must not move the scroll on.
    EXPECT_EQ(p.core.Scroll().FTopY, before.FTopY);
  }
}

TEST(CRPanelPaint, FrameIsBackgroundLinesThenOnePresent) {
  Panel p(100, 60, {"ab", "cd"});
  p.Activate();
  const auto& ops = p.canvas.ops;
  ASSERT_EQ(ops.size(), 4u);
  EXPECT_EQ(ops[0].kind, Op::Fill);
  EXPECT_EQ(ops[0].rect, (TRect{0, 0, 100, 60}));
  EXPECT_EQ(ops[0].color, 0x000000u);
  EXPECT_EQ(ops[1].text, "ab");
  EXPECT_EQ(ops[1].x, 40);  // centred: 50 - 10
  EXPECT_EQ(ops[1].y, 60);
  EXPECT_EQ(ops[1].color, kYellow);
  EXPECT_EQ(ops[2].text, "cd");
  // One pitch below the first line. Rows below the bottom edge are drawn as well, since the panel
  // is only 60 high.
  EXPECT_EQ(ops[2].y, 80);
  EXPECT_EQ(ops[3].kind, Op::Present);
  EXPECT_EQ(ops[3].x, 100);
  EXPECT_EQ(ops[3].y, 60);
  // The frame was drawn at 60 and the position moved up afterwards, ready for the next tick.
  EXPECT_EQ(p.core.Scroll().FTopY, 59);
}

TEST(CRPanelScroll, SingleLineRisesThenComesBackFromBelow) {
  Panel p(100, 60, {"x"});
  p.Activate();  // drawn at y = 60
  std::vector<int> ys;
  for (int f = 0; f < 82; ++f) {
    const auto text = p.Frame();
    ASSERT_EQ(text.size(), 1u);
    ys.push_back(text[0].y);
  }
  // At -20 the 20-pixel row lies wholly above the top edge. That frame is still drawn, and the one
  // after it starts again at the panel height, 60.
  for (int f = 0; f < 80; ++f) EXPECT_EQ(ys[f], 59 - f) << f;  // 59 down to -20
  EXPECT_EQ(ys[80], 60);
  EXPECT_EQ(ys[81], 59);
}

TEST(CRPanelScroll, PausesOneFrameAtEachLineChange) {
  Panel p(100, 60, {"a", "b", "c"});
  p.Activate();
  while (p.core.Scroll().FTopY != -20) p.Frame();
  // The loop above stopped with -20 as the next position, so this is the frame that draws it.
  auto at = p.Frame();  // "a" at -20, "b" at 0, "c" at 20
  ASSERT_EQ(at.size(), 3u);
  EXPECT_EQ(at[0].y, -20);
  EXPECT_EQ(at[1].text, "b");
  EXPECT_EQ(at[1].y, 0);
  at = p.Frame();  // "a" gone; "b" stands still for a frame
  ASSERT_EQ(at.size(), 2u);
  EXPECT_EQ(at[0].text, "b");
  EXPECT_EQ(at[0].y, 0);
  // The line change moves the origin down by one pitch, from -20 to 0, and raises the first line
  // by one. "b" therefore lands on y = 0 in two frames running.
  EXPECT_EQ(p.core.Scroll().FFirstLine, 1);
  at = p.Frame();
  EXPECT_EQ(at[0].y, -1);
}

TEST(CRPanelScroll, DrawsAtMostLinesToDrawPlusOneFromTheFirstLine) {
  std::vector<std::string> lines;
  for (int i = 0; i < 100; ++i) lines.push_back("L" + std::to_string(i));
  Panel p(300, 1000, lines);
  p.Activate();
  // Scroll until slot 0 holds line 3 at y = 0.
  while (!(p.core.Scroll().FFirstLine == 3 && p.core.Scroll().FTopY == 0)) p.Frame();
  const auto text = p.Frame();
  ASSERT_EQ(text.size(), 49u);
  EXPECT_EQ(text.front().text, "L3");
  EXPECT_EQ(text.back().text, "L51");
  EXPECT_EQ(text.back().y, 960);  // the last row ends 20 pixels above the bottom
}

TEST(CRPanelScroll, SettingActiveAgainRestartsFromTheBottom) {
  Panel p(100, 60, {"a", "b"});
  p.Activate();
  // Ninety frames carry the scroll past "a", which needs 80 to leave the top, so a restart cannot
  // be mistaken for carrying on.
  for (int i = 0; i < 90; ++i) p.Frame();
  p.canvas.ops.clear();
  // Assigning the value it already has must still take effect, so the setter cannot return early
  // when nothing changes.
  p.core.SetActive(true);
  const auto text = p.canvas.Only(Op::Text);
  ASSERT_FALSE(text.empty());
  EXPECT_EQ(text[0].text, "a");
  EXPECT_EQ(text[0].y, 60);
}

TEST(CRPanelGradient, ChannelsStepAndWrapInEightBits) {
  // Red sits in the lowest byte, so the colours run from (113, 113, 255) to (255, 255, 128). The
  // step per row is an integer division: 142 / 22 gives 6 and -127 / 22 gives -5. Row 10 is thus
  // 113 + 60 = 173 and 255 - 50 = 205, and row 30 reaches 293, which wraps to 37.
  const TColor b = 0x00FF7171, e = 0x0080FFFF;
  EXPECT_EQ(TCRPanelCore::GradientColor(b, e, 22, 0), MakeColor(113, 113, 255));
  EXPECT_EQ(TCRPanelCore::GradientColor(b, e, 22, 10), MakeColor(173, 173, 205));
  EXPECT_EQ(TCRPanelCore::GradientColor(b, e, 22, 20), MakeColor(233, 233, 155));
  EXPECT_EQ(TCRPanelCore::GradientColor(b, e, 22, 30), MakeColor(37, 37, 105));  // past the end
  EXPECT_EQ(TCRPanelCore::GradientColor(b, e, 22, 256 + 10), MakeColor(173, 173, 205));
  EXPECT_EQ(TCRPanelCore::GradientColor(b, e, 22, -1),
            TCRPanelCore::GradientColor(b, e, 22, 255));
  // A step count of 0 is taken as 1, which avoids a division by zero: 3 * 255 is 765, and its low
  // eight bits are 253.
  EXPECT_EQ(TCRPanelCore::GradientColor(0, 0x0000FF, 0, 3), MakeColor(253, 0, 0));  // no step count: 1
}

TEST(CRPanelGradient, RowsCountPitchesFromTheTopEdge) {
  // Slot i of a frame takes index (FTopY div FLineHeight) + i, the division
  // truncating toward zero, so a line leaving the top still counts as row 0.
  struct Case { int topY; int firstIndex; };
  // With the pitch of 20, 45 gives row 2 and both 19 and -19 give row 0. At -20 the first row has
  // index -1, which wraps to 255 in the colour calculation.
  for (const Case c : {Case{45, 2}, Case{-19, 0}, Case{-20, -1}, Case{19, 0}}) {
    Panel p(100, 60, {"a", "b", "c", "d", "e", "f", "g", "h"});
    p.core.SetUseGradient(true);
    p.Activate();
    while (p.core.Scroll().FTopY != c.topY) p.Frame();
    const auto text = p.Frame();
    const int steps = p.core.Scroll().FLinesToDraw;
    ASSERT_GE(text.size(), 2u);
    for (size_t i = 0; i < text.size(); ++i)
      EXPECT_EQ(text[i].color, TCRPanelCore::GradientColor(0x00FF7171, 0x0080FFFF, steps,
                                                          c.firstIndex + int(i)))
          << c.topY << " slot " << i;
  }
}

TEST(CRPanelGlyph, TilesFromTheTopLeftCorner) {
  RecordingCanvas canvas;
  ASSERT_TRUE(TCRPanelCore::TileDraw(canvas, 30, 20, {0, 0, 100, 50}));
  std::vector<std::pair<int, int>> at;
  for (const auto& op : canvas.ops) at.emplace_back(op.x, op.y);
  std::vector<std::pair<int, int>> expect;
  // Tiles are laid row by row until the area is covered. The last column at 90 and the last row at
  // 40 reach beyond the 100 by 50 area.
  for (int y : {0, 20, 40})
    for (int x : {0, 30, 60, 90}) expect.emplace_back(x, y);
  EXPECT_EQ(at, expect);

  canvas.ops.clear();
  // A tile without width or height could not advance across the area. TileDraw then draws nothing
  // and returns false, and the background falls back to the plain colour, as the last row of the
  // next test shows.
  EXPECT_FALSE(TCRPanelCore::TileDraw(canvas, 0, 20, {0, 0, 100, 50}));
  EXPECT_FALSE(TCRPanelCore::TileDraw(canvas, 30, 0, {0, 0, 100, 50}));
  EXPECT_TRUE(canvas.ops.empty());
}

TEST(CRPanelGlyph, BackgroundByDrawType) {
  struct Case { TGlyphDrawType type; int gw, gh; Op::Kind first; size_t copies; };
  const Case cases[] = {
      {dgStrech, 40, 40, Op::Stretch, 0},
      {dgTile, 40, 40, Op::Copy, 6},  // 100 x 60 in 40 x 40 tiles: 3 x 2
      {dgTile, 0, 0, Op::Fill, 0},    // nothing to tile: the plain colour
  };
  for (const auto& c : cases) {
    Panel p(100, 60, {"x"});
    p.core.SetGlyph(c.gw, c.gh);
    p.core.SetDrawGlyph(true);
    p.core.SetGlyphDrawType(c.type);
    p.Activate();
    ASSERT_FALSE(p.canvas.ops.empty());
    EXPECT_EQ(p.canvas.ops[0].kind, c.first) << int(c.type) << ' ' << c.gw;
    EXPECT_EQ(p.canvas.Only(Op::Copy).size(), c.copies);
    // A glyph background takes the place of the colour fill instead of being drawn over it.
    EXPECT_EQ(p.canvas.Only(Op::Fill).size(), c.first == Op::Fill ? 1u : 0u);
  }
}

TEST(CRPanelGlyph, GlyphSettingsWhileActiveWaitButANewGlyphRestarts) {
  Panel p(100, 60, {"x"});
  p.Activate();
  p.Frame();
  p.canvas.ops.clear();
  p.core.SetDrawGlyph(true);
  p.core.SetGlyphDrawType(dgTile);
  // These two settings are picked up by the next frame, so they neither draw nor disturb the
  // scroll, which has gone from 60 to 58 in two frames.
  EXPECT_TRUE(p.canvas.ops.empty());
  EXPECT_EQ(p.core.Scroll().FTopY, 58);

  p.core.SetGlyph(10, 10);  // restart and one frame
  EXPECT_EQ(p.canvas.Only(Op::Present).size(), 1u);
  EXPECT_EQ(p.canvas.Only(Op::Text).at(0).y, 60);

  p.core.SetActive(false);
  p.canvas.ops.clear();
  p.core.SetGlyph(10, 10);  // inactive: the restart's plain fill, then the write's
  EXPECT_EQ(p.canvas.Only(Op::FillPanel).size(), 2u);
}

TEST(CRPanelMarkup, StateCarriesAcrossFramesUntilReset) {
  Panel p(100, 200, {"x", "<b>y"});
  p.Activate();  // "x" plain, then "y" bold
  auto text = p.Frame();
  ASSERT_EQ(text.size(), 2u);
  EXPECT_EQ(text[0].style, fsBold);  // the bold of the previous frame's last line
  // Bold "x" is 12 wide on this canvas, so half of it is 6. Measuring before the style is set
  // would centre the line by the wrong width.
  EXPECT_EQ(text[0].x, 50 - 6);      // and it was measured bold too

  p.core.FontChanged(0x00FF00FF, fsStrikeOut);  // restart with the new Font
  EXPECT_EQ(p.canvas.style, fsStrikeOut);
  text = p.Frame();
  // The restart drops the carried bold, so the first line has the new font's style and colour
  // again.
  EXPECT_EQ(text[0].style, fsStrikeOut);
  EXPECT_EQ(text[0].color, 0x00FF00FFu);
  EXPECT_EQ(p.core.Markup().FCurrentColor, 0x00FF00FFu);
}

TEST(CRPanelTimer, AFailedFrameNeverStopsTheTicks) {
  Panel p(100, 60, {"x"});
  p.Activate();
  p.canvas.onTextOut = [] { throw std::runtime_error("device lost"); };
  EXPECT_THROW(p.core.TimerTick(), std::runtime_error);
  // The flag has to be cleared while the exception leaves the frame. Left set, it would make each
  // later tick look nested and be ignored, and the text would stand still.
  EXPECT_FALSE(p.core.Painting());
  p.canvas.onTextOut = nullptr;
  p.canvas.ops.clear();
  p.core.TimerTick();
  EXPECT_EQ(p.canvas.Only(Op::Present).size(), 1u);
}

TEST(CRPanelTimer, NestedTickAndResizeWaitForTheFrameUnderWay) {
  Panel p(100, 60, {"x"});
  p.Activate();
  bool nested = false;
  p.canvas.onTextOut = [&] {
    // The frame drawn for the postponed resize outputs text too and comes back here; without this
    // check it would nest again.
    if (nested) return;
    nested = true;
    EXPECT_TRUE(p.core.Painting());
    p.core.TimerTick();            // ignored: a frame is under way
    p.core.SizeChanged(200, 80);   // waits for it
  };
  p.canvas.ops.clear();
  p.core.TimerTick();
  p.canvas.onTextOut = nullptr;
  std::vector<Op::Kind> kinds;
  for (const auto& op : p.canvas.ops)
    if (op.kind != Op::Text) kinds.push_back(op.kind);
  // The tick's frame, then the resize: new bitmap, restart, a frame at the new size.
  EXPECT_EQ(kinds, (std::vector<Op::Kind>{Op::Fill, Op::Present, Op::Resize, Op::Fill,
                                          Op::Present}));
  EXPECT_EQ(p.canvas.ops.back().x, 200);
  // The restart put the text at the new height, 80, and the one frame drawn since moved it up by
  // 1.
  EXPECT_EQ(p.core.Scroll().FTopY, 79);
}
