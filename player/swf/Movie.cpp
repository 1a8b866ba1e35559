/*
 * Turns the bytes of a SWF file into a Movie: stage and frame rate from the header, a dictionary
 * of character definitions, and timelines of frames that hold control tags. Movie::Parse checks
 * the signature, inflates a compressed body and reads the header, then hands the rest to a Parser,
 * which walks the tags in file order. Definitions go to one dictionary shared by the root and
 * nested sprites, while control tags collect in the current frame until ShowFrame closes it. Parse
 * returns a Movie even when it rejects the input, so callers must look at its refused and
 * truncated fields.
 */
#include "player/swf/Movie.h"

#include <zlib.h>

#include <algorithm>
#include <cctype>

#include "base/Text.h"
#include "player/swf/Reader.h"

namespace lumadex::swf {

namespace {

// A hostile file could nest sprite definitions to exhaust the stack.
constexpr int kMaxSpriteNesting = 8;
// Cap for inflated CWS bodies: far above any real movie, low enough not to exhaust memory.
constexpr size_t kMaxInflated = 256u << 20;

struct TagInfo {
  uint16_t code;
  const char* name;
  bool supported;  // false: skipped, its effect is missing from playback
};

// Tags that carry nothing for a player (metadata, debugger, hints) count as supported.
constexpr TagInfo kTags[] = {
    {0, "End", true},
    {1, "ShowFrame", true},
    {2, "DefineShape", true},
    {4, "PlaceObject", true},
    {5, "RemoveObject", true},
    {6, "DefineBits", true},
    {7, "DefineButton", true},
    {8, "JPEGTables", true},
    {9, "SetBackgroundColor", true},
    {10, "DefineFont", true},
    {11, "DefineText", true},
    {12, "DoAction", true},
    {13, "DefineFontInfo", true},
    {14, "DefineSound", false},
    {15, "StartSound", false},
    {17, "DefineButtonSound", false},
    {18, "SoundStreamHead", false},
    {19, "SoundStreamBlock", false},
    {20, "DefineBitsLossless", true},
    {21, "DefineBitsJPEG2", true},
    {22, "DefineShape2", true},
    {23, "DefineButtonCxform", true},
    {24, "Protect", true},
    {26, "PlaceObject2", true},
    {28, "RemoveObject2", true},
    {32, "DefineShape3", true},
    {33, "DefineText2", true},
    {34, "DefineButton2", true},
    {35, "DefineBitsJPEG3", true},
    {36, "DefineBitsLossless2", true},
    {37, "DefineEditText", true},
    {39, "DefineSprite", true},
    {41, "ProductInfo", true},
    {43, "FrameLabel", true},
    {45, "SoundStreamHead2", false},
    {46, "DefineMorphShape", true},
    {48, "DefineFont2", true},
    {56, "ExportAssets", true},
    {57, "ImportAssets", false},
    {58, "EnableDebugger", true},
    {59, "DoInitAction", true},
    {60, "DefineVideoStream", false},
    {61, "VideoFrame", false},
    {62, "DefineFontInfo2", true},
    {63, "DebugID", true},
    {64, "EnableDebugger2", true},
    {65, "ScriptLimits", true},
    {66, "SetTabIndex", true},
    {69, "FileAttributes", true},
    {70, "PlaceObject3", true},
    {71, "ImportAssets2", false},
    {72, "DoABC", false},
    {73, "DefineFontAlignZones", true},
    {74, "CSMTextSettings", true},
    {75, "DefineFont3", true},
    {76, "SymbolClass", false},
    {77, "Metadata", true},
    {78, "DefineScalingGrid", false},
    {82, "DoABC", false},
    {83, "DefineShape4", true},
    {84, "DefineMorphShape2", true},
    {86, "DefineSceneAndFrameLabelData", true},
    {87, "DefineBinaryData", false},
    {88, "DefineFontName", true},
    {89, "StartSound2", false},
    {90, "DefineBitsJPEG4", true},
    {91, "DefineFont4", false},
};

// Searches linearly, since the codes have gaps. A code missing from the table gives nullptr, which
// Note records as unsupported and TagName turns into an empty string.
const TagInfo* FindTag(uint16_t code) {
  for (const auto& t : kTags)
    if (t.code == code) return &t;
  return nullptr;
}

// ------------------------------------------------------------------ styles

void ReadGradient(Reader& r, int shapeVersion, FillStyle& f) {
  f.spread = static_cast<uint8_t>(r.UB(2));
  f.interpolation = static_cast<uint8_t>(r.UB(2));
  unsigned n = r.UB(4);
  for (unsigned i = 0; i < n && !r.Overrun(); ++i) {
    GradientStop s;
    s.ratio = r.U8();
    s.color = shapeVersion >= 3 ? r.ReadRgba() : r.ReadRgb();
    f.stops.push_back(s);
  }
  if (f.type == FillStyle::kFocal) f.focal = std::clamp(r.Fixed8(), -1.0f, 1.0f);
}

// The type byte decides the layout of what follows. Colours carry alpha from shape version 3 on
// and take three bytes before that, so a wrong version would shift the later reads.
FillStyle ReadFillStyle(Reader& r, int shapeVersion) {
  FillStyle f;
  f.type = r.U8();
  if (f.type == FillStyle::kSolid) {
    f.color = shapeVersion >= 3 ? r.ReadRgba() : r.ReadRgb();
  } else if (f.IsGradient()) {
    f.matrix = r.ReadMatrix();
    ReadGradient(r, shapeVersion, f);
  } else if (f.IsBitmap()) {
    f.bitmapId = r.U16();
    f.matrix = r.ReadMatrix();
  } else {
    // Unknown fill type: keep the shape drawable without it.
    f.type = FillStyle::kSolid;
    f.color = {0, 0, 0, 0};
  }
  return f;
}

// From version 2 on, 0xff is an escape to a 16-bit count: the bytes ff 2c 01 give 300. In version
// 1 the same byte means 255 styles.
uint32_t ReadStyleCount(Reader& r, int shapeVersion) {
  uint32_t n = r.U8();
  if (n == 0xff && shapeVersion >= 2) n = r.U16();
  return n;
}

// The flags fill exactly 16 bits (2+2+1+1+1+1+5+1+2). A miter limit follows just for miter joins,
// so it must be consumed here or the colour or fill after it would be misread.
void ReadLineStyle2Flags(Reader& r, LineStyle& l) {
  l.startCap = static_cast<uint8_t>(r.UB(2));
  l.join = static_cast<uint8_t>(r.UB(2));
  l.hasFill = r.Flag();
  l.noHScale = r.Flag();
  l.noVScale = r.Flag();
  l.pixelHinting = r.Flag();
  r.UB(5);
  l.noClose = r.Flag();
  l.endCap = static_cast<uint8_t>(r.UB(2));
  r.Align();
  if (l.join == LineStyle::kMiterJoin) l.miterLimit = r.Fixed8();
}

// Appends to the shape's arrays instead of replacing them, because ParseShapeRecords calls this
// again for style changes in mid-shape and earlier paths still refer to the older entries by
// index. The overrun tests stop a large count once the data has run out.
void ReadStyles(Reader& r, int shapeVersion, Shape& s) {
  uint32_t nf = ReadStyleCount(r, shapeVersion);
  for (uint32_t i = 0; i < nf && !r.Overrun(); ++i) s.fills.push_back(ReadFillStyle(r, shapeVersion));
  uint32_t nl = ReadStyleCount(r, shapeVersion);
  for (uint32_t i = 0; i < nl && !r.Overrun(); ++i) {
    LineStyle l;
    l.width = r.U16();
    if (shapeVersion >= 4) {
      ReadLineStyle2Flags(r, l);
      if (l.hasFill) {
        l.fill = ReadFillStyle(r, shapeVersion);
        // A line with a fill also gets a plain colour: the solid one, or a gradient's first stop.
        // A bitmap fill has no stops and gets the default Rgba.
        l.color = l.fill.type == FillStyle::kSolid ? l.fill.color
                  : !l.fill.stops.empty()          ? l.fill.stops.front().color
                                                   : Rgba{};
      } else {
        l.color = r.ReadRgba();
      }
    } else {
      l.color = shapeVersion >= 3 ? r.ReadRgba() : r.ReadRgb();
    }
    s.lines.push_back(l);
  }
}

// ------------------------------------------------------------------ morph styles

void ReadMorphFill(Reader& r, FillStyle& a, FillStyle& b) {
  // Both ends share the type, the gradient modes and the stop count, so a.stops[i] and b.stops[i]
  // stay a pair. Colours carry alpha in both morph versions.
  a.type = b.type = r.U8();
  if (a.type == FillStyle::kSolid) {
    a.color = r.ReadRgba();
    b.color = r.ReadRgba();
  } else if (a.IsGradient()) {
    a.matrix = r.ReadMatrix();
    b.matrix = r.ReadMatrix();
    uint8_t head = r.U8();
    a.spread = b.spread = (head >> 6) & 3;
    a.interpolation = b.interpolation = (head >> 4) & 3;
    unsigned n = head & 15;
    for (unsigned i = 0; i < n && !r.Overrun(); ++i) {
      GradientStop s1, s2;
      s1.ratio = r.U8();
      s1.color = r.ReadRgba();
      s2.ratio = r.U8();
      s2.color = r.ReadRgba();
      a.stops.push_back(s1);
      b.stops.push_back(s2);
    }
    if (a.type == FillStyle::kFocal) {
      a.focal = std::clamp(r.Fixed8(), -1.0f, 1.0f);
      b.focal = std::clamp(r.Fixed8(), -1.0f, 1.0f);
    }
  } else if (a.IsBitmap()) {
    a.bitmapId = b.bitmapId = r.U16();
    a.matrix = r.ReadMatrix();
    b.matrix = r.ReadMatrix();
  } else {
    a.type = b.type = FillStyle::kSolid;
    a.color = b.color = {0, 0, 0, 0};
  }
}

void ReadMorphStyles(Reader& r, int morphVersion, Shape& a, Shape& b) {
  uint32_t nf = ReadStyleCount(r, 2);
  for (uint32_t i = 0; i < nf && !r.Overrun(); ++i) {
    FillStyle fa, fb;
    ReadMorphFill(r, fa, fb);
    a.fills.push_back(fa);
    b.fills.push_back(fb);
  }
  uint32_t nl = ReadStyleCount(r, 2);
  for (uint32_t i = 0; i < nl && !r.Overrun(); ++i) {
    LineStyle la, lb;
    la.width = r.U16();
    lb.width = r.U16();
    if (morphVersion >= 2) {
      ReadLineStyle2Flags(r, la);
      // The flags are stored once for both ends, so lb is copied from la. Its own width has been
      // read already and is kept aside, or the copy would overwrite it.
      uint16_t w = lb.width;
      lb = la;
      lb.width = w;
      if (la.hasFill) {
        ReadMorphFill(r, la.fill, lb.fill);
        la.color = la.fill.type == FillStyle::kSolid ? la.fill.color : Rgba{};
        lb.color = lb.fill.type == FillStyle::kSolid ? lb.fill.color : Rgba{};
      } else {
        la.color = r.ReadRgba();
        lb.color = r.ReadRgba();
      }
    } else {
      la.color = r.ReadRgba();
      lb.color = r.ReadRgba();
    }
    a.lines.push_back(la);
    b.lines.push_back(lb);
  }
}

}  // namespace

// ------------------------------------------------------------------ shape records

// Coordinates add up deltas from the file; corrupt data must not overflow them.
static int32_t Step(int32_t a, int32_t d) {
  // The sum is taken in 64 bits because in 32 it could overflow before the clamp. At 2^30, a
  // further step of 5 stays at 2^30.
  int64_t v = static_cast<int64_t>(a) + d;
  return static_cast<int32_t>(std::clamp<int64_t>(v, -(int64_t{1} << 30), int64_t{1} << 30));
}

// Reads edge and style-change records into runs of edges that share the same fills and line. `out`
// must already hold its first styles, since indices are checked against its arrays. onlyEdges
// serves a morph's end shape, which has no styles: its records still move the pen, but with empty
// arrays the indices fall to 0.
void ParseShapeRecords(Reader& r, int shapeVersion, Shape& out, bool onlyEdges) {
  r.Align();
  unsigned fillBits = r.UB(4), lineBits = r.UB(4);
  // Indices in the file are 1-based, with 0 for none, and count from the start of the newest style
  // arrays. The bases turn them into 1-based indices into all of out.fills and out.lines: with 3
  // fills present before new ones arrive, index 1 becomes 4.
  uint32_t fillBase = 0, lineBase = 0;
  uint32_t fill0 = 0, fill1 = 0, line = 0;
  int32_t x = 0, y = 0;
  ShapePath* cur = nullptr;
  auto startPath = [&]() {
    // The push may move the vector's storage, so cur is taken afresh each time and must not be
    // used across another push.
    out.paths.push_back({fill0, fill1, line, {}});
    cur = &out.paths.back();
  };
  // A corrupt record stream cannot run longer than its bits allow, but it can still be
  // long; the reader's overrun flag ends it at the data's end.
  while (!r.Overrun()) {
    if (r.Flag()) {
      bool straight = r.Flag();
      unsigned n = r.UB(4) + 2;
      Edge e;
      e.x0 = x;
      e.y0 = y;
      if (straight) {
        int32_t dx = 0, dy = 0;
        if (r.Flag()) {
          dx = r.SB(n);
          dy = r.SB(n);
        } else if (r.Flag()) {
          dy = r.SB(n);
        } else {
          dx = r.SB(n);
        }
        x = Step(x, dx);
        y = Step(y, dy);
      } else {
        // The control point is relative to the edge's start, and the end point to the control
        // point: from (100, 100), deltas 10, 0, 0, 10 give control (110, 100) and end (110, 110).
        int32_t cdx = r.SB(n), cdy = r.SB(n), adx = r.SB(n), ady = r.SB(n);
        e.curve = true;
        e.cx = Step(x, cdx);
        e.cy = Step(y, cdy);
        x = Step(e.cx, adx);
        y = Step(e.cy, ady);
      }
      if (r.Overrun()) break;
      e.x1 = x;
      e.y1 = y;
      if (!cur) startPath();
      cur->edges.push_back(e);
      continue;
    }
    bool newStyles = r.Flag(), hasLine = r.Flag(), hasFill1 = r.Flag(), hasFill0 = r.Flag(),
         moveTo = r.Flag();
    if (!newStyles && !hasLine && !hasFill1 && !hasFill0 && !moveTo) break;  // end of shape
    if (moveTo) {
      // A move is measured from the shape's origin, not from the current point, hence the step
      // from 0.
      unsigned n = r.UB(5);
      x = Step(0, r.SB(n));
      y = Step(0, r.SB(n));
    }
    // These stand before any new styles in the stream and use the old bit widths, so they are read
    // now. They refer to the new arrays, though, so the bases are added after those are loaded.
    uint32_t f0 = hasFill0 ? r.UB(fillBits) : 0;
    uint32_t f1 = hasFill1 ? r.UB(fillBits) : 0;
    uint32_t ln = hasLine ? r.UB(lineBits) : 0;
    if (newStyles && shapeVersion >= 2 && !onlyEdges) {
      fillBase = static_cast<uint32_t>(out.fills.size());
      lineBase = static_cast<uint32_t>(out.lines.size());
      ReadStyles(r, shapeVersion, out);
      fillBits = r.UB(4);
      lineBits = r.UB(4);
      fill0 = fill1 = line = 0;
    }
    if (hasFill0) fill0 = f0 ? fillBase + f0 : 0;
    if (hasFill1) fill1 = f1 ? fillBase + f1 : 0;
    if (hasLine) line = ln ? lineBase + ln : 0;
    // Indices past the arrays come from corrupt data: treat them as "no style".
    if (fill0 > out.fills.size()) fill0 = 0;
    if (fill1 > out.fills.size()) fill1 = 0;
    if (line > out.lines.size()) line = 0;
    // A path is started even for a bare move, so that no path spans two sets of styles. Those that
    // get no edges are dropped at the end.
    startPath();
  }
  // Drop empty runs so that consumers never see a path without edges.
  out.paths.erase(std::remove_if(out.paths.begin(), out.paths.end(),
                                 [](const ShapePath& p) { return p.edges.empty(); }),
                  out.paths.end());
}

// The styles must be read before the records that index them. False means that the data ran out;
// `out` then keeps what was read up to there.
bool ParseShapeWithStyles(Reader& r, int shapeVersion, Shape& out) {
  ReadStyles(r, shapeVersion, out);
  ParseShapeRecords(r, shapeVersion, out);
  return !r.Overrun();
}

int Timeline::FindLabel(const std::string& label) const {
  for (const auto& [name, frame] : labels)
    if (base::EqualsNoCase(name, label)) return frame;
  return -1;
}

int FontDef::GlyphForCode(uint16_t code) const {
  for (size_t i = 0; i < glyphs.size(); ++i)
    if (glyphs[i].code == code) return static_cast<int>(i);
  return -1;
}

const char* TagName(uint16_t code) {
  const TagInfo* t = FindTag(code);
  return t ? t->name : "";
}

// ------------------------------------------------------------------ the tag parser

namespace {

// Filters are stepped over, not kept, and the stored count is returned. Each size must be exact,
// because the fields after the list in the same tag are found by position alone.
uint32_t ReadFilters(Reader& r) {
  uint32_t n = r.U8();
  for (uint32_t i = 0; i < n && !r.Overrun(); ++i) {
    uint8_t id = r.U8();
    switch (id) {
      case 0: r.Skip(23); break;                       // drop shadow
      case 1: r.Skip(9); break;                        // blur
      case 2: r.Skip(15); break;                       // glow
      case 3: r.Skip(27); break;                       // bevel
      case 4:                                          // gradient glow
      case 7: { uint32_t c = r.U8(); r.Skip(5 * c + 19); break; }  // gradient bevel
      case 5: {                                        // convolution
        // The matrix has one 4-byte value per cell, so a 3 by 3 one skips 8 + 36 + 5 = 49 bytes.
        uint32_t mx = r.U8(), my = r.U8();
        r.Skip(8 + 4 * mx * my + 4 + 1);
        break;
      }
      case 6: r.Skip(80); break;                       // colour matrix
      default: r.Skip(r.Left()); break;                // unknown: the rest is unreadable
    }
  }
  return n;
}

// Collects the event handlers of a placed object. Event masks are 16 bits wide before version 6
// and 32 from then on, so the version must be the one from the movie's header or the records would
// be misread. The leading fields are read just to get past them.
void ReadClipActions(Reader& r, int version, PlaceTag& p) {
  r.U16();
  if (version >= 6) r.U32(); else r.U16();
  while (!r.Overrun() && r.Left() > 0) {
    uint32_t events = version >= 6 ? r.U32() : r.U16();
    if (events == 0) break;
    uint32_t size = r.U32();
    if (size > r.Left()) size = static_cast<uint32_t>(r.Left());
    // The size counts from here and includes the key code when there is one: a size of 10 with a
    // key press leaves 9 bytes of actions. Seeking to start + size afterwards keeps the records
    // aligned whatever was read inside.
    size_t start = r.Pos();
    if (events & 0x020000) {  // key press: the key code is part of the record
      r.U8();
    }
    size_t codeStart = r.Pos();
    size_t end = start + size;
    if (codeStart < end) {
      auto bytes = std::make_shared<std::vector<uint8_t>>(r.Data() + codeStart, r.Data() + end);
      p.clipActions.push_back({events, std::move(bytes)});
    }
    r.Seek(end);
  }
}

// Glyph shapes carry no bounds in the file; the renderer needs them for culling.
void GlyphBounds(Shape& s) {
  // A curve stays within the box of its two ends and control point, so the result may be larger
  // than the glyph but does not cut it. A straight edge repeats its end in place of the control
  // point. Without edges the bounds stay as they were.
  bool any = false;
  for (const auto& p : s.paths)
    for (const auto& e : p.edges)
      for (auto [x, y] : {std::pair{e.x0, e.y0}, std::pair{e.x1, e.y1}, std::pair{e.curve ? e.cx : e.x1, e.curve ? e.cy : e.y1}}) {
        if (!any) { s.bounds = {x, x, y, y}; any = true; }
        s.bounds.xmin = std::min(s.bounds.xmin, x);
        s.bounds.xmax = std::max(s.bounds.xmax, x);
        s.bounds.ymin = std::min(s.bounds.ymin, y);
        s.bounds.ymax = std::max(s.bounds.ymax, y);
      }
}

// Walks the tags of one movie and fills it in. One instance serves the root timeline and, by
// recursion, the sprites inside it, so they share one dictionary and one tally of tags.
class Parser {
 public:
  Parser(Movie& m) : m_(m) {}

