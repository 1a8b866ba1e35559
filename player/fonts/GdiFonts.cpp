// The machine's fonts on Windows, through GDI (gdi32.dll, on every Windows the saver
// runs on). GDI rather than DirectWrite: it is what Flash Player itself used for system
// text, it finds faces by their Chinese and English names alike and substitutes missing
// ones with the system's own font mapper (FontSubstitutes, the charset of the locale),
// it makes bold and italic for families that lack them as system text shows them, and
// GetGlyphOutlineW hands out the outlines directly; DirectWrite would add COM, a newer
// system and a geometry sink for the same outlines.
//
// Outlines are read once per glyph at a large em (2048 pixels, unhinted) and scaled to
// the size asked for; advances are rounded to whole pixels at that size.
#include <windows.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <map>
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
using swf::ShapePath;

namespace {

constexpr int kEm = 2048;  // the em, in pixels, outlines are read at
constexpr int32_t kMaxSizeTwips = 20 * 2048;

std::wstring Wide(const std::string& utf8) {
  if (utf8.empty()) return {};
  int n = MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), nullptr, 0);
  std::wstring w(static_cast<size_t>(n), L'\0');
  MultiByteToWideChar(CP_UTF8, 0, utf8.data(), static_cast<int>(utf8.size()), w.data(), n);
  return w;
}

std::string Narrow(const std::wstring& w) {
  if (w.empty()) return {};
  int n = WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), nullptr, 0, nullptr, nullptr);
  std::string s(static_cast<size_t>(n), '\0');
  WideCharToMultiByte(CP_UTF8, 0, w.data(), static_cast<int>(w.size()), s.data(), n, nullptr, nullptr);
  return s;
}

double Fix(const FIXED& f) { return f.value + f.fract / 65536.0; }

// One memory device context, shared by the faces of a provider.
struct Dc {
  HDC dc = CreateCompatibleDC(nullptr);
  ~Dc() {
    if (dc) DeleteDC(dc);
  }
};

class GdiFace final : public FontFace {
 public:
  GdiFace(std::shared_ptr<Dc> dc, HFONT font, std::string family, bool bold, bool italic)
      : dc_(std::move(dc)), font_(font), family_(std::move(family)), bold_(bold), italic_(italic) {
    HGDIOBJ old = SelectObject(dc_->dc, font_);
    TEXTMETRICW tm{};
    GetTextMetricsW(dc_->dc, &tm);
    SelectObject(dc_->dc, old);
    metrics_.unitsPerEm = kEm;
    metrics_.ascent = tm.tmAscent;
    metrics_.descent = tm.tmDescent;
    metrics_.leading = tm.tmExternalLeading;
  }
  ~GdiFace() override { DeleteObject(font_); }

  std::string Family() const override { return family_; }
  bool Bold() const override { return bold_; }
  bool Italic() const override { return italic_; }
  FaceMetrics Metrics() const override { return metrics_; }

  bool HasGlyph(char32_t cp) const override {
    if (cp > 0xffff) return false;
    WCHAR wc = static_cast<WCHAR>(cp);
    WORD index = 0xffff;
    HGDIOBJ old = SelectObject(dc_->dc, font_);
    DWORD n = GetGlyphIndicesW(dc_->dc, &wc, 1, &index, GGI_MARK_NONEXISTING_GLYPHS);
    SelectObject(dc_->dc, old);
    return n != GDI_ERROR && index != 0xffff;
  }

  bool Glyph(char32_t cp, int32_t sizeTwips, GlyphOutline& out) override {
    out = GlyphOutline{};
    sizeTwips = std::clamp(sizeTwips, 1, kMaxSizeTwips);
    UINT ch = cp > 0xffff ? 0xfffd : static_cast<UINT>(cp);
    MAT2 identity{{0, 1}, {0, 0}, {0, 0}, {0, 1}};
    GLYPHMETRICS gm{};
    HGDIOBJ old = SelectObject(dc_->dc, font_);
    DWORD need = GetGlyphOutlineW(dc_->dc, ch, GGO_NATIVE | GGO_UNHINTED, &gm, 0, nullptr, &identity);
    std::vector<BYTE> buf;
    if (need != GDI_ERROR && need > 0) {
      buf.resize(need);
      if (GetGlyphOutlineW(dc_->dc, ch, GGO_NATIVE | GGO_UNHINTED, &gm, need, buf.data(), &identity) == GDI_ERROR)
        buf.clear();
    } else if (need == GDI_ERROR) {
      // No outline at all (a bitmap font): the advance alone.
      GetGlyphOutlineW(dc_->dc, ch, GGO_METRICS, &gm, 0, nullptr, &identity);
    }
    SelectObject(dc_->dc, old);
    const double scale = static_cast<double>(sizeTwips) / kEm;  // em pixels -> twips
    Decode(buf, scale, out);
    swf::FillStyle fill;
    out.shape.fills.push_back(fill);
    out.shape.nonZeroWinding = true;  // outline fonts overlap contours and fill by non-zero
    swf::SetBoundsFromEdges(out.shape);
    out.advance = static_cast<int32_t>(std::lround(gm.gmCellIncX * scale / 20)) * 20;
    return true;
  }

