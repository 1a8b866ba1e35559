/*
 * Draws panels, labels, check boxes, speed buttons and pictures with GDI in their Paint methods,
 * while the spin edit and the page control wrap native Windows controls and act on their
 * notifications. The wrappers keep text and pages in fields while no window exists, and
 * AfterCreateWnd hands that state to the native control. Input handlers change the state first and
 * then ask for a repaint, so Paint finds the new state. An animated picture is stepped by a TTimer
 * that changes the frame index Paint reads.
 */
#include "ui/StdCtrls.h"

#include <commctrl.h>

#include <algorithm>

#include "ui/core/SpinEdit.h"

namespace lumadex::ui {

// ---------------------------------------------------------------- TCustomPanel

TCustomPanel::TCustomPanel(TComponent* AOwner) : TControl(AOwner) { SetBounds(0, 0, 185, 41); }

void TCustomPanel::CreateParams(TCreateParams& p) { p.Style |= 0; }

// Takes the same insets that Paint draws, so child controls stay clear of the bevels. With a
// border of 2, both bevels on and a bevel width of 1, each side loses 2 + 1 + 1 = 4 pixels.
void TCustomPanel::AdjustClientRect(RECT& r) {
  int inset = FBorderWidth;
  if (FBevelOuter != TBevelCut::bvNone) inset += FBevelWidth;
  if (FBevelInner != TBevelCut::bvNone) inset += FBevelWidth;
  InflateRect(&r, -inset, -inset);
}

// Draws one ring per pixel of width and shrinks r with each, so the caller gets back the area
// inside the bevel. Lowered is raised with the two colours swapped.
static void Bevel(HDC dc, RECT& r, TBevelCut cut, int width) {
  if (cut == TBevelCut::bvNone) return;
  COLORREF hi = GetSysColor(COLOR_BTNHIGHLIGHT), sh = GetSysColor(COLOR_BTNSHADOW);
  if (cut == TBevelCut::bvLowered) std::swap(hi, sh);
  for (int i = 0; i < width; ++i) {
    HPEN ph = CreatePen(PS_SOLID, 1, hi), ps = CreatePen(PS_SOLID, 1, sh);
    HGDIOBJ old = SelectObject(dc, ph);
    MoveToEx(dc, r.left, r.bottom - 1, nullptr);
    LineTo(dc, r.left, r.top);
    LineTo(dc, r.right - 1, r.top);
    SelectObject(dc, ps);
    LineTo(dc, r.right - 1, r.bottom - 1);
    // LineTo leaves out its end point, so the line runs to left - 1 to cover the corner pixel at
    // left.
    LineTo(dc, r.left - 1, r.bottom - 1);
    // A pen must be out of the device context before it can be deleted.
    SelectObject(dc, old);
    DeleteObject(ph);
    DeleteObject(ps);
    InflateRect(&r, -1, -1);
  }
}

void TCustomPanel::Paint(HDC dc) {
  RECT r{0, 0, Width(), Height()};
  if (HandleAllocated()) GetClientRect(FHandle, &r);
  FillSolid(dc, r, Color());
  RECT b = r;
  Bevel(dc, b, FBevelOuter, FBevelWidth);
  // The border is the gap between the outer and inner bevels; the caption then gets what remains
  // inside both.
  InflateRect(&b, -FBorderWidth, -FBorderWidth);
  Bevel(dc, b, FBevelInner, FBevelWidth);
  if (!Caption().empty()) {
    UINT fmt = DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX;
    fmt |= FAlignment == TAlignment::taLeftJustify ? DT_LEFT : FAlignment == TAlignment::taRightJustify ? DT_RIGHT : DT_CENTER;
    DrawTextGbk(dc, Caption(), b, fmt, *Font(), Enabled() ? Font()->Color() : Font()->Color());
  }
}

// ---------------------------------------------------------------- TLabel

TLabel::TLabel(TComponent* AOwner) : TControl(AOwner) { SetBounds(0, 0, 65, 13); }

void TLabel::SetCaption(const std::string& v) {
  TControl::SetCaption(v);
  AutoSize();
}

// The measured size may come out unchanged, for example when just the colour differs, so the
// repaint is requested separately.
void TLabel::FontChanged() {
  AutoSize();
  Invalidate();
}

// Measures the caption on a screen device context, which works before the label has a window. The
// height comes from the font and not from the text, so an empty caption gives width 0 but keeps
// the height of a line.
void TLabel::AutoSize() {
  HDC dc = GetDC(nullptr);
  HGDIOBJ old = SelectObject(dc, static_cast<HFONT>(Font()->Handle()));
  std::wstring w = Wide(Caption());
  SIZE sz{0, 0};
  GetTextExtentPoint32W(dc, w.c_str(), static_cast<int>(w.size()), &sz);
  TEXTMETRICW tm;
  GetTextMetricsW(dc, &tm);
  SelectObject(dc, old);
  ReleaseDC(nullptr, dc);
  SetBounds(Left(), Top(), sz.cx, tm.tmHeight);
}

void TLabel::Paint(HDC dc) {
  RECT r{0, 0, Width(), Height()};
  if (Transparent) PaintParentBackground(dc);
  else FillSolid(dc, r, Color());
  DrawTextGbk(dc, Caption(), r, DT_LEFT | DT_TOP | DT_SINGLELINE | DT_NOPREFIX, *Font(), Font()->Color());
}

// ---------------------------------------------------------------- TCheckBox

TCheckBox::TCheckBox(TComponent* AOwner) : TControl(AOwner) { SetBounds(0, 0, 97, 17); }

// Setting the state it already has does nothing, so no event is raised. The new state is stored
// before the event, so a handler reads the new value.
void TCheckBox::SetChecked(bool v) {
  if (v == FChecked) return;
  FChecked = v;
  Invalidate();
  // The base method is named explicitly: the override of Click in this class would toggle the
  // state again and call back here without end.
  TControl::Click();
}

void TCheckBox::Click() {
  // A click by the user toggles the state; SetChecked raises OnClick once.
  if (HandleAllocated()) SetFocus(FHandle);
  SetChecked(!FChecked);
}

LRESULT TCheckBox::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_GETDLGCODE:
      return DLGC_BUTTON;
    case BM_GETCHECK:
      // As a native check box answers, so that tools (and tests) can read the state.
      return FChecked ? BST_CHECKED : BST_UNCHECKED;
    // Acts on the release of the space bar, so the repeated key-down messages of a held key don't
    // toggle the box over and over.
    case WM_KEYUP:
      if (wp == VK_SPACE) {
        Click();
        return 0;
      }
      break;
    // Paint draws the focus rectangle from the current focus, so gaining or losing it needs a
    // repaint; the base class still gets the message.
    case WM_SETFOCUS:
    case WM_KILLFOCUS:
      Invalidate();
      break;
    default:
      break;
  }
  return TControl::WndProc(msg, wp, lp);
}