  void Note(uint16_t code) {
    auto& t = m_.tags[code];
    ++t.seen;
    const TagInfo* info = FindTag(code);
    t.supported = info && info->supported;
  }

  // Parses tags until End or the data's end, into `tl`. `level` 0 is the root.
  void ParseTimeline(const uint8_t* data, size_t size, Timeline& tl, int level) {
    Reader r(data, size);
    Frame frame;
    bool ended = false;
    while (r.Left() >= 2) {
      // The code sits in the upper 10 bits and the length in the lower 6, where 0x3f means that a
      // 32-bit length follows. A head of 0x0243, for example, is code 9 with 3 bytes.
      uint16_t head = r.U16();
      uint16_t code = head >> 6;
      uint32_t len = head & 0x3f;
      if (len == 0x3f) {
        if (r.Left() < 4) break;
        len = r.U32();
      }
      if (len > r.Left()) {  // the file ends inside this tag: drop it
        m_.truncated = true;
        break;
      }
      Note(code);
      // The body gets a reader of its own and the outer one moves past it at once, so a handler
      // that reads too little or too much cannot displace the tags that follow.
      Reader t(r.Here(), len);
      r.Skip(len);
      if (code == 0) {
        ended = true;
        break;
      }
      if (code == 1) {
        tl.frames.push_back(std::move(frame));
        frame = Frame();
        continue;
      }
      Tag(code, t, tl, frame, level);
      if (m_.refused && level == 0 && refuseStops_) break;
    }
    // A missing End marks the movie as truncated at the root alone. A last frame without its
    // ShowFrame is kept at each level, provided it holds tags.
    if (!ended && level == 0) m_.truncated = true;
    if (!frame.tags.empty()) tl.frames.push_back(std::move(frame));
  }

