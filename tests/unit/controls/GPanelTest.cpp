#include <gtest/gtest.h>

#include "controls/core/GPanelCore.h"

using namespace lumadex::controls;

namespace {

TGPanelCore Panel(TDirection effect, TColor start, TColor end) {
  TGPanelCore p;
  p.SetBackGroundEffect(effect);
  p.SetColorStart(start);
  p.SetColorEnd(end);
  return p;
}

}  // namespace

TEST(GPanelColorTable, TruncatesTowardTheEndColourWithoutReachingIt) {
  TGPanelCore p;
  p.MakeColorTable(0x000000, 0xFFFFFF, 100);
  EXPECT_EQ(p.Colors()[0], 0x000000u);
  EXPECT_EQ(p.Colors()[50], 0x7F7F7Fu);
  EXPECT_EQ(p.Colors()[99], 0xFCFCFCu);

  p.MakeColorTable(0x000000, 0x0000C8, 100);  // red 0 -> 200: exactly 2i
  for (int i = 0; i < 100; ++i) ASSERT_EQ(p.Colors()[i], TColor(2 * i)) << i;

  p.MakeColorTable(0xC0DCC0, 0xF0FBFF, 100);  // the settings panel
  EXPECT_EQ(p.Colors()[0], 0xC0DCC0u);
  EXPECT_EQ(p.Colors()[99], 0xEFFAFEu);

  p.MakeColorTable(0xFFFFFF, 0x000000, 100);  // falling channels truncate toward zero too
  EXPECT_EQ(p.Colors()[99], 0x020202u);
}

TEST(GPanelColorTable, SumsInExtendedPrecision) {
  // The double nearest 6/100 is a hair below 0.06, so 50 steps fall just short of 3.
  // Only a sum carried beyond double precision keeps that shortfall; a double sum
  // rounds it up to exactly 3.
  TGPanelCore p;
  p.MakeColorTable(0x000000, 0x000006, 100);
  EXPECT_EQ(p.Colors()[50], 0x000002u);
  p.MakeColorTable(0x000000, 0x000C00, 100);  // green 0 -> 12, position 25
  EXPECT_EQ(p.Colors()[25], 0x000200u);
}

TEST(GPanelBands, TileTheAreaWithRoundedBounds) {
  for (int size : {0, 1, 37, 50, 99, 100, 101, 150, 412, 1080}) {
    int expectTop = 0;
    for (int k = 0; k < 100; ++k) {
      const TRect r = TGPanelCore::RowBand(k, 7, size);
      ASSERT_EQ(r.Top, expectTop) << size << " band " << k;
      ASSERT_GE(r.Bottom, r.Top);
      EXPECT_EQ(r.Left, 0);
      EXPECT_EQ(r.Right, 7);
      expectTop = r.Bottom;
      const TRect c = TGPanelCore::ColumnBand(k, size, 7);
      EXPECT_EQ(c, (TRect{r.Top, 0, r.Bottom, 7}));
    }
    EXPECT_EQ(expectTop, size);
  }
  // Halves round up: a 150-pixel area gives 2, 1, 2, 1 ... pixel bands.
  EXPECT_EQ(TGPanelCore::RowBand(0, 1, 150), (TRect{0, 0, 1, 2}));
  EXPECT_EQ(TGPanelCore::RowBand(1, 1, 150), (TRect{0, 2, 1, 3}));
}

