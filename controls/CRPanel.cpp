#include "controls/CRPanel.h"

#include <algorithm>
#include <array>

namespace lumadex::controls {

namespace {

// Colours are used as stored: a system colour code is split into channels like any
// other number, so only the channel bytes reach GDI.
COLORREF Plain(ui::TColor c) { return c & 0x00FFFFFFu; }

void Fill(HDC dc, const TRect& r, ui::TColor color) {
  if (r.Right <= r.Left || r.Bottom <= r.Top) return;
  const RECT rc{r.Left, r.Top, r.Right, r.Bottom};
  HBRUSH b = CreateSolidBrush(Plain(color));
  FillRect(dc, &rc, b);
  DeleteObject(b);
}

}  // namespace

// The off-screen bitmap with its device context, the drawing font in each of its
// style variants, and the glyph. The memory DC lives as long as the panel, so the
// font, text colour and transparent background stay selected from frame to frame.
class TCRPanel::TCanvas : public ICRPanelCanvas {
 public:
  explicit TCanvas(TCRPanel& owner) : FOwner(owner) {
    FDC = CreateCompatibleDC(nullptr);
    FDefaultBitmap = GetCurrentObject(FDC, OBJ_BITMAP);  // put back before a bitmap is deleted
    SetBkMode(FDC, TRANSPARENT);  // text is drawn without a background
    SetTextAlign(FDC, TA_LEFT | TA_TOP | TA_NOUPDATECP);
  }

  ~TCanvas() override {
    SelectObject(FDC, GetStockObject(SYSTEM_FONT));
    DropFonts();
    SetGlyph(ui::TPicture());
    if (FBitmap) {
      SelectObject(FDC, FDefaultBitmap);
      DeleteObject(FBitmap);
    }
    DeleteDC(FDC);
  }

  // Takes face, height and character set from the panel's Font; the style bits come
  // from the markup through SetFontStyle.
  void SetFont(const ui::TFont& font) {
    LOGFONTW lf{};
    if (GetObjectW(static_cast<HFONT>(font.Handle()), sizeof lf, &lf) == 0) return;
    SelectObject(FDC, GetStockObject(SYSTEM_FONT));
    DropFonts();
    FLogFont = lf;
    SelectStyle();
  }

  void SetGlyph(const ui::TPicture& p) {
    if (FGlyphDC) {
      SelectObject(FGlyphDC, FGlyphDefault);
      DeleteDC(FGlyphDC);
      FGlyphDC = nullptr;
    }
    if (FGlyphBitmap) DeleteObject(FGlyphBitmap);
    FGlyphBitmap = nullptr;
    FGlyphWidth = FGlyphHeight = 0;
    if (p.Empty()) return;
    void* bits = nullptr;
    FGlyphBitmap = ui::CreateDib32(p.Width, p.Height, &bits);
    if (!FGlyphBitmap) return;
    const auto& px = p.Frames.front();
    std::copy_n(px.begin(), std::min(px.size(), static_cast<size_t>(p.Width) * static_cast<size_t>(p.Height)),
                static_cast<std::uint32_t*>(bits));
    FGlyphDC = CreateCompatibleDC(nullptr);
    FGlyphDefault = SelectObject(FGlyphDC, FGlyphBitmap);
    FGlyphWidth = p.Width;
    FGlyphHeight = p.Height;
  }

  HDC DC() const { return FDC; }

  // --- IMarkupCanvas -----------------------------------------------------------------
  void SetFontStyle(std::uint8_t style) override {
    FStyle = static_cast<std::uint8_t>(style & 0x0F);
    SelectStyle();
  }
  void SetFontColor(TColor color) override { SetTextColor(FDC, Plain(color)); }
  void TextOutAt(int x, int y, std::string_view text) override {
    const std::wstring w = ui::Wide(text);
    TextOutW(FDC, x, y, w.c_str(), static_cast<int>(w.size()));
  }
  int TextWidth(std::string_view text) override { return Extent(text).cx; }
  int TextHeight(std::string_view text) override { return Extent(text).cy; }