  bool refuseStops_ = false;

 private:
  void Define(std::shared_ptr<Character> c, uint16_t id) {
    c->id = id;
    // The first definition of an id wins, as in the players of the time.
    m_.dictionary.emplace(id, std::move(c));
  }

  void Tag(uint16_t code, Reader& t, Timeline& tl, Frame& frame, int level) {
    switch (code) {
      case 2: case 22: case 32: case 83: {
        auto s = std::make_shared<ShapeDef>();
        uint16_t id = t.U16();
        int v = code == 2 ? 1 : code == 22 ? 2 : code == 32 ? 3 : 4;
        s->shape.bounds = t.ReadRect();
        if (v == 4) {
          t.ReadRect();  // edge bounds
          t.U8();        // stroke hint flags
        }
        ParseShapeWithStyles(t, v, s->shape);
        Define(s, id);
        break;
      }
      case 46: case 84: ParseMorph(t, code == 84 ? 2 : 1); break;
      case 4: {
        ControlTag c;
        c.kind = ControlTag::kPlace;
        c.place.charId = t.U16();
        c.place.depth = t.U16();
        c.place.hasChar = c.place.hasMatrix = true;
        c.place.matrix = t.ReadMatrix();
        if (t.Left() > 0) {
          c.place.hasCx = true;
          c.place.cx = t.ReadCxForm(false);
        }
        frame.tags.push_back(std::move(c));
        break;
      }
      case 26: case 70: ParsePlace(t, code == 70, frame); break;
      case 5: case 28: {
        ControlTag c;
        c.kind = ControlTag::kRemove;
        if (code == 5) t.U16();
        c.depth = t.U16();
        frame.tags.push_back(std::move(c));
        break;
      }
      case 9: {
        ControlTag c;
        c.kind = ControlTag::kBackground;
        c.color = t.ReadRgb();
        // The root's first background becomes the movie's own. The control tag is queued in either
        // case, so a later change takes its place in its frame.
        if (level == 0 && !sawBackground_) {
          m_.background = c.color;
          sawBackground_ = true;
        }
        frame.tags.push_back(std::move(c));
        break;
      }
      case 12: case 59: {
        ControlTag c;
        c.kind = ControlTag::kDoAction;
        if (code == 59) {
          t.U16();  // the sprite it initialises; its actions run once, here
          c.initAction = true;
        }
        c.actions = std::make_shared<std::vector<uint8_t>>(t.Here(), t.Here() + t.Left());
        frame.tags.push_back(std::move(c));
        break;
      }
      case 43: {
        std::string label = t.String();
        // The label belongs to the frame still being gathered, whose index is the number of frames
        // already closed: after two ShowFrames it is 2.
        int index = static_cast<int>(tl.frames.size());
        tl.labels.emplace(label, index);
        break;
      }
      case 39: {
        uint16_t id = t.U16();
        t.U16();  // frame count from the header; the ShowFrame tags are what count
        auto s = std::make_shared<SpriteDef>();
        // At the nesting limit the sprite is still defined, with an empty timeline, so its id
        // stays known.
        if (level < kMaxSpriteNesting) ParseTimeline(t.Here(), t.Left(), s->timeline, level + 1);
        Define(s, id);
        break;
      }
      case 7: case 34: ParseButton(t, code == 34); break;
      case 23: {
        uint16_t id = t.U16();
        auto it = m_.dictionary.find(id);
        if (it != m_.dictionary.end() && it->second->kind == CharKind::kButton) {
          // The change is made in a copy that replaces the dictionary's entry, so whoever holds
          // the old definition sees no change. The cast is unchecked and relies on the kind test
          // just above.
          auto b = std::make_shared<ButtonDef>(*static_cast<const ButtonDef*>(it->second.get()));
          CxForm cx = t.ReadCxForm(false);
          for (auto& rec : b->records) rec.cx = cx;
          it->second = b;
        }
        break;
      }
      case 8: m_.jpegTables.assign(t.Here(), t.Here() + t.Left()); break;
      case 6: case 21: case 35: case 90: {
        auto b = std::make_shared<BitmapDef>();
        uint16_t id = t.U16();
        b->tagCode = code;
        b->format = BitmapDef::kJpeg;
        uint32_t alphaOffset = 0;
        if (code == 35 || code == 90) alphaOffset = t.U32();
        if (code == 90) t.U16();  // deblocking strength: not applied
        const uint8_t* p = t.Here();
        size_t n = t.Left();
        if (code == 35 || code == 90) {
          // The offset is the length of the image data, with the alpha data behind it: of 100
          // bytes, an offset of 80 gives 80 and 20. An offset past the end is cut to n and leaves
          // alpha empty.
          size_t img = std::min<size_t>(alphaOffset, n);
          b->data.assign(p, p + img);
          b->alpha.assign(p + img, p + n);
        } else {
          b->data.assign(p, p + n);
        }
        if (code == 6) b->alpha.clear();
        Define(b, id);
        break;
      }
      case 20: case 36: {
        auto b = std::make_shared<BitmapDef>();
        uint16_t id = t.U16();
        b->tagCode = code;
        b->format = BitmapDef::kLossless;
        b->losslessFormat = t.U8();
        b->width = t.U16();
        b->height = t.U16();
        // Format 3 alone has this byte, which holds the table's size less one, so 255 means 256
        // entries. It must be consumed before the rest is taken as data.
        if (b->losslessFormat == 3) b->colorTableSize = static_cast<uint16_t>(t.U8() + 1);
        b->hasAlpha = code == 36;
        b->data.assign(t.Here(), t.Here() + t.Left());
        Define(b, id);
        break;
      }
      case 10: ParseFont1(t); break;
      case 13: case 62: ParseFontInfo(t, code == 62); break;
      case 48: case 75: ParseFont2(t, code == 75); break;
      case 11: case 33: ParseText(t, code == 33); break;
      case 37: ParseEditText(t); break;
      case 69: {
        uint8_t flags = t.U8();
        if (flags & 0x08) Refuse("the movie needs ActionScript 3 (FileAttributes)");
        break;
      }
      case 72: case 82: Refuse("the movie needs ActionScript 3 (DoABC)"); break;
      default: break;  // skipped by its length; counted in m_.tags
    }
  }

