#pragma once
// A parsed SWF movie: header, the dictionary of character definitions and the root
// timeline as lists of control tags per frame. Parsing never throws and never reads
// outside the input: a truncated or corrupt file yields the frames that could be read.
#include <cstdint>
#include <map>
#include <memory>
#include <string>
#include <unordered_map>
#include <vector>

#include "player/swf/model/Sound.h"
#include "player/swf/model/Effects.h"
#include "player/swf/model/Types.h"

namespace lumadex::swf {

// ------------------------------------------------------------------ styles and shapes

struct GradientStop {
  uint8_t ratio = 0;
  Rgba color;
};

struct FillStyle {
  enum Type : uint8_t {
    kSolid = 0x00,
    kLinear = 0x10,
    kRadial = 0x12,
    kFocal = 0x13,
    kBitmapRepeat = 0x40,
    kBitmapClip = 0x41,
    kBitmapRepeatHard = 0x42,
    kBitmapClipHard = 0x43,
  };
  uint8_t type = kSolid;
  Rgba color;                        // solid
  Matrix matrix;                     // gradient square or bitmap mapping, in twips
  std::vector<GradientStop> stops;   // gradients, at most 15
  uint8_t spread = 0;                // 0 pad, 1 reflect, 2 repeat
  uint8_t interpolation = 0;         // 0 normal RGB, 1 linear RGB
  float focal = 0;                   // focal gradients: -1..1
  uint16_t bitmapId = 0;

