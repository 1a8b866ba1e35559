/*
 * Decodes fill styles, line styles and bit-packed edge records into shapes, for plain shapes,
 * glyph outlines and morphs. Styles are read first, because the records refer to them by one-based
 * index, with 0 for none. The records become paths, each a run of edges sharing two fills and a
 * line, with coordinates made absolute. A morph is built as two such shapes whose styles and edges
 * correspond by position, so that they can be interpolated.
 */
#include "player/swf/format/Parser.h"

#include <algorithm>

#include "player/swf/format/Reader.h"

namespace lumadex::swf {

namespace {

// Spread, interpolation and stop count share one byte, which limits the stops to 15. Colours have
// alpha only from shape version 3 on.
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

uint32_t ReadStyleCount(Reader& r, int shapeVersion) {
  uint32_t n = r.U8();
  // 255 announces a longer count in the next two bytes, so ff 2c 01 means 300. In version 1 it is
  // simply a count of 255.
  if (n == 0xff && shapeVersion >= 2) n = r.U16();
  return n;
}

void ReadLineStyle2Flags(Reader& r, LineStyle& l) {
  l.startCap = static_cast<uint8_t>(r.UB(2));
  l.join = static_cast<uint8_t>(r.UB(2));
  l.hasFill = r.Flag();
  l.noHScale = r.Flag();
  l.noVScale = r.Flag();
  l.pixelHinting = r.Flag();
  // Unused bits that fill the flags up to two whole bytes.
  r.UB(5);
  l.noClose = r.Flag();
  l.endCap = static_cast<uint8_t>(r.UB(2));
  r.Align();
  // The limit is stored only for miter joins; reading it for others would shift everything after
  // it.
  if (l.join == LineStyle::kMiterJoin) l.miterLimit = r.Fixed8();
}

// Appends to the shape's lists instead of replacing them, since ParseShapeRecords calls this again
// in mid-shape and earlier paths still refer to the earlier entries.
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
        // Gives a filled line one plain colour as well: the solid colour, else the first gradient
        // stop, else the default.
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
  // Start and end share the fill type, bitmap, spread and interpolation; matrices, colours, stops
  // and focal points come in pairs, start first.
  a.type = b.type = r.U8();
  if (a.type == FillStyle::kSolid) {
    a.color = r.ReadRgba();
    b.color = r.ReadRgba();
  } else if (a.IsGradient()) {
    a.matrix = r.ReadMatrix();
    b.matrix = r.ReadMatrix();
    // For example, 0x43 means spread 1, interpolation 0 and three stops.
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
  // Passing 2 allows the long form of the count in both morph versions.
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
      // The flags are stored once for both ends. Copying the start line also overwrites the end
      // width, so that is saved first and put back.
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

void ParseShapeRecords(Reader& r, int shapeVersion, Shape& out, bool onlyEdges) {
  r.Align();
  unsigned fillBits = r.UB(4), lineBits = r.UB(4);
  // Indices in the records count from the latest style block. If three fills exist when a new
  // block arrives, fillBase is 3 and index 2 then means fill 5 of the whole shape.
  uint32_t fillBase = 0, lineBase = 0;
  uint32_t fill0 = 0, fill1 = 0, line = 0;
  int32_t x = 0, y = 0;
  ShapePath* cur = nullptr;
  auto startPath = [&]() {
    out.paths.push_back({fill0, fill1, line, {}});
    cur = &out.paths.back();
  };
  // A corrupt record stream cannot run longer than its bits allow, but it can still be
  // long; the reader's overrun flag ends it at the data's end.
  while (!r.Overrun()) {
    if (r.Flag()) {
      bool straight = r.Flag();
      // The width is stored minus two, so the four bits cover 2 to 17 bits per delta.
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
        int32_t cdx = r.SB(n), cdy = r.SB(n), adx = r.SB(n), ady = r.SB(n);
        e.curve = true;
        e.cx = Step(x, cdx);
        e.cy = Step(y, cdy);
        // The end point is relative to the control point, not to the start: from x 100, deltas 20
        // and 30 give a control point at 120 and an end at 150.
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
      unsigned n = r.UB(5);
      // A move is measured from the shape's origin, not from the current position.
      x = Step(0, r.SB(n));
      y = Step(0, r.SB(n));
    }
    // These indices are stored ahead of any new styles and use the old bit widths, so they must be
    // read before ReadStyles. They get their base only afterwards, as they refer to the new block.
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
    // 0 means no style in every block, so the base is not added to it.
    if (hasFill0) fill0 = f0 ? fillBase + f0 : 0;
    if (hasFill1) fill1 = f1 ? fillBase + f1 : 0;
    if (hasLine) line = ln ? lineBase + ln : 0;
    // Indices past the arrays come from corrupt data: treat them as "no style".
    if (fill0 > out.fills.size()) fill0 = 0;
    if (fill1 > out.fills.size()) fill1 = 0;
    if (line > out.lines.size()) line = 0;
    // Starting a path also refreshes cur, which the growth of out.paths could leave dangling.
    startPath();
  }
  // Drop empty runs so that consumers never see a path without edges.
  out.paths.erase(std::remove_if(out.paths.begin(), out.paths.end(),
                                 [](const ShapePath& p) { return p.edges.empty(); }),
                  out.paths.end());
}

// On false, the shape still holds what was read before the data ran out.
bool ParseShapeWithStyles(Reader& r, int shapeVersion, Shape& out) {
  ReadStyles(r, shapeVersion, out);
  ParseShapeRecords(r, shapeVersion, out);
  return !r.Overrun();
}

void Parser::ParseMorph(Reader& t, int v) {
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
  // The offset counts from the byte after itself, so the position is taken once it has been read.
  size_t endEdgesAt = t.Pos() + offset;
  ReadMorphStyles(t, v, m->start, m->end);
  ParseShapeRecords(t, v == 2 ? 4 : 3, m->start);
  // End edges: same count, no style changes; pair them one to one with the start's.
  Shape endEdges;
  // A second reader reaches the end edges by offset, wherever the start records stopped.
  Reader e(t.Data(), t.Size());
  e.Seek(std::min(endEdgesAt, t.Size()));
  ParseShapeRecords(e, 1, endEdges, true);
  std::vector<Edge> flat;
  for (auto& p : endEdges.paths) flat.insert(flat.end(), p.edges.begin(), p.edges.end());
  size_t k = 0;
  // The end shape takes over the start's paths and styles, and only its edges are replaced, in
  // order. If the end has fewer edges, the rest keep the start's coordinates and do not move.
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
          // A control point halfway along leaves the line straight: from 0 to 100 it lies at 50.
          // The sum is made in 64 bits because two large coordinates could overflow 32.
          e2->cx = static_cast<int32_t>((static_cast<int64_t>(e2->x0) + e2->x1) / 2);
          e2->cy = static_cast<int32_t>((static_cast<int64_t>(e2->y0) + e2->y1) / 2);
        }
      }
      // Both control points are set by now, so marking the straight edge as a curve does not
      // change its outline.
      if (ea[j].curve != eb[j].curve) ea[j].curve = eb[j].curve = true;
    }
  }
  Define(m, id);
}

}  // namespace lumadex::swf