  // --- ICRPanelCanvas ----------------------------------------------------------------
  void ResizeBuffer(int width, int height) override {
    HBITMAP bmp = nullptr;
    if (width > 0 && height > 0) {
      // The screen's own format: the final BitBlt is then a plain copy.
      HDC screen = GetDC(nullptr);
      bmp = CreateCompatibleBitmap(screen, width, height);
      ReleaseDC(nullptr, screen);
    }
    SelectObject(FDC, bmp ? static_cast<HGDIOBJ>(bmp) : FDefaultBitmap);
    if (FBitmap) DeleteObject(FBitmap);
    FBitmap = bmp;
  }
  void FillRect(const TRect& rect, TColor color) override { Fill(FDC, rect, color); }
  void StretchGlyph(const TRect& rect) override {
    if (!FGlyphDC) {
      // Nothing to stretch: the plain colour keeps earlier frames' text from
      // smearing, since the bitmap is not cleared under a glyph.
      Fill(FDC, rect, FOwner.Color());
      return;
    }
    SetStretchBltMode(FDC, COLORONCOLOR);
    StretchBlt(FDC, rect.Left, rect.Top, rect.Right - rect.Left, rect.Bottom - rect.Top, FGlyphDC, 0, 0,
               FGlyphWidth, FGlyphHeight, SRCCOPY);
  }
  void CopyGlyph(int x, int y) override {
    if (FGlyphDC) BitBlt(FDC, x, y, FGlyphWidth, FGlyphHeight, FGlyphDC, 0, 0, SRCCOPY);
  }
  void FillPanel(const TRect& rect, TColor color) override {
    WithPanelDC([&](HDC dc) { Fill(dc, rect, color); });
  }
  void Present(int width, int height) override {
    if (!FBitmap) return;
    WithPanelDC([&](HDC dc) { BitBlt(dc, 0, 0, width, height, FDC, 0, 0, SRCCOPY); });
  }

 private:
  SIZE Extent(std::string_view text) {
    const std::wstring w = ui::Wide(text);
    SIZE sz{0, 0};
    GetTextExtentPoint32W(FDC, w.c_str(), static_cast<int>(w.size()), &sz);
    return sz;
  }

  // The panel's surface: the system's paint DC during WM_PAINT, else the window's DC.
  template <class F>
  void WithPanelDC(F draw) {
    if (FOwner.FPaintDC) {
      draw(FOwner.FPaintDC);
      return;
    }
    if (!FOwner.HandleAllocated()) return;
    HWND h = FOwner.FHandle;
    HDC dc = GetDC(h);
    if (!dc) return;
    draw(dc);
    ReleaseDC(h, dc);
  }

  void SelectStyle() {
    HFONT& f = FFonts[FStyle];
    if (!f) {
      LOGFONTW lf = FLogFont;
      lf.lfWeight = (FStyle & fsBold) ? FW_BOLD : FW_NORMAL;
      lf.lfItalic = (FStyle & fsItalic) ? TRUE : FALSE;
      lf.lfUnderline = (FStyle & fsUnderline) ? TRUE : FALSE;
      lf.lfStrikeOut = (FStyle & fsStrikeOut) ? TRUE : FALSE;
      f = CreateFontIndirectW(&lf);
    }
    if (f) SelectObject(FDC, f);
  }

  void DropFonts() {
    for (HFONT& f : FFonts) {
      if (f) DeleteObject(f);
      f = nullptr;
    }
  }