 private:
  // TTPOLYGONHEADER records, each a closed contour of lines and quadratic splines (points
  // in 16.16 pixels, y up) into shape paths in twips (y down).
  static void Decode(const std::vector<BYTE>& buf, double scale, GlyphOutline& out) {
    auto I = [](double v) { return static_cast<int32_t>(std::lround(std::clamp(v, -1e8, 1e8))); };
    size_t at = 0;
    while (at + sizeof(TTPOLYGONHEADER) <= buf.size()) {
      TTPOLYGONHEADER head;
      std::memcpy(&head, buf.data() + at, sizeof head);
      if (head.cb < sizeof head || at + head.cb > buf.size()) break;
      const size_t end = at + head.cb;
      ShapePath path;
      path.fill1 = 1;
      double sx = Fix(head.pfxStart.x) * scale, sy = -Fix(head.pfxStart.y) * scale;
      double px = sx, py = sy;
      auto line = [&](double x, double y) {
        Edge e;
        e.x0 = I(px), e.y0 = I(py), e.x1 = I(x), e.y1 = I(y);
        if (e.x0 != e.x1 || e.y0 != e.y1) path.edges.push_back(e);
        px = x, py = y;
      };
      auto quad = [&](double cx, double cy, double x, double y) {
        Edge e;
        e.x0 = I(px), e.y0 = I(py), e.cx = I(cx), e.cy = I(cy), e.x1 = I(x), e.y1 = I(y);
        e.curve = true;
        path.edges.push_back(e);
        px = x, py = y;
      };
      size_t c = at + sizeof head;
      while (c + sizeof(WORD) * 2 <= end) {
        WORD type, count;
        std::memcpy(&type, buf.data() + c, sizeof type);
        std::memcpy(&count, buf.data() + c + sizeof(WORD), sizeof count);
        size_t pts = c + sizeof(WORD) * 2;
        if (pts + static_cast<size_t>(count) * sizeof(POINTFX) > end) break;
        std::vector<POINTFX> p(count);
        if (count) std::memcpy(p.data(), buf.data() + pts, count * sizeof(POINTFX));
        if (type == TT_PRIM_LINE) {
          for (const POINTFX& q : p) line(Fix(q.x) * scale, -Fix(q.y) * scale);
        } else if (type == TT_PRIM_QSPLINE) {
          // Control points; the on-curve points between two of them lie at their middles.
          for (WORD k = 0; k + 1 < count; ++k) {
            double cx = Fix(p[k].x) * scale, cy = -Fix(p[k].y) * scale;
            double nx = Fix(p[k + 1].x) * scale, ny = -Fix(p[k + 1].y) * scale;
            if (k + 2 < count) nx = (cx + nx) / 2, ny = (cy + ny) / 2;
            quad(cx, cy, nx, ny);
          }
        } else if (type == TT_PRIM_CSPLINE) {
          for (WORD k = 0; k + 2 < count; k += 3)
            line(Fix(p[k + 2].x) * scale, -Fix(p[k + 2].y) * scale);
        }
        c = pts + static_cast<size_t>(count) * sizeof(POINTFX);
      }
      line(sx, sy);  // contours are closed
      if (!path.edges.empty()) out.shape.paths.push_back(std::move(path));
      at = end;
    }
  }

  std::shared_ptr<Dc> dc_;
  HFONT font_;
  std::string family_;
  bool bold_, italic_;
  FaceMetrics metrics_;
};

class GdiProvider final : public swf::FontProvider {
 public:
  GdiProvider() : dc_(std::make_shared<Dc>()) {}
  bool Ok() const { return dc_->dc != nullptr; }

