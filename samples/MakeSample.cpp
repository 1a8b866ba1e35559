// Writes the project's sample content: a movie made with our SWF writer, and the two
// pictures of the settings page (a JPEG and an animated GIF).
//   make_sample OUTDIR   -> OUTDIR/sample.swf, OUTDIR/picture1.jpg, OUTDIR/picture2.gif
//
// The movie: a sky gradient, a sun with a radial gradient that rises, a bitmap that
// drifts, a star outline, a sprite that spins on its own timeline, and text. It stops
// half-way (a stop() action), which the saver's auto-skip then pushes on.
#include <gif_lib.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <numbers>
#include <string>
#include <vector>

#include "player/swfwriter/SwfWriter.h"

namespace sw = lumadex::swfwriter;
using lumadex::swf::Matrix;
using lumadex::swf::Rgba;

namespace {

constexpr int kW = 800, kH = 600, kFps = 24, kFrames = 144, kStopFrame = 72;
constexpr int T = 20;  // twips per pixel

// Turns and scales about the shape's own origin with no shift, so the star and the square, which
// are turned, are drawn around (0, 0).
Matrix Rotate(double radians, double scale = 1) {
  const double c = std::cos(radians) * scale, s = std::sin(radians) * scale;
  return {c, s, -s, c, 0, 0};
}

// A colourful plasma: something a bitmap fill shows well.
std::vector<uint8_t> Plasma(int w, int h) {
  std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      const double v = std::sin(x * 0.07) + std::sin(y * 0.05) + std::sin((x + y) * 0.04);
      uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
      // 128 + 127 * sin stays within 1 to 255, so the cast cannot wrap. The offsets 2.1 and 4.2
      // set the three channels about a third of a turn apart.
      p[0] = static_cast<uint8_t>(128 + 127 * std::sin(v * std::numbers::pi));
      p[1] = static_cast<uint8_t>(128 + 127 * std::sin(v * std::numbers::pi + 2.1));
      p[2] = static_cast<uint8_t>(128 + 127 * std::sin(v * std::numbers::pi + 4.2));
      p[3] = 255;
    }
  return rgba;
}

