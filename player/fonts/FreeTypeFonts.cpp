// The machine's fonts for native builds: fontconfig finds and substitutes faces as the
// desktop does, FreeType reads their outlines. Outlines are read unscaled and unhinted
// (font units) and scaled here, so a glyph is exact at any size; advances and vertical
// metrics are rounded to whole pixels at the size, as system text is laid out. Styles a
// family lacks are made the way the system makes them: bold by thickening the outline,
// italic by slanting it.
#include <fontconfig/fontconfig.h>
#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H
#include FT_TRUETYPE_TABLES_H

#include <algorithm>
#include <cmath>
#include <cstdlib>
#include <map>
#include <mutex>
#include <string>
#include <vector>

#include "player/fonts/SystemFonts.h"
#include "player/swf/text/FaceNames.h"

namespace lumadex::fonts {

using swf::Edge;
using swf::FaceMetrics;
using swf::FaceRequest;
using swf::FontFace;
using swf::GenericFamily;
using swf::GlyphOutline;
using swf::Shape;
using swf::ShapePath;

namespace {

constexpr double kItalicSlant = 0.2126;  // tan 12°, the slant of a made-up italic
constexpr int32_t kMaxSizeTwips = 20 * 2048;

struct Library {
  FT_Library ft = nullptr;
  Library() {
    if (FT_Init_FreeType(&ft)) ft = nullptr;
  }
  ~Library() {
    if (ft) FT_Done_FreeType(ft);
  }
};

// fontconfig's configuration is loaded once per process and shared.
bool FontconfigReady() {
  static std::once_flag once;
  static bool ok = false;
  std::call_once(once, [] {
    ok = FcInit() == FcTrue;
    if (ok) std::atexit(FcFini);
  });
  return ok;
}

// Collects an outline's contours as shape paths in twips.
struct OutlineSink {
  Shape* shape;
  double scale;    // font units -> twips
  double slant;    // x += slant * height above the baseline
  double px = 0, py = 0;
  ShapePath* path = nullptr;

  void Map(const FT_Vector* v, double& x, double& y) const {
    double ux = static_cast<double>(v->x), uy = static_cast<double>(v->y);
    x = (ux + slant * uy) * scale;
    y = -uy * scale;
  }
  static int32_t I(double v) { return static_cast<int32_t>(std::lround(std::clamp(v, -1e8, 1e8))); }
  void Line(double x, double y) {
    if (!path) return;
    Edge e;
    e.x0 = I(px), e.y0 = I(py), e.x1 = I(x), e.y1 = I(y);
    if (e.x0 != e.x1 || e.y0 != e.y1) path->edges.push_back(e);
    px = x, py = y;
  }
  void Quad(double cx, double cy, double x, double y) {
    if (!path) return;
    Edge e;
    e.x0 = I(px), e.y0 = I(py), e.cx = I(cx), e.cy = I(cy), e.x1 = I(x), e.y1 = I(y);
    e.curve = true;
    path->edges.push_back(e);
    px = x, py = y;
  }