  std::shared_ptr<FontFace> Open(const FaceRequest& req) override {
    if (auto f = OpenExisting(req)) return f;
    // None: the system's font mapper picks the substitute, Chinese ones by charset.
    HFONT f = Create(req.families.empty() ? std::string() : req.families.front(), req,
                     req.cjk ? GB2312_CHARSET : DEFAULT_CHARSET);
    if (!f) return nullptr;
    return Make(f, FaceName(f), req.bold, req.italic);
  }

  std::shared_ptr<FontFace> Fallback(char32_t cp, bool bold, bool italic) override {
    for (auto& f : linked_)
      if (f->Bold() == bold && f->Italic() == italic && f->HasGlyph(cp)) return f;
    // The faces a Chinese Windows links to its Latin fonts, then other scripts' own.
    static const char* const kLinked[] = {"SimSun",    "Microsoft YaHei", "SimHei",        "NSimSun",
                                          "MingLiU",   "MS Gothic",       "Malgun Gothic", "Arial Unicode MS",
                                          "Segoe UI Symbol"};
    for (const char* name : kLinked) {
      auto face = OpenExisting(swf::FaceRequestFor(name, bold, italic));
      if (face && face->HasGlyph(cp)) {
        linked_.push_back(face);
        return face;
      }
    }
    return nullptr;
  }

 private:
  // The face of a family the system has, under any of its names: GDI reports the face it
  // chose, which is the asked-for name (or another name of it) when the system has it.
  std::shared_ptr<FontFace> OpenExisting(const FaceRequest& req) {
    for (const std::string& family : req.families) {
      HFONT f = Create(family, req, DEFAULT_CHARSET);
      if (!f) continue;
      std::wstring got = FaceName(f);
      bool same = false;
      for (const std::string& name : req.families) same = same || swf::SameFontName(Narrow(got), name);
      if (same) return Make(f, got, req.bold, req.italic);
      DeleteObject(f);
    }
    return nullptr;
  }

  HFONT Create(const std::string& family, const FaceRequest& req, BYTE charset) {
    LOGFONTW lf{};
    lf.lfHeight = -kEm;
    lf.lfWeight = req.bold ? FW_BOLD : FW_NORMAL;
    lf.lfItalic = req.italic ? TRUE : FALSE;
    lf.lfCharSet = charset;
    lf.lfOutPrecision = OUT_TT_PRECIS;
    lf.lfQuality = ANTIALIASED_QUALITY;
    BYTE pitch = req.generic == GenericFamily::kMono ? FIXED_PITCH : VARIABLE_PITCH;
    BYTE kind = req.generic == GenericFamily::kSerif ? FF_ROMAN : req.generic == GenericFamily::kMono ? FF_MODERN : FF_SWISS;
    lf.lfPitchAndFamily = static_cast<BYTE>(pitch | kind);
    std::wstring w = Wide(family);
    lstrcpynW(lf.lfFaceName, w.c_str(), LF_FACESIZE);
    return CreateFontIndirectW(&lf);
  }

  std::wstring FaceName(HFONT f) {
    HGDIOBJ old = SelectObject(dc_->dc, f);
    WCHAR name[LF_FACESIZE] = {};
    GetTextFaceW(dc_->dc, LF_FACESIZE, name);
    SelectObject(dc_->dc, old);
    return name;
  }

  // Faces are shared per name and style; a face made again is dropped for the kept one.
  std::shared_ptr<FontFace> Make(HFONT f, const std::wstring& name, bool bold, bool italic) {
    std::string key = Narrow(name) + (bold ? "|b" : "|") + (italic ? "i" : "");
    if (auto it = faces_.find(key); it != faces_.end()) {
      DeleteObject(f);
      return it->second;
    }
    auto face = std::make_shared<GdiFace>(dc_, f, Narrow(name), bold, italic);
    faces_[key] = face;
    return face;
  }

  std::shared_ptr<Dc> dc_;
  std::map<std::string, std::shared_ptr<FontFace>> faces_;
  std::vector<std::shared_ptr<FontFace>> linked_;
};

}  // namespace

std::shared_ptr<swf::FontProvider> SystemFontProvider() {
  auto p = std::make_shared<GdiProvider>();
  return p->Ok() ? p : nullptr;
}

}  // namespace lumadex::fonts
