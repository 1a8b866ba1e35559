/*
 * Builds SWF movies in memory. Bytes packs values and bit fields, ShapeBuilder and ActionWriter
 * collect outlines and bytecode, and MovieWriter encodes these into tags. Open sprites form a
 * stack of streams: BeginSprite pushes one, EndSprite folds it into a single tag, and the bottom
 * stream is the main timeline. Finish closes what is still open, adds the header and optionally
 * compresses. Sizes and offsets precede the data they describe, so such parts are first built in a
 * separate buffer.
 */
#include "player/swfwriter/SwfWriter.h"

#include <zlib.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>

#include <jpeglib.h>

namespace lumadex::swfwriter {

// ------------------------------------------------------------------ bytes

void Bytes::F32(float f) {
  uint32_t u;
  std::memcpy(&u, &f, 4);
  U32(u);
}

void Bytes::D64(double d) {
  uint64_t u;
  std::memcpy(&u, &d, 8);
  // The high word goes first, as ActionScript's push action expects: 1.0 is written as the words
  // 0x3FF00000 and 0.
  U32(static_cast<uint32_t>(u >> 32));
  U32(static_cast<uint32_t>(u));
}

// Appends the low n bits of v, highest first, and n may be at most 32. Bits that don't fill a byte
// wait in acc_, with nbits_ staying below 8 between calls. UB(5, 3) then UB(3, 1) gives 00011001,
// one byte 0x19.
void Bytes::UB(unsigned n, uint32_t v) {
  for (unsigned i = n; i-- > 0;) {
    acc_ = (acc_ << 1) | ((v >> i) & 1);
    if (++nbits_ == 8) {
      b_.push_back(static_cast<uint8_t>(acc_));
      acc_ = 0;
      nbits_ = 0;
    }
  }
}

// Pads the unfinished byte with zeros on the right, so pending bits 101 become 0xA0. On a byte
// boundary it does nothing, so repeated calls are harmless.
void Bytes::Align() {
  if (nbits_) {
    b_.push_back(static_cast<uint8_t>(acc_ << (8 - nbits_)));
    acc_ = 0;
    nbits_ = 0;
  }
}

// Bits needed for an unsigned value: 5 gives 3, and 0 gives 0, which lets a field be left out
// altogether.
unsigned Bytes::UBits(uint32_t v) {
  unsigned n = 0;
  while (v) {
    ++n;
    v >>= 1;
  }
  return n;
}

unsigned Bytes::SBits(int32_t v) {
  if (v == 0) return 1;
  // Negative values are measured by their complement, because two's complement reaches one further
  // down: -8 becomes 7 and needs 3 + 1 = 4 bits, while 8 needs 4 + 1 = 5.
  uint32_t m = v < 0 ? ~static_cast<uint32_t>(v) : static_cast<uint32_t>(v);
  return UBits(m) + 1;
}

void Bytes::WriteRect(const Rect& r) {
  // The four sides share one width, so the largest sets it. A side of 11000 takes 14 bits plus the
  // sign, so each is written in 15.
  unsigned n = std::max({SBits(r.xmin), SBits(r.xmax), SBits(r.ymin), SBits(r.ymax)});
  Align();
  UB(5, n);
  SB(n, r.xmin);
  SB(n, r.xmax);
  SB(n, r.ymin);
  SB(n, r.ymax);
  Align();
}

void Bytes::WriteMatrix(const Matrix& m) {
  Align();
  // 16.16 fixed point: 1.0 becomes 65536, which takes 18 bits with its sign.
  auto fx = [](double v) { return static_cast<int32_t>(std::lround(v * 65536)); };
  // An optional pair of 16.16 terms: a presence bit, then both in one bit width.
  auto pair = [&](bool present, double x, double y) {
    UB(1, present);
    if (!present) return;
    int32_t u = fx(x), v = fx(y);
    unsigned n = std::max(SBits(u), SBits(v));
    UB(5, n);
    SB(n, u);
    SB(n, v);
  };
  // Scale terms of 1 and skew terms of 0 are the format's defaults and cost one bit per pair. If
  // either term of a pair differs, both must be written, as they share the presence bit.
  pair(m.a != 1 || m.d != 1, m.a, m.d);
  pair(m.b != 0 || m.c != 0, m.b, m.c);
  int32_t tx = static_cast<int32_t>(std::lround(m.tx)), ty = static_cast<int32_t>(std::lround(m.ty));
  // Width 0 is the format's way to say there is no translation; SBits alone would give 1 for a
  // zero.
  unsigned n = (tx || ty) ? std::max(SBits(tx), SBits(ty)) : 0;
  UB(5, n);
  SB(n, tx);
  SB(n, ty);
  Align();
}

void Bytes::WriteCxForm(const CxForm& c, bool alpha) {
  Align();
  // Multipliers are 8.8 fixed point, so 0.5 becomes 128; the added terms are whole colour steps.
  auto mul = [](float v) { return static_cast<int32_t>(std::lround(v * 256)); };
  auto add = [](float v) { return static_cast<int32_t>(std::lround(v)); };
  bool hasMult = c.rm != 1 || c.gm != 1 || c.bm != 1 || (alpha && c.am != 1);
  bool hasAdd = c.ra != 0 || c.ga != 0 || c.ba != 0 || (alpha && c.aa != 0);
  std::vector<int32_t> vals;
  // The values are collected before writing, since their common width comes first. Multipliers
  // precede the added terms here, although the presence bits below are in the opposite order.
  if (hasMult) {
    vals.insert(vals.end(), {mul(c.rm), mul(c.gm), mul(c.bm)});
    if (alpha) vals.push_back(mul(c.am));
  }
  if (hasAdd) {
    vals.insert(vals.end(), {add(c.ra), add(c.ga), add(c.ba)});
    if (alpha) vals.push_back(add(c.aa));
  }
  // Starting at 1 gives an identity transform a valid width: the bits 0, 0, 0001 and padding make
  // the single byte 0x04.
  unsigned n = 1;
  for (int32_t v : vals) n = std::max(n, SBits(v));
  UB(1, hasAdd);
  UB(1, hasMult);
  UB(4, n);
  for (int32_t v : vals) SB(n, v);
  Align();
}

// ------------------------------------------------------------------ styles

FillStyle SolidFill(Rgba c) {
  FillStyle f;
  f.type = FillStyle::kSolid;
  f.color = c;
  return f;
}

static FillStyle Gradient(uint8_t type, const Matrix& m, std::vector<GradientStop> stops, uint8_t spread,
                          uint8_t interp) {
  FillStyle f;
  f.type = type;
  f.matrix = m;
  f.stops = std::move(stops);
  f.spread = spread;
  f.interpolation = interp;
  return f;
}

FillStyle LinearGradient(const Matrix& m, std::vector<GradientStop> stops, uint8_t spread, uint8_t interp) {
  return Gradient(FillStyle::kLinear, m, std::move(stops), spread, interp);
}
FillStyle RadialGradient(const Matrix& m, std::vector<GradientStop> stops, uint8_t spread, uint8_t interp) {
  return Gradient(FillStyle::kRadial, m, std::move(stops), spread, interp);
}
FillStyle FocalGradient(const Matrix& m, std::vector<GradientStop> stops, float focal, uint8_t spread,
                        uint8_t interp) {
  FillStyle f = Gradient(FillStyle::kFocal, m, std::move(stops), spread, interp);
  f.focal = focal;
  return f;
}

Matrix GradientBox(double x, double y, double w, double h, double angle) {
  // SWF gradients are defined on a square from -16384 to 16384, hence the division by 32768. With
  // w = 2000 the square's edges land 1000 either side of the centre, which the translation puts at
  // the middle of the box. The box is scaled first, then turned by angle (in radians) about that
  // centre.
  double sx = w / 32768, sy = h / 32768;
  double c = std::cos(angle), s = std::sin(angle);
  return {sx * c, sx * s, -sy * s, sy * c, x + w / 2, y + h / 2};
}

FillStyle BitmapFill(uint16_t id, const Matrix& m, bool repeat, bool smooth) {
  FillStyle f;
  f.type = repeat ? (smooth ? FillStyle::kBitmapRepeat : FillStyle::kBitmapRepeatHard)
                  : (smooth ? FillStyle::kBitmapClip : FillStyle::kBitmapClipHard);
  f.bitmapId = id;
  f.matrix = m;
  return f;
}

LineStyle Line(uint16_t width, Rgba c) {
  LineStyle l;
  l.width = width;
  l.color = c;
  return l;
}

static void WriteFill(Bytes& o, const FillStyle& f, int version) {
  o.U8(f.type);
  if (f.type == FillStyle::kSolid) {
    // Alpha in shape colours starts with version 3 of the shape tag; earlier versions have room
    // for RGB only.
    if (version >= 3) o.WriteRgba(f.color); else o.WriteRgb(f.color);
  } else if (f.IsGradient()) {
    o.WriteMatrix(f.matrix);
    o.UB(2, f.spread);
    o.UB(2, f.interpolation);
    // The count has four bits, so stops beyond the fifteenth are dropped, and the loop below must
    // stop at the same number. Spread, interpolation and count together fill exactly one byte.
    o.UB(4, static_cast<uint32_t>(std::min<size_t>(f.stops.size(), 15)));
    for (size_t i = 0; i < f.stops.size() && i < 15; ++i) {
      o.U8(f.stops[i].ratio);
      if (version >= 3) o.WriteRgba(f.stops[i].color); else o.WriteRgb(f.stops[i].color);
    }
    // Signed 8.8. The step through int16_t keeps the two's complement pattern of a negative focal
    // point: -0.5 becomes -128, written as 0xFF80.
    if (f.type == FillStyle::kFocal) o.U16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(f.focal * 256))));
  } else {
    o.U16(f.bitmapId);
    o.WriteMatrix(f.matrix);
  }
}

