/*
 * Checks picture decoding from encoded bytes to RGBA frames, and the clock that picks a frame for
 * a given time. Inputs are encoded on the spot, decoded with DecodePicture or DecodeGif and
 * compared pixel by pixel through At and Near. JPEG needs a tolerance because it is lossy, while
 * GIF colours must match exactly. Failures must leave an empty picture and a one-line reason. The
 * clock tests fill in delays by hand and need no decoding.
 */
#include <gtest/gtest.h>

#include <cstdlib>

#include "payload/Picture.h"
#include "tests/unit/payload/Fixtures.h"

using namespace lumadex::payload;
using namespace fixtures;

namespace {

// Four flat quadrants: red, green, blue, white. Flat areas survive JPEG nearly intact.
Rgb Quadrants(int x, int y) {
  // The edges at 32 and 16 are multiples of 16, so no JPEG block mixes two colours even when
  // chroma is stored at half resolution. A 16 x 16 picture made with this function is plain red.
  const bool right = x >= 32, bottom = y >= 16;
  if (!right && !bottom) return {230, 20, 20};
  if (right && !bottom) return {20, 230, 20};
  if (!right && bottom) return {20, 20, 230};
  return {255, 255, 255};
}
// Only the first component carries the grey level; the test expects it back in all three channels.
Rgb Grey(int x, int) { return {static_cast<std::uint8_t>(x < 32 ? 40 : 200), 0, 0}; }

struct Pixel {
  int r, g, b, a;
};
Pixel At(const TPicture& p, std::size_t frame, int x, int y) {
  // Frames hold full canvas rows of 4 bytes per pixel without padding. On a canvas 4 wide, pixel
  // (2, 1) starts at (1 * 4 + 2) * 4 = 24.
  const std::uint8_t* q = p.Frames.at(frame).Rgba.data() + (std::size_t(y) * std::size_t(p.Width) + std::size_t(x)) * 4;
  return {q[0], q[1], q[2], q[3]};
}
// The tolerance covers colour only; alpha must match exactly, so a transparent pixel cannot pass
// for an opaque one.
bool Near(Pixel a, Pixel b, int tolerance) {
  return std::abs(a.r - b.r) <= tolerance && std::abs(a.g - b.g) <= tolerance &&
         std::abs(a.b - b.b) <= tolerance && a.a == b.a;
}

TEST(Jpeg, DecodesBaselineProgressiveGreyAndCmyk) {
  struct Case {
    const char* name;
    bool progressive, grey, cmyk;
  };
  const Case cases[] = {{"baseline", false, false, false},
                        {"progressive", true, false, false},
                        {"greyscale", false, true, false},
                        {"progressive greyscale", true, true, false},
                        {"Adobe CMYK", false, false, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    const Bytes jpeg = MakeJpeg(64, 32, c.grey ? Grey : Quadrants, c.progressive, c.grey, c.cmyk);
    TPicture pic;
    std::string error;
    ASSERT_TRUE(DecodePicture(jpeg, true, pic, error)) << error;
    EXPECT_EQ(pic.Width, 64);
    EXPECT_EQ(pic.Height, 32);
    ASSERT_EQ(pic.Frames.size(), 1u);
    EXPECT_FALSE(pic.IsAnimated());
    if (c.grey) {
      // The probes lie well inside the flat areas, away from edges where JPEG smears neighbouring
      // colours.
      EXPECT_TRUE(Near(At(pic, 0, 5, 5), {40, 40, 40, 255}, 6));
      EXPECT_TRUE(Near(At(pic, 0, 60, 30), {200, 200, 200, 255}, 6));
    } else {
      EXPECT_TRUE(Near(At(pic, 0, 5, 5), {230, 20, 20, 255}, 12));
      EXPECT_TRUE(Near(At(pic, 0, 60, 5), {20, 230, 20, 255}, 12));
      EXPECT_TRUE(Near(At(pic, 0, 5, 28), {20, 20, 230, 255}, 12));
      EXPECT_TRUE(Near(At(pic, 0, 60, 28), {255, 255, 255, 255}, 12));
    }
  }
}

// Three colours and a transparent index 3.
const std::vector<Rgb> kPalette = {{255, 0, 0}, {0, 255, 0}, {0, 0, 255}, {9, 9, 9}};

// Makes a frame of one palette index; callers then overwrite single indexes or set disposal and
// delay.
GifFrame Fill(int left, int top, int w, int h, std::uint8_t index) {
  GifFrame f;
  f.left = left, f.top = top, f.width = w, f.height = h;
  f.indexes.assign(static_cast<std::size_t>(w * h), index);
  return f;
}

TEST(Gif, StillPicturesOfBothVersions) {
  for (bool gif89 : {false, true}) {
    GifSpec spec{4, 2, kPalette, {Fill(0, 0, 4, 2, 0)}, -1, gif89};
    spec.frames[0].indexes = {0, 1, 2, 0, 2, 1, 0, 2};
    const Bytes gif = MakeGif(spec);
    ASSERT_EQ(std::string(gif.begin(), gif.begin() + 6), gif89 ? "GIF89a" : "GIF87a");
    TPicture pic;
    std::string error;
    ASSERT_TRUE(DecodePicture(gif, false, pic, error)) << error;
    ASSERT_EQ(pic.Frames.size(), 1u);
    EXPECT_EQ(pic.Frames[0].DelayMs, 0);
    const Pixel want[] = {{255, 0, 0, 255}, {0, 255, 0, 255}, {0, 0, 255, 255}, {255, 0, 0, 255},
                          {0, 0, 255, 255}, {0, 255, 0, 255}, {255, 0, 0, 255}, {0, 0, 255, 255}};
    // Index i runs through the rows from the top: i = 5 is x = 1, y = 1.
    for (int i = 0; i < 8; ++i) EXPECT_TRUE(Near(At(pic, 0, i % 4, i / 4), want[i], 0)) << i;
  }
}

TEST(Gif, InterlacedRowsLandWhereTheyBelong) {
  // Eleven rows bring all four interlace passes into play. They are stored in the order 0, 8, 4,
  // 2, 6, 10, 1, 3, 5, 7, 9, so a decoder that ignored the flag would put row 8's colour in row 1.
  GifFrame f = Fill(0, 0, 1, 11, 0);
  for (int y = 0; y < 11; ++y) f.indexes[std::size_t(y)] = static_cast<std::uint8_t>(y % 3);
  f.interlaced = true;
  const Bytes gif = MakeGif({1, 11, kPalette, {f}});
  TPicture pic;
  std::string error;
  ASSERT_TRUE(DecodeGif(gif, pic, error)) << error;
  for (int y = 0; y < 11; ++y) {
    const Rgb c = kPalette[std::size_t(y % 3)];
    EXPECT_TRUE(Near(At(pic, 0, 0, y), {c.r, c.g, c.b, 255}, 0)) << y;
  }
}

// Canvas 4 x 1. Frame 0 paints all red and stays (disposal none); frame 1 paints blue
// at x=1 and is disposed to background; frame 2 paints green at x=2 with a transparent
// pixel at x=3 and is restored to the previous state; frame 3 paints blue at x=3.
TEST(Gif, AnimationComposesFramesWithDisposalAndTransparency) {
  GifFrame f0 = Fill(0, 0, 4, 1, 0);
  f0.disposal = 1;  // leave in place
  f0.delayCs = 10;
  GifFrame f1 = Fill(1, 0, 1, 1, 2);
  f1.disposal = 2;  // restore to background
  f1.delayCs = 20;
  GifFrame f2 = Fill(2, 0, 2, 1, 1);
  f2.indexes[1] = 3;
  f2.transparent = 3;
  f2.disposal = 3;  // restore to previous
  f2.delayCs = 0;  // shown as long as browsers show it
  GifFrame f3 = Fill(3, 0, 1, 1, 2);
  f3.delayCs = 5;
  const Bytes gif = MakeGif({4, 1, kPalette, {f0, f1, f2, f3}, 3});

  TPicture pic;
  std::string error;
  ASSERT_TRUE(DecodePicture(gif, false, pic, error)) << error;
  ASSERT_EQ(pic.Frames.size(), 4u);
  EXPECT_TRUE(pic.IsAnimated());
  const Pixel R{255, 0, 0, 255}, G{0, 255, 0, 255}, B{0, 0, 255, 255}, T{0, 0, 0, 0};
  // Each row is the full canvas as shown, not the frame's own rectangle. Disposal acts just before
  // the next frame is drawn: frame 1's blue is still visible in its own row and gone in the next
  // one.
  const Pixel want[4][4] = {
      {R, R, R, R},
      {R, B, R, R},
      {R, T, G, R},  // x=1 disposed to transparent background; x=3 kept under the transparent pixel
      {R, T, R, B},  // frame 2 undone
  };
  for (int f = 0; f < 4; ++f)
    for (int x = 0; x < 4; ++x) EXPECT_TRUE(Near(At(pic, std::size_t(f), x, 0), want[f][x], 0)) << f << "," << x;
  // Delays are stored in hundredths of a second, so 10 becomes 100 ms; a delay of 0 is replaced by
  // the default.
  EXPECT_EQ(pic.Frames[0].DelayMs, 100);
  EXPECT_EQ(pic.Frames[1].DelayMs, 200);
  EXPECT_EQ(pic.Frames[2].DelayMs, kDefaultFrameDelayMs);
  EXPECT_EQ(pic.Frames[3].DelayMs, 50);
  EXPECT_EQ(pic.Plays, 4) << "NETSCAPE2.0 loop count 3 repeats three times after the first play";
}

TEST(Gif, LoopCountGivesThePlays) {
  struct Case {
    int loopCount, plays;
  };
  // Without the extension the animation plays once, and a count of 0 gives 0 plays, which means
  // endless. Any other count n gives n + 1, so 65535 becomes 65536 and no longer fits in 16 bits.
  for (const Case c : {Case{-1, 1}, Case{0, 0}, Case{1, 2}, Case{65535, 65536}}) {
    const Bytes gif = MakeGif({2, 1, kPalette, {Fill(0, 0, 2, 1, 0), Fill(0, 0, 2, 1, 1)}, c.loopCount});
    TPicture pic;
    std::string error;
    ASSERT_TRUE(DecodeGif(gif, pic, error)) << error;
    EXPECT_EQ(pic.Plays, c.plays) << c.loopCount;
  }
}

TEST(Gif, CutOffAnimationKeepsItsWholeFrames) {
  const Bytes whole = MakeGif({8, 8, kPalette, {Fill(0, 0, 8, 8, 0), Fill(0, 0, 8, 8, 1), Fill(0, 0, 8, 8, 2)}});
  TPicture full;
  std::string error;
  ASSERT_TRUE(DecodeGif(whole, full, error)) << error;
  ASSERT_EQ(full.Frames.size(), 3u);
  // Cut inside the last frame's data.
  const Bytes cut(whole.begin(), whole.end() - 6);
  TPicture pic;
  ASSERT_TRUE(DecodeGif(cut, pic, error)) << error;
  EXPECT_EQ(pic.Frames.size(), 2u);
}

TEST(Pictures, BadInputFailsWithAReason) {
  const Bytes jpeg = MakeJpeg(16, 16, Quadrants, false);
  const Bytes gif = MakeGif({2, 2, kPalette, {Fill(0, 0, 2, 2, 0)}});
  // The single frame is 1 x 1, so it must be the canvas size that trips the limit of 2048.
  const Bytes bigGif = MakeGif({3000, 3000, kPalette, {Fill(0, 0, 1, 1, 0)}});
  // Without its global colour table (flag and 4 entries); the image has no local one.
  Bytes noColours = gif;
  // Byte 10 holds the flags, and its top bit announces the global table. Clearing the bit and
  // removing the 4 * 3 bytes after the 13-byte header keeps the rest of the file well formed.
  noColours[10] &= 0x7F;
  noColours.erase(noColours.begin() + 13, noColours.begin() + 13 + 12);
  struct Case {
    const char* name;
    Bytes bytes;
    bool isJpeg;
  };
  const Case cases[] = {
      {"GIF under a JPEG kind", gif, true},
      {"JPEG under a GIF kind", jpeg, false},
      {"empty JPEG entry", {}, true},
      {"empty GIF entry", {}, false},
      {"text under a JPEG kind", ToBytes("hello, world"), true},
      {"JPEG cut after its header", Bytes(jpeg.begin(), jpeg.begin() + 20), true},
      {"GIF cut inside its first image", Bytes(gif.begin(), gif.end() - 5), false},
      {"GIF with a header only", Bytes(gif.begin(), gif.begin() + 13), false},
      {"GIF without any colour table", noColours, false},
      {"GIF canvas beyond the limits", bigGif, false},
  };
  TDecodeLimits limits;
  limits.MaxWidth = limits.MaxHeight = 2048;
  for (const auto& c : cases) {
    TPicture pic;
    // A leftover width shows whether a failed decode resets the picture.
    pic.Width = 7;
    std::string error;
    EXPECT_FALSE(DecodePicture(c.bytes, c.isJpeg, pic, error, limits)) << c.name;
    EXPECT_FALSE(error.empty()) << c.name;
    EXPECT_EQ(error.find('\n'), std::string::npos) << c.name;
    EXPECT_TRUE(pic.Frames.empty() && pic.Width == 0) << c.name;
  }
}

TEST(Pictures, SniffingByTheFirstBytes) {
  EXPECT_EQ(SniffPictureFormat(MakeJpeg(8, 8, Quadrants, false)), TPictureFormat::Jpeg);
  EXPECT_EQ(SniffPictureFormat(ToBytes("GIF87a....")), TPictureFormat::Gif);
  // Six bytes are enough to recognise a GIF, but the two bytes FF D8 below are not enough for a
  // JPEG.
  EXPECT_EQ(SniffPictureFormat(ToBytes("GIF89a")), TPictureFormat::Gif);
  EXPECT_EQ(SniffPictureFormat(ToBytes("GIF88a....")), TPictureFormat::Unknown);
  EXPECT_EQ(SniffPictureFormat(ToBytes("\x89PNG\r\n")), TPictureFormat::Unknown);
  EXPECT_EQ(SniffPictureFormat(Bytes{0xFF, 0xD8}), TPictureFormat::Unknown);
}

TEST(AnimationClock, FrameAndNextChangeOverTime) {
  TPicture pic;
  pic.Frames.resize(3);
  pic.Frames[0].DelayMs = 100;
  pic.Frames[1].DelayMs = 50;
  pic.Frames[2].DelayMs = 200;
  struct Case {
    int plays;
    std::uint64_t t;
    std::size_t frame;
    std::int64_t next;
  };
  // One round lasts 100 + 50 + 200 = 350 ms, and a frame begins exactly at its start time. 350120
  // ms leaves 120 after whole rounds: frame 1, with 30 ms to go. Two plays end at 700, so at 699
  // the last frame is already final and the next change is -1; with endless play, 349 still
  // reports 1.
  const Case cases[] = {
      {0, 0, 0, 100},   {0, 99, 0, 1},    {0, 100, 1, 50},  {0, 149, 1, 1},
      {0, 150, 2, 200}, {0, 349, 2, 1},   {0, 350, 0, 100}, {0, 350 * 1000 + 120, 1, 30},
      {2, 360, 0, 90},  {2, 699, 2, -1},  {2, 700, 2, -1},  {2, 100000, 2, -1},
      {1, 200, 2, -1},
  };
  for (const auto& c : cases) {
    pic.Plays = c.plays;
    const TAnimationClock clock(pic);
    EXPECT_EQ(clock.FrameAt(c.t), c.frame) << c.plays << " plays at " << c.t;
    EXPECT_EQ(clock.NextChangeIn(c.t), c.next) << c.plays << " plays at " << c.t;
  }
  // A single frame has nothing to change to, whatever its delay.
  pic.Frames.resize(1);
  const TAnimationClock still(pic);
  EXPECT_EQ(still.FrameAt(12345), 0u);
  EXPECT_EQ(still.NextChangeIn(0), -1);
}

}  // namespace
