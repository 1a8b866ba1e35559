/*
 * Turns a font name and style into an object that measures and draws characters. FontLibrary looks
 * first among the fonts it has already made, and on a miss builds one of three kinds: one that
 * reads the movie's own glyph tables, one that asks the provider's faces through the shared glyph
 * cache, or one drawn from the built-in font. Callers use them all through the same interface, in
 * twips. Embedded fonts point into the movie and system fonts refer back to the library, so
 * neither may be used once its owner is gone.
 */
#include "player/swf/text/Fonts.h"

#include <algorithm>
#include <cmath>

#include "player/swf/text/FaceNames.h"

namespace lumadex::swf {

namespace {

constexpr size_t kMaxFonts = 48;          // of each kind kept by a library
constexpr size_t kMaxLinkedChars = 4096;  // characters remembered per system font

int32_t Scaled(double units, int32_t size, double unitsPerEm) {
  // Metrics are cut to whole twips, as Flash measures embedded text.
  double v = units * size / unitsPerEm;
  // Zero units per em give an infinite or NaN value, which becomes 0; the clamp keeps the cast
  // inside int32_t. 512 units at size 240 on a 1024 em give 120.
  return std::isfinite(v) ? static_cast<int32_t>(std::clamp(v, -1e9, 1e9)) : 0;
}

// Vertical metrics of a font without a layout table (DefineFont 1, or DefineFont2 made
// without one): the usual proportions of an em.
constexpr double kPlainAscent = 0.8, kPlainDescent = 0.2;

// Several definitions act as one font: a character is found once across them, then measured and
// drawn in the units of the definition it came from. `defs` must not be empty, because Name reads
// the first.
class EmbeddedFont final : public TextFont {
 public:
  explicit EmbeddedFont(std::vector<const FontDef*> defs) : defs_(std::move(defs)) {
    // emplace leaves an existing entry alone, so when two definitions hold the same code the
    // earlier one in `defs` wins; the kerning pairs below follow the same rule.
    for (size_t d = 0; d < defs_.size(); ++d)
      for (size_t g = 0; g < defs_[d]->glyphs.size(); ++g)
        codes_.emplace(defs_[d]->glyphs[g].code, Ref{static_cast<uint32_t>(d), static_cast<uint32_t>(g)});
    for (const FontDef* f : defs_)
      if (f->hasLayout) {
        layout_ = f;
        break;
      }
    for (const FontDef* f : defs_)
      for (const auto& k : f->kerning) kerning_.emplace(Pair(k.left, k.right), k.adjust);
  }

  bool Embedded() const override { return true; }
  std::string Name() const override { return defs_.front()->name; }

  int32_t Ascent(int32_t size) const override {
    if (layout_) return Scaled(layout_->ascent, size, layout_->unitsPerEm);
    return static_cast<int32_t>(size * kPlainAscent);
  }
  int32_t Descent(int32_t size) const override {
    if (layout_) return Scaled(layout_->descent, size, layout_->unitsPerEm);
    return static_cast<int32_t>(size * kPlainDescent);
  }
  bool Has(char32_t cp) const override { return codes_.count(cp) != 0; }

  int32_t Advance(char32_t cp, int32_t size) override {
    auto it = codes_.find(cp);
    if (it == codes_.end()) return 0;
    const FontDef& f = *defs_[it->second.def];
    const auto& g = f.glyphs[it->second.glyph];
    if (f.hasLayout) return Scaled(g.advance, size, f.unitsPerEm);
    // Without advances: the glyph's own width and a little space.
    return Scaled(std::max<int32_t>(g.shape.bounds.xmax, 0) + f.unitsPerEm * 0.05, size, f.unitsPerEm);
  }

  int32_t Kerning(char32_t left, char32_t right, int32_t size) const override {
    // The table is keyed by two 16-bit codes, so characters beyond 0xffff are turned away here;
    // Pair would cut them down to another character's key.
    if (kerning_.empty() || left > 0xffff || right > 0xffff) return 0;
    auto it = kerning_.find(Pair(left, right));
    return it == kerning_.end() ? 0 : Scaled(it->second, size, layout_ ? layout_->unitsPerEm : 1024);
  }

  GlyphShape Glyph(char32_t cp, int32_t size) override {
    auto it = codes_.find(cp);
    if (it == codes_.end()) return {};
    const FontDef& f = *defs_[it->second.def];
    return {&f.glyphs[it->second.glyph].shape, size / f.unitsPerEm, nullptr};
  }

