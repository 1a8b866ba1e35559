#pragma once
// A movie with a test font for text layout: "T", 1024 units to the em, ascent 800,
// descent 224. Lower-case letters, '*' and 'W' are half an em wide, the space a quarter,
// the Chinese characters 中文字 and the full stop 。 a whole em. Glyphs are boxes.
#include <memory>
#include <string>
#include <vector>

#include "player/swf/model/Movie.h"
#include "player/swf/text/Fonts.h"
#include "player/swf/text/TextField.h"
#include "player/swfwriter/SwfWriter.h"

namespace lumadex::swf::test {

inline std::vector<swfwriter::GlyphSpec> TestGlyphs() {
  std::vector<swfwriter::GlyphSpec> g;
  auto add = [&](char32_t code, int16_t advance) {
    swfwriter::GlyphSpec s;
    s.code = static_cast<uint16_t>(code);
    s.advance = advance;
    s.shape.SetFill1(1).Rect(20, -700, advance - 40, 700);
    g.push_back(std::move(s));
  };
  for (char c = 'a'; c <= 'z'; ++c) add(static_cast<char32_t>(c), 512);
  add('*', 512);
  add('W', 512);
  add(' ', 256);
  for (char32_t c : {U'中', U'文', U'字', U'。'}) add(c, 1024);
  return g;
}

// A parsed movie holding font "T" (and what `more` adds).
template <class F>
std::shared_ptr<const Movie> FontMovie(F more, int version = 8) {
  swfwriter::MovieWriter w(version, 400, 300, 12);
  w.DefineFont("T", TestGlyphs(), 2);
  more(w);
  w.ShowFrame();
  auto bytes = w.Finish();
  return Movie::Parse(bytes.data(), bytes.size());
}

inline std::shared_ptr<const Movie> FontMovie() {
  return FontMovie([](swfwriter::MovieWriter&) {});
}

// A script-made field of `widthPx` x `heightPx` in font T, size 12, embedded.
inline std::unique_ptr<TextField> TestField(std::shared_ptr<FontLibrary> lib, int widthPx, int heightPx) {
  auto f = std::make_unique<TextField>(std::move(lib), Rect{0, widthPx * 20, 0, heightPx * 20});
  f->SetEmbedFonts(true);
  TextFormat tf;
  tf.font = "T";
  tf.size = 12;
  f->SetNewTextFormat(tf);
  return f;
}

}  // namespace lumadex::swf::test
