#pragma once
// A small SWF writer: enough of the format to build test movies, sample movies and the
// benchmark movie in code. Styles and geometry reuse the engine's own types (twips).
//
//   MovieWriter w(8, 400, 300, 24);          // version, stage pixels, frame rate
//   ShapeBuilder s;
//   s.SetFill1(s.AddFill(SolidFill({255, 0, 0, 255}))).Rect(0, 0, 2000, 2000);
//   uint16_t id = w.DefineShape(s);
//   w.Place(1, id);
//   w.ShowFrame();
//   std::vector<uint8_t> swf = w.Finish();
#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "player/swf/model/Movie.h"
#include "player/swf/model/Types.h"

namespace lumadex::swfwriter {

using swf::CxForm;
using swf::Filter;
using swf::FilterType;
using swf::FillStyle;
using swf::GradientStop;
using swf::LineStyle;
using swf::Matrix;
using swf::Rect;
using swf::Rgba;

// Little-endian bytes with an MSB-first bit writer, as the format packs its fields.
class Bytes {
 public:
  void U8(uint32_t v) { Align(); b_.push_back(static_cast<uint8_t>(v)); }
  void U16(uint32_t v) { U8(v & 0xff); U8((v >> 8) & 0xff); }
  void U32(uint32_t v) { U16(v & 0xffff); U16(v >> 16); }
  void F32(float f);
  void D64(double d);  // AVM1 order: high word first
  void Str(const std::string& s) { Align(); b_.insert(b_.end(), s.begin(), s.end()); b_.push_back(0); }
  void Raw(const std::vector<uint8_t>& v) { Align(); b_.insert(b_.end(), v.begin(), v.end()); }
  void UB(unsigned n, uint32_t v);
  void SB(unsigned n, int32_t v) { UB(n, static_cast<uint32_t>(v)); }
  void Align();
  void WriteRect(const Rect& r);
  void WriteMatrix(const Matrix& m);
  void WriteCxForm(const CxForm& c, bool alpha);
  void WriteRgb(Rgba c) { U8(c.r); U8(c.g); U8(c.b); }
  void WriteRgba(Rgba c) { U8(c.r); U8(c.g); U8(c.b); U8(c.a); }
  const std::vector<uint8_t>& Data() { Align(); return b_; }
  size_t Size() { Align(); return b_.size(); }

  // Bits needed to hold a signed value / an unsigned value.
  static unsigned SBits(int32_t v);
  static unsigned UBits(uint32_t v);

 private:
  std::vector<uint8_t> b_;
  uint32_t acc_ = 0;
  unsigned nbits_ = 0;
};

// ------------------------------------------------------------------ styles

FillStyle SolidFill(Rgba c);
// Gradients: `m` maps the gradient square (-16384..16384 twips... in gradient units) to
// shape twips; GradientBox builds it for a box as Flash authoring tools do.
FillStyle LinearGradient(const Matrix& m, std::vector<GradientStop> stops, uint8_t spread = 0, uint8_t interp = 0);
FillStyle RadialGradient(const Matrix& m, std::vector<GradientStop> stops, uint8_t spread = 0, uint8_t interp = 0);
FillStyle FocalGradient(const Matrix& m, std::vector<GradientStop> stops, float focal, uint8_t spread = 0,
                        uint8_t interp = 0);
// Maps the gradient square onto the box (x, y, w, h) in twips, rotated by `angle` radians.
Matrix GradientBox(double x, double y, double w, double h, double angle = 0);
// Bitmap fill; `m` maps bitmap pixels to twips (scale 20 shows one pixel per stage pixel).
FillStyle BitmapFill(uint16_t bitmapId, const Matrix& m, bool repeat, bool smooth);
LineStyle Line(uint16_t widthTwips, Rgba c);

// ------------------------------------------------------------------ shapes

class ShapeBuilder {
 public:
  // Styles are numbered from 1 in the order added (0 means none).
  int AddFill(const FillStyle& f);
  int AddLine(const LineStyle& l);
  // Starts a new style group (DefineShape2 and later): later styles number from 1 again.
  ShapeBuilder& NewStyles();

  ShapeBuilder& SetFill0(int i);
  ShapeBuilder& SetFill1(int i);
  ShapeBuilder& SetLine(int i);
  ShapeBuilder& MoveTo(int32_t x, int32_t y);
  ShapeBuilder& LineTo(int32_t x, int32_t y);
  ShapeBuilder& CurveTo(int32_t cx, int32_t cy, int32_t x, int32_t y);
  // Closed outlines with the current styles, twips.
  ShapeBuilder& Rect(int32_t x, int32_t y, int32_t w, int32_t h);
  ShapeBuilder& Circle(int32_t cx, int32_t cy, int32_t r);