  static int MoveTo(const FT_Vector* to, void* user) {
    auto* s = static_cast<OutlineSink*>(user);
    ShapePath p;
    p.fill1 = 1;
    s->shape->paths.push_back(std::move(p));
    s->path = &s->shape->paths.back();
    s->Map(to, s->px, s->py);
    return 0;
  }
  static int LineTo(const FT_Vector* to, void* user) {
    auto* s = static_cast<OutlineSink*>(user);
    double x, y;
    s->Map(to, x, y);
    s->Line(x, y);
    return 0;
  }
  static int ConicTo(const FT_Vector* c, const FT_Vector* to, void* user) {
    auto* s = static_cast<OutlineSink*>(user);
    double cx, cy, x, y;
    s->Map(c, cx, cy);
    s->Map(to, x, y);
    s->Quad(cx, cy, x, y);
    return 0;
  }
  // Cubic pieces (CFF fonts) become quadratic ones: the cubic is cut in four and each
  // quarter replaced by the quadratic through its ends whose control point best matches.
  static int CubicTo(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
    auto* s = static_cast<OutlineSink*>(user);
    double p[4][2];
    p[0][0] = s->px, p[0][1] = s->py;
    s->Map(c1, p[1][0], p[1][1]);
    s->Map(c2, p[2][0], p[2][1]);
    s->Map(to, p[3][0], p[3][1]);
    auto at = [&](double t, int k) {
      double u = 1 - t;
      return u * u * u * p[0][k] + 3 * u * u * t * p[1][k] + 3 * u * t * t * p[2][k] + t * t * t * p[3][k];
    };
    auto slope = [&](double t, int k) {
      double u = 1 - t;
      return 3 * (u * u * (p[1][k] - p[0][k]) + 2 * u * t * (p[2][k] - p[1][k]) + t * t * (p[3][k] - p[2][k]));
    };
    constexpr int kPieces = 4;
    for (int i = 0; i < kPieces; ++i) {
      double t0 = static_cast<double>(i) / kPieces, t1 = static_cast<double>(i + 1) / kPieces, h = t1 - t0;
      double x0 = at(t0, 0), y0 = at(t0, 1), x1 = at(t1, 0), y1 = at(t1, 1);
      // Control point: the mean of the two end tangents' guesses.
      double cx = ((x0 + slope(t0, 0) * h / 2) + (x1 - slope(t1, 0) * h / 2)) / 2;
      double cy = ((y0 + slope(t0, 1) * h / 2) + (y1 - slope(t1, 1) * h / 2)) / 2;
      s->Quad(cx, cy, x1, y1);
    }
    return 0;
  }
};

class FtFace final : public FontFace {
 public:
  FtFace(std::shared_ptr<Library> lib, FT_Face face, std::string family, bool bold, bool italic, bool makeBold,
         bool makeItalic)
      : lib_(std::move(lib)), face_(face), family_(std::move(family)), bold_(bold), italic_(italic),
        makeBold_(makeBold), makeItalic_(makeItalic) {
    metrics_.unitsPerEm = face_->units_per_EM > 0 ? face_->units_per_EM : 1000;
    // The system's text measures a line by the face's Windows ascent and descent when it
    // has them.
    auto* os2 = static_cast<TT_OS2*>(FT_Get_Sfnt_Table(face_, FT_SFNT_OS2));
    if (os2 && os2->version != 0xffff && os2->usWinAscent + os2->usWinDescent > 0) {
      metrics_.ascent = os2->usWinAscent;
      metrics_.descent = os2->usWinDescent;
    } else {
      metrics_.ascent = face_->ascender;
      metrics_.descent = -face_->descender;
    }
    metrics_.leading = std::max(0.0, static_cast<double>(face_->height) - (face_->ascender - face_->descender));
  }
  ~FtFace() override { FT_Done_Face(face_); }

  std::string Family() const override { return family_; }
  bool Bold() const override { return bold_; }
  bool Italic() const override { return italic_; }
  FaceMetrics Metrics() const override { return metrics_; }
  bool HasGlyph(char32_t cp) const override { return FT_Get_Char_Index(face_, cp) != 0; }

  bool Glyph(char32_t cp, int32_t sizeTwips, GlyphOutline& out) override {
    out = GlyphOutline{};
    sizeTwips = std::clamp(sizeTwips, 1, kMaxSizeTwips);
    FT_UInt index = FT_Get_Char_Index(face_, cp);
    if (FT_Load_Glyph(face_, index, FT_LOAD_NO_SCALE | FT_LOAD_NO_BITMAP)) return false;
    FT_GlyphSlot slot = face_->glyph;
    double scale = sizeTwips / metrics_.unitsPerEm;
    double advance = static_cast<double>(slot->metrics.horiAdvance);
    if (slot->format == FT_GLYPH_FORMAT_OUTLINE) {
      if (makeBold_) {
        FT_Pos strength = static_cast<FT_Pos>(metrics_.unitsPerEm / 24);
        FT_Outline_Embolden(&slot->outline, strength);
        advance += static_cast<double>(strength);
      }
      OutlineSink sink{&out.shape, scale, makeItalic_ ? kItalicSlant : 0.0};
      FT_Outline_Funcs funcs{};
      funcs.move_to = &OutlineSink::MoveTo;
      funcs.line_to = &OutlineSink::LineTo;
      funcs.conic_to = &OutlineSink::ConicTo;
      funcs.cubic_to = &OutlineSink::CubicTo;
      FT_Outline_Decompose(&slot->outline, &funcs, &sink);
      std::erase_if(out.shape.paths, [](const ShapePath& p) { return p.edges.empty(); });
    }
    swf::FillStyle fill;
    out.shape.fills.push_back(fill);
    out.shape.nonZeroWinding = true;  // outline fonts overlap contours and fill by non-zero
    swf::SetBoundsFromEdges(out.shape);
    // Advances in whole pixels at this size, as the system lays text out.
    out.advance = static_cast<int32_t>(std::lround(advance * scale / 20)) * 20;
    return true;
  }