  void Refuse(const std::string& why) {
    if (!m_.refused) {
      m_.refused = true;
      m_.refusal = why;
    }
  }

  // The flags tell which fields follow; PlaceObject2 has no second flag byte, so f2 is 0 there.
  // The fields carry no marks of their own, so the reads below must keep this order, and even
  // those with no use here must be consumed.
  void ParsePlace(Reader& t, bool v3, Frame& frame) {
    ControlTag c;
    c.kind = ControlTag::kPlace;
    PlaceTag& p = c.place;
    uint8_t f = t.U8();
    uint8_t f2 = v3 ? t.U8() : 0;
    p.depth = t.U16();
    bool hasClipActions = f & 0x80;
    p.hasClipDepth = f & 0x40;
    p.hasName = f & 0x20;
    p.hasRatio = f & 0x10;
    p.hasCx = f & 0x08;
    p.hasMatrix = f & 0x04;
    p.hasChar = f & 0x02;
    p.move = f & 0x01;
    bool hasImage = f2 & 0x10, hasClass = f2 & 0x08, hasCache = f2 & 0x04, hasFilters = f2 & 0x01;
    p.hasBlend = f2 & 0x02;
    p.hasVisible = f2 & 0x20;
    bool hasOpaqueBg = f2 & 0x40;
    if (hasClass || (hasImage && p.hasChar)) t.String();
    if (p.hasChar) p.charId = t.U16();
    if (p.hasMatrix) p.matrix = t.ReadMatrix();
    if (p.hasCx) p.cx = t.ReadCxForm(true);
    if (p.hasRatio) p.ratio = t.U16();
    if (p.hasName) p.name = t.String();
    if (p.hasClipDepth) p.clipDepth = t.U16();
    if (hasFilters) p.filterCount = ReadFilters(t);
    if (p.hasBlend) p.blendMode = t.U8();
    if (hasCache) t.U8();
    if (p.hasVisible) p.visible = t.U8() != 0;
    if (hasOpaqueBg) t.U32();
    if (hasClipActions && !t.Overrun()) ReadClipActions(t, m_.version, p);
    frame.tags.push_back(std::move(c));
  }