  swf::Rect Bounds() const;
  // Encodes styles and records for a shape of `version` 1..4 (fonts: version 1, no styles).
  void Encode(Bytes& out, int version, bool withStyles) const;
  // The edge records only (the end shape of a morph).
  void EncodeMorphEdges(Bytes& out) const;
  // DefineShape4 only: fills by the non-zero rule instead of even-odd.
  bool nonZeroWinding = false;
  const std::vector<FillStyle>& Fills() const { return groups_.front().fills; }
  const std::vector<LineStyle>& Lines() const { return groups_.front().lines; }

 private:
  struct Rec {
    enum Kind : uint8_t { kStyle, kLine, kCurve } kind;
    int32_t x = 0, y = 0, cx = 0, cy = 0;
    bool move = false;
    int fill0 = -1, fill1 = -1, line = -1;  // -1: unchanged
    int group = -1;                          // >= 0: new style group starts here
  };
  struct Group {
    std::vector<FillStyle> fills;
    std::vector<LineStyle> lines;
  };
  Rec& Pending();
  std::vector<Group> groups_{1};
  std::vector<Rec> recs_;
  int32_t x_ = 0, y_ = 0;
  int32_t minx_ = 0, miny_ = 0, maxx_ = 0, maxy_ = 0;
  bool any_ = false;
  int maxLineWidth_ = 0;
  void Extend(int32_t x, int32_t y);
};

// ------------------------------------------------------------------ actions

class ActionWriter {
 public:
  ActionWriter& Op(uint8_t code);  // any action without data
  ActionWriter& Play() { return Op(0x06); }
  ActionWriter& Stop() { return Op(0x07); }
  ActionWriter& NextFrame() { return Op(0x04); }
  ActionWriter& PrevFrame() { return Op(0x05); }
  ActionWriter& Trace() { return Op(0x26); }
  ActionWriter& GotoFrame(uint16_t frame0);                 // 0-based
  ActionWriter& GotoLabel(const std::string& label);
  ActionWriter& GotoFrame2(bool play, uint16_t bias = 0);   // pops the frame (1-based or label)
  ActionWriter& SetTarget(const std::string& path);
  ActionWriter& SetTarget2() { return Op(0x20); }
  ActionWriter& ConstantPool(const std::vector<std::string>& pool);
  ActionWriter& StoreRegister(uint8_t r);

  ActionWriter& PushString(const std::string& s);
  ActionWriter& PushNumber(double d);    // double
  ActionWriter& PushFloat(float f);
  ActionWriter& PushInt(int32_t i);
  ActionWriter& PushBool(bool b);
  ActionWriter& PushNull();
  ActionWriter& PushUndefined();
  ActionWriter& PushRegister(uint8_t r);
  ActionWriter& PushConstant(uint16_t i);

  // Branches: Label() names a place, Bind() fixes it here, Jump/If refer to it.
  int Label();
  ActionWriter& Bind(int label);
  ActionWriter& Jump(int label);
  ActionWriter& If(int label);

  // Any action with data (codes from 0x80 on), written as given.
  ActionWriter& Raw(uint8_t code, const std::vector<uint8_t>& data) { return Long(code, data); }

  // Actions that own a block of code: the block is written after the action, its size in
  // the action's data. Jumps inside a block refer to the block's own labels.
  ActionWriter& DefineFunction(const std::string& name, const std::vector<std::string>& params,
                               const ActionWriter& body);
  struct Param {
    uint8_t reg = 0;          // 0: the parameter is a local variable
    std::string name;
  };
  // flags: the preload and suppress bits (0x01 preload this ... 0x100 preload global).
  ActionWriter& DefineFunction2(const std::string& name, uint8_t registerCount, uint16_t flags,
                                const std::vector<Param>& params, const ActionWriter& body);
  // try { tryBlock } catch (catchName) { catchBlock } finally { finallyBlock }; a block
  // that is absent leaves its flag unset. catchRegister > 0 catches into that register.
  ActionWriter& Try(const ActionWriter& tryBlock, const std::optional<ActionWriter>& catchBlock,
                    const std::optional<ActionWriter>& finallyBlock, const std::string& catchName = "e",
                    uint8_t catchRegister = 0);
  // with (popped object) { block }
  ActionWriter& With(const ActionWriter& block);