// Writes the sixteen flag bits of the version 4 line style. The miter limit, in 8.8 fixed point,
// follows only for miter joins, because a reader expects it only then.
static void WriteLine2Flags(Bytes& o, const LineStyle& l) {
  o.UB(2, l.startCap);
  o.UB(2, l.join);
  o.UB(1, l.hasFill);
  o.UB(1, l.noHScale);
  o.UB(1, l.noVScale);
  o.UB(1, l.pixelHinting);
  o.UB(5, 0);
  o.UB(1, l.noClose);
  o.UB(2, l.endCap);
  o.Align();
  if (l.join == LineStyle::kMiterJoin) o.U16(static_cast<uint16_t>(std::lround(l.miterLimit * 256)));
}

static void WriteStyles(Bytes& o, const std::vector<FillStyle>& fills, const std::vector<LineStyle>& lines, int version) {
  auto count = [&](size_t n) {
    // 0xFF announces a 16-bit count, so a count of exactly 255 has to take the long form too. 300
    // styles are written as 0xFF and then 300.
    if (n >= 0xff && version >= 2) {
      o.U8(0xff);
      o.U16(static_cast<uint32_t>(n));
    } else {
      o.U8(static_cast<uint32_t>(std::min<size_t>(n, 0xff)));
    }
  };
  count(fills.size());
  for (const auto& f : fills) WriteFill(o, f, version);
  count(lines.size());
  for (const auto& l : lines) {
    o.U16(l.width);
    if (version >= 4) {
      WriteLine2Flags(o, l);
      // A version 4 line carries either a fill or a plain colour, and hasFill in the flags just
      // written tells the reader which one follows.
      if (l.hasFill) WriteFill(o, l.fill, version);
      else o.WriteRgba(l.color);
    } else if (version >= 3) {
      o.WriteRgba(l.color);
    } else {
      o.WriteRgb(l.color);
    }
  }
}

// ------------------------------------------------------------------ shapes

// The bits of a curved edge record after its edge flag: control and anchor deltas.
static void WriteCurvedEdge(Bytes& o, int32_t cdx, int32_t cdy, int32_t adx, int32_t ady) {
  // The four-bit field holds the width minus 2, so the width is at least 2 and may be at most 17.
  // This limits each delta to -65536..65535; longer edges must be split by the caller. Deltas of
  // 100 need 8 bits and store 6.
  unsigned n = std::max({Bytes::SBits(cdx), Bytes::SBits(cdy), Bytes::SBits(adx), Bytes::SBits(ady), 2u});
  o.UB(1, 0);
  o.UB(4, n - 2);
  o.SB(n, cdx);
  o.SB(n, cdy);
  o.SB(n, adx);
  o.SB(n, ady);
}

// Returns a one-based index, since index 0 means no fill. The style joins the newest group, so it
// must be added after the NewStyles call that opens its group, and the index is valid only within
// that group.
int ShapeBuilder::AddFill(const FillStyle& f) {
  groups_.back().fills.push_back(f);
  return static_cast<int>(groups_.back().fills.size());
}

int ShapeBuilder::AddLine(const LineStyle& l) {
  groups_.back().lines.push_back(l);
  // The widest line over all groups is kept, because Bounds widens the box by half of it.
  maxLineWidth_ = std::max<int>(maxLineWidth_, l.width);
  return static_cast<int>(groups_.back().lines.size());
}

// Gathers consecutive style and move calls into one record, so SetFill1, SetLine and MoveTo cost a
// single style change. An edge ends the run. The reference holds only until recs_ grows again.
ShapeBuilder::Rec& ShapeBuilder::Pending() {
  if (recs_.empty() || recs_.back().kind != Rec::kStyle) recs_.push_back({Rec::kStyle});
  return recs_.back();
}

// Opens an empty group whose indices start again at 1. Call it before the setters for that group:
// an index already pending in the same record would be encoded after the new tables and so refer
// to them.
ShapeBuilder& ShapeBuilder::NewStyles() {
  groups_.push_back({});
  Pending().group = static_cast<int>(groups_.size()) - 1;
  return *this;
}

ShapeBuilder& ShapeBuilder::SetFill0(int i) { Pending().fill0 = i; return *this; }
ShapeBuilder& ShapeBuilder::SetFill1(int i) { Pending().fill1 = i; return *this; }
ShapeBuilder& ShapeBuilder::SetLine(int i) { Pending().line = i; return *this; }

// The first point seeds all four limits, so a shape that lies far from the origin doesn't get the
// origin included in its box.
void ShapeBuilder::Extend(int32_t x, int32_t y) {
  if (!any_) {
    minx_ = maxx_ = x;
    miny_ = maxy_ = y;
    any_ = true;
  }
  minx_ = std::min(minx_, x);
  maxx_ = std::max(maxx_, x);
  miny_ = std::min(miny_, y);
  maxy_ = std::max(maxy_, y);
}

// The bounds aren't extended here: a move that draws nothing shouldn't count. LineTo and CurveTo
// add their own start point instead.
ShapeBuilder& ShapeBuilder::MoveTo(int32_t x, int32_t y) {
  Rec& r = Pending();
  r.move = true;
  r.x = x;
  r.y = y;
  x_ = x;
  y_ = y;
  return *this;
}

ShapeBuilder& ShapeBuilder::LineTo(int32_t x, int32_t y) {
  Extend(x_, y_);
  Extend(x, y);
  recs_.push_back({Rec::kLine, x, y});
  x_ = x;
  y_ = y;
  return *this;
}

ShapeBuilder& ShapeBuilder::CurveTo(int32_t cx, int32_t cy, int32_t x, int32_t y) {
  Extend(x_, y_);
  // A quadratic curve stays within the triangle of its three points, so including the control
  // point is enough to enclose it, though the box can be larger than the curve.
  Extend(cx, cy);
  Extend(x, y);
  Rec r{Rec::kCurve, x, y, cx, cy};
  recs_.push_back(r);
  x_ = x;
  y_ = y;
  return *this;
}

ShapeBuilder& ShapeBuilder::Rect(int32_t x, int32_t y, int32_t w, int32_t h) {
  MoveTo(x, y);
  LineTo(x + w, y);
  LineTo(x + w, y + h);
  LineTo(x, y + h);
  LineTo(x, y);
  return *this;
}

