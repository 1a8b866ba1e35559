// Writes the project's own benchmark movies. The vector scene: hundreds of gradient
// shapes with strokes in nested, animated sprites over a large bitmap, with static and
// field text. The effects scene (--effects): twenty clips moving over the same bitmap,
// each turning its content and drawn with a glow and a blur, under one full-stage layer
// blended by multiply. Usage: make_bench_movie [--effects] OUT.swf
#include <cmath>
#include <cstdio>
#include <fstream>
#include <string>
#include <vector>

#include "player/swfwriter/SwfWriter.h"

using namespace lumadex::swfwriter;

namespace {

constexpr int kW = 800, kH = 600;
constexpr double kPi = 3.14159265358979;

Rgba Hue(double h, uint8_t a = 255) {
  auto ch = [&](double o) { return static_cast<uint8_t>(127.5 + 127.5 * std::cos(2 * kPi * (h + o))); };
  return {ch(0), ch(1.0 / 3), ch(2.0 / 3), a};
}

// A star-like blob of quadratic curves with a gradient fill and a stroke.
ShapeBuilder Blob(int seed, int r) {
  ShapeBuilder s;
  double h = seed * 0.137;
  const int kinds = 3;
  FillStyle f;
  Matrix box = GradientBox(-r, -r, 2 * r, 2 * r, seed * 0.3);
  std::vector<GradientStop> stops = {{0, Hue(h)}, {128, Hue(h + 0.3, 200)}, {255, Hue(h + 0.6)}};
  switch (seed % kinds) {
    case 0: f = LinearGradient(box, stops, static_cast<uint8_t>(seed % 3)); break;
    case 1: f = RadialGradient(box, stops, 0, static_cast<uint8_t>(seed % 2)); break;
    default: f = FocalGradient(box, stops, 0.6f, 1); break;
  }
  LineStyle l = Line(static_cast<uint16_t>(20 + (seed % 5) * 20), Hue(h + 0.5));
  s.SetFill1(s.AddFill(f)).SetLine(s.AddLine(l));
  const int points = 5 + seed % 4;
  for (int i = 0; i <= points * 2; ++i) {
    double a = i * kPi / points;
    double rr = (i % 2) ? r * 0.45 : r;
    int32_t x = static_cast<int32_t>(std::lround(rr * std::cos(a))), y = static_cast<int32_t>(std::lround(rr * std::sin(a)));
    if (i == 0) {
      s.MoveTo(x, y);
    } else {
      double am = (i - 0.5) * kPi / points;
      double rc = r * 0.9;
      s.CurveTo(static_cast<int32_t>(std::lround(rc * std::cos(am))), static_cast<int32_t>(std::lround(rc * std::sin(am))), x, y);
    }
  }
  return s;
}

GlyphSpec BoxGlyph(uint16_t code, int variant) {
  GlyphSpec g;
  g.code = code;
  g.advance = 640;
  // Simple geometric letters: enough outline work per glyph to cost like real text.
  g.shape.SetFill1(1);
  g.shape.MoveTo(40, 0).LineTo(40, -700).LineTo(560, -700).LineTo(560, 0).LineTo(40, 0);
  int32_t inset = 120 + variant * 30;
  g.shape.MoveTo(inset, -inset).LineTo(600 - inset, -inset).CurveTo(600 - inset, -350, 300, -350 + variant * 20)
      .LineTo(inset, -inset);
  return g;
}

// A large bitmap behind everything, filling the stage.
uint16_t BackgroundShape(MovieWriter& w) {
  const int bw = 1024, bh = 768;
  std::vector<uint8_t> rgba(static_cast<size_t>(bw) * bh * 4);
  for (int y = 0; y < bh; ++y)
    for (int x = 0; x < bw; ++x) {
      uint8_t* p = &rgba[(static_cast<size_t>(y) * bw + x) * 4];
      p[0] = static_cast<uint8_t>((x * 255) / bw);
      p[1] = static_cast<uint8_t>(((x ^ y) & 32) ? 90 : 60);
      p[2] = static_cast<uint8_t>((y * 255) / bh);
      p[3] = 255;
    }
  uint16_t bitmap = w.DefineBitsLossless(bw, bh, rgba, false, 5);
  ShapeBuilder bg;
  bg.SetFill1(bg.AddFill(BitmapFill(bitmap, Matrix::Scale(kW * 20.0 / bw, kH * 20.0 / bh), false, true)));
  bg.Rect(0, 0, kW * 20, kH * 20);
  return w.DefineShape(bg);
}

std::vector<uint8_t> VectorScene() {
  MovieWriter w(8, kW, kH, 30);
  w.SetBackground({16, 24, 40, 255});
  uint16_t bgShape = BackgroundShape(w);

  // 60 blob shapes, reused in 8 groups of 6 sprites of 8 blobs: 384 drawn per frame.
  std::vector<uint16_t> blobs;
  for (int i = 0; i < 60; ++i) blobs.push_back(w.DefineShape(Blob(i, 300 + (i % 7) * 60), 4));

  // Leaf sprite: 8 blobs on a ring, rotating over 24 frames.
  std::vector<uint16_t> leaves;
  for (int k = 0; k < 6; ++k) {
    uint16_t id = w.BeginSprite();
    for (int f = 0; f < 24; ++f) {
      for (int i = 0; i < 8; ++i) {
        double a = 2 * kPi * i / 8 + f * 2 * kPi / 24 * (k % 2 ? 1 : -1);
        double sc = 0.7 + 0.3 * std::sin(f * 2 * kPi / 24 + i);
        Matrix m = Matrix::Translate(1200 * std::cos(a), 1200 * std::sin(a)) *
                   Matrix{sc * std::cos(a), sc * std::sin(a), -sc * std::sin(a), sc * std::cos(a), 0, 0};
        PlaceSpec p;
        p.depth = static_cast<uint16_t>(i + 1);
        p.matrix = m;
        if (f == 0) p.charId = blobs[static_cast<size_t>((k * 8 + i) % blobs.size())];
        else p.move = true;
        w.Place(p);
      }
      w.ShowFrame();
    }
    w.EndSprite();
    leaves.push_back(id);
  }
  // Group sprite: six leaves around a centre.
  uint16_t group = w.BeginSprite();
  for (int k = 0; k < 6; ++k) {
    double a = 2 * kPi * k / 6;
    PlaceSpec p;
    p.depth = static_cast<uint16_t>(k + 1);
    p.charId = leaves[static_cast<size_t>(k)];
    p.matrix = Matrix::Translate(2600 * std::cos(a), 2600 * std::sin(a)) * Matrix::Scale(0.6, 0.6);
    w.Place(p);
  }
  w.ShowFrame();
  w.EndSprite();

  // Text: an embedded font used by static text, and a field drawn with the fallback font.
  std::vector<GlyphSpec> glyphs;
  for (int c = 0; c < 26; ++c) glyphs.push_back(BoxGlyph(static_cast<uint16_t>('A' + c), c % 5));
  uint16_t font = w.DefineFont("Bench", glyphs, 2);
  std::vector<TextRecordSpec> lines;
  for (int row = 0; row < 6; ++row) {
    TextRecordSpec r;
    r.fontId = font;
    r.color = Hue(row * 0.15);
    r.x = 0;
    r.y = row * 500;
    r.height = 400;
    for (int c = 0; c < 40; ++c) r.glyphs.push_back({static_cast<uint32_t>((c * 7 + row) % 26), 260});
    lines.push_back(r);
  }
  uint16_t text = w.DefineText({0, 11000, -400, 3000}, {}, lines, true);
  EditTextSpec e;
  e.bounds = {0, 15000, 0, 2000};
  e.height = 360;
  e.color = {255, 255, 255, 255};
  e.wordWrap = true;
  e.multiline = true;
  e.text = "Lumadex benchmark: gradients, strokes, nested sprites, a large bitmap and text, drawn every frame.";
  uint16_t field = w.DefineEditText(e);

  w.Place(1, bgShape);
  for (int g = 0; g < 8; ++g) {
    PlaceSpec p;
    p.depth = static_cast<uint16_t>(10 + g);
    p.charId = group;
    p.matrix = Matrix::Translate(2000 + (g % 4) * 4000.0, 3500 + (g / 4) * 5500.0) * Matrix::Scale(0.8, 0.8);
    w.Place(p);
  }
  PlaceSpec t;
  t.depth = 40;
  t.charId = text;
  t.matrix = Matrix::Translate(800, 9000);
  w.Place(t);
  w.Place(41, field, Matrix::Translate(400, 200));
  // The root moves the groups a little every frame for 60 frames.
  for (int f = 0; f < 60; ++f) {
    if (f > 0) {
      for (int g = 0; g < 8; ++g) {
        PlaceSpec p;
        p.depth = static_cast<uint16_t>(10 + g);
        p.move = true;
        double a = f * 2 * kPi / 60 + g;
        p.matrix = Matrix::Translate(2000 + (g % 4) * 4000.0 + 400 * std::cos(a), 3500 + (g / 4) * 5500.0 + 400 * std::sin(a)) *
                   Matrix::Scale(0.8, 0.8);
        w.Place(p);
      }
    }
    w.ShowFrame();
  }
  return w.Finish(true);
}

std::vector<uint8_t> EffectsScene() {
  MovieWriter w(8, kW, kH, 30);
  w.SetBackground({16, 24, 40, 255});
  w.Place(1, BackgroundShape(w));
  // Twenty clips, each a blob that turns a little every frame inside its clip, so that
  // its filters are drawn afresh every frame.
  constexpr int kClips = 20, kFrames = 60;
  std::vector<uint16_t> clips;
  for (int i = 0; i < kClips; ++i) {
    const uint16_t blob = w.DefineShape(Blob(i * 3, 500 + (i % 5) * 80), 4);
    const uint16_t clip = w.BeginSprite();
    for (int f = 0; f < 24; ++f) {
      PlaceSpec p;
      p.depth = 1;
      if (f == 0) p.charId = blob;
      else p.move = true;
      const double a = f * 2 * kPi / 24 * (i % 2 ? 1 : -1);
      p.matrix = Matrix{std::cos(a), std::sin(a), -std::sin(a), std::cos(a), 0, 0};
      w.Place(p);
      w.ShowFrame();
    }
    w.EndSprite();
    clips.push_back(clip);
  }
  Filter glow;
  glow.type = FilterType::kGlow;
  glow.blurX = glow.blurY = 12;
  glow.strength = 1.5f;
  glow.passes = 2;
  Filter blur;
  blur.type = FilterType::kBlur;
  blur.blurX = blur.blurY = 4;
  blur.passes = 1;
  // One layer over the whole stage, blended by multiply: a radial gradient.
  ShapeBuilder shade;
  shade.SetFill1(shade.AddFill(RadialGradient(GradientBox(-2000, -2000, kW * 20 + 4000, kH * 20 + 4000),
                                              {{0, {255, 255, 255, 255}}, {160, {255, 220, 160, 255}}, {255, {90, 60, 120, 255}}})))
      .Rect(-2000, -2000, kW * 20 + 4000, kH * 20 + 4000);
  const uint16_t shadeShape = w.DefineShape(shade);
  const uint16_t shadeClip = w.BeginSprite();
  w.Place(1, shadeShape);
  w.ShowFrame();
  w.EndSprite();
  for (int f = 0; f < kFrames; ++f) {
    for (int i = 0; i < kClips; ++i) {
      PlaceSpec p;
      p.depth = static_cast<uint16_t>(10 + i);
      const double a = f * 2 * kPi / kFrames + i * 0.9;
      const double cx = 1800 + (i % 5) * 3100.0, cy = 1800 + (i / 5) * 2800.0;
      p.matrix = Matrix::Translate(cx + 900 * std::cos(a), cy + 700 * std::sin(a));
      if (f == 0) {
        p.charId = clips[static_cast<size_t>(i)];
        glow.color = Hue(i * 0.11);
        p.filters = std::vector<Filter>{glow, blur};
      } else {
        p.move = true;
      }
      w.Place(p);
    }
    PlaceSpec s;
    s.depth = 50;
    s.matrix = Matrix::Translate(600 * std::sin(f * 2 * kPi / kFrames), 0);
    if (f == 0) {
      s.charId = shadeClip;
      s.blendMode = 3;  // multiply
    } else {
      s.move = true;
    }
    w.Place(s);
    w.ShowFrame();
  }
  return w.Finish(true);
}

}  // namespace

int main(int argc, char** argv) {
  const bool effects = argc == 3 && std::string(argv[1]) == "--effects";
  if (argc != 2 && !effects) {
    std::fprintf(stderr, "usage: make_bench_movie [--effects] OUT.swf\n");
    return 2;
  }
  const char* outName = argv[argc - 1];
  std::vector<uint8_t> swf = effects ? EffectsScene() : VectorScene();
  std::ofstream out(outName, std::ios::binary);
  out.write(reinterpret_cast<const char*>(swf.data()), static_cast<std::streamsize>(swf.size()));
  if (!out) {
    std::fprintf(stderr, "make_bench_movie: cannot write %s\n", outName);
    return 1;
  }
  return 0;
}