  bool IsGradient() const { return type == kLinear || type == kRadial || type == kFocal; }
  bool IsBitmap() const { return type >= kBitmapRepeat && type <= kBitmapClipHard; }
};

struct LineStyle {
  uint16_t width = 0;                // twips; 0 is a hairline
  Rgba color;
  enum Cap : uint8_t { kRoundCap = 0, kNoCap = 1, kSquareCap = 2 };
  enum Join : uint8_t { kRoundJoin = 0, kBevelJoin = 1, kMiterJoin = 2 };
  uint8_t startCap = kRoundCap, endCap = kRoundCap, join = kRoundJoin;
  float miterLimit = 3;
  bool noHScale = false, noVScale = false, pixelHinting = false, noClose = false;
  bool hasFill = false;              // LineStyle2 with a fill instead of a colour
  FillStyle fill;
};

// One edge in twips; a straight edge has curve == false and ignores cx, cy.
struct Edge {
  int32_t x0 = 0, y0 = 0, cx = 0, cy = 0, x1 = 0, y1 = 0;
  bool curve = false;
};

// A run of connected edges that share their styles. Style indices are 1-based into the
// shape's own arrays (styles of later style groups are appended), 0 meaning none.
struct ShapePath {
  uint32_t fill0 = 0, fill1 = 0, line = 0;
  std::vector<Edge> edges;
};

struct Shape {
  Rect bounds;
  // Fills cover where any of their outlines wind (non-zero); otherwise where an odd number
  // of them enclose the point (a fill's outline inside another cuts a hole).
  bool nonZeroWinding = false;
  std::vector<FillStyle> fills;
  std::vector<LineStyle> lines;
  std::vector<ShapePath> paths;
};

// ------------------------------------------------------------------ characters

enum class CharKind : uint8_t { kShape, kMorph, kSprite, kButton, kBitmap, kFont, kText, kEditText, kSound, kVideo };

struct Character {
  explicit Character(CharKind k) : kind(k) {}
  virtual ~Character() = default;
  CharKind kind;
  uint16_t id = 0;
};

struct ShapeDef : Character {
  ShapeDef() : Character(CharKind::kShape) {}
  Shape shape;
};

// Start and end of a morph share one structure: same paths, same style indices.
struct MorphDef : Character {
  MorphDef() : Character(CharKind::kMorph) {}
  Shape start, end;
};

using ActionBlock = std::shared_ptr<const std::vector<uint8_t>>;

struct PlaceTag {
  uint16_t depth = 0;
  bool move = false;                 // PlaceObject2/3 "modify the object at depth"
  bool hasChar = false, hasMatrix = false, hasCx = false, hasRatio = false, hasName = false,
       hasClipDepth = false, hasBlend = false, hasVisible = false, hasFilters = false, hasCache = false,
       hasOpaqueBackground = false;
  uint16_t charId = 0;
  Matrix matrix;
  CxForm cx;
  uint16_t ratio = 0;
  std::string name;
  uint16_t clipDepth = 0;
  uint8_t blendMode = 0;
  bool visible = true;
  std::vector<Filter> filters;
  bool cacheAsBitmap = false;
  Rgba opaqueBackground;
  // onClipEvent handlers: event flags and the action bytes.
  struct ClipAction {
    uint32_t events = 0;
    ActionBlock actions;
  };
  std::vector<ClipAction> clipActions;
};

struct ControlTag {
  enum Kind : uint8_t { kPlace, kRemove, kDoAction, kBackground, kStartSound } kind = kPlace;
  PlaceTag place;          // kPlace
  uint16_t depth = 0;      // kRemove
  ActionBlock actions;     // kDoAction
  bool initAction = false; // DoInitAction: runs once per movie, before frame actions
  uint16_t initSprite = 0; // DoInitAction: the sprite it initialises
  Rgba color;              // kBackground
  SoundStart sound;        // kStartSound
};

struct Frame {
  std::vector<ControlTag> tags;
  StreamBlock streamBlock;  // this frame's part of the timeline's stream sound, if any
};

struct Timeline {
  std::vector<Frame> frames;
  StreamHead stream;                   // the stream sound that plays along the frames
  std::map<std::string, int> labels;   // label -> 0-based frame; lookup ignores case
  // The playhead stays on the last frame instead of going back to the first. A timeline
  // goes round only when its tags end with an End tag and at least two of its frames were
  // closed by ShowFrame; without the End tag it counts as still loading, and frames left
  // open at the end (no ShowFrame) play once.
  bool holdsAtEnd = false;
  int FindLabel(const std::string& label) const;
};

struct SpriteDef : Character {
  SpriteDef() : Character(CharKind::kSprite) {}
  Timeline timeline;
  uint32_t byteSize = 0;  // of its own tags: what getBytesTotal reports for it
};

struct ButtonRecord {
  uint8_t states = 0;                  // bit 0 up, 1 over, 2 down, 3 hit test
  uint16_t charId = 0, depth = 0;
  Matrix matrix;
  CxForm cx;
  uint8_t blendMode = 0;
  std::vector<Filter> filters;
};

struct ButtonCondAction {
  uint16_t conditions = 0;             // DefineButton2 condition bits
  ActionBlock actions;
};

// A sound that a button plays when its state changes (DefineButtonSound).
struct ButtonSound {
  uint16_t soundId = 0;                // 0: none
  SoundInfo info;
};

struct ButtonDef : Character {
  ButtonDef() : Character(CharKind::kButton) {}
  std::vector<ButtonRecord> records;
  std::vector<ButtonCondAction> actions;
  bool trackAsMenu = false;
  // By transition: 0 over to up, 1 up to over, 2 over to down, 3 down to over.
  ButtonSound sounds[4];
};

// Decoded on first use by the renderer; the definition keeps the encoded data.
struct BitmapDef : Character {
  BitmapDef() : Character(CharKind::kBitmap) {}
  enum Format : uint8_t { kJpeg, kLossless } format = kJpeg;
  uint16_t tagCode = 0;
  std::vector<uint8_t> data;           // JPEG stream (tables joined in) or zlib data
  std::vector<uint8_t> alpha;          // DefineBitsJPEG3 zlib alpha plane
  uint8_t losslessFormat = 0;          // 3, 4 or 5
  uint16_t width = 0, height = 0;
  uint16_t colorTableSize = 0;
  bool hasAlpha = false;               // DefineBitsLossless2
};

// An event sound; the data is kept encoded (MP3: from the seek-samples field on).
struct SoundDef : Character {
  SoundDef() : Character(CharKind::kSound) {}
  SoundFormatInfo format;
  uint32_t sampleCount = 0;            // per channel, as the file declares it
  std::vector<uint8_t> data;
};

struct Glyph {
  Shape shape;                         // one fill style (index 1), no lines
  int16_t advance = 0;
  uint16_t code = 0;
};

struct KerningPair {
  uint16_t left = 0, right = 0;        // character codes
  int16_t adjust = 0;                  // font units, added to the left glyph's advance
};

// DefineFontAlignZones: per glyph, where its strokes lie, for snapping them to pixels.
struct AlignZone {
  float x = 0, width = 0, y = 0, height = 0;  // em fractions; a missing axis has width/height 0
  bool hasX = false, hasY = false;
};

struct FontDef : Character {
  FontDef() : Character(CharKind::kFont) {}
  std::string name;                    // bytes as the file has them (FaceNames.h decodes)
  std::vector<Glyph> glyphs;           // codes are Unicode, whatever table the file used
  bool hasLayout = false, bold = false, italic = false, wideCodes = false;
  bool smallText = false;              // designed for small sizes (DefineFontInfo flag)
  uint8_t language = 0;                // DefineFontInfo2 / DefineFont2 language code
  int16_t ascent = 0, descent = 0, leading = 0;
  double unitsPerEm = 1024;            // DefineFont3: 20480
  std::vector<KerningPair> kerning;
  uint8_t zoneThickness = 0;           // DefineFontAlignZones: 0 thin, 1 medium, 2 thick
  std::vector<AlignZone> zones;        // one per glyph, when the font has them
  int GlyphForCode(uint16_t code) const;
};

struct TextGlyph {
  uint32_t index = 0;
  int32_t advance = 0;
};

struct TextRecord {
  uint16_t fontId = 0;
  Rgba color;
  int32_t x = 0, y = 0;                // twips, relative to the text's origin
  uint16_t height = 0;                 // twips
  std::vector<TextGlyph> glyphs;
};

struct TextDef : Character {
  TextDef() : Character(CharKind::kText) {}
  Rect bounds;
  Matrix matrix;
  std::vector<TextRecord> records;
};

struct EditTextDef : Character {
  EditTextDef() : Character(CharKind::kEditText) {}
  Rect bounds;
  bool wordWrap = false, multiline = false, password = false, readOnly = false, html = false,
       useOutlines = false, noSelect = false, border = false, autoSize = false;
  uint16_t fontId = 0;                 // 0: no font, the fallback is used
  uint16_t height = 240;
  Rgba color{0, 0, 0, 255};
  uint16_t maxLength = 0;
  uint8_t align = 0;                   // 0 left, 1 right, 2 centre, 3 justify
  uint16_t leftMargin = 0, rightMargin = 0;
  int16_t indent = 0;                  // a first line may start left of the margin
  int16_t leading = 0;
  std::string variable;
  std::string initialText;
  // CSMTextSettings: advanced anti-aliasing, grid fitting (0 none, 1 pixel, 2 subpixel),
  // and the thickness and sharpness that go with it.
  bool advancedAntiAlias = false;
  uint8_t gridFit = 1;
  float thickness = 0, sharpness = 0;
};

// ------------------------------------------------------------------ the movie

struct TagCount {
  int seen = 0;
  bool supported = true;
};

class Movie {
 public:
  // Parses the whole file (FWS, or CWS inflated). Never fails: check Refused().
  static std::shared_ptr<Movie> Parse(const uint8_t* data, size_t size);