void TCheckBox::Paint(HDC dc) {
  RECT r{0, 0, Width(), Height()};
  FillSolid(dc, r, Color());
  const int box = 13;
  // Centres the box vertically: at the default height of 17 it spans 2 to 15, and the text starts
  // at x = 17.
  RECT b{0, (Height() - box) / 2, box, (Height() - box) / 2 + box};
  UINT state = DFCS_BUTTONCHECK | (FChecked ? DFCS_CHECKED : 0) | (Enabled() ? 0 : DFCS_INACTIVE);
  DrawFrameControl(dc, &b, DFC_BUTTON, state);
  RECT t{box + 4, 0, Width(), Height()};
  TColor c = Enabled() ? Font()->Color() : static_cast<TColor>(GetSysColor(COLOR_GRAYTEXT));
  DrawTextGbk(dc, Caption(), t, DT_LEFT | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, *Font(), c);
  if (HandleAllocated() && GetFocus() == FHandle) {
    std::wstring w = Wide(Caption());
    RECT fr = t;
    HGDIOBJ old = SelectObject(dc, static_cast<HFONT>(Font()->Handle()));
    // DT_CALCRECT draws nothing and shrinks fr to the size of the text. The rectangle is then
    // centred by hand, because the measured one starts at the top and not where DT_VCENTER puts
    // the text.
    DrawTextW(dc, w.c_str(), static_cast<int>(w.size()), &fr, DT_CALCRECT | DT_SINGLELINE | DT_NOPREFIX);
    SelectObject(dc, old);
    int h = fr.bottom - fr.top;
    fr.top = (Height() - h) / 2;
    fr.bottom = fr.top + h;
    InflateRect(&fr, 1, 0);
    DrawFocusRect(dc, &fr);
  }
}

// ---------------------------------------------------------------- TSpeedButton

TSpeedButton::TSpeedButton(TComponent* AOwner) : TControl(AOwner) { SetBounds(0, 0, 23, 22); }

LRESULT TSpeedButton::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_MOUSELEAVE) {
    // Windows drops a leave request once it has been met. Clearing FHot makes the next MouseMove
    // ask for a new one.
    FHot = false;
    Invalidate();
    return 0;
  }
  // The click is still delivered, but it doesn't activate the window.
  if (msg == WM_MOUSEACTIVATE) return MA_NOACTIVATE;
  return TControl::WndProc(msg, wp, lp);
}