  void ParseMorph(Reader& t, int v) {
    auto m = std::make_shared<MorphDef>();
    uint16_t id = t.U16();
    m->start.bounds = t.ReadRect();
    m->end.bounds = t.ReadRect();
    if (v == 2) {
      t.ReadRect();
      t.ReadRect();
      t.U8();
    }
    uint32_t offset = t.U32();
    // The offset counts from the end of its own field: stored at 40 to 43 with a value of 200, it
    // puts the end edges at 244.
    size_t endEdgesAt = t.Pos() + offset;
    ReadMorphStyles(t, v, m->start, m->end);
    ParseShapeRecords(t, v == 2 ? 4 : 3, m->start);
    // End edges: same count, no style changes; pair them one to one with the start's.
    Shape endEdges;
    // A second reader over the same body reaches the end edges without depending on where the
    // first one stopped. The clamp holds a bad offset at the data's end.
    Reader e(t.Data(), t.Size());
    e.Seek(std::min(endEdgesAt, t.Size()));
    ParseShapeRecords(e, 1, endEdges, true);
    std::vector<Edge> flat;
    for (auto& p : endEdges.paths) flat.insert(flat.end(), p.edges.begin(), p.edges.end());
    size_t k = 0;
    // The end shape takes the start's paths for their styles, and its edges are then replaced in
    // order, across path borders. If there are fewer end edges, the rest keep the start's geometry
    // and stand still; surplus ones are ignored.
    m->end.paths = m->start.paths;
    for (auto& p : m->end.paths) {
      for (auto& edge : p.edges) {
        if (k < flat.size()) edge = flat[k++];
      }
    }
    // Pair straight edges with curves so that interpolation is per control point.
    for (size_t i = 0; i < m->start.paths.size(); ++i) {
      auto& ea = m->start.paths[i].edges;
      auto& eb = m->end.paths[i].edges;
      for (size_t j = 0; j < ea.size(); ++j) {
        for (Edge* e2 : {&ea[j], &eb[j]}) {
          if (!e2->curve) {
            // A midpoint as control point, (5, 10) for (0, 0) to (10, 20), lets the edge be drawn
            // as a curve and remain the same line. The sum needs 64 bits: two coordinates of 2^30
            // add up to one more than int32_t holds. Both midpoints must be set before the curve
            // flags are evened out below.
            e2->cx = static_cast<int32_t>((static_cast<int64_t>(e2->x0) + e2->x1) / 2);
            e2->cy = static_cast<int32_t>((static_cast<int64_t>(e2->y0) + e2->y1) / 2);
          }
        }
        if (ea[j].curve != eb[j].curve) ea[j].curve = eb[j].curve = true;
      }
    }
    Define(m, id);
  }