 private:
  std::shared_ptr<Library> lib_;
  FT_Face face_;
  std::string family_;
  bool bold_, italic_, makeBold_, makeItalic_;
  FaceMetrics metrics_;
};

std::string PatternString(FcPattern* p, const char* object, int n = 0) {
  FcChar8* s = nullptr;
  if (FcPatternGetString(p, object, n, &s) != FcResultMatch || !s) return {};
  return reinterpret_cast<const char*>(s);
}

int PatternInt(FcPattern* p, const char* object, int fallback) {
  int v = fallback;
  FcPatternGetInteger(p, object, 0, &v);
  return v;
}

struct Pattern {
  FcPattern* p = FcPatternCreate();
  ~Pattern() { FcPatternDestroy(p); }
  Pattern() = default;
  Pattern(const Pattern&) = delete;
  Pattern& operator=(const Pattern&) = delete;
};

class FtProvider final : public swf::FontProvider {
 public:
  FtProvider() : lib_(std::make_shared<Library>()) {}
  bool Ok() const { return lib_->ft != nullptr; }

  std::shared_ptr<FontFace> Open(const FaceRequest& req) override {
    // A family the machine has, under any of its names.
    for (const std::string& family : req.families) {
      Pattern pat;
      Describe(pat.p, req.bold, req.italic);
      FcPatternAddString(pat.p, FC_FAMILY, reinterpret_cast<const FcChar8*>(family.c_str()));
      FcPattern* m = Match(pat.p);
      if (!m) continue;
      bool same = false;
      for (int n = 0; !same; ++n) {
        std::string f = PatternString(m, FC_FAMILY, n);
        if (f.empty()) break;
        same = swf::SameFontName(f, family);
      }
      if (same) {
        auto face = FromMatch(m, req.bold, req.italic);
        FcPatternDestroy(m);
        if (face) return face;
        continue;
      }
      FcPatternDestroy(m);
    }
    // None: the system's substitute for the first name, of the same kind, and for a
    // Chinese face one that covers Chinese.
    Pattern pat;
    Describe(pat.p, req.bold, req.italic);
    if (!req.families.empty())
      FcPatternAddString(pat.p, FC_FAMILY, reinterpret_cast<const FcChar8*>(req.families.front().c_str()));
    const char* generic = req.generic == GenericFamily::kSerif  ? "serif"
                          : req.generic == GenericFamily::kMono ? "monospace"
                                                                : "sans-serif";
    FcPatternAddString(pat.p, FC_FAMILY, reinterpret_cast<const FcChar8*>(generic));
    if (req.cjk) FcPatternAddString(pat.p, FC_LANG, reinterpret_cast<const FcChar8*>("zh-cn"));
    FcPattern* m = Match(pat.p);
    if (!m) return nullptr;
    auto face = FromMatch(m, req.bold, req.italic);
    FcPatternDestroy(m);
    return face;
  }

  std::shared_ptr<FontFace> Fallback(char32_t cp, bool bold, bool italic) override {
    // Faces linked before come first, then the machine's Chinese face, then any face.
    for (auto& f : linked_)
      if (f->Bold() == bold && f->Italic() == italic && f->HasGlyph(cp)) return f;
    FaceRequest chinese;
    chinese.families = {"SimSun"};
    chinese.cjk = true;
    chinese.bold = bold;
    chinese.italic = italic;
    if (auto f = Open(chinese); f && f->HasGlyph(cp)) return Link(f);
    Pattern pat;
    Describe(pat.p, bold, italic);
    FcCharSet* cs = FcCharSetCreate();
    FcCharSetAddChar(cs, cp);
    FcPatternAddCharSet(pat.p, FC_CHARSET, cs);
    FcCharSetDestroy(cs);
    FcPatternAddString(pat.p, FC_LANG, reinterpret_cast<const FcChar8*>("zh-cn"));
    FcConfigSubstitute(nullptr, pat.p, FcMatchPattern);
    FcDefaultSubstitute(pat.p);
    FcResult r;
    FcFontSet* set = FcFontSort(nullptr, pat.p, FcTrue, nullptr, &r);
    std::shared_ptr<FontFace> found;
    for (int i = 0; set && i < set->nfont && !found; ++i) {
      FcCharSet* have = nullptr;
      if (FcPatternGetCharSet(set->fonts[i], FC_CHARSET, 0, &have) != FcResultMatch || !FcCharSetHasChar(have, cp))
        continue;
      FcPattern* full = FcFontRenderPrepare(nullptr, pat.p, set->fonts[i]);
      if (!full) continue;
      auto f = FromMatch(full, bold, italic);
      FcPatternDestroy(full);
      if (f && f->HasGlyph(cp)) found = f;
    }
    if (set) FcFontSetDestroy(set);
    return found ? Link(found) : nullptr;
  }