void TSpeedButton::MouseDown(TMouseButton b, TShiftState s, int x, int y) {
  if (b == TMouseButton::mbLeft) {
    FDown = true;
    Invalidate();
  }
  TControl::MouseDown(b, s, x, y);
}

void TSpeedButton::MouseUp(TMouseButton b, TShiftState s, int x, int y) {
  if (b == TMouseButton::mbLeft) {
    FDown = false;
    Invalidate();
  }
  TControl::MouseUp(b, s, x, y);
}

void TSpeedButton::MouseMove(TShiftState s, int x, int y) {
  // Just the first move over the button asks for WM_MOUSELEAVE and repaints; later moves find FHot
  // set.
  if (!FHot) {
    FHot = true;
    TRACKMOUSEEVENT t{sizeof t, TME_LEAVE, FHandle, 0};
    TrackMouseEvent(&t);
    Invalidate();
  }
  TControl::MouseMove(s, x, y);
}

void TSpeedButton::Paint(HDC dc) {
  RECT r{0, 0, Width(), Height()};
  if (Flat) PaintParentBackground(dc);
  else FillSolid(dc, r, clBtnFace);
  // Pressed wins over hot. A flat button that is neither gets no edge at all.
  if (FDown) DrawEdge(dc, &r, BDR_SUNKENOUTER, BF_RECT);
  else if (FHot || !Flat) DrawEdge(dc, &r, BDR_RAISEDINNER, BF_RECT);
  RECT t = r;
  // Shifting the caption by one pixel makes it appear to sink with the button.
  if (FDown) OffsetRect(&t, 1, 1);
  DrawTextGbk(dc, Caption(), t, DT_CENTER | DT_VCENTER | DT_SINGLELINE | DT_NOPREFIX, *Font(), Font()->Color());
}

// ---------------------------------------------------------------- TSpinEdit

TSpinEdit::TSpinEdit(TComponent* AOwner) : TControl(AOwner) { SetBounds(0, 0, 121, 22); }

// Creates the edit field and, in the 15 pixels at its right, the up-down control. FText supplies
// the text that was set before the window existed.
void TSpinEdit::AfterCreateWnd() {
  const int bw = 15;
  FEdit = CreateWindowExW(WS_EX_CLIENTEDGE, L"EDIT", Wide(FText).c_str(),
                          WS_CHILD | WS_VISIBLE | WS_TABSTOP | ES_AUTOHSCROLL, 0, 0, Width() - bw, Height(), FHandle,
                          nullptr, Instance(), nullptr);
  SendMessageW(FEdit, WM_SETFONT, reinterpret_cast<WPARAM>(Font()->Handle()), FALSE);
  // Zero leaves the edit's own limit in place. MaxLength is passed on here, so it has to be set
  // before the window is created.
  if (MaxLength > 0) SendMessageW(FEdit, EM_SETLIMITTEXT, static_cast<WPARAM>(MaxLength), 0);
  FUpDown = CreateWindowExW(0, UPDOWN_CLASSW, nullptr, WS_CHILD | WS_VISIBLE | UDS_ARROWKEYS, Width() - bw, 0, bw,
                            Height(), FHandle, nullptr, Instance(), nullptr);
  // This range isn't MinValue..MaxValue, which SetValue applies. It needs its minimum below its
  // maximum, since the native default is reversed and would make the up arrow count down.
  SendMessageW(FUpDown, UDM_SETRANGE32, static_cast<WPARAM>(-100000), 100000);
}

void TSpinEdit::Resize() {
  const int bw = 15;
  if (FEdit) MoveWindow(FEdit, 0, 0, Width() - bw, Height(), TRUE);
  if (FUpDown) MoveWindow(FUpDown, Width() - bw, 0, bw, Height(), TRUE);
}

void TSpinEdit::Paint(HDC dc) {
  RECT r{0, 0, Width(), Height()};
  FillSolid(dc, r, clBtnFace);
}

// Once the edit exists, its content is the truth, as typing doesn't update FText. The extra
// character is room for the terminating null, which is cut off again.
std::string TSpinEdit::Text() const {
  if (!FEdit) return FText;
  int n = GetWindowTextLengthW(FEdit);
  std::wstring w(static_cast<size_t>(n) + 1, L'\0');
  GetWindowTextW(FEdit, w.data(), n + 1);
  w.resize(static_cast<size_t>(n));
  return Narrow(w);
}