  void ParseButton(Reader& t, bool v2) {
    auto b = std::make_shared<ButtonDef>();
    uint16_t id = t.U16();
    size_t actionsAt = 0;
    if (v2) {
      b->trackAsMenu = t.U8() & 1;
      size_t here = t.Pos();
      uint16_t off = t.U16();
      // The offset counts from its own field: at position 3, a value of 50 means 53. Zero means
      // that there are no actions.
      actionsAt = off ? here + off : 0;
    }
    while (!t.Overrun() && t.Left() > 0) {
      uint8_t flags = t.U8();
      if (flags == 0) break;
      ButtonRecord rec;
      rec.states = flags & 0x0f;
      rec.charId = t.U16();
      rec.depth = t.U16();
      rec.matrix = t.ReadMatrix();
      if (v2) {
        rec.cx = t.ReadCxForm(true);
        if (flags & 0x10) ReadFilters(t);
        if (flags & 0x20) rec.blendMode = t.U8();
      }
      if (!t.Overrun()) b->records.push_back(rec);
    }
    if (!v2) {
      ButtonCondAction a;
      a.conditions = 0x0800;  // DefineButton's actions run on release
      a.actions = std::make_shared<std::vector<uint8_t>>(t.Here(), t.Here() + t.Left());
      b->actions.push_back(std::move(a));
    } else if (actionsAt) {
      t.Seek(actionsAt);
      while (!t.Overrun() && t.Left() >= 4) {
        size_t start = t.Pos();
        // The size covers the block from this field on, and 0 marks the last block, which runs to
        // the tag's end. A size below 4 would end inside the head just read, so it stops the loop
        // instead of forming a reversed range.
        uint16_t size = t.U16();
        // The first byte goes into the high half: bytes 08 00 give 0x0800, the value set above for
        // DefineButton.
        uint16_t cond = static_cast<uint16_t>(t.U8() << 8);
        cond |= t.U8();
        size_t end = size ? std::min(start + size, t.Size()) : t.Size();
        if (end < t.Pos()) break;
        ButtonCondAction a;
        a.conditions = cond;
        a.actions = std::make_shared<std::vector<uint8_t>>(t.Here(), t.Data() + end);
        b->actions.push_back(std::move(a));
        if (!size) break;
        t.Seek(end);
      }
    }
    Define(b, id);
  }