TEST(GPanelPaint, LaysOutEachDirection) {
  // Start black, end grey 200: the table from start to end holds grey 2p at position
  // p, the reversed one 200 - 2p, so every fill colour tells its table position.
  struct Case { TDirection effect; bool columns; bool reversed; bool mirrored; };
  const Case cases[] = {
      {bdUp, false, false, false},     {bdDown, false, true, false},
      {bdLeft, true, false, false},    {bdRight, true, true, false},
      {bdHorzIn, false, false, true},  {bdHorzOut, false, true, true},
      {bdVertIn, true, false, true},   {bdVertOut, true, true, true},
  };
  const int w = 200, h = 300;
  for (const auto& c : cases) {
    auto p = Panel(c.effect, 0x000000, 0xC8C8C8);
    const auto fills = p.Paint(w, h);
    ASSERT_EQ(fills.size(), 100u) << int(c.effect);
    for (int k = 0; k < 100; ++k) {
      const int pos = c.mirrored ? MirroredPosition(k) : k;
      const int grey = c.reversed ? 200 - 2 * pos : 2 * pos;
      const TRect band =
          c.columns ? TGPanelCore::ColumnBand(k, w, h) : TGPanelCore::RowBand(k, w, h);
      EXPECT_EQ(fills[k], (TFill{band, MakeColor(grey, grey, grey)})) << int(c.effect) << " band " << k;
    }
  }
}

TEST(GPanelPaint, MirroredLayoutsUseOddThenEvenPositions) {
  auto p = Panel(bdHorzIn, 0x000000, 0xC8C8C8);
  const auto fills = p.Paint(10, 100);
  EXPECT_EQ(fills.front().Color, MakeColor(2, 2, 2));    // top row: position 1
  EXPECT_EQ(fills[49].Color, MakeColor(198, 198, 198));  // above the middle: position 99
  EXPECT_EQ(fills[50].Color, MakeColor(196, 196, 196));  // below it: position 98
  EXPECT_EQ(fills.back().Color, MakeColor(0, 0, 0));     // bottom row: position 0
}

TEST(GPanelPaint, FlatUnknownAndUniform) {
  auto flat = Panel(bdFlat, 0x123456, 0xFFFFFF);
  EXPECT_EQ(flat.Paint(30, 40), (std::vector<TFill>{{{0, 0, 30, 40}, 0x123456}}));

  auto unknown = Panel(static_cast<TDirection>(9), 0x123456, 0xFFFFFF);
  EXPECT_TRUE(unknown.Paint(30, 40).empty());

  for (int e = bdFlat; e <= bdVertOut; ++e) {
    auto p = Panel(static_cast<TDirection>(e), 0x3070B0, 0x3070B0);
    for (const auto& f : p.Paint(120, 130)) ASSERT_EQ(f.Color, 0x3070B0u) << e;
  }
}

TEST(GPanelPaint, ShortPanelPaintsEveryOtherBandFromTheStart) {
  auto p = Panel(bdUp, 0x000000, 0xC8C8C8);
  const auto fills = p.Paint(10, 50);
  ASSERT_EQ(fills.size(), 100u);
  EXPECT_EQ(fills[0].Rect, (TRect{0, 0, 10, 1}));
  EXPECT_EQ(fills[0].Color, 0x000000u);
  for (int k = 0; k < 100; ++k)
    EXPECT_EQ(fills[k].Rect.Bottom > fills[k].Rect.Top, k % 2 == 0) << k;
}

TEST(GPanelPaint, SystemColourCodeIsSplitAsAPlainNumber) {
  const TColor clBtnFace = 0x8000000F;
  auto up = Panel(bdUp, clBtnFace, 0x0000C8);
  EXPECT_EQ(up.Paint(10, 100)[0].Color, 0x00000Fu);
  auto flat = Panel(bdFlat, clBtnFace, 0x0000C8);
  EXPECT_EQ(flat.Paint(10, 100)[0].Color, 0x00000Fu);
}

TEST(GPanelProperties, DefaultsAndEveryWriteRepaints) {
  TGPanelCore p;
  EXPECT_EQ(p.BackGroundEffect(), bdVertIn);
  EXPECT_EQ(p.ColorStart(), 0x808000u);
  EXPECT_EQ(p.ColorEnd(), 0xFFFFFFu);
  int repaints = 0;
  p.Repaint = [&] { ++repaints; };
  p.SetBackGroundEffect(bdVertIn);
  p.SetColorStart(0x808000);
  p.SetColorEnd(0xFFFFFF);
  EXPECT_EQ(repaints, 3);
}