void TSpinEdit::SetText(const std::string& t) {
  FText = t;
  if (FEdit) SetWindowTextW(FEdit, Wide(t).c_str());
}

// Reading doesn't clamp: with a range of 0 to 100, a typed 250 reads as 250 until the field is
// left, while SetValue(250) writes "100".
int TSpinEdit::Value() const { return SpinEditValue(Text(), {MinValue, MaxValue}); }

void TSpinEdit::SetValue(int v) { SetText(SpinEditText(v, {MinValue, MaxValue})); }

LRESULT TSpinEdit::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_COMMAND && reinterpret_cast<HWND>(lp) == FEdit && HIWORD(wp) == EN_KILLFOCUS) {
    // Leaving the field puts an out-of-range number into range.
    const std::string text = Text();
    const std::string left = SpinEditTextOnExit(text, {MinValue, MaxValue});
    if (left != text) SetText(left);
    return 0;
  }
  if (msg == WM_NOTIFY) {
    auto* nm = reinterpret_cast<NMHDR*>(lp);
    if (nm->hwndFrom == FUpDown && nm->code == UDN_DELTAPOS) {
      auto* ud = reinterpret_cast<NMUPDOWN*>(lp);
      // Steps by one whatever the size of iDelta, starting from the text as it now reads. With a
      // range of 0 to 100, up at 100 gives 101, which SetValue brings back to 100.
      SetValue(Value() + (ud->iDelta > 0 ? 1 : -1));
      return 1;  // we keep the value ourselves
    }
  }
  // Passes the focus on to the edit, where the typing happens.
  if (msg == WM_SETFOCUS && FEdit) {
    SetFocus(FEdit);
    return 0;
  }
  return TControl::WndProc(msg, wp, lp);
}

// ---------------------------------------------------------------- TPageControl

TTabSheet::TTabSheet(TComponent* AOwner) : TControl(AOwner) {
  // A sheet stays hidden until SetActivePage shows it, and then fills the area that the page
  // control's AdjustClientRect leaves.
  SetVisible(false);
  SetAlign(TAlign::alClient);
}

// AddPage comes last because it may show the sheet at once, which by then has its parent.
void TTabSheet::SetPageControl(TPageControl* pc) {
  FPageControl = pc;
  SetParent(pc);
  if (pc) pc->AddPage(this);
}

void TTabSheet::SetCaption(const std::string& v) {
  TControl::SetCaption(v);
  if (FPageControl) FPageControl->UpdateTabs();
}

TPageControl::TPageControl(TComponent* AOwner) : TControl(AOwner) { SetBounds(0, 0, 289, 193); }

void TPageControl::CreateParams(TCreateParams& p) {
  p.ClassName = WC_TABCONTROLW;
  p.Style |= WS_TABSTOP;
}

void TPageControl::AfterCreateWnd() { UpdateTabs(); }

// The first page added becomes the active one. Without a window UpdateTabs does nothing, and
// AfterCreateWnd makes the tabs later.
void TPageControl::AddPage(TTabSheet* p) {
  FPages.push_back(p);
  if (!FActive) SetActivePage(p);
  UpdateTabs();
}

// Rebuilds every tab in the order of FPages, so a tab's index is also its page's index;
// ParentNotify relies on that. Deleting the tabs loses the selection, so it is set again
// afterwards.
void TPageControl::UpdateTabs() {
  if (!HandleAllocated()) return;
  SendMessageW(FHandle, TCM_DELETEALLITEMS, 0, 0);
  for (size_t i = 0; i < FPages.size(); ++i) {
    std::wstring text = Wide(FPages[i]->Caption());
    TCITEMW item{};
    item.mask = TCIF_TEXT;
    item.pszText = text.data();
    SendMessageW(FHandle, TCM_INSERTITEMW, i, reinterpret_cast<LPARAM>(&item));
  }
  SendMessageW(FHandle, TCM_SETCURSEL, static_cast<WPARAM>(ActivePageIndex()), 0);
  Realign();
}

void TPageControl::AdjustClientRect(RECT& r) {
  // The native control works out its display area from its tabs. Without a window an estimate
  // serves: 289 by 193 becomes left 4, top 24, right 285, bottom 189.
  if (HandleAllocated()) SendMessageW(FHandle, TCM_ADJUSTRECT, FALSE, reinterpret_cast<LPARAM>(&r));
  else InflateRect(&r, -4, -4), r.top += 20;
}

int TPageControl::ActivePageIndex() const {
  auto it = std::find(FPages.begin(), FPages.end(), FActive);
  return it == FPages.end() ? -1 : static_cast<int>(it - FPages.begin());
}