  // A glyph's data runs from its offset to the next one's, and the last one's to glyphsEnd;
  // offsets count from tableStart. A glyph with an empty or impossible range is still added,
  // without edges, because texts and code tables go by glyph index.
  static void ParseGlyphs(Reader& t, size_t tableStart, const std::vector<uint32_t>& offsets,
                          size_t glyphsEnd, FontDef& f) {
    for (size_t i = 0; i < offsets.size(); ++i) {
      size_t from = tableStart + offsets[i];
      size_t to = i + 1 < offsets.size() ? tableStart + offsets[i + 1] : glyphsEnd;
      Glyph g;
      // Glyph records refer to one implicit fill: index 1.
      FillStyle fs;
      fs.color = {0, 0, 0, 255};
      // The fill must be there before the records are parsed, or index 1 would lie past the array
      // and turn into no fill.
      g.shape.fills.push_back(fs);
      if (from < to && to <= t.Size()) {
        Reader gr(t.Data() + from, to - from);
        ParseShapeRecords(gr, 1, g.shape);
        GlyphBounds(g.shape);
      }
      f.glyphs.push_back(std::move(g));
    }
  }

  void ParseFont1(Reader& t) {
    auto f = std::make_shared<FontDef>();
    uint16_t id = t.U16();
    size_t tableStart = t.Pos();
    uint16_t first = t.U16();
    // The table has no count of its own. Its first offset points just behind it, to the first
    // glyph, so with 2 bytes per entry a value of 20 means 10 glyphs.
    size_t n = first / 2;
    std::vector<uint32_t> offsets;
    if (n > 0) offsets.push_back(first);
    for (size_t i = 1; i < n && !t.Overrun(); ++i) offsets.push_back(t.U16());
    ParseGlyphs(t, tableStart, offsets, t.Size(), *f);
    for (size_t i = 0; i < f->glyphs.size(); ++i) f->glyphs[i].code = static_cast<uint16_t>(i);
    Define(f, id);
  }

  void ParseFontInfo(Reader& t, bool v2) {
    uint16_t id = t.U16();
    auto it = m_.dictionary.find(id);
    if (it == m_.dictionary.end() || it->second->kind != CharKind::kFont) return;
    auto f = std::make_shared<FontDef>(*static_cast<const FontDef*>(it->second.get()));
    uint8_t len = t.U8();
    f->name.clear();
    for (int i = 0; i < len; ++i) f->name.push_back(static_cast<char>(t.U8()));
    uint8_t flags = t.U8();
    f->wideCodes = v2 || (flags & 1);
    f->bold = flags & 2;
    f->italic = flags & 4;
    if (v2) t.U8();
    // There is one code per glyph, in glyph order, so the codes fit the font that was defined
    // earlier under this id.
    for (auto& g : f->glyphs) g.code = f->wideCodes ? t.U16() : t.U8();
    it->second = f;
  }

  void ParseFont2(Reader& t, bool v3) {
    auto f = std::make_shared<FontDef>();
    uint16_t id = t.U16();
    uint8_t flags = t.U8();
    bool hasLayout = flags & 0x80, wideOffsets = flags & 0x08;
    f->wideCodes = flags & 0x04;
    f->italic = flags & 0x02;
    f->bold = flags & 0x01;
    f->hasLayout = hasLayout;
    if (v3) f->unitsPerEm = 20480;
    t.U8();
    uint8_t len = t.U8();
    for (int i = 0; i < len; ++i) f->name.push_back(static_cast<char>(t.U8()));
    uint16_t n = t.U16();
    size_t tableStart = t.Pos();
    std::vector<uint32_t> offsets;
    for (uint16_t i = 0; i < n && !t.Overrun(); ++i) offsets.push_back(wideOffsets ? t.U32() : t.U16());
    // The offset of the code table follows the glyph offsets, in the same width. It also bounds
    // the last glyph, as the codes come right after the shapes.
    uint32_t codeOffset = wideOffsets ? t.U32() : t.U16();
    size_t codeAt = tableStart + codeOffset;
    ParseGlyphs(t, tableStart, offsets, std::min(codeAt, t.Size()), *f);
    t.Seek(codeAt);
    for (auto& g : f->glyphs) g.code = f->wideCodes ? t.U16() : t.U8();
    if (hasLayout) {
      f->ascent = t.S16();
      f->descent = t.S16();
      f->leading = t.S16();
      for (auto& g : f->glyphs) g.advance = t.S16();
    }
    Define(f, id);
  }