 private:
  struct Ref {
    uint32_t def, glyph;
  };
  static uint32_t Pair(char32_t a, char32_t b) { return (static_cast<uint32_t>(a) << 16) | (b & 0xffff); }
  std::vector<const FontDef*> defs_;
  const FontDef* layout_ = nullptr;
  std::unordered_map<char32_t, Ref> codes_;
  std::unordered_map<uint32_t, int16_t> kerning_;
};

// The built-in font standing in for the system's: every character shows, unknown ones as
// a box; metrics and advances in whole pixels as system text has them.
class BuiltinDeviceFont final : public TextFont {
 public:
  explicit BuiltinDeviceFont(std::string name) : name_(std::move(name)), font_(BuiltinFont()) {
    box_ = font_.GlyphForCode(0xfffd);
  }
  bool Embedded() const override { return false; }
  std::string Name() const override { return name_; }
  int32_t Ascent(int32_t size) const override { return Pixels(font_.ascent, size); }
  int32_t Descent(int32_t size) const override { return Pixels(font_.descent, size); }
  bool Has(char32_t) const override { return true; }
  int32_t Advance(char32_t cp, int32_t size) override {
    int g = GlyphOf(cp);
    return g < 0 ? 0 : Pixels(font_.glyphs[static_cast<size_t>(g)].advance, size);
  }
  GlyphShape Glyph(char32_t cp, int32_t size) override {
    int g = GlyphOf(cp);
    if (g < 0) return {};
    return {&font_.glyphs[static_cast<size_t>(g)].shape, size / font_.unitsPerEm, nullptr};
  }

 private:
  // Rounds to the nearest whole pixel of 20 twips: 900 units at size 240 on a 1024 em are 10.55
  // pixels, so 11, returned as 220.
  int32_t Pixels(double units, int32_t size) const {
    return static_cast<int32_t>(std::lround(units * size / font_.unitsPerEm / 20)) * 20;
  }
  int GlyphOf(char32_t cp) const {
    if (cp < 0x20) return -1;
    int g = cp <= 0xffff ? font_.GlyphForCode(static_cast<uint16_t>(cp)) : -1;
    return g >= 0 ? g : box_;
  }
  std::string name_;
  const FontDef& font_;
  int box_;
};

// Names that differ only in ASCII case share a key. The bar is there for every style: "Arial" in
// bold italic becomes "arial|bi", in plain "arial|".
std::string Key(const std::string& name, bool bold, bool italic) {
  std::string k;
  for (char c : name) k += static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  k += bold ? "|b" : "|";
  k += italic ? "i" : "";
  return k;
}

}  // namespace

// A system font: the provider's face for the name, with the faces the system links to it
// for characters it lacks.
class DeviceFont final : public TextFont {
 public:
  // The face takes a number the library does not hand out again, since the glyph cache tells faces
  // apart by it. Reading that private counter relies on the friend declaration in the header, so
  // this class has to stay outside the unnamed namespace.
  DeviceFont(FontLibrary& lib, std::string name, std::shared_ptr<FontFace> face, bool bold, bool italic)
      : lib_(lib), name_(std::move(name)), bold_(bold), italic_(italic) {
    faces_.push_back({std::move(face), lib.nextFaceId_++});
    metrics_ = faces_[0].face->Metrics();
    // The negated test catches NaN along with zero and negative values; the division in Pixels
    // relies on it.
    if (!(metrics_.unitsPerEm > 0)) metrics_.unitsPerEm = 1024;
  }
  bool Embedded() const override { return false; }
  std::string Name() const override { return name_; }
  // System text is measured in whole pixels.
  int32_t Ascent(int32_t size) const override { return Pixels(metrics_.ascent, size); }
  int32_t Descent(int32_t size) const override { return Pixels(metrics_.descent, size); }
  bool Has(char32_t) const override { return true; }
  int32_t Advance(char32_t cp, int32_t size) override {
    if (cp < 0x20) return 0;
    return Get(cp, size)->advance;
  }
  GlyphShape Glyph(char32_t cp, int32_t size) override {
    if (cp < 0x20) return {};
    auto g = Get(cp, size);
    // The outline was made for this size already, hence the scale of 1. Passing `g` as `keep` lets
    // the caller go on drawing it after the cache has dropped it.
    return {&g->shape, 1.0, g};
  }

 private:
  struct Linked {
    std::shared_ptr<FontFace> face;
    uint64_t id;
  };
  int32_t Pixels(double units, int32_t size) const {
    double px = units * size / metrics_.unitsPerEm / 20;
    return std::isfinite(px) ? static_cast<int32_t>(std::lround(std::clamp(px, 0.0, 1e6))) * 20 : 0;
  }
  // Picks the face that draws `cp` and remembers the choice. The reference points into faces_,
  // which may move when a later call links another face, so it is to be used at once.
  const Linked& FaceFor(char32_t cp) {
    if (auto it = linked_.find(cp); it != linked_.end()) return faces_[it->second];
    // Only the remembered choices are dropped. faces_ stays as it is, so the face numbers and the
    // glyphs cached under them remain good.
    if (linked_.size() >= kMaxLinkedChars) linked_.clear();
    size_t index = 0;
    if (FontProvider* p = lib_.Provider(); p && !faces_[0].face->HasGlyph(cp)) {
      if (auto f = p->Fallback(cp, bold_, italic_)) {
        std::string fam = f->Family();
        index = faces_.size();
        // A fallback already linked is recognised by family and style, and its entry is used again
        // so that its glyphs are cached under one number. Face 0 is passed over, having just been
        // found to lack the character.
        for (size_t i = 1; i < faces_.size(); ++i)
          if (faces_[i].face->Family() == fam && faces_[i].face->Bold() == f->Bold() &&
              faces_[i].face->Italic() == f->Italic())
            index = i;
        if (index == faces_.size()) faces_.push_back({std::move(f), lib_.nextFaceId_++});
      }
    }
    linked_[cp] = index;
    return faces_[index];
  }
  std::shared_ptr<const GlyphOutline> Get(char32_t cp, int32_t size) {
    const Linked& l = FaceFor(cp);
    return lib_.Glyphs().Get(*l.face, l.id, cp, size);
  }