  TCRPanel& FOwner;
  HDC FDC = nullptr;
  HBITMAP FBitmap = nullptr;
  HGDIOBJ FDefaultBitmap = nullptr;
  LOGFONTW FLogFont{};
  std::uint8_t FStyle = 0;
  std::array<HFONT, 16> FFonts{};  // one per combination of the four style bits, made on demand
  HDC FGlyphDC = nullptr;
  HBITMAP FGlyphBitmap = nullptr;
  HGDIOBJ FGlyphDefault = nullptr;
  int FGlyphWidth = 0;
  int FGlyphHeight = 0;
};

TCRPanel::TCRPanel(ui::TComponent* AOwner) : ui::TCustomPanel(AOwner) {
  // Every frame reaches the screen in the one BitBlt of the core's Present.
  FDoubleBuffered = false;
  SetColor(ui::clBlack);
  FLines = new ui::TStringList();
  FLines->OnChange = [this](ui::TObject*) { StringsChanged(); };
  FTimer = new ui::TTimer(this);
  FTimer->SetEnabled(false);
  FTimer->OnTimer = [this](ui::TObject*) { TimerTick(); };
  FTimer->SetInterval(1);
  FCanvas = std::make_unique<TCanvas>(*this);
  FCanvas->SetFont(*Font());
  FCore = std::make_unique<TCRPanelCore>(*FCanvas);  // ResetLayout on a 0 x 0 bitmap, ResizeBuffer
  FCore->FontChanged(Font()->Color(), Font()->Style());  // the current colour is the Font's
  FCore->ColorChanged(Color());
  SizeChanged();
}

TCRPanel::~TCRPanel() {
  delete FTimer;  // no tick may arrive while the rest goes
  FTimer = nullptr;
  FCore.reset();
  FCanvas.reset();
  delete FLines;
}

TCRPanelCore& TCRPanel::Core() {
  if (FLinesChanged) {
    FLinesChanged = false;
    FCore->Lines() = FLines->Items();
  }
  return *FCore;
}

void TCRPanel::StringsChanged() {
  // Copying happens once, before the next frame: a list filled line by line stays
  // linear in its length.
  FLinesChanged = true;
  FCore->StringsChanged();
}

void TCRPanel::SetStrings(const std::vector<std::string>& lines) {
  auto notify = std::move(FLines->OnChange);
  FLines->OnChange = nullptr;
  FLines->Assign(lines);
  FLines->OnChange = std::move(notify);
  FLinesChanged = false;
  FCore->SetStrings(lines);
}

void TCRPanel::SetActive(bool v) {
  FTimer->SetEnabled(v);
  Core().SetActive(v);
}

int TCRPanel::Interval() const { return static_cast<int>(FTimer->Interval()); }

void TCRPanel::SetInterval(int ms) { FTimer->SetInterval(static_cast<unsigned>(std::max(ms, 0))); }

void TCRPanel::SetGlyph(const ui::TPicture& picture) {
  FGlyph = picture;
  FCanvas->SetGlyph(FGlyph);
  if (FGlyph.Empty())
    Core().SetGlyph(0, 0);
  else
    Core().SetGlyph(FGlyph.Width, FGlyph.Height);
}

void TCRPanel::SetDrawGlyph(bool v) { Core().SetDrawGlyph(v); }

void TCRPanel::SetGlyphDrawType(TGlyphDrawType v) { Core().SetGlyphDrawType(v); }

void TCRPanel::SetAlignment(ui::TAlignment v) {
  ui::TCustomPanel::SetAlignment(v);
  FCore->SetAlignment(static_cast<TAlignment>(v));
}

void TCRPanel::TimerTick() { Core().TimerTick(); }

void TCRPanel::Paint(HDC dc) {
  FPaintDC = dc;
  try {
    Core().Paint();
  } catch (...) {
    FPaintDC = nullptr;
    throw;
  }
  FPaintDC = nullptr;
}

LRESULT TCRPanel::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  LRESULT r = ui::TCustomPanel::WndProc(msg, wp, lp);
  if (msg == WM_SIZE) SizeChanged();
  return r;
}

void TCRPanel::Resize() { SizeChanged(); }  // also sizes set before the window exists

void TCRPanel::SizeChanged() {
  if (!FCore || (Width() == FCore->Width() && Height() == FCore->Height())) return;
  Core().SizeChanged(Width(), Height());
}

void TCRPanel::FontChanged() {
  if (!FCore) return;
  FCanvas->SetFont(*Font());
  FCore->FontChanged(Font()->Color(), Font()->Style());
}

void TCRPanel::ColorChanged() {
  if (FCore) FCore->ColorChanged(Color());
}

}  // namespace lumadex::controls
