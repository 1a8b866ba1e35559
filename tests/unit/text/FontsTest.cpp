// Fonts for text: names as a Chinese Windows resolves them, the bounded glyph cache,
// embedded fonts found by name and style, and the machine's fonts through FreeType.
#include <gtest/gtest.h>

#include "player/fonts/SystemFonts.h"
#include "player/swf/text/FaceNames.h"
#include "player/swf/text/Fonts.h"
#include "player/swf/text/GlyphCache.h"

namespace lumadex::swf {
namespace {

// ------------------------------------------------------------------ face names

TEST(FaceNames, GenericAndChineseNamesAsOnAChineseWindows) {
  // The head of the family list is the name as asked, except for the three underscore names, which
  // turn into a real family. 方正姚体 brings no alias in this table, yet has to be marked Chinese.
  struct Case {
    const char* name;
    const char* first;
    const char* alias;  // another name tried, or ""
    GenericFamily generic;
    bool cjk;
  } cases[] = {
      {"_sans", "Arial", "", GenericFamily::kSans, false},
      {"_serif", "Times New Roman", "", GenericFamily::kSerif, false},
      {"_typewriter", "Courier New", "", GenericFamily::kMono, false},
      {"宋体", "宋体", "SimSun", GenericFamily::kSerif, true},
      {"SimSun", "SimSun", "宋体", GenericFamily::kSerif, true},
      {"simsun", "simsun", "宋体", GenericFamily::kSerif, true},
      {"黑体", "黑体", "SimHei", GenericFamily::kSans, true},
      {"微软雅黑", "微软雅黑", "Microsoft YaHei", GenericFamily::kSans, true},
      {"Microsoft YaHei", "Microsoft YaHei", "微软雅黑", GenericFamily::kSans, true},
      {"楷体_GB2312", "楷体_GB2312", "KaiTi", GenericFamily::kSerif, true},
      {"新宋体", "新宋体", "NSimSun", GenericFamily::kMono, true},
      {"Courier", "Courier", "", GenericFamily::kMono, false},
      {"Georgia", "Georgia", "", GenericFamily::kSerif, false},
      {"Verdana", "Verdana", "", GenericFamily::kSans, false},
      {"方正姚体", "方正姚体", "", GenericFamily::kSans, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // With bold on and italic off, swapped style flags would fail the checks below.
    FaceRequest r = FaceRequestFor(c.name, true, false);
    ASSERT_FALSE(r.families.empty());
    EXPECT_EQ(r.families.front(), c.first);
    if (*c.alias) EXPECT_NE(std::find(r.families.begin(), r.families.end(), c.alias), r.families.end());
    EXPECT_EQ(r.generic, c.generic);
    EXPECT_EQ(r.cjk, c.cjk);
    EXPECT_TRUE(r.bold);
    EXPECT_FALSE(r.italic);
  }
}

TEST(FaceNames, NamesFromTheFileBecomeUtf8) {
  // "宋体" in GBK, as a version 5 movie made on a Chinese machine stores it.
  const std::string gbk = "\xcb\xce\xcc\xe5";
  // The version picks the encoding: version 5 reads the bytes as GBK, version 8 expects UTF-8.
  // These bytes fail as UTF-8, since 0xcb opens a two-byte sequence and 0xce is no continuation
  // byte.
  EXPECT_EQ(FontNameToUtf8(gbk, 5), "宋体");
  EXPECT_EQ(FontNameToUtf8("宋体", 8), "宋体");
  EXPECT_EQ(FontNameToUtf8(gbk, 8), "宋体") << "not UTF-8 in a new movie: read as GBK";
  // The explicit length 6 keeps the zero byte in the string; it has to be gone from the result.
  EXPECT_EQ(FontNameToUtf8(std::string("Arial\0", 6), 8), "Arial");
  EXPECT_EQ(FontNameToUtf8("", 8), "");
  EXPECT_TRUE(SameFontName("ARIAL", "arial"));
  EXPECT_FALSE(SameFontName("Arial", "Arial Black"));
}

// ------------------------------------------------------------------ glyph cache

// A face whose glyphs are squares of a known size; counts how often it is asked.
class SquareFace : public FontFace {
 public:
  // Goes up once per Glyph call, so an unchanged count after Get means the cache answered.
  int made = 0;
  std::string Family() const override { return "Square"; }
  bool Bold() const override { return false; }
  bool Italic() const override { return false; }
  FaceMetrics Metrics() const override { return {1000, 800, 200, 0}; }
  bool HasGlyph(char32_t cp) const override { return cp < 0x100; }
  bool Glyph(char32_t cp, int32_t size, GlyphOutline& out) override {
    ++made;
    ShapePath p;
    p.fill1 = 1;
    // A hundred edges make each glyph heavy: 2000 of them hold 200,000 edges, more than the 64 KB
    // budget even at one byte an edge.
    for (int i = 0; i < 100; ++i) p.edges.push_back({0, 0, 0, 0, size, 0, false});
    out.shape.paths.push_back(p);
    // Size and character both show in the advance: 'a' at 240 gives 120 + 97 = 217.
    out.advance = size / 2 + static_cast<int32_t>(cp);
    return true;
  }
};

TEST(GlyphCache, KeepsGlyphsPerFaceSizeAndCharacterWithinItsBudget) {
  SquareFace face;
  GlyphCache cache(64 * 1024);
  auto a = cache.Get(face, 1, 'a', 240);
  EXPECT_EQ(a->advance, 120 + 'a');
  EXPECT_EQ(cache.Get(face, 1, 'a', 240), a) << "the same glyph again is not made again";
  EXPECT_EQ(face.made, 1);
  EXPECT_NE(cache.Get(face, 1, 'a', 300), a) << "another size is another glyph";
  // The face object is the same as before; the number passed with it tells faces apart in the key.
  EXPECT_NE(cache.Get(face, 2, 'a', 240), a) << "another face is another glyph";
  EXPECT_EQ(face.made, 3);
  // Far more glyphs than fit: the cache stays within its budget, the oldest go first.
  for (char32_t c = 0; c < 2000; ++c) cache.Get(face, 1, c, 240);
  EXPECT_LE(cache.Bytes(), 64u * 1024);
  EXPECT_GT(cache.Count(), 5u);
  // Taken after the loop, so each later step shows by itself: 1999 was asked for last and adds
  // nothing, 0 went in first and has to be made again.
  int before = face.made;
  cache.Get(face, 1, 1999, 240);
  EXPECT_EQ(face.made, before) << "the newest are kept";
  cache.Get(face, 1, 0, 240);
  EXPECT_EQ(face.made, before + 1) << "the oldest were dropped";
  EXPECT_EQ(a->advance, 120 + 'a') << "a glyph handed out stays valid after it is dropped";
}

// ------------------------------------------------------------------ the machine's fonts

class SystemFonts : public ::testing::Test {
 protected:
  // A fatal failure here makes GoogleTest skip the test body, so the tests use provider without
  // checking it.
  void SetUp() override {
    provider = fonts::SystemFontProvider();
    ASSERT_TRUE(provider) << "fontconfig and FreeType find no fonts";
  }
  std::shared_ptr<FontProvider> provider;
};

// Sums over all paths, 0 for a glyph without any. A count above 20 tells a drawn character from a
// plain box.
int EdgeCount(const GlyphOutline& g) {
  int n = 0;
  for (const auto& p : g.shape.paths) n += static_cast<int>(p.edges.size());
  return n;
}

TEST_F(SystemFonts, SongTiShowsChineseAndLatinAtTheSize) {
  auto face = provider->Open(FaceRequestFor("宋体", false, false));
  ASSERT_TRUE(face);
  EXPECT_TRUE(face->HasGlyph(U'屏'));
  EXPECT_TRUE(face->HasGlyph(U'S'));
  GlyphOutline g;
  // Sizes are in twips, 20 to the pixel: 240 is 12 pixels.
  ASSERT_TRUE(face->Glyph(U'屏', 240, g));
  EXPECT_GT(EdgeCount(g), 20);
  EXPECT_TRUE(g.shape.nonZeroWinding) << "outline fonts fill by non-zero: overlapping strokes are no holes";
  EXPECT_EQ(g.advance, 240) << "a Chinese character is one em wide";
  // The outline lies in the em box above the baseline, within a pixel or two.
  EXPECT_GE(g.shape.bounds.xmin, -40);
  EXPECT_LE(g.shape.bounds.xmax, 280);
  // y grows downwards from the baseline, so ymin below -120 means the glyph rises more than half
  // an em, and ymax may hang four pixels under the baseline.
  EXPECT_LT(g.shape.bounds.ymin, -120);
  EXPECT_LE(g.shape.bounds.ymax, 80);
  GlyphOutline big;
  ASSERT_TRUE(face->Glyph(U'屏', 2400, big));
  // The tolerance leaves room for rounding: one twip in the small width becomes ten once
  // multiplied.
  EXPECT_NEAR(big.shape.bounds.Width(), g.shape.bounds.Width() * 10, 12) << "outlines scale with the size";
  EXPECT_EQ(big.advance % 20, 0) << "advances are whole pixels";
  FaceMetrics m = face->Metrics();
  EXPECT_GT(m.ascent, 0);
  EXPECT_GT(m.descent, 0);
  EXPECT_LT(m.ascent + m.descent, m.unitsPerEm * 1.6);
}

TEST_F(SystemFonts, GenericNamesGiveTheirKindOfFace) {
  auto mono = provider->Open(FaceRequestFor("_typewriter", false, false));
  auto sans = provider->Open(FaceRequestFor("_sans", false, false));
  ASSERT_TRUE(mono && sans);
  GlyphOutline i, w;
  ASSERT_TRUE(mono->Glyph('i', 400, i) && mono->Glyph('W', 400, w));
  EXPECT_EQ(i.advance, w.advance) << "_typewriter is monospaced";
  // The same two outlines are passed to the second face; just their advances are compared, so what
  // the first calls left in the shapes does not matter.
  ASSERT_TRUE(sans->Glyph('i', 400, i) && sans->Glyph('W', 400, w));
  EXPECT_LT(i.advance, w.advance) << "_sans is proportional";
}

TEST_F(SystemFonts, MissingFacesAndStylesAreSubstituted) {
  auto face = provider->Open(FaceRequestFor("No Such Face Anywhere", false, false));
  ASSERT_TRUE(face) << "a missing face is replaced, never refused";
  auto chinese = provider->Open(FaceRequestFor("方正姚体", false, false));
  ASSERT_TRUE(chinese);
  EXPECT_TRUE(chinese->HasGlyph(U'保')) << "a missing Chinese face is replaced by one with Chinese";
  auto regular = provider->Open(FaceRequestFor("宋体", false, false));
  auto bold = provider->Open(FaceRequestFor("宋体", true, false));
  auto italic = provider->Open(FaceRequestFor("宋体", false, true));
  ASSERT_TRUE(regular && bold && italic);
  EXPECT_TRUE(bold->Bold());
  EXPECT_TRUE(italic->Italic());
  GlyphOutline r, b, it;
  // A lowercase l is little more than one upright stroke, so its width shows both a thicker stroke
  // and a lean; at this large size the difference far exceeds rounding.
  ASSERT_TRUE(regular->Glyph('l', 2000, r) && bold->Glyph('l', 2000, b) && italic->Glyph('l', 2000, it));
  EXPECT_GT(b.shape.bounds.Width(), r.shape.bounds.Width()) << "bold strokes are thicker";
  EXPECT_GT(it.shape.bounds.Width(), r.shape.bounds.Width() + 100) << "italic leans";
}

TEST_F(SystemFonts, CharactersAFaceLacksComeFromALinkedChineseFace) {
  auto latin = provider->Open(FaceRequestFor("_serif", false, false));
  ASSERT_TRUE(latin);
  // The face behind _serif depends on the machine; when it has the character itself there is
  // nothing to link.
  if (latin->HasGlyph(U'护')) GTEST_SKIP() << "the serif face itself has Chinese";
  auto linked = provider->Fallback(U'护', false, false);
  ASSERT_TRUE(linked);
  EXPECT_TRUE(linked->HasGlyph(U'护'));
  // Compares pointers: the provider has to hand out the face it already opened, not an equal one.
  EXPECT_EQ(provider->Fallback(U'屏', false, false), linked) << "the linked face serves the next character";
}

TEST_F(SystemFonts, LibraryDrawsSystemTextThroughTheProvider) {
  FontLibrary lib(nullptr, provider);
  auto font = lib.Device("_sans", false, false);
  ASSERT_TRUE(font);
  EXPECT_FALSE(font->Embedded());
  // The name stays as asked for, although the request made from it looks for Arial.
  EXPECT_EQ(font->Name(), "_sans");
  EXPECT_TRUE(font->Has(U'幕'));
  EXPECT_EQ(font->Advance(U'幕', 240), 240);
  GlyphShape g = font->Glyph(U'幕', 240);
  ASSERT_TRUE(g.shape);
  EXPECT_FALSE(g.shape->paths.empty()) << "Chinese comes from the linked face";
  EXPECT_EQ(font->Ascent(240) % 20, 0);
  EXPECT_GT(font->Ascent(240), 160);
  // Pointer equality again: the lookup ignores case, and the bold flag is part of the key.
  EXPECT_EQ(lib.Device("_SANS", false, false), font) << "fonts are kept by name and style";
  EXPECT_NE(lib.Device("_sans", true, false), font);
  // The glyph drawn above went through the library's own cache.
  EXPECT_GT(lib.Glyphs().Count(), 0u);
}

// With neither a font movie nor a provider the library still has to return a font that can measure
// and draw.
TEST(FontLibrary, WithoutAProviderSystemTextUsesTheBuiltInFont) {
  FontLibrary lib(nullptr, nullptr);
  auto font = lib.Device("宋体", false, false);
  ASSERT_TRUE(font);
  EXPECT_TRUE(font->Has(U'A'));
  EXPECT_GT(font->Advance('A', 240), 0);
  EXPECT_TRUE(font->Glyph('A', 240).shape);
  EXPECT_TRUE(font->Glyph('A', 240).shape->nonZeroWinding) << "its strokes overlap where they meet";
  EXPECT_TRUE(font->Glyph(U'屏', 240).shape) << "unknown characters show as a box";
  // A line break takes no room, so it cannot widen its line.
  EXPECT_EQ(font->Advance('\r', 240), 0);
}

TEST(FileFonts, OneFileIsEveryFontInEveryStyle) {
  const std::string file = std::string(LUMADEX_TEST_FONT_DIR) + "/NotoSans.ttf";
  auto provider = fonts::FileFontProvider(file);
  ASSERT_TRUE(provider) << file;
  struct Case {
    const char* family;
    bool bold, italic;
  } cases[] = {{"Noto Sans", false, false}, {"Arial", true, false}, {"_serif", false, true}, {"宋体", true, true}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.family);
    // The family asked for does not matter, but the style does: the one file reports bold or
    // italic as requested.
    auto face = provider->Open(FaceRequestFor(c.family, c.bold, c.italic));
    ASSERT_TRUE(face);
    EXPECT_EQ(face->Family(), "Noto Sans");
    EXPECT_EQ(face->Bold(), c.bold);
    EXPECT_EQ(face->Italic(), c.italic);
    GlyphOutline g;
    ASSERT_TRUE(face->Glyph(U'L', 320, g));
    EXPECT_GT(g.shape.paths.size(), 0u);
    EXPECT_TRUE(g.shape.nonZeroWinding);
    EXPECT_EQ(g.advance % 20, 0) << "advances are whole pixels";
  }
  // Plain 'L' is about half an em wide, a made-up bold one no narrower.
  GlyphOutline plain, bold;
  // The opened face lives until the end of the statement; the outline is filled in by the call and
  // outlives it.
  ASSERT_TRUE(provider->Open(FaceRequestFor("x", false, false))->Glyph(U'L', 320, plain));
  ASSERT_TRUE(provider->Open(FaceRequestFor("x", true, false))->Glyph(U'L', 320, bold));
  // Half of 320 is 160, give or take one pixel.
  EXPECT_NEAR(plain.advance, 160, 20);
  EXPECT_GE(bold.advance, plain.advance);
  EXPECT_TRUE(provider->Fallback(U'A', false, false));
  EXPECT_FALSE(provider->Fallback(U'屏', false, false)) << "the file has no Chinese";
  // A path that cannot be opened gives no provider rather than an empty one.
  EXPECT_FALSE(fonts::FileFontProvider(file + ".missing"));
}

}  // namespace
}  // namespace lumadex::swf