  // Calls: the arguments are pushed first, last argument first.
  ActionWriter& CallMethod(int args) { return PushInt(args).Op(0x52); }   // pops name, object
  ActionWriter& CallFunction(int args) { return PushInt(args).Op(0x3D); } // pops name

  // Convenience: trace(text).
  ActionWriter& TraceString(const std::string& s) { return PushString(s).Trace(); }
  // The bytecode without the End action (for blocks inside other code).
  std::vector<uint8_t> Body() const;
  // The bytecode, ended by the End action.
  std::vector<uint8_t> Finish() const;

 private:
  ActionWriter& Long(uint8_t code, const std::vector<uint8_t>& data);
  std::vector<uint8_t> code_;
  std::vector<int64_t> labels_;
  struct Fix {
    size_t at;     // offset of the S16 field
    int label;
  };
  std::vector<Fix> fixes_;
};

// ------------------------------------------------------------------ movie

struct PlaceSpec {
  uint16_t depth = 1;
  std::optional<uint16_t> charId;        // absent: modify what is at the depth
  bool move = false;
  std::optional<Matrix> matrix;
  std::optional<CxForm> cx;
  std::optional<uint16_t> ratio;
  std::optional<std::string> name;
  std::optional<uint16_t> clipDepth;
  std::optional<uint8_t> blendMode;      // these four are written as PlaceObject3
  std::optional<std::vector<Filter>> filters;
  std::optional<bool> cacheAsBitmap;
  std::optional<Rgba> opaqueBackground;
  int version = 2;                       // 1, 2 or 3 (PlaceObject, PlaceObject2, PlaceObject3)
  struct ClipEvent {
    uint32_t events;
    std::vector<uint8_t> actions;
  };
  std::vector<ClipEvent> clipEvents;
};

struct ButtonRecordSpec {
  uint8_t states = 0x0f;                 // 1 up, 2 over, 4 down, 8 hit
  uint16_t charId = 0;
  uint16_t depth = 1;
  Matrix matrix;
  CxForm cx;
  std::vector<Filter> filters = {};      // DefineButton2 only
  uint8_t blendMode = 0;
};

struct TextRecordSpec {
  uint16_t fontId = 0;
  Rgba color{0, 0, 0, 255};
  int32_t x = 0, y = 0;
  uint16_t height = 240;
  std::vector<std::pair<uint32_t, int32_t>> glyphs;   // glyph index, advance (twips)
};

struct EditTextSpec {
  Rect bounds;
  uint16_t fontId = 0;                   // 0: a system font named `deviceFont`
  std::string deviceFont = "_sans";      // written as a DefineFont2 without glyphs
  uint16_t height = 240;
  Rgba color{0, 0, 0, 255};
  std::string text;
  std::string variable;
  bool wordWrap = false, multiline = false, html = false, useOutlines = true, readOnly = true;
  bool border = false, password = false, autoSize = false, noSelect = false;
  uint16_t maxLength = 0;                // 0: none
  uint8_t align = 0;
  uint16_t leftMargin = 0, rightMargin = 0, indent = 0;
  int16_t leading = 0;
};

struct FontOptions {
  bool bold = false, italic = false;
  std::vector<swf::KerningPair> kerning;  // DefineFont2/3 only
};

struct GlyphSpec {
  ShapeBuilder shape;                    // one fill (index 1); coordinates in EM units
  uint16_t code = 0;
  int16_t advance = 0;
};

class MovieWriter {
 public:
  MovieWriter(int version, int widthPx, int heightPx, double frameRate);

  uint16_t NextId() { return nextId_++; }
  void SetBackground(Rgba c);
  void FileAttributes(uint32_t flags);
  void Tag(uint16_t code, const std::vector<uint8_t>& body);  // any tag, raw

  uint16_t DefineShape(const ShapeBuilder& s, int version = 3);
  uint16_t DefineMorphShape(const ShapeBuilder& start, const ShapeBuilder& end, int version = 1);
  void Place(uint16_t depth, uint16_t charId, const Matrix& m = {});
  void Place(const PlaceSpec& p);
  void Remove(uint16_t depth);                 // RemoveObject2
  void DefineScalingGrid(uint16_t charId, const Rect& grid);
  void RemoveV1(uint16_t charId, uint16_t depth);
  void FrameLabel(const std::string& name);
  // ExportAssets: each character id under its name, for attachMovie and attachSound.
  void ExportAssets(const std::vector<std::pair<uint16_t, std::string>>& names);
  void DoAction(const ActionWriter& a);
  void DoAction(const std::vector<uint8_t>& code);
  void ShowFrame();