ShapeBuilder& ShapeBuilder::Circle(int32_t cx, int32_t cy, int32_t r) {
  // Eight quadratic arcs; the control points sit at r / cos(22.5 degrees).
  const double k = r / std::cos(3.14159265358979 / 8);
  MoveTo(cx + r, cy);
  for (int i = 1; i <= 8; ++i) {
    double a0 = (i - 0.5) * 3.14159265358979 / 4, a1 = i * 3.14159265358979 / 4;
    // Each control point is where the tangents at both ends of its arc meet. For r = 1000, k is
    // about 1082 and the first arc goes from (1000, 0) by control (1000, 414) to (707, 707). The
    // offsets are rounded before the centre is added, and the eighth arc ends exactly on the
    // starting point.
    CurveTo(cx + static_cast<int32_t>(std::lround(k * std::cos(a0))), cy + static_cast<int32_t>(std::lround(k * std::sin(a0))),
            cx + static_cast<int32_t>(std::lround(r * std::cos(a1))), cy + static_cast<int32_t>(std::lround(r * std::sin(a1))));
  }
  return *this;
}

swf::Rect ShapeBuilder::Bounds() const {
  if (!any_) return {};
  // Half of a stroke lies outside its path, so a line of width 20 adds 10 on each side. A shape
  // without edges has returned an empty box before this.
  int32_t g = maxLineWidth_ / 2;
  return {minx_ - g, maxx_ + g, miny_ - g, maxy_ + g};
}

// Replays the records as a SWF shape, with x and y following the pen so that absolute points
// become deltas. The bit widths of style indices, fb and lb, belong to the group in force and
// change with it. Without withStyles no tables are written first: glyphs have none, and a morph
// shape has already stored its own in another form.
void ShapeBuilder::Encode(Bytes& o, int version, bool withStyles) const {
  if (withStyles) WriteStyles(o, groups_[0].fills, groups_[0].lines, version);
  auto bitsFor = [&](const Group& g) {
    // Index 0 is needed for "none", so the width must hold the count itself: three fills use
    // values 0 to 3 in 2 bits, four fills need 3.
    unsigned fb = Bytes::UBits(static_cast<uint32_t>(g.fills.size()));
    unsigned lb = Bytes::UBits(static_cast<uint32_t>(g.lines.size()));
    if (!withStyles) fb = std::max(fb, 1u);  // glyphs refer to one implicit fill
    return std::pair{fb, lb};
  };
  auto [fb, lb] = bitsFor(groups_[0]);
  o.Align();
  o.UB(4, fb);
  o.UB(4, lb);
  int32_t x = 0, y = 0;
  for (const Rec& r : recs_) {
    if (r.kind == Rec::kStyle) {
      bool ns = r.group > 0 && version >= 2;
      bool styles = r.fill0 >= 0 || r.fill1 >= 0 || r.line >= 0;
      // A style record without any flag would be six zero bits, which is the end-of-shape mark, so
      // it must be skipped. New style tables need version 2 or later; in version 1 a group change
      // alone counts as nothing.
      if (!ns && !r.move && !styles) continue;
      auto moveTo = [&]() {
        // Unlike edges, a move is stored relative to the shape's origin and not to the pen, so the
        // raw coordinates are written.
        unsigned n = std::max(Bytes::SBits(r.x), Bytes::SBits(r.y));
        o.UB(5, n);
        o.SB(n, r.x);
        o.SB(n, r.y);
        x = r.x;
        y = r.y;
      };
      if (ns) {
        // New styles in a record of their own, so that the indices that follow are
        // written with the new groups' bit counts.
        o.UB(1, 0);
        o.UB(1, 1);
        o.UB(3, 0);
        o.UB(1, r.move);
        if (r.move) moveTo();
        const Group& g = groups_[static_cast<size_t>(r.group)];
        WriteStyles(o, g.fills, g.lines, version);
        // The new tables are followed by new index widths, which apply from the next record on.
        // Both the written widths and fb and lb must change together, or later indices would be
        // misread.
        auto nb = bitsFor(g);
        fb = nb.first;
        lb = nb.second;
        o.UB(4, fb);
        o.UB(4, lb);
        if (!styles) continue;
      }
      // The new-styles record has already carried the move, so it isn't repeated here.
      bool move = r.move && !ns;
      o.UB(1, 0);
      o.UB(1, 0);
      // The flags run from line to fill 0, but the values follow in the order move, fill 0, fill
      // 1, line. The format fixes both orders.
      o.UB(1, r.line >= 0);
      o.UB(1, r.fill1 >= 0);
      o.UB(1, r.fill0 >= 0);
      o.UB(1, move);
      if (move) moveTo();
      if (r.fill0 >= 0) o.UB(fb, static_cast<uint32_t>(r.fill0));
      if (r.fill1 >= 0) o.UB(fb, static_cast<uint32_t>(r.fill1));
      if (r.line >= 0) o.UB(lb, static_cast<uint32_t>(r.line));
      continue;
    }
    o.UB(1, 1);
    if (r.kind == Rec::kLine) {
      int32_t dx = r.x - x, dy = r.y - y;
      unsigned n = std::max({Bytes::SBits(dx), Bytes::SBits(dy), 2u});
      o.UB(1, 1);
      o.UB(4, n - 2);
      // An edge along an axis drops its zero delta and has a bit that says whether it is vertical.
      // A line of (100, 0) takes 16 bits this way against 23 in the general form. A zero-length
      // line is written as vertical with delta 0.
      if (dx != 0 && dy != 0) {
        o.UB(1, 1);
        o.SB(n, dx);
        o.SB(n, dy);
      } else {
        o.UB(1, 0);
        o.UB(1, dx == 0);
        o.SB(n, dx == 0 ? dy : dx);
      }
    } else {
      // The control point is relative to the pen, but the end point is relative to the control
      // point.
      WriteCurvedEdge(o, r.cx - x, r.cy - y, r.x - r.cx, r.y - r.cy);
    }
    x = r.x;
    y = r.y;
  }
  // Six zero bits end the shape; the padding after them lets whatever follows start on a byte.
  o.UB(6, 0);
  o.Align();
}

// Writes the end shape of a morph: moves and edges only, with zero index widths, because styles
// are taken from the start shape. A player pairs the edges of both shapes in order, so the end
// builder has to hold edges matching those of the start.
void ShapeBuilder::EncodeMorphEdges(Bytes& o) const {
  o.Align();
  o.UB(4, 0);
  o.UB(4, 0);
  int32_t x = 0, y = 0;
  for (const Rec& r : recs_) {
    if (r.kind == Rec::kStyle) {
      if (!r.move) continue;
      o.UB(6, 1);  // style change record with only MoveTo
      unsigned n = std::max(Bytes::SBits(r.x), Bytes::SBits(r.y));
      o.UB(5, n);
      o.SB(n, r.x);
      o.SB(n, r.y);
      x = r.x;
      y = r.y;
      continue;
    }
    o.UB(1, 1);
    if (r.kind == Rec::kLine) {
      int32_t dx = r.x - x, dy = r.y - y;
      unsigned n = std::max({Bytes::SBits(dx), Bytes::SBits(dy), 2u});
      o.UB(1, 1);
      o.UB(4, n - 2);
      // Lines take the general form with both deltas here, even when one of them is zero.
      o.UB(1, 1);
      o.SB(n, dx);
      o.SB(n, dy);
    } else {
      WriteCurvedEdge(o, r.cx - x, r.cy - y, r.x - r.cx, r.y - r.cy);
    }
    x = r.x;
    y = r.y;
  }
  o.UB(6, 0);
  o.Align();
}

// ------------------------------------------------------------------ actions

ActionWriter& ActionWriter::Op(uint8_t code) {
  code_.push_back(code);
  return *this;
}

// Actions with a code of 0x80 or more carry a 16-bit length, low byte first, so data may hold at
// most 65535 bytes. The length covers data only, not the code byte or itself.
ActionWriter& ActionWriter::Long(uint8_t code, const std::vector<uint8_t>& data) {
  code_.push_back(code);
  code_.push_back(static_cast<uint8_t>(data.size() & 0xff));
  code_.push_back(static_cast<uint8_t>(data.size() >> 8));
  code_.insert(code_.end(), data.begin(), data.end());
  return *this;
}

ActionWriter& ActionWriter::GotoFrame(uint16_t f) { return Long(0x81, {static_cast<uint8_t>(f), static_cast<uint8_t>(f >> 8)}); }