// Shows p and hides every other page; null hides them all and clears the tab selection through
// index -1. TCM_SETCURSEL sends no TCN_SELCHANGE, so a change by code doesn't raise OnChange.
void TPageControl::SetActivePage(TTabSheet* p) {
  FActive = p;
  for (TTabSheet* s : FPages) s->SetVisible(s == p);
  if (HandleAllocated()) SendMessageW(FHandle, TCM_SETCURSEL, static_cast<WPARAM>(ActivePageIndex()), 0);
  if (p) p->BringToFront();
}

void TPageControl::SetActivePageIndex(int i) {
  if (i >= 0 && i < PageCount()) SetActivePage(FPages[static_cast<size_t>(i)]);
}

// The native control has already moved its selection when this arrives. The page is switched
// before OnChange runs, so a handler sees the new active page.
LRESULT TPageControl::ParentNotify(NMHDR* nm) {
  if (nm->code == TCN_SELCHANGE) {
    int i = static_cast<int>(SendMessageW(FHandle, TCM_GETCURSEL, 0, 0));
    SetActivePageIndex(i);
    if (OnChange) OnChange(this);
  }
  return 0;
}

// ---------------------------------------------------------------- TImage

TImage::TImage(TComponent* AOwner) : TControl(AOwner) { SetBounds(0, 0, 105, 105); }

void TImage::SetPicture(TPicture p) {
  FPicture = std::move(p);
  // The index goes back to 0 before anything can paint, since the old one may lie beyond the new
  // picture's frames.
  FFrame = 0;
  FLoopsDone = 0;
  if (AutoSize && !FPicture.Empty()) SetBounds(Left(), Top(), FPicture.Width, FPicture.Height);
  if (FPicture.Frames.size() > 1) {
    if (!FTimer) {
      FTimer = new TTimer(this);
      FTimer->OnTimer = [this](TObject*) { NextFrame(); };
    }
    // Switching off and on restarts the timer even when the interval stays the same, so the first
    // frame gets its full delay. A missing delay counts as 100 ms, and one below 10 is raised to
    // 10.
    FTimer->SetEnabled(false);
    FTimer->SetInterval(static_cast<unsigned>(std::max(FPicture.DelaysMs.empty() ? 100 : FPicture.DelaysMs[0], 10)));
    FTimer->SetEnabled(true);
  } else if (FTimer) {
    FTimer->SetEnabled(false);
  }
  Invalidate();
}

// Advances one frame per timer event. With 3 frames and a LoopCount of 2 it shows 0, 1, 2, 0, 1, 2
// and then stops, leaving the last frame visible.
void TImage::NextFrame() {
  const int n = static_cast<int>(FPicture.Frames.size());
  if (n < 2) return;
  if (FFrame + 1 >= n) {
    ++FLoopsDone;
    if (FPicture.LoopCount > 0 && FLoopsDone >= FPicture.LoopCount) {
      FTimer->SetEnabled(false);
      return;
    }
    FFrame = 0;
  } else {
    ++FFrame;
  }
  int d = FFrame < static_cast<int>(FPicture.DelaysMs.size()) ? FPicture.DelaysMs[static_cast<size_t>(FFrame)] : 100;
  FTimer->SetInterval(static_cast<unsigned>(std::max(d, 10)));
  Invalidate();
}

void TImage::Paint(HDC dc) {
  PaintParentBackground(dc);
  if (FPicture.Empty()) return;
  const auto& px = FPicture.Frames[static_cast<size_t>(FFrame)];
  void* bits = nullptr;
  HBITMAP bmp = CreateDib32(FPicture.Width, FPicture.Height, &bits);
  if (!bmp) return;
  // The length comes from the frame, so a frame must hold exactly Width times Height pixels, like
  // the bitmap.
  std::copy(px.begin(), px.end(), static_cast<std::uint32_t*>(bits));
  HDC mem = CreateCompatibleDC(dc);
  HGDIOBJ old = SelectObject(mem, bmp);
  BLENDFUNCTION bf{AC_SRC_OVER, 0, 255, AC_SRC_ALPHA};
  // Blends over the parent background painted above, with the alpha of each pixel; AC_SRC_ALPHA
  // expects premultiplied colours.
  GdiAlphaBlend(dc, 0, 0, FPicture.Width, FPicture.Height, mem, 0, 0, FPicture.Width, FPicture.Height, bf);
  SelectObject(mem, old);
  DeleteDC(mem);
  DeleteObject(bmp);
}

}  // namespace lumadex::ui
