#pragma once
// The system's fonts as the engine sees them. Text that names a font the movie does not
// embed ("宋体", "Arial", "_sans") is drawn with the machine's own fonts; a FontProvider
// finds them. The engine ships no implementation of its own: the host hands one to the
// Player (FreeType over fontconfig natively, the system's GDI fonts on Windows), and
// without one the engine falls back to its small built-in font.
//
// Faces are asked for by an ordered list of family names (FaceRequest, made by
// FaceNames.h from what the movie names); the provider opens the first the machine has
// and substitutes as the system substitutes when it has none of them. A face gives glyph
// outlines in the engine's own shape form, at a size: the provider may round advances to
// whole pixels as the system's text renderer does at that size.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "player/swf/model/Movie.h"

namespace lumadex::swf {

// Which kind of face the movie asked for, when the named families are all missing.
enum class GenericFamily : uint8_t { kSans, kSerif, kMono };

struct FaceRequest {
  std::vector<std::string> families;   // UTF-8, most wanted first; never empty
  GenericFamily generic = GenericFamily::kSans;
  bool cjk = false;                    // a Chinese face: substitutes must cover Chinese
  bool bold = false, italic = false;
};

// Vertical metrics in the face's own units (y grows downwards from the baseline, so the
// ascent is the distance above it and the descent the distance below, both positive).
struct FaceMetrics {
  double unitsPerEm = 1024;
  double ascent = 0, descent = 0, leading = 0;
};

// A glyph at one size: its outline in twips around the pen position (the baseline's left
// end, y down), filled by fill style 1 under the non-zero rule, and its advance in twips.
struct GlyphOutline {
  Shape shape;
  int32_t advance = 0;
};

class FontFace {
 public:
  virtual ~FontFace() = default;
  // The family actually opened, as the system names it (UTF-8), and its style (a face
  // that the system makes bold or slanted itself counts as bold or italic).
  virtual std::string Family() const = 0;
  virtual bool Bold() const = 0;
  virtual bool Italic() const = 0;
  virtual FaceMetrics Metrics() const = 0;
  virtual bool HasGlyph(char32_t cp) const = 0;
  // The glyph for `cp` at `sizeTwips` (the em height); a code point the face lacks gives
  // the face's "missing" glyph. False only when not even that can be made.
  virtual bool Glyph(char32_t cp, int32_t sizeTwips, GlyphOutline& out) = 0;
};

class FontProvider {
 public:
  virtual ~FontProvider() = default;
  // The face for a request; null only when the machine has no usable font at all.
  virtual std::shared_ptr<FontFace> Open(const FaceRequest& request) = 0;
  // A face that has `cp`, for characters the face in use lacks, chosen as the system
  // links fonts on a Chinese machine (Chinese faces first); null when no face has it.
  virtual std::shared_ptr<FontFace> Fallback(char32_t cp, bool bold, bool italic) = 0;
};

}  // namespace lumadex::swf