ActionWriter& ActionWriter::GotoLabel(const std::string& l) {
  Bytes b;
  b.Str(l);
  return Long(0x8C, b.Data());
}

ActionWriter& ActionWriter::GotoFrame2(bool play, uint16_t bias) {
  Bytes b;
  // Bit 0 says play after the jump and bit 1 says a bias follows, so a zero bias is left out.
  b.U8((play ? 1 : 0) | (bias ? 2 : 0));
  if (bias) b.U16(bias);
  return Long(0x9F, b.Data());
}

ActionWriter& ActionWriter::SetTarget(const std::string& p) {
  Bytes b;
  b.Str(p);
  return Long(0x8B, b.Data());
}

ActionWriter& ActionWriter::ConstantPool(const std::vector<std::string>& pool) {
  Bytes b;
  b.U16(static_cast<uint32_t>(pool.size()));
  for (const auto& s : pool) b.Str(s);
  return Long(0x88, b.Data());
}

ActionWriter& ActionWriter::StoreRegister(uint8_t r) { return Long(0x87, {r}); }

// The Push methods each emit a separate push action holding one value: a type byte, here 0 for a
// string, and then the value in that type's form.
ActionWriter& ActionWriter::PushString(const std::string& s) {
  Bytes b;
  b.U8(0);
  b.Str(s);
  return Long(0x96, b.Data());
}
ActionWriter& ActionWriter::PushNumber(double d) {
  Bytes b;
  b.U8(6);
  b.D64(d);
  return Long(0x96, b.Data());
}
ActionWriter& ActionWriter::PushFloat(float f) {
  Bytes b;
  b.U8(1);
  b.F32(f);
  return Long(0x96, b.Data());
}
ActionWriter& ActionWriter::PushInt(int32_t i) {
  Bytes b;
  b.U8(7);
  b.U32(static_cast<uint32_t>(i));
  return Long(0x96, b.Data());
}
ActionWriter& ActionWriter::PushBool(bool v) { return Long(0x96, {5, static_cast<uint8_t>(v)}); }
ActionWriter& ActionWriter::PushNull() { return Long(0x96, {2}); }
ActionWriter& ActionWriter::PushUndefined() { return Long(0x96, {3}); }
ActionWriter& ActionWriter::PushRegister(uint8_t r) { return Long(0x96, {4, r}); }
ActionWriter& ActionWriter::PushConstant(uint16_t i) {
  // Type 8 has a one-byte index and type 9 a two-byte one, low byte first: 300 becomes 9, 0x2C,
  // 0x01.
  if (i < 256) return Long(0x96, {8, static_cast<uint8_t>(i)});
  return Long(0x96, {9, static_cast<uint8_t>(i), static_cast<uint8_t>(i >> 8)});
}

// Reserves a label that may be used by jumps before Bind gives it a position; -1 stands for not
// bound. Labels are indices into this writer alone, so a jump can't name a label of a nested
// block.
int ActionWriter::Label() {
  labels_.push_back(-1);
  return static_cast<int>(labels_.size()) - 1;
}

ActionWriter& ActionWriter::Bind(int label) {
  // The position is where the next action will start. An index that Label didn't return makes at()
  // throw.
  labels_.at(static_cast<size_t>(label)) = static_cast<int64_t>(code_.size());
  return *this;
}

ActionWriter& ActionWriter::Jump(int label) {
  // Two zero bytes hold the place of the offset, and their position is noted for Finish. Code is
  // only appended, so noted positions stay correct.
  Long(0x99, {0, 0});
  fixes_.push_back({code_.size() - 2, label});
  return *this;
}

ActionWriter& ActionWriter::If(int label) {
  Long(0x9D, {0, 0});
  fixes_.push_back({code_.size() - 2, label});
  return *this;
}

ActionWriter& ActionWriter::DefineFunction(const std::string& name, const std::vector<std::string>& params,
                                           const ActionWriter& body) {
  // Body gives the function's code without an end byte, its jumps already resolved. The code
  // follows the action and isn't part of the action's own length; the 16-bit size written last in
  // the header tells a reader how far it extends.
  std::vector<uint8_t> code = body.Body();
  Bytes b;
  b.Str(name);
  b.U16(static_cast<uint32_t>(params.size()));
  for (const auto& p : params) b.Str(p);
  b.U16(static_cast<uint32_t>(code.size()));
  Long(0x9B, b.Data());
  code_.insert(code_.end(), code.begin(), code.end());
  return *this;
}

ActionWriter& ActionWriter::DefineFunction2(const std::string& name, uint8_t registerCount, uint16_t flags,
                                            const std::vector<Param>& params, const ActionWriter& body) {
  std::vector<uint8_t> code = body.Body();
  Bytes b;
  b.Str(name);
  b.U16(static_cast<uint32_t>(params.size()));
  b.U8(registerCount);
  b.U16(flags);
  for (const auto& p : params) {
    // Register 0 means the parameter is passed as a named variable; another number has the player
    // put it in that register.
    b.U8(p.reg);
    b.Str(p.name);
  }
  b.U16(static_cast<uint32_t>(code.size()));
  Long(0x8E, b.Data());
  code_.insert(code_.end(), code.begin(), code.end());
  return *this;
}

ActionWriter& ActionWriter::Try(const ActionWriter& tryBlock, const std::optional<ActionWriter>& catchBlock,
                                const std::optional<ActionWriter>& finallyBlock, const std::string& catchName,
                                uint8_t catchRegister) {
  std::vector<uint8_t> t = tryBlock.Body();
  std::vector<uint8_t> c = catchBlock ? catchBlock->Body() : std::vector<uint8_t>{};
  std::vector<uint8_t> f = finallyBlock ? finallyBlock->Body() : std::vector<uint8_t>{};
  Bytes b;
  // The flags tell whether a catch block and a finally block exist and whether the caught value
  // goes to a register. Register 0 therefore selects the name form, and the name is written even
  // when there is no catch block.
  b.U8((catchBlock ? 1 : 0) | (finallyBlock ? 2 : 0) | (catchRegister ? 4 : 0));
  b.U16(static_cast<uint32_t>(t.size()));
  b.U16(static_cast<uint32_t>(c.size()));
  b.U16(static_cast<uint32_t>(f.size()));
  if (catchRegister) b.U8(catchRegister);
  else b.Str(catchName);
  Long(0x8F, b.Data());
  // The blocks follow the action in the order of the three sizes above; an absent one has size 0
  // and adds nothing.
  for (const auto* part : {&t, &c, &f}) code_.insert(code_.end(), part->begin(), part->end());
  return *this;
}

ActionWriter& ActionWriter::With(const ActionWriter& block) {
  std::vector<uint8_t> code = block.Body();
  Long(0x94, {static_cast<uint8_t>(code.size()), static_cast<uint8_t>(code.size() >> 8)});
  code_.insert(code_.end(), code.begin(), code.end());
  return *this;
}

std::vector<uint8_t> ActionWriter::Body() const {
  std::vector<uint8_t> out = Finish();
  // Finish has just added the end byte, so there is one to remove. Nested code must not contain
  // it, because it would end the enclosing script.
  out.pop_back();
  return out;
}

// Patches a copy of the code, so the writer can be finished repeatedly or extended afterwards.
// Labels that jumps use must be bound by then.
std::vector<uint8_t> ActionWriter::Finish() const {
  std::vector<uint8_t> out = code_;
  for (const Fix& f : fixes_) {
    int64_t target = labels_.at(static_cast<size_t>(f.label));
    // A branch counts from the byte after its two-byte offset. For an If at the very start, f.at
    // is 3, so a label at 10 gives 10 - 5 = 5, and a label at 0 gives -5, stored as 0xFB 0xFF.
    int64_t off = target - static_cast<int64_t>(f.at + 2);
    out[f.at] = static_cast<uint8_t>(off & 0xff);
    out[f.at + 1] = static_cast<uint8_t>((off >> 8) & 0xff);
  }
  out.push_back(0);
  return out;
}

// ------------------------------------------------------------------ movie

MovieWriter::MovieWriter(int version, int w, int h, double rate) : version_(version), width_(w), height_(h), rate_(rate) {}