  FontLibrary& lib_;
  std::string name_;
  bool bold_, italic_;
  FaceMetrics metrics_;
  std::vector<Linked> faces_;                    // [0] the face itself, then linked ones
  std::unordered_map<char32_t, size_t> linked_;  // the face of each character met
};

std::shared_ptr<TextFont> MakeEmbeddedFont(std::vector<const FontDef*> defs) {
  if (defs.empty()) return nullptr;
  return std::make_shared<EmbeddedFont>(std::move(defs));
}

FontLibrary::FontLibrary(std::shared_ptr<const Movie> movie, std::shared_ptr<FontProvider> provider)
    : movie_(std::move(movie)), provider_(std::move(provider)) {}

FontLibrary::~FontLibrary() = default;

// Moves a hit to the front, which leaves the least recently used font at the back for Remember to
// drop. Null means either no entry or a remembered null.
std::shared_ptr<TextFont> FontLibrary::Find(std::list<Named>& list, const std::string& key) {
  for (auto it = list.begin(); it != list.end(); ++it)
    if (it->key == key) {
      list.splice(list.begin(), list, it);
      return it->font;
    }
  return nullptr;
}

std::shared_ptr<TextFont> FontLibrary::Remember(std::list<Named>& list, const std::string& key,
                                                std::shared_ptr<TextFont> f) {
  list.push_front({key, f});
  if (list.size() > kMaxFonts) list.pop_back();
  return f;
}

namespace {

// Collects the definitions that make up one font, sorted by id so that the dictionary's own order
// does not matter. `first` is skipped in the search and put in front: with ids 3, 7 and 9 and
// `first` at 7 the result is 7, 3, 9.
std::vector<const FontDef*> EmbeddedDefs(const Movie& m, const std::string& name, bool bold, bool italic,
                                          const FontDef* first) {
  std::vector<std::pair<uint16_t, const FontDef*>> found;
  for (const auto& [id, c] : m.dictionary) {
    if (c->kind != CharKind::kFont) continue;
    auto* f = static_cast<const FontDef*>(c.get());
    if (f == first || f->glyphs.empty() || f->bold != bold || f->italic != italic) continue;
    if (!SameFontName(FontNameToUtf8(f->name, m.version), name)) continue;
    found.emplace_back(id, f);
  }
  std::sort(found.begin(), found.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
  std::vector<const FontDef*> defs;
  if (first) defs.push_back(first);
  for (auto& [id, f] : found) defs.push_back(f);
  return defs;
}

}  // namespace

std::shared_ptr<TextFont> FontLibrary::Embedded(const std::string& name, bool bold, bool italic) {
  if (!movie_) return nullptr;
  std::string key = Key(name, bold, italic);
  // A name without an embedded font is remembered as null, which spares scanning the dictionary
  // again. Find alone cannot tell that from a missing entry, so the key is looked for first.
  for (const auto& n : embedded_)
    if (n.key == key) return Find(embedded_, key);
  return Remember(embedded_, key, MakeEmbeddedFont(EmbeddedDefs(*movie_, name, bold, italic, nullptr)));
}

std::shared_ptr<TextFont> FontLibrary::EmbeddedById(uint16_t id) {
  if (!movie_) return nullptr;
  const Character* c = movie_->Find(id);
  if (!c || c->kind != CharKind::kFont) return nullptr;
  auto* f = static_cast<const FontDef*>(c);
  if (f->glyphs.empty()) return nullptr;
  // Keys made by Key hold a bar, so an id key such as "#12" cannot meet one made from a font's
  // name.
  std::string key("#");
  key += std::to_string(id);
  for (const auto& n : embedded_)
    if (n.key == key) return Find(embedded_, key);
  return Remember(embedded_, key,
                  MakeEmbeddedFont(EmbeddedDefs(*movie_, FontNameToUtf8(f->name, movie_->version), f->bold, f->italic, f)));
}

std::shared_ptr<TextFont> FontLibrary::Device(const std::string& name, bool bold, bool italic) {
  std::string key = Key(name, bold, italic);
  if (auto f = Find(device_, key)) return f;
  std::shared_ptr<TextFont> font;
  // A null face, like a missing provider, leads to the built-in font, so the result is never null.
  if (provider_)
    if (auto face = provider_->Open(FaceRequestFor(name, bold, italic)))
      font = std::make_shared<DeviceFont>(*this, name, std::move(face), bold, italic);
  if (!font) font = std::make_shared<BuiltinDeviceFont>(name);
  return Remember(device_, key, font);
}

}  // namespace lumadex::swf
