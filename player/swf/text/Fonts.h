#pragma once
// Fonts as text layout and drawing use them: one interface over the movie's embedded
// fonts (DefineFont2/3 outlines with their layout tables) and the system's fonts (a
// FontProvider, or the engine's built-in font when the host gave none). All sizes and
// metrics are twips; a size is the em height.
//
// A FontLibrary belongs to one Player: it resolves a font name and style to a TextFont,
// keeps the system glyphs it made in a bounded cache and its own tables bounded too.
#include <cstdint>
#include <list>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "player/swf/model/Movie.h"
#include "player/swf/text/FontProvider.h"
#include "player/swf/text/GlyphCache.h"

namespace lumadex::swf {

// A glyph ready to draw: `shape` scaled by `scale` about the pen position gives the glyph
// in twips. `keep` holds the shape alive for as long as the caller holds this.
struct GlyphShape {
  const Shape* shape = nullptr;
  double scale = 1;
  std::shared_ptr<const void> keep;
};

class TextFont {
 public:
  virtual ~TextFont() = default;
  virtual bool Embedded() const = 0;
  virtual std::string Name() const = 0;
  // Distances above and below the baseline at a size.
  virtual int32_t Ascent(int32_t size) const = 0;
  virtual int32_t Descent(int32_t size) const = 0;
  // Whether the font can show the character (system fonts always can, through the faces
  // linked to them or a "missing" box).
  virtual bool Has(char32_t cp) const = 0;
  virtual int32_t Advance(char32_t cp, int32_t size) = 0;
  // Extra space between a pair of characters (the font's kerning table), 0 when none.
  virtual int32_t Kerning(char32_t left, char32_t right, int32_t size) const { return 0; }
  virtual GlyphShape Glyph(char32_t cp, int32_t size) = 0;
};

// The movie's embedded fonts of one name and style, searched in definition order (a movie
// may split a font's glyphs over several definitions); `first` leads when given.
std::shared_ptr<TextFont> MakeEmbeddedFont(std::vector<const FontDef*> defs);

class FontLibrary {
 public:
  FontLibrary(std::shared_ptr<const Movie> movie, std::shared_ptr<FontProvider> provider);
  ~FontLibrary();
  FontLibrary(const FontLibrary&) = delete;
  FontLibrary& operator=(const FontLibrary&) = delete;

  // An embedded font by name and style: the movie's font definitions with outlines and
  // that name (without regard to ASCII case), null when there is none.
  std::shared_ptr<TextFont> Embedded(const std::string& name, bool bold, bool italic);
  // The embedded font a DefineEditText names by id, joined with the movie's other
  // definitions of the same name and style; null when the id names no font with outlines.
  std::shared_ptr<TextFont> EmbeddedById(uint16_t id);
  // A system font: the face the provider finds for the name, or the built-in font.
  std::shared_ptr<TextFont> Device(const std::string& name, bool bold, bool italic);

  int SwfVersion() const { return movie_ ? movie_->version : 8; }
  const Movie* GetMovie() const { return movie_.get(); }
  GlyphCache& Glyphs() { return glyphs_; }
  FontProvider* Provider() const { return provider_.get(); }

 private:
  struct Named {
    std::string key;
    std::shared_ptr<TextFont> font;
  };
  std::shared_ptr<TextFont> Remember(std::list<Named>& list, const std::string& key, std::shared_ptr<TextFont> f);
  std::shared_ptr<TextFont> Find(std::list<Named>& list, const std::string& key);

  std::shared_ptr<const Movie> movie_;
  std::shared_ptr<FontProvider> provider_;
  GlyphCache glyphs_;
  std::list<Named> embedded_, device_;  // most recent first, a bounded number of each
  uint64_t nextFaceId_ = 1;
  friend class DeviceFont;
};

// The engine's own font: plain strokes for printable ASCII and a box for anything else.
// Used for system text when the host gave no FontProvider.
const FontDef& BuiltinFont();

}  // namespace lumadex::swf