void MovieWriter::WriteTag(Bytes& to, uint16_t code, const std::vector<uint8_t>& body) {
  // Long form for bodies of 63 bytes and more, and always for the bitmap tags, which
  // some players expect in that form.
  bool isLong = body.size() >= 63 || code == 6 || code == 20 || code == 21 || code == 35 || code == 36;
  // The tag code sits above a six-bit length, where 63 means that a 32-bit length follows.
  // Background colour, code 9 with 3 bytes, becomes 9 * 64 + 3 = 579.
  to.U16(static_cast<uint32_t>(code << 6) | (isLong ? 0x3f : static_cast<uint32_t>(body.size())));
  if (isLong) to.U32(static_cast<uint32_t>(body.size()));
  to.Raw(body);
}

void MovieWriter::Tag(uint16_t code, const std::vector<uint8_t>& body) { WriteTag(Out(), code, body); }

void MovieWriter::SetBackground(Rgba c) { Tag(9, {c.r, c.g, c.b}); }

void MovieWriter::FileAttributes(uint32_t flags) {
  Bytes b;
  b.U32(flags);
  Tag(69, b.Data());
}

uint16_t MovieWriter::DefineShape(const ShapeBuilder& s, int version) {
  uint16_t id = NextId();
  Bytes b;
  b.U16(id);
  b.WriteRect(s.Bounds());
  if (version >= 4) {
    b.WriteRect(s.Bounds());
    b.U8(s.nonZeroWinding ? 0x04 : 0);
  }
  s.Encode(b, version, true);
  // Each shape version has its own tag code, and the version given to Encode must match it, as it
  // decides the colour and line style layout.
  Tag(version == 1 ? 2 : version == 2 ? 22 : version == 3 ? 32 : 83, b.Data());
  return id;
}

// Writes the start and end values of one fill side by side. The kind of fill comes from a alone
// and there is one type byte for both, so b has to be of the same kind.
static void WriteMorphFill(Bytes& o, const FillStyle& a, const FillStyle& b) {
  o.U8(a.type);
  if (a.type == FillStyle::kSolid) {
    o.WriteRgba(a.color);
    o.WriteRgba(b.color);
  } else if (a.IsGradient()) {
    o.WriteMatrix(a.matrix);
    o.WriteMatrix(b.matrix);
    // Stops are stored in pairs, so the shorter list sets the count: 5 against 3 gives 3, and 15
    // is the limit.
    size_t n = std::min<size_t>({a.stops.size(), b.stops.size(), 15});
    o.U8(static_cast<uint32_t>((a.spread << 6) | (a.interpolation << 4) | n));
    for (size_t i = 0; i < n; ++i) {
      o.U8(a.stops[i].ratio);
      o.WriteRgba(a.stops[i].color);
      o.U8(b.stops[i].ratio);
      o.WriteRgba(b.stops[i].color);
    }
    if (a.type == FillStyle::kFocal) {
      o.U16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(a.focal * 256))));
      o.U16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(b.focal * 256))));
    }
  } else {
    o.U16(a.bitmapId);
    o.WriteMatrix(a.matrix);
    o.WriteMatrix(b.matrix);
  }
}

uint16_t MovieWriter::DefineMorphShape(const ShapeBuilder& start, const ShapeBuilder& end, int version) {
  uint16_t id = NextId();
  Bytes b;
  b.U16(id);
  b.WriteRect(start.Bounds());
  b.WriteRect(end.Bounds());
  if (version >= 2) {
    b.WriteRect(start.Bounds());
    b.WriteRect(end.Bounds());
    b.U8(0);
  }
  // The tables and start edges are built apart because the offset to the end edges, which precedes
  // them, depends on their size.
  Bytes rest;
  const auto& fa = start.Fills();
  const auto& fb = end.Fills();
  rest.U8(static_cast<uint32_t>(fa.size()));
  // A fill that the end shape lacks is paired with itself and so stays constant through the morph.
  // Fills beyond the start shape's count are ignored.
  for (size_t i = 0; i < fa.size(); ++i) WriteMorphFill(rest, fa[i], i < fb.size() ? fb[i] : fa[i]);
  const auto& la = start.Lines();
  const auto& lb = end.Lines();
  rest.U8(static_cast<uint32_t>(la.size()));
  for (size_t i = 0; i < la.size(); ++i) {
    const LineStyle& l2 = i < lb.size() ? lb[i] : la[i];
    rest.U16(la[i].width);
    rest.U16(l2.width);
    if (version >= 2) {
      WriteLine2Flags(rest, la[i]);
      // Whether a line has a fill is decided by the start style, for both ends. Otherwise a pair
      // of colours follows, as in version 1.
      if (la[i].hasFill) {
        WriteMorphFill(rest, la[i].fill, l2.fill);
        continue;
      }
    }
    rest.WriteRgba(la[i].color);
    rest.WriteRgba(l2.color);
  }
  start.Encode(rest, version >= 2 ? 4 : 3, false);
  // Encode has padded to a whole byte, so this size is exactly where the end edges start.
  size_t startEnd = rest.Size();
  end.EncodeMorphEdges(rest);
  // The offset counts from the byte after the field to the end edges.
  b.U32(static_cast<uint32_t>(startEnd));
  b.Raw(rest.Data());
  Tag(version >= 2 ? 84 : 46, b.Data());
  return id;
}

void MovieWriter::Place(uint16_t depth, uint16_t charId, const Matrix& m) {
  PlaceSpec p;
  p.depth = depth;
  p.charId = charId;
  p.matrix = m;
  Place(p);
}

// Filter records as PlaceObject3 and DefineButton2 carry them (a bevel's highlight colour
// first, as Flash writes it).
static void WriteFilters(Bytes& b, const std::vector<Filter>& filters) {
  auto fixed = [&](double v) { b.U32(static_cast<uint32_t>(static_cast<int32_t>(std::lround(v * 65536)))); };
  auto fixed8 = [&](double v) { b.U16(static_cast<uint16_t>(static_cast<int16_t>(std::lround(v * 256)))); };
  auto flags = [&](const Filter& f, bool onTop) {
    // The high bits are switches and the low bits the number of passes. The on-top bit takes 0x10,
    // which leaves four bits for passes instead of five. Composite source with 3 passes gives
    // 0x23.
    uint8_t v = (f.inner ? 0x80 : 0) | (f.knockout ? 0x40 : 0) | (f.compositeSource ? 0x20 : 0);
    v |= onTop ? (f.onTop ? 0x10 : 0) | (f.passes & 0x0f) : (f.passes & 0x1f);
    b.U8(v);
  };
  b.U8(static_cast<uint32_t>(filters.size()));
  for (const Filter& f : filters) {
    b.U8(static_cast<uint8_t>(f.type));
    switch (f.type) {
      case FilterType::kDropShadow:
        b.WriteRgba(f.color);
        fixed(f.blurX); fixed(f.blurY); fixed(f.angle); fixed(f.distance); fixed8(f.strength);
        flags(f, false);
        break;
      case FilterType::kBlur:
        fixed(f.blurX); fixed(f.blurY);
        // For a plain blur the passes sit in the upper five bits, so 3 becomes 0x18.
        b.U8(static_cast<uint32_t>((f.passes & 0x1f) << 3));
        break;
      case FilterType::kGlow:
        b.WriteRgba(f.color);
        fixed(f.blurX); fixed(f.blurY); fixed8(f.strength);
        flags(f, false);
        break;
      case FilterType::kBevel:
        b.WriteRgba(f.highlight);
        b.WriteRgba(f.color);
        fixed(f.blurX); fixed(f.blurY); fixed(f.angle); fixed(f.distance); fixed8(f.strength);
        flags(f, true);
        break;
      case FilterType::kGradientGlow:
      case FilterType::kGradientBevel:
        b.U8(static_cast<uint32_t>(f.stops.size()));
        // The colours come first and then the ratios, as two arrays rather than pairs; both have
        // the length just written.
        for (const auto& s : f.stops) b.WriteRgba(s.color);
        for (const auto& s : f.stops) b.U8(s.ratio);
        fixed(f.blurX); fixed(f.blurY); fixed(f.angle); fixed(f.distance); fixed8(f.strength);
        flags(f, true);
        break;
      case FilterType::kConvolution:
        b.U8(f.matrixX);
        b.U8(f.matrixY);
        b.F32(f.divisor);
        b.F32(f.bias);
        // A reader expects matrixX * matrixY values, so the kernel must have exactly that many;
        // they are written as they come, with no count.
        for (float k : f.kernel) b.F32(k);
        b.WriteRgba(f.color);
        b.U8((f.clamp ? 0x02 : 0) | (f.preserveAlpha ? 0x01 : 0));
        break;
      case FilterType::kColorMatrix:
        for (float k : f.matrix) b.F32(k);
        break;
      default: break;  // (no record: scripts only)
    }
  }
}