 private:
  static void Describe(FcPattern* p, bool bold, bool italic) {
    FcPatternAddInteger(p, FC_WEIGHT, bold ? FC_WEIGHT_BOLD : FC_WEIGHT_REGULAR);
    FcPatternAddInteger(p, FC_SLANT, italic ? FC_SLANT_ITALIC : FC_SLANT_ROMAN);
    FcPatternAddBool(p, FC_OUTLINE, FcTrue);
  }
  static FcPattern* Match(FcPattern* p) {
    FcConfigSubstitute(nullptr, p, FcMatchPattern);
    FcDefaultSubstitute(p);
    FcResult r;
    return FcFontMatch(nullptr, p, &r);
  }

  std::shared_ptr<FontFace> Link(std::shared_ptr<FontFace> f) {
    for (auto& have : linked_)
      if (have == f) return f;
    linked_.push_back(f);
    return f;
  }

  // Opens the face a match names, sharing one face object per file, index and style.
  std::shared_ptr<FontFace> FromMatch(FcPattern* m, bool bold, bool italic) {
    std::string file = PatternString(m, FC_FILE);
    if (file.empty()) return nullptr;
    int index = PatternInt(m, FC_INDEX, 0);
    // fontconfig says when a style must be made up: "embolden" for bold, a slanting
    // matrix for italic; otherwise the file itself has the style asked for.
    FcBool embolden = FcFalse;
    FcPatternGetBool(m, FC_EMBOLDEN, 0, &embolden);
    FcMatrix* matrix = nullptr;
    bool slanted = FcPatternGetMatrix(m, FC_MATRIX, 0, &matrix) == FcResultMatch && matrix && matrix->xy != 0;
    bool makeBold = bold && embolden, makeItalic = italic && slanted;
    bool isBold = makeBold || PatternInt(m, FC_WEIGHT, FC_WEIGHT_REGULAR) >= FC_WEIGHT_DEMIBOLD;
    bool isItalic = makeItalic || PatternInt(m, FC_SLANT, FC_SLANT_ROMAN) != FC_SLANT_ROMAN;
    std::string key = file + "#" + std::to_string(index) + (makeBold ? "B" : "") + (makeItalic ? "I" : "");
    if (auto it = faces_.find(key); it != faces_.end()) return it->second;
    FT_Face face = nullptr;
    if (FT_New_Face(lib_->ft, file.c_str(), index, &face) || !face) return nullptr;
    if (!FT_IS_SCALABLE(face)) {
      FT_Done_Face(face);
      return nullptr;
    }
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    std::string family = PatternString(m, FC_FAMILY);
    auto f = std::make_shared<FtFace>(lib_, face, family, isBold, isItalic, makeBold,
                                      makeItalic);
    faces_[key] = f;
    return f;
  }

  std::shared_ptr<Library> lib_;
  std::map<std::string, std::shared_ptr<FontFace>> faces_;
  std::vector<std::shared_ptr<FontFace>> linked_;
};

// One file's face for every request, in the styles asked for.
class FileProvider final : public swf::FontProvider {
 public:
  explicit FileProvider(std::string path) : lib_(std::make_shared<Library>()), path_(std::move(path)) {}

  std::shared_ptr<FontFace> Open(const FaceRequest& req) override { return Face(req.bold, req.italic); }
  std::shared_ptr<FontFace> Fallback(char32_t cp, bool bold, bool italic) override {
    auto f = Face(bold, italic);
    return f && f->HasGlyph(cp) ? f : nullptr;
  }

  std::shared_ptr<FontFace> Face(bool bold, bool italic) {
    auto& slot = faces_[(bold ? 2 : 0) + (italic ? 1 : 0)];
    if (slot || !lib_->ft) return slot;
    FT_Face face = nullptr;
    if (FT_New_Face(lib_->ft, path_.c_str(), 0, &face) || !face) return nullptr;
    if (!FT_IS_SCALABLE(face)) {
      FT_Done_Face(face);
      return nullptr;
    }
    FT_Select_Charmap(face, FT_ENCODING_UNICODE);
    std::string family = face->family_name ? face->family_name : "";
    const bool hasBold = face->style_flags & FT_STYLE_FLAG_BOLD, hasItalic = face->style_flags & FT_STYLE_FLAG_ITALIC;
    slot = std::make_shared<FtFace>(lib_, face, family, bold || hasBold, italic || hasItalic, bold && !hasBold,
                                    italic && !hasItalic);
    return slot;
  }

 private:
  std::shared_ptr<Library> lib_;
  std::string path_;
  std::shared_ptr<FontFace> faces_[4];
};

}  // namespace

std::shared_ptr<swf::FontProvider> FileFontProvider(const std::string& path) {
  auto p = std::make_shared<FileProvider>(path);
  return p->Face(false, false) ? p : nullptr;
}

std::shared_ptr<swf::FontProvider> SystemFontProvider() {
  if (!FontconfigReady()) return nullptr;
  auto p = std::make_shared<FtProvider>();
  return p->Ok() ? p : nullptr;
}

}  // namespace lumadex::fonts