  // Sprites: tags between Begin and End go into the sprite's own timeline.
  uint16_t BeginSprite();
  // endTag false leaves the sprite's tags without their End tag, as some tools wrote them.
  void EndSprite(bool endTag = true);

  uint16_t DefineButton(const std::vector<ButtonRecordSpec>& recs, const ActionWriter& onRelease);
  // conditions: 0x0800 release, 0x0400 press, 0x0100 roll over, 0x0200 roll out
  uint16_t DefineButton2(const std::vector<ButtonRecordSpec>& recs,
                         const std::vector<std::pair<uint16_t, std::vector<uint8_t>>>& actions);

  // Bitmaps. `rgba` is straight RGBA, width * height * 4 bytes.
  uint16_t DefineBitsLossless(int w, int h, const std::vector<uint8_t>& rgba, bool withAlpha, int format = 5);
  void JpegTables(const std::vector<uint8_t>& tables);
  uint16_t DefineBits(const std::vector<uint8_t>& jpegImage);       // uses JpegTables
  uint16_t DefineBitsJpeg2(const std::vector<uint8_t>& jpeg);
  uint16_t DefineBitsJpeg3(const std::vector<uint8_t>& jpeg, const std::vector<uint8_t>& alpha);
  static std::vector<uint8_t> EncodeJpeg(int w, int h, const std::vector<uint8_t>& rgba, int quality = 90);

  // Fonts. version 1 writes DefineFont + DefineFontInfo; 2 and 3 DefineFont2/3 with layout.
  uint16_t DefineFont(const std::string& name, const std::vector<GlyphSpec>& glyphs, int version,
                      int16_t ascent = 800, int16_t descent = 224, const FontOptions& options = {});
  uint16_t DefineText(const Rect& bounds, const Matrix& m, const std::vector<TextRecordSpec>& recs, bool alpha);
  uint16_t DefineEditText(const EditTextSpec& e);

  // Sounds (SwfWriterSound.cpp). `data` is the codec's data as the tag holds it (MP3:
  // from the seek-samples field on, see Mp3SoundData).
  uint16_t DefineSound(const swf::SoundFormatInfo& f, uint32_t sampleCount, const std::vector<uint8_t>& data);
  void StartSound(uint16_t soundId, const swf::SoundInfo& info = {});
  void SoundStreamHead(const swf::SoundFormatInfo& f, uint16_t samplesPerBlock, int16_t latencySeek = 0,
                       bool v2 = true);
  void SoundStreamBlock(const std::vector<uint8_t>& data);
  // Sounds of a button's transitions: over to up, up to over, over to down, down to over.
  void DefineButtonSound(uint16_t buttonId, const std::vector<std::pair<uint16_t, swf::SoundInfo>>& sounds);

  // The complete file; `compress` writes CWS.
  std::vector<uint8_t> Finish(bool compress = false);

 private:
  Bytes& Out() { return streams_.back().body; }
  void WriteTag(Bytes& to, uint16_t code, const std::vector<uint8_t>& body);
  struct Stream {
    uint16_t id = 0;
    int frames = 0;
    Bytes body;
  };
  int version_;
  int width_, height_;
  double rate_;
  uint16_t nextId_ = 1;
  std::vector<Stream> streams_{1};
};

// ------------------------------------------------------------------ sound data

// 16-bit little-endian PCM bytes of interleaved samples.
std::vector<uint8_t> PcmBytes(const std::vector<int16_t>& samples);
// The format's ADPCM: `bits` 2..5 per sample, packets of 4096 samples per channel.
std::vector<uint8_t> EncodeAdpcm(const std::vector<int16_t>& samples, int channels, int bits);

// MP3 frames (Layer III) found in a byte string, with the samples each holds.
struct Mp3Frame {
  size_t offset = 0, size = 0;
  int samples = 0;          // per channel: 1152 (MPEG-1) or 576
  int rate = 0;
  bool stereo = false;
};
std::vector<Mp3Frame> ParseMp3Frames(const std::vector<uint8_t>& mp3);
// DefineSound data of an MP3: seek samples, then the frames.
std::vector<uint8_t> Mp3SoundData(const std::vector<uint8_t>& mp3, int16_t seekSamples = 0);
// SoundStreamBlock bodies for an MP3 played along frames of `frameRate`: each block holds
// the frames whose samples fall into its movie frame (sample count and seek samples first).
std::vector<std::vector<uint8_t>> Mp3StreamBlocks(const std::vector<uint8_t>& mp3, double frameRate);

}  // namespace lumadex::swfwriter