void MovieWriter::Place(const PlaceSpec& p) {
  Bytes b;
  if (p.version == 1) {
    b.U16(p.charId.value_or(0));
    b.U16(p.depth);
    b.WriteMatrix(p.matrix.value_or(Matrix{}));
    // This oldest form has no flags: a reader learns that a colour transform is present from the
    // bytes left in the tag.
    if (p.cx) b.WriteCxForm(*p.cx, false);
    Tag(4, b.Data());
    return;
  }
  // Fields that only the third form can hold select it by themselves, whatever version was asked
  // for.
  bool v3 = p.version >= 3 || p.blendMode || p.filters || p.cacheAsBitmap || p.opaqueBackground;
  uint8_t f = 0;
  if (!p.clipEvents.empty()) f |= 0x80;
  if (p.clipDepth) f |= 0x40;
  if (p.name) f |= 0x20;
  if (p.ratio) f |= 0x10;
  if (p.cx) f |= 0x08;
  if (p.matrix) f |= 0x04;
  if (p.charId) f |= 0x02;
  // Move with a character replaces what is at the depth; move without one changes only the
  // properties that are present.
  if (p.move) f |= 0x01;
  b.U8(f);
  if (v3) {
    b.U8((p.opaqueBackground ? 0x40 : 0) | (p.cacheAsBitmap ? 0x04 : 0) | (p.blendMode ? 0x02 : 0) |
         (p.filters ? 0x01 : 0));
  }
  // The optional fields carry no marks of their own. A reader finds them by the flags and this
  // fixed order, so a field must be written exactly when its flag is set.
  b.U16(p.depth);
  if (p.charId) b.U16(*p.charId);
  if (p.matrix) b.WriteMatrix(*p.matrix);
  if (p.cx) b.WriteCxForm(*p.cx, true);
  if (p.ratio) b.U16(*p.ratio);
  if (p.name) b.Str(*p.name);
  if (p.clipDepth) b.U16(*p.clipDepth);
  if (v3 && p.filters) WriteFilters(b, *p.filters);
  if (v3 && p.blendMode) b.U8(*p.blendMode);
  if (v3 && p.cacheAsBitmap) b.U8(*p.cacheAsBitmap ? 1 : 0);
  if (v3 && p.opaqueBackground) b.WriteRgba(*p.opaqueBackground);
  if (!p.clipEvents.empty()) {
    // Event masks have 32 bits from SWF 6 on and 16 before. The movie's version decides this, not
    // the version of the place tag.
    bool wide = version_ >= 6;
    uint32_t all = 0;
    // The union of the events goes ahead of the individual handlers, and an empty mask of the same
    // width ends the list.
    for (const auto& e : p.clipEvents) all |= e.events;
    b.U16(0);
    if (wide) b.U32(all); else b.U16(all);
    for (const auto& e : p.clipEvents) {
      if (wide) b.U32(e.events); else b.U16(e.events);
      b.U32(static_cast<uint32_t>(e.actions.size()));
      b.Raw(e.actions);
    }
    if (wide) b.U32(0); else b.U16(0);
  }
  Tag(v3 ? 70 : 26, b.Data());
}

void MovieWriter::DefineScalingGrid(uint16_t charId, const Rect& grid) {
  Bytes b;
  b.U16(charId);
  b.WriteRect(grid);
  Tag(78, b.Data());
}

void MovieWriter::Remove(uint16_t depth) {
  Bytes b;
  b.U16(depth);
  Tag(28, b.Data());
}

void MovieWriter::RemoveV1(uint16_t charId, uint16_t depth) {
  Bytes b;
  b.U16(charId);
  b.U16(depth);
  Tag(5, b.Data());
}

void MovieWriter::FrameLabel(const std::string& name) {
  Bytes b;
  b.Str(name);
  Tag(43, b.Data());
}

void MovieWriter::ExportAssets(const std::vector<std::pair<uint16_t, std::string>>& names) {
  Bytes b;
  b.U16(static_cast<uint32_t>(names.size()));
  for (const auto& [id, name] : names) {
    b.U16(id);
    b.Str(name);
  }
  Tag(56, b.Data());
}

// Finish supplies the end byte. The overload for raw code writes the bytes as given, so they must
// already include one.
void MovieWriter::DoAction(const ActionWriter& a) { DoAction(a.Finish()); }
void MovieWriter::DoAction(const std::vector<uint8_t>& code) { Tag(12, code); }

void MovieWriter::ShowFrame() {
  Tag(1, {});
  // The count belongs to the innermost open timeline and ends up in the sprite's or the movie's
  // header.
  ++streams_.back().frames;
}

uint16_t MovieWriter::BeginSprite() {
  Stream s;
  // The id is taken before the contents exist, so the caller can refer to the sprite at once.
  s.id = NextId();
  streams_.push_back(std::move(s));
  return streams_.back().id;
}

void MovieWriter::EndSprite(bool endTag) {
  // The bottom stream is the movie itself and is left for Finish, so a surplus call does nothing.
  if (streams_.size() < 2) return;
  Stream s = std::move(streams_.back());
  // The stream must be popped before Tag runs, so that the finished sprite goes into the timeline
  // around it.
  streams_.pop_back();
  Bytes b;
  b.U16(s.id);
  b.U16(static_cast<uint32_t>(s.frames));
  b.Raw(s.body.Data());
  if (endTag) b.U16(0);  // End
  Tag(39, b.Data());
}

static void WriteButtonRecords(Bytes& b, const std::vector<ButtonRecordSpec>& recs, bool v2) {
  for (const auto& r : recs) {
    // The low four bits are the button states the character appears in. A zero byte ends the list,
    // so a record needs at least one state, or it would read as the end.
    b.U8((r.states & 0x0f) | (v2 && !r.filters.empty() ? 0x10 : 0) | (v2 && r.blendMode ? 0x20 : 0));
    b.U16(r.charId);
    b.U16(r.depth);
    b.WriteMatrix(r.matrix);
    if (v2) {
      b.WriteCxForm(r.cx, true);
      if (!r.filters.empty()) WriteFilters(b, r.filters);
      if (r.blendMode) b.U8(r.blendMode);
    }
  }
  b.U8(0);
}

uint16_t MovieWriter::DefineButton(const std::vector<ButtonRecordSpec>& recs, const ActionWriter& onRelease) {
  uint16_t id = NextId();
  Bytes b;
  b.U16(id);
  WriteButtonRecords(b, recs, false);
  b.Raw(onRelease.Finish());
  Tag(7, b.Data());
  return id;
}

uint16_t MovieWriter::DefineButton2(const std::vector<ButtonRecordSpec>& recs,
                                    const std::vector<std::pair<uint16_t, std::vector<uint8_t>>>& actions) {
  uint16_t id = NextId();
  Bytes recBytes;
  WriteButtonRecords(recBytes, recs, true);
  Bytes b;
  b.U16(id);
  b.U8(0);
  // The offset counts from its own first byte to the actions, hence the 2 on top of the records'
  // size; 0 means there are no actions.
  b.U16(actions.empty() ? 0 : static_cast<uint32_t>(2 + recBytes.Size()));
  b.Raw(recBytes.Data());
  for (size_t i = 0; i < actions.size(); ++i) {
    const auto& [cond, code] = actions[i];
    bool last = i + 1 == actions.size();
    // Distance to the next action block, covering this field, the condition and the code: 10 bytes
    // of code give 14. A zero marks the last block.
    b.U16(last ? 0 : static_cast<uint32_t>(4 + code.size()));
    b.U8(cond >> 8);
    b.U8(cond & 0xff);
    b.Raw(code);
  }
  Tag(34, b.Data());
  return id;
}

