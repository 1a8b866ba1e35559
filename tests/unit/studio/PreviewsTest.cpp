// The studio's pictures of the saver: the credits scrolled by the saver's panel code on a
// canvas in memory, and the settings page composed from the gradient panels and the
// pictures at the saver's places.
#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

#include "payload/Extract.h"
#include "player/fonts/SystemFonts.h"
#include "player/swf/Png.h"
#include "tools/lumadex/studio/Previews.h"

namespace lumadex::studio {
namespace {

struct Rgb {
  int r, g, b;
};

Rgb At(const Pixels& p, int x, int y) {
  const std::uint8_t* d = p.rgba.data() + (static_cast<std::size_t>(y) * p.width + x) * 4;
  return {d[0], d[1], d[2]};
}

// The first row (from the top) with a pixel that is not black, -1 when none.
int FirstInkRow(const Pixels& p) {
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const Rgb c = At(p, x, y);
      if (c.r + c.g + c.b > 120) return y;
    }
  return -1;
}

TEST(PanelPreview, CreditsRiseOnePixelPerTickFromTheBottomEdge) {
  PanelPreview panel(fonts::SystemFontProvider(), 15, 0xFFFFFF);
  panel.SetLines({"Lumadex", "<nYELLOW>yellow</n>"});
  EXPECT_EQ(FirstInkRow(panel.FrameAt(1, 200, 120)), -1) << "the text starts below the bottom edge";
  const int at20 = FirstInkRow(panel.FrameAt(20, 200, 120));
  const int at30 = FirstInkRow(panel.FrameAt(30, 200, 120));
  ASSERT_GT(at20, 0);
  EXPECT_EQ(at20 - at30, 10);
  // Asked for an earlier tick, the panel starts again and shows that frame.
  EXPECT_EQ(FirstInkRow(panel.FrameAt(20, 200, 120)), at20);
}

TEST(PanelPreview, MarkupColoursTheLines) {
  PanelPreview panel(fonts::SystemFontProvider(), 15, 0xFFFFFF);
  panel.SetLines({"<nYELLOW>WWWW</n>", "<c0000FF>WWWW</c>"});  // yellow, then red (BBGGRR)
  const Pixels& p = panel.FrameAt(80, 200, 120);
  int yellow = 0, red = 0, other = 0;
  for (int y = 0; y < p.height; ++y)
    for (int x = 0; x < p.width; ++x) {
      const Rgb c = At(p, x, y);
      if (c.r + c.g + c.b < 60) continue;
      if (c.r > 200 && c.g > 200 && c.b < 60) ++yellow;
      else if (c.r > 200 && c.g < 60 && c.b < 60) ++red;
      else ++other;  // edge pixels blended with the black background
    }
  EXPECT_GT(yellow, 20);
  EXPECT_GT(red, 20);
}

TEST(PanelPreview, WithoutLinesThePanelIsItsColour) {
  PanelPreview panel(fonts::SystemFontProvider(), 14, 0x00FFFF);
  const Pixels& p = panel.FrameAt(50, 100, 25);
  ASSERT_EQ(p.width, 100);
  ASSERT_EQ(p.height, 25);
  EXPECT_EQ(FirstInkRow(p), -1);
}

std::vector<std::uint8_t> ReadFile(const std::string& path) {
  std::ifstream f(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>()};
}

TEST(Previews, SettingsPageHasTheGradientsAndPicture1AtItsPlace) {
  Previews previews(fonts::SystemFontProvider());
  const auto jpeg = ReadFile(std::string(LUMADEX_TEST_PICTURES) + "/picture1-200x100.jpg");
  ASSERT_FALSE(jpeg.empty());
  previews.SetPicture(1, jpeg);
  const auto place = previews.PicturePlace(1);
  ASSERT_TRUE(place);
  const payload::TPicturePlace want = payload::PlacePicture(1, payload::kGPanel1Width, payload::kGPanel1Height, 200, 100);
  EXPECT_EQ(place->left, want.Left);
  EXPECT_EQ(place->top, want.Top);
  EXPECT_FALSE(previews.PicturePlace(2));

  const auto png = previews.SettingsPage();
  swf::RgbaImage img;
  ASSERT_TRUE(swf::DecodePng(png.data(), png.size(), img));
  ASSERT_EQ(img.width, kSettingsWidth);
  ASSERT_EQ(img.height, kSettingsHeight);
  auto px = [&](int x, int y) {
    const std::uint8_t* d = img.rgba.data() + (static_cast<std::size_t>(y) * img.width + x) * 4;
    return Rgb{d[0], d[1], d[2]};
  };
  // Both gradients start at money green on the left; the panel's ends at cream on the
  // right, past the page.
  const Rgb left = px(kPageLeft + 2, kPageTop + 200), right = px(kSettingsWidth - 2, 300);
  EXPECT_EQ(left.r, 0xC0);
  EXPECT_EQ(left.g, 0xDC);
  EXPECT_EQ(left.b, 0xC0);
  EXPECT_NEAR(right.r, 0xFF, 3);
  EXPECT_NEAR(right.g, 0xFB, 3);
  EXPECT_NEAR(right.b, 0xF0, 3);
  // The picture's own pixels at its place on the page.
  payload::TPicture decoded;
  std::string why;
  ASSERT_TRUE(payload::DecodePicture(jpeg, true, decoded, why));
  for (const auto& [x, y] : {std::pair{10, 10}, std::pair{150, 60}}) {
    const std::uint8_t* s = decoded.Frames[0].Rgba.data() + (static_cast<std::size_t>(y) * decoded.Width + x) * 4;
    const Rgb d = px(kPageLeft + place->left + x, kPageTop + place->top + y);
    EXPECT_EQ(d.r, s[0]);
    EXPECT_EQ(d.g, s[1]);
    EXPECT_EQ(d.b, s[2]);
  }
}

TEST(Previews, MovieFramesComeFromTheEngineAndRewind) {
  Previews previews(fonts::SystemFontProvider());
  std::string error;
  ASSERT_TRUE(previews.SetMovie(std::string(LUMADEX_TEST_PICTURES) + "/../swf-samples/masks/movie.swf", error)) << error;
  ASSERT_TRUE(previews.Facts());
  EXPECT_GT(previews.Facts()->frames, 0);
  int shown = 0;
  const auto first = previews.MovieFrame(1, 64, 48, shown);
  EXPECT_EQ(shown, 1);
  swf::RgbaImage img;
  ASSERT_TRUE(swf::DecodePng(first.data(), first.size(), img));
  EXPECT_EQ(img.width, 64);
  EXPECT_EQ(img.height, 48);
  previews.MovieFrame(3, 64, 48, shown);
  EXPECT_EQ(previews.MovieFrame(1, 64, 48, shown), first) << "going back replays from the start";
  EXPECT_EQ(shown, 1);
}

}  // namespace
}  // namespace lumadex::studio