// Each character is defined before a place tag names its id, and the sprite is closed before the
// main timeline starts.
std::vector<uint8_t> MakeMovie() {
  sw::MovieWriter w(8, kW, kH, kFps);
  w.SetBackground({16, 24, 56, 255});

  sw::ShapeBuilder sky;
  sky.SetFill1(sky.AddFill(sw::LinearGradient(sw::GradientBox(0, 0, kW * T, kH * T, std::numbers::pi / 2),
                                              {{0, {16, 24, 56, 255}}, {160, {40, 90, 150, 255}},
                                               {255, {250, 170, 110, 255}}})))
      .Rect(0, 0, kW * T, kH * T);
  const uint16_t skyId = w.DefineShape(sky);

  sw::ShapeBuilder sun;
  // The gradient box matches the circle, so the last stop, with alpha 0, lies on the rim and the
  // sun fades into the sky.
  sun.SetFill1(sun.AddFill(sw::RadialGradient(sw::GradientBox(-1800, -1800, 3600, 3600),
                                              {{0, {255, 250, 200, 255}}, {140, {255, 200, 40, 255}},
                                               {255, {255, 120, 0, 0}}})))
      .Circle(0, 0, 1800);
  const uint16_t sunId = w.DefineShape(sun);

  const int bw = 160, bh = 120;
  const uint16_t bitmapId = w.DefineBitsLossless(bw, bh, Plasma(bw, bh), false);
  sw::ShapeBuilder pic;
  // Shapes are measured in twips, so the bitmap is scaled by 20 to show one of its pixels per
  // stage pixel.
  pic.SetFill1(pic.AddFill(sw::BitmapFill(bitmapId, Matrix::Scale(T, T), false, true)))
      .SetLine(pic.AddLine(sw::Line(60, {255, 255, 255, 255})))
      .Rect(0, 0, bw * T, bh * T);
  const uint16_t picId = w.DefineShape(pic);

  sw::ShapeBuilder star;
  star.SetLine(star.AddLine(sw::Line(80, {255, 255, 140, 255})))
      .SetFill1(star.AddFill(sw::SolidFill({255, 230, 90, 200})));
  // Even points lie at radius 900 and odd ones at 380, which gives five tips, the first straight
  // up. Point 10 repeats point 0 and closes the outline.
  for (int i = 0; i <= 10; ++i) {
    const double a = i * std::numbers::pi / 5 - std::numbers::pi / 2;
    const double r = (i % 2 == 0) ? 900 : 380;
    const auto x = static_cast<int32_t>(r * std::cos(a)), y = static_cast<int32_t>(r * std::sin(a));
    if (i == 0) star.MoveTo(x, y);
    else star.LineTo(x, y);
  }
  const uint16_t starId = w.DefineShape(star);

  sw::ShapeBuilder square;
  square.SetFill1(square.AddFill(sw::SolidFill({120, 220, 255, 255})))
      .SetLine(square.AddLine(sw::Line(40, {0, 60, 120, 255})))
      .Rect(-700, -700, 1400, 1400);
  const uint16_t squareId = w.DefineShape(square);

  // A sprite whose square spins on the sprite's own timeline.
  const uint16_t spinner = w.BeginSprite();
  for (int f = 0; f < 24; ++f) {
    sw::PlaceSpec p;
    p.depth = 1;
    // Steps of 15 degrees: frame 23 stands at 345, so the loop back to frame 0 goes on without a
    // jump.
    p.matrix = Rotate(f * std::numbers::pi / 12);
    // Only the first frame names the character; later ones move what already stands at that depth.
    if (f == 0) p.charId = squareId;
    else p.move = true;
    w.Place(p);
    w.ShowFrame();
  }
  w.EndSprite();

  sw::EditTextSpec title;
  title.bounds = {0, 9000, 0, 1400};
  title.height = 900;
  title.color = {255, 255, 255, 255};
  title.text = "Lumadex";
  const uint16_t titleId = w.DefineEditText(title);
  sw::EditTextSpec sub;
  sub.bounds = {0, 9000, 0, 700};
  sub.height = 400;
  sub.color = {220, 235, 255, 255};
  sub.text = "a screen saver that carries its own movie";
  const uint16_t subId = w.DefineEditText(sub);

  // Placed once: no later tag touches depth 1 of the main timeline, and higher depths are drawn
  // over it.
  w.Place(1, skyId);
  for (int f = 0; f < kFrames; ++f) {
    const double t = static_cast<double>(f) / kFrames;
    auto place = [&](uint16_t depth, uint16_t id, const Matrix& m) {
      sw::PlaceSpec p;
      p.depth = depth;
      p.matrix = m;
      if (f == 0) p.charId = id;
      else p.move = true;
      w.Place(p);
    };
    // The sun rises along an arc, the bitmap drifts, the star turns and crosses.
    place(2, sunId, Matrix::Translate((120 + 560 * t) * T, (470 - 300 * std::sin(t * std::numbers::pi)) * T));
    place(3, picId, Matrix::Translate((560 - 80 * std::sin(t * 2 * std::numbers::pi)) * T, 360 * T));
    place(4, starId, Matrix::Translate((80 + 640 * t) * T, 120 * T) * Rotate(t * 4 * std::numbers::pi));
    // The angle stays 0 here because the sprite turns itself; only its scale swings, between 0.7
    // and 1.3, three times.
    place(5, spinner, Matrix::Translate(150 * T, 420 * T) * Rotate(0, 1 + 0.3 * std::sin(t * 6 * std::numbers::pi)));
    if (f == 0) {
      w.Place(6, titleId, Matrix::Translate(40 * T, 30 * T));
      w.Place(7, subId, Matrix::Translate(44 * T, 85 * T));
    }
    // Must come before ShowFrame, which closes the frame the action belongs to. Frames count from
    // 0, so this is the 73rd.
    if (f == kStopFrame) w.DoAction(sw::ActionWriter().Stop());
    w.ShowFrame();
  }
  return w.Finish(/*compress=*/true);
}

// Picture 1: a 120 x 277 banner (the size of the settings page's picture slot).
std::vector<uint8_t> MakeJpeg() {
  const int w = 120, h = 277;
  std::vector<uint8_t> rgba(static_cast<size_t>(w) * h * 4);
  for (int y = 0; y < h; ++y)
    for (int x = 0; x < w; ++x) {
      uint8_t* p = &rgba[(static_cast<size_t>(y) * w + x) * 4];
      const double cx = x - 60.0, cy = y - 90.0;
      const bool disc = cx * cx + cy * cy < 40 * 40;
      // The gradients stay within a byte: at the last row, y = 276, they reach 158, 198 and 250.
      p[0] = disc ? 255 : static_cast<uint8_t>(20 + y * 0.5);
      p[1] = disc ? 200 : static_cast<uint8_t>(60 + y * 0.5);
      p[2] = disc ? 60 : static_cast<uint8_t>(140 + y * 0.4);
      p[3] = 255;
    }
  return sw::MovieWriter::EncodeJpeg(w, h, rgba, 88);
}