static std::vector<uint8_t> Deflate(const std::vector<uint8_t>& in) {
  // compressBound is the worst case, so the buffer is large enough; compress2 then sets n to the
  // real size, to which the vector is cut.
  uLongf n = compressBound(static_cast<uLong>(in.size()));
  std::vector<uint8_t> out(n);
  compress2(out.data(), &n, in.data(), static_cast<uLong>(in.size()), 9);
  out.resize(n);
  return out;
}

// Packs w * h RGBA pixels as a palette (format 3), 15-bit colour (4) or 32-bit colour (5). The
// chosen branch fills raw and writes its own header, and the compressed pixels follow at the end.
// Pixels beyond the end of rgba read as zero.
uint16_t MovieWriter::DefineBitsLossless(int w, int h, const std::vector<uint8_t>& rgba, bool withAlpha, int format) {
  uint16_t id = NextId();
  Bytes b;
  b.U16(id);
  std::vector<uint8_t> raw;
  size_t n = static_cast<size_t>(w) * h;
  auto px = [&](size_t i, int k) { return i * 4 + static_cast<size_t>(k) < rgba.size() ? rgba[i * 4 + static_cast<size_t>(k)] : 0; };
  // Colours are stored premultiplied by alpha, rounded: 200 at alpha 128 gives (25600 + 127) / 255
  // = 100.
  auto pm = [&](size_t i, int k) { return static_cast<uint8_t>((px(i, k) * px(i, 3) + 127) / 255); };
  if (format == 3) {
    std::map<uint32_t, uint8_t> index;
    std::vector<uint32_t> palette;
    // The loop stops at the 257th colour, one more than a byte can index. The image then falls
    // through to format 5, so asking for a palette doesn't guarantee one.
    for (size_t i = 0; i < n && palette.size() <= 256; ++i) {
      uint32_t c = (px(i, 0) << 24) | (px(i, 1) << 16) | (px(i, 2) << 8) | px(i, 3);
      if (!index.count(c)) {
        index[c] = static_cast<uint8_t>(palette.size());
        palette.push_back(c);
      }
    }
    if (palette.size() > 256) format = 5;
    else {
      for (uint32_t c : palette) {
        uint8_t a = c & 0xff;
        auto ch = [&](int shift) { uint8_t v = (c >> shift) & 0xff; return withAlpha ? static_cast<uint8_t>((v * a + 127) / 255) : v; };
        raw.push_back(ch(24));
        raw.push_back(ch(16));
        raw.push_back(ch(8));
        if (withAlpha) raw.push_back(a);
      }
      // Palette rows are padded to a multiple of four bytes: 5 pixels take 8, the rest being index
      // 0.
      size_t stride = (static_cast<size_t>(w) + 3) & ~size_t{3};
      for (int y = 0; y < h; ++y)
        for (size_t x = 0; x < stride; ++x) {
          size_t i = static_cast<size_t>(y) * w + x;
          uint32_t c = x < static_cast<size_t>(w) ? (px(i, 0) << 24) | (px(i, 1) << 16) | (px(i, 2) << 8) | px(i, 3) : 0;
          raw.push_back(x < static_cast<size_t>(w) ? index[c] : 0);
        }
      b.U8(3);
      b.U16(static_cast<uint32_t>(w));
      b.U16(static_cast<uint32_t>(h));
      // Stored as one less than the count, so that 256 colours fit in a byte.
      b.U8(static_cast<uint32_t>(palette.size() - 1));
    }
  }
  if (format == 4) {
    size_t stride = (static_cast<size_t>(w) * 2 + 3) & ~size_t{3};
    for (int y = 0; y < h; ++y) {
      for (int x = 0; x < w; ++x) {
        size_t i = static_cast<size_t>(y) * w + x;
        // Five bits per channel, written high byte first: (255, 128, 0) becomes 0x7E00. Alpha has
        // no place here. Rows are padded to four bytes, so 3 pixels take 8.
        unsigned v = ((px(i, 0) >> 3) << 10) | ((px(i, 1) >> 3) << 5) | (px(i, 2) >> 3);
        raw.push_back(static_cast<uint8_t>(v >> 8));
        raw.push_back(static_cast<uint8_t>(v));
      }
      for (size_t k = static_cast<size_t>(w) * 2; k < stride; ++k) raw.push_back(0);
    }
    b.U8(4);
    b.U16(static_cast<uint32_t>(w));
    b.U16(static_cast<uint32_t>(h));
  }
  if (format == 5) {
    raw.clear();
    for (size_t i = 0; i < n; ++i) {
      // Alpha comes before red, green and blue. Without alpha the first byte is filler. Pixels are
      // four bytes wide, so rows need no padding.
      raw.push_back(withAlpha ? px(i, 3) : 255);
      raw.push_back(withAlpha ? pm(i, 0) : px(i, 0));
      raw.push_back(withAlpha ? pm(i, 1) : px(i, 1));
      raw.push_back(withAlpha ? pm(i, 2) : px(i, 2));
    }
    b.U8(5);
    b.U16(static_cast<uint32_t>(w));
    b.U16(static_cast<uint32_t>(h));
  }
  b.Raw(Deflate(raw));
  Tag(withAlpha ? 36 : 20, b.Data());
  return id;
}

// Stores the coding tables shared by the images that DefineBits adds, so those can leave them out.
void MovieWriter::JpegTables(const std::vector<uint8_t>& t) { Tag(8, t); }

uint16_t MovieWriter::DefineBits(const std::vector<uint8_t>& jpeg) {
  uint16_t id = NextId();
  Bytes b;
  b.U16(id);
  b.Raw(jpeg);
  Tag(6, b.Data());
  return id;
}

uint16_t MovieWriter::DefineBitsJpeg2(const std::vector<uint8_t>& jpeg) {
  uint16_t id = NextId();
  Bytes b;
  b.U16(id);
  b.Raw(jpeg);
  Tag(21, b.Data());
  return id;
}

uint16_t MovieWriter::DefineBitsJpeg3(const std::vector<uint8_t>& jpeg, const std::vector<uint8_t>& alpha) {
  uint16_t id = NextId();
  Bytes b;
  b.U16(id);
  // The JPEG's length is where a reader finds the alpha plane, which follows it zlib-compressed.
  b.U32(static_cast<uint32_t>(jpeg.size()));
  b.Raw(jpeg);
  b.Raw(Deflate(alpha));
  Tag(35, b.Data());
  return id;
}

// Encodes the colour channels and drops alpha. rgba must hold w * h * 4 bytes, as it is read
// without a range check.
std::vector<uint8_t> MovieWriter::EncodeJpeg(int w, int h, const std::vector<uint8_t>& rgba, int quality) {
  jpeg_compress_struct c;
  jpeg_error_mgr err;
  c.err = jpeg_std_error(&err);
  jpeg_create_compress(&c);
  unsigned char* mem = nullptr;
  unsigned long size = 0;
  jpeg_mem_dest(&c, &mem, &size);
  c.image_width = static_cast<JDIMENSION>(w);
  c.image_height = static_cast<JDIMENSION>(h);
  c.input_components = 3;
  c.in_color_space = JCS_RGB;
  // The defaults depend on the input colour space, so that has to be set first; the quality then
  // replaces the default tables.
  jpeg_set_defaults(&c);
  jpeg_set_quality(&c, quality, TRUE);
  jpeg_start_compress(&c, TRUE);
  std::vector<uint8_t> row(static_cast<size_t>(w) * 3);
  while (c.next_scanline < c.image_height) {
    size_t y = c.next_scanline;
    for (int x = 0; x < w; ++x)
      for (int k = 0; k < 3; ++k) row[static_cast<size_t>(x) * 3 + k] = rgba[(y * w + x) * 4 + k];
    JSAMPROW rp = row.data();
    jpeg_write_scanlines(&c, &rp, 1);
  }
  jpeg_finish_compress(&c);
  // libjpeg allocates mem and completes it and size only in jpeg_finish_compress. The bytes are
  // copied out here, because the buffer is the caller's to free.
  std::vector<uint8_t> out(mem, mem + size);
  jpeg_destroy_compress(&c);
  free(mem);
  return out;
}