  int version = 0;
  uint32_t fileSize = 0;               // the header's declared length
  Rect stage;                          // twips
  float frameRate = 12;
  int headerFrameCount = 0;
  Rgba background{255, 255, 255, 255};
  bool compressed = false;
  bool truncated = false;              // the data ended before the End tag
  bool refused = false;
  std::string refusal;                 // why the movie cannot be played

  Timeline root;
  std::unordered_map<uint16_t, std::shared_ptr<const Character>> dictionary;
  std::vector<uint8_t> jpegTables;
  // ExportAssets: linkage names (as attachMovie and registerClass use them) and ids.
  std::map<std::string, uint16_t> exports;
  std::map<uint16_t, std::string> exportNames;
  // The id exported under `name` (any case); 0 when none.
  uint16_t ExportedId(const std::string& name) const;
  std::map<uint16_t, TagCount> tags;   // by tag code, every tag seen at any level
  std::map<SoundFormat, int> soundFormats;  // sounds and streams by codec, at any level
  std::unordered_map<uint16_t, Rect> scalingGrids;  // DefineScalingGrid, by character

  const Character* Find(uint16_t id) const {
    auto it = dictionary.find(id);
    return it == dictionary.end() ? nullptr : it->second.get();
  }
  int FrameCount() const { return static_cast<int>(root.frames.size()); }
  // Every action block of the movie: frame and init actions of the root and of every
  // sprite, clip event handlers, button actions. Each block once, in file order per
  // timeline (functions defined inside a block are part of its bytes).
  std::vector<ActionBlock> ActionBlocks() const;
};

// Sets a shape's bounds to the box around its edges (glyphs carry no bounds in the file).
void SetBoundsFromEdges(Shape& s);

// Shape record parsing, shared with fonts and morphs. `shapeVersion` is 1..4 (fonts: 1).
bool ParseShapeWithStyles(class Reader& r, int shapeVersion, Shape& out);
void ParseShapeRecords(class Reader& r, int shapeVersion, Shape& out, bool morphOnlyEdges = false);

}  // namespace lumadex::swf