  void ParseText(Reader& t, bool v2) {
    auto d = std::make_shared<TextDef>();
    uint16_t id = t.U16();
    d->bounds = t.ReadRect();
    d->matrix = t.ReadMatrix();
    unsigned glyphBits = t.U8(), advanceBits = t.U8();
    if (glyphBits > 32 || advanceBits > 32) return;
    // A record stores just what changes; font, colour, y and height carry over from the record
    // before through this state.
    TextRecord state;
    int32_t x = 0;
    while (!t.Overrun() && t.Left() > 0) {
      uint8_t flags = t.U8();
      if (flags == 0) break;
      TextRecord rec = state;
      rec.glyphs.clear();
      if (flags & 0x08) rec.fontId = t.U16();
      if (flags & 0x04) rec.color = v2 ? t.ReadRgba() : t.ReadRgb();
      if (flags & 0x01) x = t.S16();
      if (flags & 0x02) rec.y = t.S16();
      if (flags & 0x08) rec.height = t.U16();
      rec.x = x;
      uint8_t count = t.U8();
      for (int i = 0; i < count && !t.Overrun(); ++i) {
        TextGlyph g;
        g.index = t.UB(glyphBits);
        g.advance = t.SB(advanceBits);
        // x runs on through the advances: from 100 with advances of 20 and 30, a next record
        // without its own x begins at 150.
        x = Step(x, g.advance);
        rec.glyphs.push_back(g);
      }
      t.Align();
      state = rec;
      d->records.push_back(std::move(rec));
    }
    Define(d, id);
  }

  void ParseEditText(Reader& t) {
    auto e = std::make_shared<EditTextDef>();
    uint16_t id = t.U16();
    e->bounds = t.ReadRect();
    // The two flag bytes say which optional fields follow, and those come in the fixed order of
    // the reads below. The font class name is read just to get past it.
    uint8_t f1 = t.U8(), f2 = t.U8();
    bool hasText = f1 & 0x80, hasColor = f1 & 0x04, hasMax = f1 & 0x02, hasFont = f1 & 0x01;
    e->wordWrap = f1 & 0x40;
    e->multiline = f1 & 0x20;
    e->password = f1 & 0x10;
    e->readOnly = f1 & 0x08;
    bool hasFontClass = f2 & 0x80, hasLayout = f2 & 0x20;
    e->autoSize = f2 & 0x40;
    e->noSelect = f2 & 0x10;
    e->border = f2 & 0x08;
    e->html = f2 & 0x02;
    e->useOutlines = f2 & 0x01;
    if (hasFont) e->fontId = t.U16();
    if (hasFontClass) t.String();
    if (hasFont || hasFontClass) e->height = t.U16();
    if (hasColor) e->color = t.ReadRgba();
    if (hasMax) e->maxLength = t.U16();
    if (hasLayout) {
      e->align = t.U8();
      e->leftMargin = t.U16();
      e->rightMargin = t.U16();
      e->indent = t.U16();
      e->leading = t.S16();
    }
    e->variable = t.String();
    if (hasText) e->initialText = t.String();
    Define(e, id);
  }

  Movie& m_;
  bool sawBackground_ = false;
};

}  // namespace

std::shared_ptr<Movie> Movie::Parse(const uint8_t* data, size_t size) {
  auto m = std::make_shared<Movie>();
  if (size < 8 || !((data[0] == 'F' || data[0] == 'C' || data[0] == 'Z') && data[1] == 'W' && data[2] == 'S')) {
    m->refused = true;
    m->refusal = "not a SWF movie";
    return m;
  }
  m->version = data[3];
  uint32_t declared = data[4] | (data[5] << 8) | (data[6] << 16) | (static_cast<uint32_t>(data[7]) << 24);
  if (data[0] == 'Z') {
    m->refused = true;
    m->refusal = "LZMA-compressed movies (ZWS) are not supported";
    return m;
  }
  std::vector<uint8_t> body;
  const uint8_t* p = data + 8;
  size_t n = size - 8;
  if (data[0] == 'C') {
    m->compressed = true;
    // Inflate in steps rather than trusting the declared length: a forged header must not
    // make us allocate hundreds of megabytes up front.
    size_t want = std::min<size_t>(declared > 8 ? declared - 8 : 0, kMaxInflated);
    z_stream zs{};
    if (inflateInit(&zs) == Z_OK) {
      zs.next_in = const_cast<Bytef*>(p);
      zs.avail_in = static_cast<uInt>(std::min<size_t>(n, 0xffffffffu));
      int rc = Z_OK;
      while (rc == Z_OK && body.size() < want) {
        size_t have = body.size();
        // The buffer starts with 64 KiB and at most doubles in each step, limited by what is still
        // wanted: for 200 KiB the steps are 64, 64 and 72.
        size_t step = std::min(want - have, std::max<size_t>(64 * 1024, have));
        body.resize(have + step);
        zs.next_out = body.data() + have;
        zs.avail_out = static_cast<uInt>(step);
        rc = inflate(&zs, Z_NO_FLUSH);
        // Cut back to the bytes that inflate really wrote, so that body.size() is the true output
        // and the next step goes on from there.
        body.resize(have + (step - zs.avail_out));
        if (rc == Z_BUF_ERROR && zs.avail_in == 0) break;  // the data ended
      }
      // Reaching the wanted size counts as complete even if the stream's end was not seen. A
      // shorter result is truncated unless the stream came to its own end.
      if (rc != Z_STREAM_END && body.size() < want) m->truncated = true;
      inflateEnd(&zs);
    }
    p = body.data();
    n = body.size();
  }
  Reader r(p, n);
  m->stage = r.ReadRect();
  uint16_t rate = r.U16();
  // The rate is 8.8 fixed point: 0x1800 gives 24 frames per second.
  m->frameRate = rate / 256.0f;
  m->headerFrameCount = r.U16();
  if (r.Overrun()) {
    m->truncated = true;
    m->refused = true;
    m->refusal = "the movie's header is incomplete";
    return m;
  }
  Parser parser(*m);
  // The stage rectangle is bit-packed and varies in length, so the tags begin wherever the header
  // reads stopped, not at a fixed position.
  size_t at = r.Pos();
  parser.ParseTimeline(p + at, n - at, m->root, 0);
  if (m->refused) {
    // Keep the header and background for the caller; nothing of the movie plays.
    m->root.frames.clear();
    m->root.labels.clear();
    m->dictionary.clear();
  }
  return m;
}

}  // namespace lumadex::swf
