/*
 * Turns the bytes of a SWF file into a Movie. Movie::Parse checks the signature, inflates a
 * compressed body, reads the header and hands the rest to ParseTimeline, which cuts it into tags
 * and gives each one a Reader of its own. Tag then sends the body to its handler: definitions go
 * into the movie's dictionary, control tags into the frame being built, and a sprite runs
 * ParseTimeline again on its nested tags. Order matters, because tags that amend a button look it
 * up in the dictionary and do nothing if it isn't there yet.
 */
#include "player/swf/format/Parser.h"

#include <zlib.h>

#include <algorithm>

#include "player/swf/format/Reader.h"
#include "player/swf/format/TagCode.h"

namespace lumadex::swf {

namespace {

// A hostile file could nest sprite definitions to exhaust the stack.
constexpr int kMaxSpriteNesting = 8;
// Cap for inflated CWS bodies: far above any real movie, low enough not to exhaust memory.
constexpr size_t kMaxInflated = 256u << 20;


// Event masks are 32 bits wide from version 6 on and 16 bits before, so a wrong version would
// misplace all that follows. The opening reads skip a reserved word and the combined mask; a zero
// mask ends the list.
void ReadClipActions(Reader& r, int version, PlaceTag& p) {
  r.U16();
  if (version >= 6) r.U32(); else r.U16();
  while (!r.Overrun() && r.Left() > 0) {
    uint32_t events = version >= 6 ? r.U32() : r.U16();
    if (events == 0) break;
    uint32_t size = r.U32();
    // Cutting the size to what is left keeps `end` inside the buffer, which the pointer range
    // below depends on.
    if (size > r.Left()) size = static_cast<uint32_t>(r.Left());
    size_t start = r.Pos();
    if (events & 0x020000) {  // key press: the key code is part of the record
      r.U8();
    }
    // The key code counts towards the record's size, so only the start of the code moves: a key
    // press record of size 10 holds 9 bytes of actions.
    size_t codeStart = r.Pos();
    size_t end = start + size;
    if (codeStart < end) {
      auto bytes = std::make_shared<std::vector<uint8_t>>(r.Data() + codeStart, r.Data() + end);
      p.clipActions.push_back({events, std::move(bytes)});
    }
    r.Seek(end);
  }
}
}  // namespace

// Runs before the tag is parsed, so codes that no handler knows are counted too. A tag cut off by
// the end of the data is not.
void Parser::Note(uint16_t code) {
  auto& t = m_.tags[code];
  ++t.seen;
  t.supported = TagSupported(code);
}

void Parser::ParseTimeline(const uint8_t* data, size_t size, Timeline& tl, int level) {
  Reader r(data, size);
  Frame frame;
  bool ended = false;
  size_t shown = 0;
  while (r.Left() >= 2) {
    // The low six bits hold the length and the rest the code: 0x0043 is code 1 with 3 bytes. A
    // length of 0x3f means that a 32-bit length follows, so 0x00bf is code 2 in the long form.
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
    // The handler sees just this tag's bytes, and the outer reader has moved past them before it
    // runs. A handler that reads too little or too much therefore can't shift the tags after it.
    Reader t(r.Here(), len);
    r.Skip(len);
    if (code == static_cast<uint16_t>(TagCode::kEnd)) {
      ended = true;
      break;
    }
    if (code == static_cast<uint16_t>(TagCode::kShowFrame)) {
      tl.frames.push_back(std::move(frame));
      frame = Frame();
      ++shown;
      continue;
    }
    Tag(static_cast<TagCode>(code), t, tl, frame, level);
    // Without refuseStops_ a refused movie is still walked to its end, which completes the tag
    // counts and can still find the background colour.
    if (m_.refused && level == 0 && refuseStops_) break;
  }
  if (!ended && level == 0) m_.truncated = true;
  // Control tags or stream sound after the last ShowFrame still make a frame, though `shown`
  // doesn't count it.
  if (!frame.tags.empty() || frame.streamBlock) tl.frames.push_back(std::move(frame));
  // Set when End is missing or fewer than two ShowFrame tags were seen: End after one ShowFrame
  // gives true, End after three gives false.
  tl.holdsAtEnd = !ended || shown < 2;
}

// Since a second definition is ignored here, the tags that amend a button assign the changed copy
// to the dictionary entry directly.
void Parser::Define(std::shared_ptr<Character> c, uint16_t id) {
  c->id = id;
  // The first definition of an id wins, as in the players of the time.
  m_.dictionary.emplace(id, std::move(c));
}

// Nested timelines share the one dictionary in m_, while `tl` and `frame` belong to the timeline
// being read. `t` starts at the tag's body, and whatever a handler leaves unread is dropped.
void Parser::Tag(TagCode code, Reader& t, Timeline& tl, Frame& frame, int level) {
  switch (code) {
    case TagCode::kDefineShape: case TagCode::kDefineShape2: case TagCode::kDefineShape3: case TagCode::kDefineShape4: {
      auto s = std::make_shared<ShapeDef>();
      uint16_t id = t.U16();
      int v = code == TagCode::kDefineShape ? 1 : code == TagCode::kDefineShape2 ? 2 : code == TagCode::kDefineShape3 ? 3 : 4;
      s->shape.bounds = t.ReadRect();
      if (v == 4) {
        t.ReadRect();  // edge bounds
        s->shape.nonZeroWinding = (t.U8() & 0x04) != 0;  // with the stroke hint flags
      }
      ParseShapeWithStyles(t, v, s->shape);
      Define(s, id);
      break;
    }
    case TagCode::kDefineMorphShape: case TagCode::kDefineMorphShape2: ParseMorph(t, code == TagCode::kDefineMorphShape2 ? 2 : 1); break;
    case TagCode::kPlaceObject: {
      ControlTag c;
      c.kind = ControlTag::kPlace;
      c.place.charId = t.U16();
      c.place.depth = t.U16();
      c.place.hasChar = c.place.hasMatrix = true;
      c.place.matrix = t.ReadMatrix();
      // No flag announces the colour transform in this tag; bytes left after the matrix are the
      // sign that it is there.
      if (t.Left() > 0) {
        c.place.hasCx = true;
        c.place.cx = t.ReadCxForm(false);
      }
      frame.tags.push_back(std::move(c));
      break;
    }
    case TagCode::kPlaceObject2: case TagCode::kPlaceObject3: ParsePlace(t, code == TagCode::kPlaceObject3, frame); break;
    case TagCode::kRemoveObject: case TagCode::kRemoveObject2: {
      ControlTag c;
      c.kind = ControlTag::kRemove;
      // The older tag puts a character id before the depth. It is read to reach the depth and then
      // dropped.
      if (code == TagCode::kRemoveObject) t.U16();
      c.depth = t.U16();
      frame.tags.push_back(std::move(c));
      break;
    }
    case TagCode::kSetBackgroundColor: {
      ControlTag c;
      c.kind = ControlTag::kBackground;
      c.color = t.ReadRgb();
      // The movie's own background is the first one set at the root; later ones, and those in
      // sprites, only travel as control tags of their frame.
      if (level == 0 && !sawBackground_) {
        m_.background = c.color;
        sawBackground_ = true;
      }
      frame.tags.push_back(std::move(c));
      break;
    }
    case TagCode::kDoAction: case TagCode::kDoInitAction: {
      ControlTag c;
      c.kind = ControlTag::kDoAction;
      if (code == TagCode::kDoInitAction) {
        t.U16();  // the sprite it initialises; its actions run once, here
        c.initAction = true;
      }
      // Copied because the inflated body is a local buffer of Movie::Parse and is gone once that
      // returns.
      c.actions = std::make_shared<std::vector<uint8_t>>(t.Here(), t.Here() + t.Left());
      frame.tags.push_back(std::move(c));
      break;
    }
    case TagCode::kExportAssets: {
      uint16_t n = t.U16();
      for (uint16_t i = 0; i < n && !t.Overrun(); ++i) {
        uint16_t id = t.U16();
        std::string name = t.String();
        // A name cut off by the tag's end comes back as partial text with Overrun set, so it must
        // not be exported.
        if (t.Overrun()) break;
        m_.exports.emplace(name, id);
        m_.exportNames.emplace(id, name);
      }
      break;
    }
    case TagCode::kFrameLabel: {
      std::string label = t.String();
      // The number of finished frames is the zero-based index of the one being built: a label
      // after two ShowFrame tags gets 2.
      int index = static_cast<int>(tl.frames.size());
      tl.labels.emplace(label, index);
      break;
    }
    case TagCode::kDefineSprite: {
      uint16_t id = t.U16();
      t.U16();  // frame count from the header; the ShowFrame tags are what count
      auto s = std::make_shared<SpriteDef>();
      s->byteSize = static_cast<uint32_t>(t.Left());
      // Beyond the nesting limit the sprite is still defined, with an empty timeline, so its id
      // can be found. Definitions inside a sprite enter the dictionary before the sprite itself.
      if (level < kMaxSpriteNesting) ParseTimeline(t.Here(), t.Left(), s->timeline, level + 1);
      Define(s, id);
      break;
    }
    case TagCode::kDefineButton: case TagCode::kDefineButton2: ParseButton(t, code == TagCode::kDefineButton2); break;
    case TagCode::kDefineScalingGrid: ParseScalingGrid(t); break;
    case TagCode::kDefineButtonCxform: {
      uint16_t id = t.U16();
      auto it = m_.dictionary.find(id);
      if (it != m_.dictionary.end() && it->second->kind == CharKind::kButton) {
        // The kind check above is what makes this cast valid. The change is made on a copy that
        // then replaces the entry, so anyone holding the earlier object keeps it unaltered.
        auto b = std::make_shared<ButtonDef>(*static_cast<const ButtonDef*>(it->second.get()));
        CxForm cx = t.ReadCxForm(false);
        for (auto& rec : b->records) rec.cx = cx;
        it->second = b;
      }
      break;
    }
    case TagCode::kDefineSound: ParseDefineSound(t); break;
    case TagCode::kStartSound: case TagCode::kStartSound2: ParseStartSound(t, code == TagCode::kStartSound2, frame); break;
    case TagCode::kSoundStreamHead: case TagCode::kSoundStreamHead2: ParseStreamHead(t, tl); break;
    case TagCode::kSoundStreamBlock: ParseStreamBlock(t, tl, frame); break;
    case TagCode::kDefineButtonSound: ParseButtonSound(t); break;
    case TagCode::kJpegTables: m_.jpegTables.assign(t.Here(), t.Here() + t.Left()); break;
    case TagCode::kDefineBits: case TagCode::kDefineBitsJpeg2: case TagCode::kDefineBitsJpeg3:
    case TagCode::kDefineBitsJpeg4: ParseBitsJpeg(t, code); break;
    case TagCode::kDefineBitsLossless: case TagCode::kDefineBitsLossless2: ParseBitsLossless(t, code); break;
    case TagCode::kDefineFont: ParseFont1(t); break;
    case TagCode::kDefineFontInfo: case TagCode::kDefineFontInfo2: ParseFontInfo(t, code == TagCode::kDefineFontInfo2); break;
    case TagCode::kDefineFont2: case TagCode::kDefineFont3: ParseFont2(t, code == TagCode::kDefineFont3); break;
    case TagCode::kDefineText: case TagCode::kDefineText2: ParseText(t, code == TagCode::kDefineText2); break;
    case TagCode::kDefineEditText: ParseEditText(t); break;
    case TagCode::kDefineFontAlignZones: ParseFontAlignZones(t); break;
    case TagCode::kCsmTextSettings: ParseCsmTextSettings(t); break;
    case TagCode::kDefineVideoStream: ParseVideoStream(t); break;
    case TagCode::kVideoFrame: ParseVideoFrame(t); break;
    case TagCode::kFileAttributes: {
      uint8_t flags = t.U8();
      if (flags & 0x08) Refuse("the movie needs ActionScript 3 (FileAttributes)");
      break;
    }
    case TagCode::kDoAbcDefine: case TagCode::kDoAbc: Refuse("the movie needs ActionScript 3 (DoABC)"); break;
    default: break;  // skipped by its length; counted in m_.tags
  }
}

// Only records the refusal, and the first reason stays; parsing goes on. Movie::Parse empties the
// movie afterwards.
void Parser::Refuse(const std::string& why) {
  if (!m_.refused) {
    m_.refused = true;
    m_.refusal = why;
  }
}

// The flag bytes come first and say which fields follow. The fields have no markers of their own,
// so they must be read in exactly this order. Without the second flag byte, `f2` is 0 and the
// fields it governs are absent.
void Parser::ParsePlace(Reader& t, bool v3, Frame& frame) {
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
  // The class name isn't kept, but it must be read past to reach the character id.
  if (hasClass || (hasImage && p.hasChar)) t.String();
  if (p.hasChar) p.charId = t.U16();
  if (p.hasMatrix) p.matrix = t.ReadMatrix();
  if (p.hasCx) p.cx = t.ReadCxForm(true);
  if (p.hasRatio) p.ratio = t.U16();
  if (p.hasName) p.name = t.String();
  if (p.hasClipDepth) p.clipDepth = t.U16();
  p.hasFilters = hasFilters;
  p.hasCache = hasCache;
  p.hasOpaqueBackground = hasOpaqueBg;
  if (hasFilters) ReadFilterList(t, p.filters);
  if (p.hasBlend) p.blendMode = t.U8();
  if (hasCache) p.cacheAsBitmap = t.U8() != 0;
  if (p.hasVisible) p.visible = t.U8() != 0;
  if (hasOpaqueBg) p.opaqueBackground = t.ReadRgba();
  if (hasClipActions && !t.Overrun()) ReadClipActions(t, m_.version, p);
  frame.tags.push_back(std::move(c));
}

// Both versions start with a list of records. In the first, the actions follow directly; in the
// second, an offset near the start leads to a chain of blocks, each with its own conditions.
void Parser::ParseButton(Reader& t, bool v2) {
  auto b = std::make_shared<ButtonDef>();
  uint16_t id = t.U16();
  size_t actionsAt = 0;
  if (v2) {
    b->trackAsMenu = t.U8() & 1;
    // The offset counts from its own field, so the position is taken before reading it: a field at
    // 3 holding 20 puts the actions at 23. Zero means there are none.
    size_t here = t.Pos();
    uint16_t off = t.U16();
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
      if (flags & 0x10) ReadFilterList(t, rec.filters);
      if (flags & 0x20) rec.blendMode = t.U8();
    }
    // A record that ran past the end is dropped, while the complete ones before it stay.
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
      uint16_t size = t.U16();
      // The first byte becomes the high one, so the bytes 08 00 give 0x0800, the same value that
      // DefineButton's actions get above.
      uint16_t cond = static_cast<uint16_t>(t.U8() << 8);
      cond |= t.U8();
      // The size includes the four bytes just read. Zero marks the last block, which runs to the
      // end of the tag.
      size_t end = size ? std::min(start + size, t.Size()) : t.Size();
      // Sizes 1 to 3 would end the block before its own actions begin and turn the range below
      // inside out.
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

// Returns a Movie in all cases; a caller must look at `refused`, with the reason in `refusal`.
// `truncated` alone means that what could be read was kept.
std::shared_ptr<Movie> Movie::Parse(const uint8_t* data, size_t size) {
  auto m = std::make_shared<Movie>();
  if (size < 8 || !((data[0] == 'F' || data[0] == 'C' || data[0] == 'Z') && data[1] == 'W' && data[2] == 'S')) {
    m->refused = true;
    m->refusal = "not a SWF movie";
    return m;
  }
  m->version = data[3];
  uint32_t declared = data[4] | (data[5] << 8) | (data[6] << 16) | (static_cast<uint32_t>(data[7]) << 24);
  m->fileSize = declared;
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
        // The buffer starts at 64 KiB and then doubles, up to `want`: a 300 KiB body grows by 64,
        // 64, 128 and 44.
        size_t step = std::min(want - have, std::max<size_t>(64 * 1024, have));
        body.resize(have + step);
        zs.next_out = body.data() + have;
        zs.avail_out = static_cast<uInt>(step);
        rc = inflate(&zs, Z_NO_FLUSH);
        // Trims the part inflate didn't fill, so the body holds decoded bytes only, even after an
        // error.
        body.resize(have + (step - zs.avail_out));
        if (rc == Z_BUF_ERROR && zs.avail_in == 0) break;  // the data ended
      }
      // A stream that ends properly but short of the declared length is not called truncated.
      if (rc != Z_STREAM_END && body.size() < want) m->truncated = true;
      inflateEnd(&zs);
    }
    // `body` must not change size from here on, as `p` points into it. If inflating produced
    // nothing, the header check below refuses the movie.
    p = body.data();
    n = body.size();
  }
  Reader r(p, n);
  m->stage = r.ReadRect();
  uint16_t rate = r.U16();
  // The rate is 8.8 fixed point: 0x1880 is 24.5 frames a second.
  m->frameRate = rate / 256.0f;
  m->headerFrameCount = r.U16();
  if (r.Overrun()) {
    m->truncated = true;
    m->refused = true;
    m->refusal = "the movie's header is incomplete";
    return m;
  }
  Parser parser(*m);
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