// Picture 2: a 470 x 133 animated GIF with a transparent background: a ball that moves.
bool WriteGif(const std::filesystem::path& path) {
  const int w = 470, h = 133, frames = 8;
  int err = 0;
  GifFileType* gif = EGifOpenFileName(path.string().c_str(), false, &err);
  // Past this check, ok carries the first failure: later drawing calls are skipped, yet the map is
  // still freed and the file closed.
  if (!gif) return false;
  GifColorType colors[4] = {{0, 0, 0}, {30, 90, 160}, {255, 190, 40}, {255, 255, 255}};
  ColorMapObject* map = GifMakeMapObject(4, colors);
  // Set before the screen descriptor is written, since the extensions below need GIF89a.
  EGifSetGifVersion(gif, true);
  bool ok = EGifPutScreenDesc(gif, w, h, 2, 0, map) == GIF_OK;
  // Loop for ever.
  unsigned char app[] = {'N', 'E', 'T', 'S', 'C', 'A', 'P', 'E', '2', '.', '0'};
  // Sub-block id 1, then a 16-bit loop count whose 0 means without end.
  unsigned char loop[] = {1, 0, 0};
  ok = ok && EGifPutExtensionLeader(gif, APPLICATION_EXT_FUNC_CODE) == GIF_OK &&
       EGifPutExtensionBlock(gif, sizeof app, app) == GIF_OK &&
       EGifPutExtensionBlock(gif, sizeof loop, loop) == GIF_OK && EGifPutExtensionTrailer(gif) == GIF_OK;
  std::vector<GifPixelType> row(w);
  for (int f = 0; f < frames && ok; ++f) {
    GraphicsControlBlock gcb{};
    // Clears each ball before the next frame; the transparent pixels would otherwise let the old
    // one show through.
    gcb.DisposalMode = DISPOSE_BACKGROUND;
    gcb.DelayTime = 12;  // hundredths of a second
    gcb.TransparentColor = 0;
    GifByteType ext[4];
    const size_t n = EGifGCBToExtension(&gcb, ext);
    ok = EGifPutExtension(gif, GRAPHICS_EXT_FUNC_CODE, static_cast<int>(n), ext) == GIF_OK &&
         EGifPutImageDesc(gif, 0, 0, w, h, false, nullptr) == GIF_OK;
    // The centre runs from x 60 to 375 and the radius is 40, so the ball stays inside the picture
    // and above the band that starts at row 111.
    const double bx = 60 + f * 45, by = 66;
    for (int y = 0; y < h && ok; ++y) {
      for (int x = 0; x < w; ++x) {
        const double dx = x - bx, dy = y - by, d2 = dx * dx + dy * dy;
        // Index 2 fills the ball to radius 34, 3 is its white rim, 1 the band at the bottom and 0
        // the transparent rest.
        row[x] = d2 < 40 * 40 ? (d2 < 34 * 34 ? 2 : 3) : (y > 110 ? 1 : 0);
      }
      ok = EGifPutLine(gif, row.data(), w) == GIF_OK;
    }
  }
  // giflib made its own copy of the map, so this one is ours to free.
  GifFreeMapObject(map);
  return EGifCloseFile(gif, &err) == GIF_OK && ok;
}

// A failed open makes the write fail too, so the final stream state covers both.
bool WriteFile(const std::filesystem::path& p, const std::vector<uint8_t>& bytes) {
  std::ofstream f(p, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  return static_cast<bool>(f);
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 2) {
    std::fprintf(stderr, "usage: make_sample OUTDIR\n");
    return 2;
  }
  const std::filesystem::path dir = argv[1];
  std::filesystem::create_directories(dir);
  // Stops at the first file that fails; files already written stay.
  if (!WriteFile(dir / "sample.swf", MakeMovie()) || !WriteFile(dir / "picture1.jpg", MakeJpeg()) ||
      !WriteGif(dir / "picture2.gif")) {
    std::fprintf(stderr, "make_sample: cannot write into %s\n", dir.string().c_str());
    return 1;
  }
  return 0;
}
