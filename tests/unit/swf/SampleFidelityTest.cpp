// The sample movies against the pictures a mature Flash player shows for their first
// frame: pixels where any of R, G, B differs by more than 16 count as outliers.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "player/swf/Player.h"
#include "player/swf/format/TagCode.h"
#include "player/swf/model/Movie.h"
#include "tools/png/PngFile.h"

namespace lumadex::swf {
namespace {

struct Sample {
  const char* name;
  double maxOutliers;  // share of the stage
};

class SampleFidelity : public ::testing::TestWithParam<Sample> {};

TEST_P(SampleFidelity, FirstFrameMatchesReference) {
  const Sample s = GetParam();
  const std::string dir = std::string(LUMADEX_SWF_SAMPLES) + "/" + s.name;
  RgbaImage expected;
  ASSERT_TRUE(png::ReadPngFile(dir + "/expected.png", expected));
  Player p;
  ASSERT_TRUE(p.LoadFile(dir + "/movie.swf")) << p.Status().reason;
  ASSERT_EQ(p.StageWidth(), expected.width);
  ASSERT_EQ(p.StageHeight(), expected.height);
  const int w = expected.width, h = expected.height;
  std::vector<uint8_t> buf(static_cast<size_t>(w) * h * 4);
  p.Render(buf.data(), w, h, w * 4);
  RgbaImage got = png::FromBgraPremultiplied(buf.data(), w, h, w * 4);
  size_t outliers = 0;
  for (size_t i = 0; i < got.rgba.size(); i += 4) {
    for (int k = 0; k < 3; ++k) {
      if (std::abs(got.rgba[i + k] - expected.rgba[i + k]) > 16) {
        ++outliers;
        break;
      }
    }
  }
  double share = static_cast<double>(outliers) / (static_cast<double>(w) * h);
  std::printf("[ sample   ] %-28s outliers %.3f%% (limit %.0f%%)\n", s.name, share * 100, s.maxOutliers * 100);
  // For looking into a regression: the picture and a map of the outliers.
  if (const char* outDir = std::getenv("LUMADEX_SAMPLE_OUT")) {
    png::WritePngFile(std::string(outDir) + "/" + s.name + ".png", w, h, got.rgba.data(), w * 4);
    std::vector<uint8_t> diff(got.rgba.size());
    for (size_t i = 0; i < got.rgba.size(); i += 4) {
      int d = 0;
      for (int k = 0; k < 3; ++k) d = std::max(d, std::abs(got.rgba[i + k] - expected.rgba[i + k]));
      diff[i] = d > 16 ? 255 : 0;
      diff[i + 1] = d > 16 ? 0 : static_cast<uint8_t>(255 - d * 8);
      diff[i + 2] = d > 16 ? 0 : static_cast<uint8_t>(255 - d * 8);
      diff[i + 3] = 255;
      if (got.rgba[i] > expected.rgba[i] + 16) diff[i + 2] = 255;  // ours brighter: magenta
    }
    png::WritePngFile(std::string(outDir) + "/" + s.name + "-diff.png", w, h, diff.data(), w * 4);
  }
  EXPECT_LE(share, s.maxOutliers);
}

INSTANTIATE_TEST_SUITE_P(Samples, SampleFidelity,
                         ::testing::Values(Sample{"gradient-same-ratios", 0.08},
                                           Sample{"gradient-radial-same-ratios", 0.08},
                                           Sample{"strokes-scale", 0.02}, Sample{"masks", 0.02},
                                           Sample{"color-transform-issue-9698", 0.02}),
                         [](const auto& info) {
                           std::string n = info.param.name;
                           for (auto& c : n)
                             if (c == '-') c = '_';
                           return n;
                         });

}  // namespace
}  // namespace lumadex::swf

namespace lumadex::swf {
namespace {

// What "lumadex info" lists: every tag of the sample movies is known by name, and the
// samples need nothing the player skips.
TEST(SampleMovies, EveryTagIsKnownAndSupported) {
  for (const char* name : {"gradient-same-ratios", "gradient-radial-same-ratios", "strokes-scale", "masks",
                           "color-transform-issue-9698"}) {
    SCOPED_TRACE(name);
    std::ifstream f(std::string(LUMADEX_SWF_SAMPLES) + "/" + name + "/movie.swf", std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    auto m = Movie::Parse(bytes.data(), bytes.size());
    EXPECT_FALSE(m->refused) << m->refusal;
    EXPECT_FALSE(m->truncated);
    EXPECT_EQ(m->FrameCount(), 1);
    for (const auto& [code, t] : m->tags) {
      EXPECT_STRNE(TagName(code), "") << code;
      EXPECT_TRUE(t.supported) << TagName(code);
    }
  }
}

}  // namespace
}  // namespace lumadex::swf