uint16_t MovieWriter::DefineFont(const std::string& name, const std::vector<GlyphSpec>& glyphs, int version,
                                 int16_t ascent, int16_t descent, const FontOptions& o) {
  uint16_t id = NextId();
  std::vector<std::vector<uint8_t>> shapes;
  // Glyph shapes are encoded ahead of the tag because the offset table before them needs their
  // sizes.
  for (const auto& g : glyphs) {
    Bytes s;
    g.shape.Encode(s, 1, false);
    shapes.push_back(s.Data());
  }
  Bytes b;
  b.U16(id);
  if (version == 1) {
    // Offsets count from the start of their table, so the first equals the table's size: 3 glyphs
    // give 6, from which a reader also learns the number of glyphs.
    uint32_t off = static_cast<uint32_t>(glyphs.size() * 2);
    for (const auto& s : shapes) {
      b.U16(off);
      off += static_cast<uint32_t>(s.size());
    }
    for (const auto& s : shapes) b.Raw(s);
    Tag(10, b.Data());
    // This font version has no name or character codes of its own, so a second tag supplies them,
    // in glyph order.
    Bytes info;
    info.U16(id);
    info.U8(static_cast<uint32_t>(name.size()));
    for (char ch : name) info.U8(static_cast<uint8_t>(ch));
    info.U8(0x01 | (o.bold ? 0x02 : 0) | (o.italic ? 0x04 : 0));  // wide codes, style
    for (const auto& g : glyphs) info.U16(g.code);
    Tag(13, info.Data());
    return id;
  }
  b.U8(0x80 | 0x08 | 0x04 | (o.italic ? 0x02 : 0) | (o.bold ? 0x01 : 0));  // layout, wide offsets and codes
  b.U8(0);
  b.U8(static_cast<uint32_t>(name.size()));
  for (char ch : name) b.U8(static_cast<uint8_t>(ch));
  b.U16(static_cast<uint32_t>(glyphs.size()));
  // The table has one 32-bit offset per glyph and one more for the code table, so with 10 glyphs
  // the first shape starts at 44.
  uint32_t off = static_cast<uint32_t>(glyphs.size() * 4 + 4);
  for (const auto& s : shapes) {
    b.U32(off);
    off += static_cast<uint32_t>(s.size());
  }
  // By now off has passed the last shape, which is where the character codes start.
  b.U32(off);
  for (const auto& s : shapes) b.Raw(s);
  for (const auto& g : glyphs) b.U16(g.code);
  b.U16(static_cast<uint16_t>(ascent));
  b.U16(static_cast<uint16_t>(descent));
  b.U16(0);
  for (const auto& g : glyphs) b.U16(static_cast<uint16_t>(g.advance));
  for (const auto& g : glyphs) b.WriteRect(g.shape.Bounds());
  b.U16(static_cast<uint32_t>(o.kerning.size()));
  for (const auto& k : o.kerning) {
    b.U16(k.left);
    b.U16(k.right);
    b.U16(static_cast<uint16_t>(k.adjust));
  }
  Tag(version == 3 ? 75 : 48, b.Data());
  return id;
}

uint16_t MovieWriter::DefineText(const Rect& bounds, const Matrix& m, const std::vector<TextRecordSpec>& recs, bool alpha) {
  uint16_t id = NextId();
  // One width for glyph indices and one for advances apply to the whole tag, so the records are
  // scanned before anything is written.
  unsigned gb = 1, ab = 1;
  for (const auto& r : recs)
    for (const auto& [g, a] : r.glyphs) {
      gb = std::max(gb, Bytes::UBits(g));
      ab = std::max(ab, Bytes::SBits(a));
    }
  Bytes b;
  b.U16(id);
  b.WriteRect(bounds);
  b.WriteMatrix(m);
  b.U8(gb);
  b.U8(ab);
  for (const auto& r : recs) {
    // Sets the record mark and the flags for font, colour and both positions, so that no record
    // depends on the one before it.
    b.U8(0x80 | 0x08 | 0x04 | 0x02 | 0x01);
    b.U16(r.fontId);
    if (alpha) b.WriteRgba(r.color); else b.WriteRgb(r.color);
    b.U16(static_cast<uint16_t>(static_cast<int16_t>(r.x)));
    b.U16(static_cast<uint16_t>(static_cast<int16_t>(r.y)));
    b.U16(r.height);
    // The count is one byte, so longer runs have to be split into several records by the caller.
    b.U8(static_cast<uint32_t>(r.glyphs.size()));
    for (const auto& [g, a] : r.glyphs) {
      b.UB(gb, g);
      b.SB(ab, a);
    }
    b.Align();
  }
  b.U8(0);
  Tag(alpha ? 33 : 11, b.Data());
  return id;
}

uint16_t MovieWriter::DefineEditText(const EditTextSpec& e) {
  uint16_t fontId = e.fontId;
  // Font id 0 asks for a device font. The extra definition takes an id and is written first, so
  // the field can refer to it.
  if (!fontId) {
    // A system font: a font definition that names it and has no glyphs.
    fontId = NextId();
    Bytes f;
    f.U16(fontId);
    f.U8(0);
    f.U8(0);
    f.U8(static_cast<uint32_t>(e.deviceFont.size()));
    for (char ch : e.deviceFont) f.U8(static_cast<uint8_t>(ch));
    f.U16(0);
    f.U16(0);
    Tag(48, f.Data());
  }
  uint16_t id = NextId();
  Bytes b;
  b.U16(id);
  b.WriteRect(e.bounds);
  uint8_t f1 = 0x01 | 0x04;  // font, colour
  if (!e.text.empty()) f1 |= 0x80;
  if (e.wordWrap) f1 |= 0x40;
  if (e.multiline) f1 |= 0x20;
  if (e.password) f1 |= 0x10;
  if (e.readOnly) f1 |= 0x08;
  if (e.maxLength) f1 |= 0x02;
  uint8_t f2 = 0x20;  // layout
  if (e.autoSize) f2 |= 0x40;
  if (e.noSelect) f2 |= 0x10;
  if (e.border) f2 |= 0x08;
  if (e.html) f2 |= 0x02;
  // Embedded outlines need a font supplied by the caller, because the one made above has no
  // glyphs.
  if (e.useOutlines && e.fontId) f2 |= 0x01;
  b.U8(f1);
  b.U8(f2);
  b.U16(fontId);
  b.U16(e.height);
  b.WriteRgba(e.color);
  if (e.maxLength) b.U16(e.maxLength);
  b.U8(e.align);
  b.U16(e.leftMargin);
  b.U16(e.rightMargin);
  b.U16(e.indent);
  b.U16(static_cast<uint16_t>(e.leading));
  // The variable name is present even when empty, unlike the text, which has a flag.
  b.Str(e.variable);
  if (!e.text.empty()) b.Str(e.text);
  Tag(37, b.Data());
  return id;
}

std::vector<uint8_t> MovieWriter::Finish(bool compress) {
  while (streams_.size() > 1) EndSprite();
  Bytes body;
  // The stage is measured in twips, 20 to a pixel: 550 pixels become 11000. The frame rate below
  // is 8.8 fixed point, so 24 becomes 6144.
  body.WriteRect({0, width_ * 20, 0, height_ * 20});
  body.U16(static_cast<uint32_t>(std::lround(rate_ * 256)));
  body.U16(static_cast<uint32_t>(streams_[0].frames));
  body.Raw(streams_[0].body.Data());
  body.U16(0);  // End
  std::vector<uint8_t> data = body.Data();
  std::vector<uint8_t> out = {static_cast<uint8_t>(compress ? 'C' : 'F'), 'W', 'S', static_cast<uint8_t>(version_)};
  // The length covers the 8 leading bytes and the uncompressed body, so it must be taken before
  // Deflate replaces data. Those 8 bytes stay uncompressed, and a reader can size its buffer from
  // them.
  uint32_t total = static_cast<uint32_t>(data.size() + 8);
  for (int i = 0; i < 4; ++i) out.push_back(static_cast<uint8_t>(total >> (8 * i)));
  if (compress) data = Deflate(data);
  out.insert(out.end(), data.begin(), data.end());
  return out;
}

}  // namespace lumadex::swfwriter
