/*
 * Gives each TControl a Win32 window and turns window messages into virtual calls and events.
 * CreateWnd makes either a window of the class registered here or a native control whose procedure
 * is replaced; a window property leads from the handle back to the object. Messages then pass
 * through ControlWndProc, HandleMessage and WndProc, and what is left over goes to DefaultHandler.
 * Bounds, parents and captions can be set before a window exists and are applied when it is
 * created. FDefProc is set for native controls alone, and much of the code tells the two kinds
 * apart by it.
 */
#include "ui/Controls.h"

#include <commctrl.h>

#include <algorithm>
#include <exception>

#include "ui/Forms.h"

namespace lumadex::ui {

static const wchar_t kControlProp[] = L"LumadexControl";
static const wchar_t kControlClass[] = L"LumadexControl";

LRESULT CALLBACK ControlWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);

static void RegisterControlClass() {
  static bool done = false;
  if (done) return;
  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  // Without this style Windows would send no WM_LBUTTONDBLCLK; WndProc treats that message as
  // another left press, so the second of two quick clicks counts too.
  wc.style = CS_DBLCLKS;
  wc.lpfnWndProc = ControlWndProc;
  wc.hInstance = Instance();
  wc.hCursor = LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_ARROW));
  wc.lpszClassName = kControlClass;
  RegisterClassExW(&wc);
  done = true;
}

void FillSolid(HDC dc, const RECT& r, TColor c) {
  HBRUSH b = CreateSolidBrush(ColorToRGB(c));
  FillRect(dc, &r, b);
  DeleteObject(b);
}

// The rectangle is a copy, so a format that makes DrawTextW adjust it has no effect on the caller.
void DrawTextGbk(HDC dc, const std::string& text, RECT r, UINT format, const TFont& font, TColor color) {
  HGDIOBJ old = SelectObject(dc, static_cast<HFONT>(font.Handle()));
  SetTextColor(dc, ColorToRGB(color));
  SetBkMode(dc, TRANSPARENT);
  std::wstring w = Wide(text);
  DrawTextW(dc, w.c_str(), static_cast<int>(w.size()), &r, format);
  SelectObject(dc, old);
}

TControl::TControl(TComponent* AOwner) : TComponent(AOwner) {
  FFont.OnChange = [this](TObject*) {
    // Native controls draw their own text and must be told of the font. Custom ones use FFont when
    // they paint.
    if (FHandle && FDefProc) SendMessageW(FHandle, WM_SETFONT, reinterpret_cast<WPARAM>(FFont.Handle()), TRUE);
    FontChanged();
  };
}

// Children are detached, not deleted; they belong to someone else. Their windows still go when
// this window is destroyed, and WM_NCDESTROY then clears their handles.
TControl::~TControl() {
  for (TControl* c : FControls) c->FParent = nullptr;
  FControls.clear();
  if (FParent) {
    auto& v = FParent->FControls;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    FParent = nullptr;
  }
  if (FHandle) {
    HWND h = FHandle;
    // The link to the object is cut and the native procedure restored before DestroyWindow, so the
    // messages it sends cannot reach a half-destroyed object.
    RemovePropW(h, kControlProp);
    if (FDefProc) SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FDefProc));
    FHandle = nullptr;
    DestroyWindow(h);
  }
}

TControl* TControl::FromHandle(HWND h) {
  return h ? static_cast<TControl*>(GetPropW(h, kControlProp)) : nullptr;
}

TForm* TControl::ParentForm() {
  TControl* c = this;
  while (c) {
    if (auto* f = dynamic_cast<TForm*>(c)) return f;
    c = c->FParent;
  }
  return nullptr;
}

void TControl::SetParent(TControl* p) {
  if (p == FParent) return;
  if (FParent) {
    auto& v = FParent->FControls;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
  }
  FParent = p;
  if (p) {
    p->FControls.push_back(this);
    // A control put into a parent without a window waits; the parent's CreateWnd makes it later
    // through CreateChildHandles.
    if (p->FHandle && !FHandle) CreateWnd();
    else if (FHandle) ::SetParent(FHandle, p->Handle());
    p->Realign();
  }
}

HWND TControl::Handle() {
  if (!FHandle) CreateWnd();
  return FHandle;
}

HWND TControl::ParentWindowForCreate() { return FParent ? FParent->Handle() : nullptr; }

void TControl::CreateParams(TCreateParams& p) {
  (void)p;
}

void TControl::CreateWnd() {
  if (FHandle) return;
  HWND parent = ParentWindowForCreate();
  if (FHandle) return;  // creating the parent may have created this one already
  if (FParent && !parent) return;
  RegisterControlClass();
  TCreateParams p;
  CreateParams(p);
  DWORD style = p.Style;
  if (FVisible) style |= WS_VISIBLE;
  if (!FEnabled) style |= WS_DISABLED;
  // A class name from CreateParams selects a native control; without one the control paints
  // itself.
  const bool native = p.ClassName != nullptr;
  std::wstring caption = Wide(FCaption);
  HWND h = CreateWindowExW(p.ExStyle, native ? p.ClassName : kControlClass, caption.c_str(), style, FLeft, FTop,
                           FWidth, FHeight, parent, nullptr, Instance(), this);
  if (!h) return;
  if (native) {
    // A native window is linked after creation because its creation messages go to its own class
    // procedure. A custom window is linked during creation, in ControlWndProc.
    FHandle = h;
    SetPropW(h, kControlProp, this);
    FDefProc = reinterpret_cast<WNDPROC>(
        SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&ControlWndProc)));
    SendMessageW(h, WM_SETFONT, reinterpret_cast<WPARAM>(FFont.Handle()), FALSE);
  }
  // Controls made later lie above the earlier ones.
  if (parent) SetWindowPos(h, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
  // Children get their windows before the final Realign, so that it can place real windows.
  CreateChildHandles();
  AfterCreateWnd();
  if (!FHint.empty()) UpdateHintTool();
  Realign();
}

void TControl::CreateChildHandles() {
  // Iterates over a copy because creating a child may alter the list.
  for (TControl* c : std::vector<TControl*>(FControls))
    if (!c->FHandle) c->CreateWnd();
}

LRESULT CALLBACK ControlWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  TControl* c = TControl::FromHandle(h);
  // The object arrives as the creation parameter, since the property does not exist yet. Messages
  // sent before that get the default treatment.
  if (!c && (msg == WM_NCCREATE || msg == WM_CREATE)) {
    auto* cs = reinterpret_cast<CREATESTRUCTW*>(lp);
    c = static_cast<TControl*>(cs->lpCreateParams);
    if (c && !c->FDefProc) {
      c->FHandle = h;
      SetPropW(h, kControlProp, c);
    } else {
      c = nullptr;
    }
  }
  if (!c) return DefWindowProcW(h, msg, wp, lp);
  if (msg == WM_NCDESTROY) {
    // This is the window's last message. The default handling still needs FHandle, so the object
    // forgets the window afterwards; clearing FHintRegistered lets a recreated window register its
    // hint again.
    LRESULT r = c->DefaultHandler(msg, wp, lp);
    RemovePropW(h, kControlProp);
    c->FHandle = nullptr;
    c->FHintRegistered = false;
    return r;
  }
  return c->HandleMessage(msg, wp, lp);
}

LRESULT TControl::HandleMessage(UINT msg, WPARAM wp, LPARAM lp) {
  // An exception must not travel through Windows' own code back to the message loop, so it is
  // reported here and the message counts as handled.
  try {
    return WndProc(msg, wp, lp);
  } catch (const std::exception& e) {
    if (Application) Application->HandleException(e);
    return 0;
  }
}

LRESULT TControl::DefaultHandler(UINT msg, WPARAM wp, LPARAM lp) {
  if (FDefProc) return CallWindowProcW(FDefProc, FHandle, msg, wp, lp);
  return DefWindowProcW(FHandle, msg, wp, lp);
}

// The coordinates are signed: with the mouse captured, a point left of the control arrives as
// 0xFFFB, which means -5 and not 65531.
static int XOf(LPARAM lp) { return static_cast<short>(LOWORD(lp)); }
static int YOf(LPARAM lp) { return static_cast<short>(HIWORD(lp)); }
static TShiftState KeyState(WPARAM wp) { return static_cast<TShiftState>(wp); }

LRESULT TControl::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  const bool custom = FDefProc == nullptr;
  switch (msg) {
    case WM_ERASEBKGND:
      // Claims the background is erased, because Paint covers it anyway; erasing first would
      // flicker.
      if (custom) return 1;
      break;
    case WM_PAINT:
      if (custom) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(FHandle, &ps);
        RECT rc;
        GetClientRect(FHandle, &rc);
        if (FDoubleBuffered && rc.right > 0 && rc.bottom > 0) {
          HDC mem = CreateCompatibleDC(dc);
          HBITMAP bmp = CreateCompatibleBitmap(dc, rc.right, rc.bottom);
          HGDIOBJ old = SelectObject(mem, bmp);
          Paint(mem);
          BitBlt(dc, 0, 0, rc.right, rc.bottom, mem, 0, 0, SRCCOPY);
          // A bitmap cannot be deleted while selected into a device context, so the old one goes
          // back first.
          SelectObject(mem, old);
          DeleteObject(bmp);
          DeleteDC(mem);
        } else {
          Paint(dc);
        }
        EndPaint(FHandle, &ps);
        return 0;
      }
      break;
    case WM_WINDOWPOSCHANGED: {
      RECT r;
      GetWindowRect(FHandle, &r);
      // GetWindowRect gives screen coordinates, while the stored position is relative to the
      // parent's client area. With that area starting at (100, 50), a child at (110, 70) is stored
      // as (10, 20).
      if (FParent && FParent->FHandle) MapWindowPoints(HWND_DESKTOP, FParent->FHandle, reinterpret_cast<POINT*>(&r), 2);
      else if (GetParent(FHandle) && (GetWindowLongW(FHandle, GWL_STYLE) & WS_CHILD))
        MapWindowPoints(HWND_DESKTOP, GetParent(FHandle), reinterpret_cast<POINT*>(&r), 2);
      bool sized = (r.right - r.left) != FWidth || (r.bottom - r.top) != FHeight;
      FLeft = r.left;
      FTop = r.top;
      FWidth = r.right - r.left;
      FHeight = r.bottom - r.top;
      LRESULT res = DefaultHandler(msg, wp, lp);
      // SetBounds stores the new size before moving the window, so the comparison finds no
      // difference for its own changes. The missing SWP_NOSIZE flag reveals those.
      if (sized || !(reinterpret_cast<WINDOWPOS*>(lp)->flags & SWP_NOSIZE)) {
        Realign();
        Resize();
      }
      return res;
    }
    case WM_SETCURSOR:
      if (LOWORD(lp) == HTCLIENT && reinterpret_cast<HWND>(wp) == FHandle && FCursor == TCursor::crHandPoint) {
        ::SetCursor(LoadCursorW(nullptr, reinterpret_cast<LPCWSTR>(IDC_HAND)));
        return TRUE;
      }
      break;
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
      if (custom) {
        TMouseButton b = msg == WM_RBUTTONDOWN ? TMouseButton::mbRight
                         : msg == WM_MBUTTONDOWN ? TMouseButton::mbMiddle : TMouseButton::mbLeft;
        if (b == TMouseButton::mbLeft) {
          FMouseDownInside = true;
          // Capture brings the button's release here even when it happens outside the window.
          SetCapture(FHandle);
        }
        MouseDown(b, KeyState(wp), XOf(lp), YOf(lp));
        return 0;
      }
      break;
    case WM_LBUTTONUP:
    case WM_RBUTTONUP:
    case WM_MBUTTONUP:
      if (custom) {
        TMouseButton b = msg == WM_RBUTTONUP ? TMouseButton::mbRight
                         : msg == WM_MBUTTONUP ? TMouseButton::mbMiddle : TMouseButton::mbLeft;
        int x = XOf(lp), y = YOf(lp);
        if (b == TMouseButton::mbLeft) {
          // Saved first, because ReleaseCapture sends WM_CAPTURECHANGED, which clears the flag.
          bool wasDown = FMouseDownInside;
          FMouseDownInside = false;
          if (GetCapture() == FHandle) ReleaseCapture();
          MouseUp(b, KeyState(wp), x, y);
          // A click needs press and release on the control. FHandle is tested again because the
          // MouseUp handler may have destroyed the window.
          if (wasDown && x >= 0 && y >= 0 && x < FWidth && y < FHeight && FHandle) Click();
        } else {
          MouseUp(b, KeyState(wp), x, y);
        }
        return 0;
      }
      break;
    case WM_CAPTURECHANGED:
      FMouseDownInside = false;
      break;
    case WM_MOUSEMOVE:
      if (custom) MouseMove(KeyState(wp), XOf(lp), YOf(lp));
      break;
    case WM_COMMAND:
      // lParam is zero for menus and accelerators. Otherwise it is the control that sent the
      // notification, which Windows delivers to the parent; it is handed back to that child here.
      if (lp) {
        if (TControl* child = FromHandle(reinterpret_cast<HWND>(lp)); child && child != this)
          return child->ParentCommand(HIWORD(wp));
      }
      break;
    case WM_NOTIFY: {
      auto* nm = reinterpret_cast<NMHDR*>(lp);
      if (TControl* child = FromHandle(nm->hwndFrom); child && child != this) return child->ParentNotify(nm);
      break;
    }
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORBTN:
      if (TControl* child = FromHandle(reinterpret_cast<HWND>(lp)); child && child != this)
        if (HBRUSH b = child->ParentCtlColor(reinterpret_cast<HDC>(wp))) return reinterpret_cast<LRESULT>(b);
      break;
    default:
      break;
  }
  return DefaultHandler(msg, wp, lp);
}

void TControl::Paint(HDC dc) {
  RECT r{0, 0, FWidth, FHeight};
  if (FHandle) GetClientRect(FHandle, &r);
  if (SeeThrough()) PaintParentBackground(dc);
  else FillSolid(dc, r, FColor);
}

// Shifts the origin so that the parent paints in its own coordinates: for a child at (30, 10), the
// parent's point (30, 10) lands on the child's (0, 0). A parent that is see-through and uses the
// base Paint passes the request further up.
void TControl::PaintParentBackground(HDC dc) {
  if (!FParent) return;
  POINT old;
  OffsetViewportOrgEx(dc, -FLeft, -FTop, &old);
  FParent->Paint(dc);
  SetViewportOrgEx(dc, old.x, old.y, nullptr);
}

void TControl::Click() {
  if (OnClick) OnClick(this);
}

void TControl::MouseDown(TMouseButton b, TShiftState s, int x, int y) {
  if (OnMouseDown) OnMouseDown(this, b, s, x, y);
}

void TControl::MouseUp(TMouseButton b, TShiftState s, int x, int y) {
  if (OnMouseUp) OnMouseUp(this, b, s, x, y);
}

void TControl::MouseMove(TShiftState s, int x, int y) {
  if (OnMouseMove) OnMouseMove(this, s, x, y);
}

void TControl::SetBounds(int l, int t, int w, int h) {
  if (w < 0) w = 0;
  if (h < 0) h = 0;
  bool sized = w != FWidth || h != FHeight;
  bool moved = l != FLeft || t != FTop;
  // Stopping when nothing changes keeps layout passes from triggering one another without need.
  if (!sized && !moved) return;
  FLeft = l;
  FTop = t;
  FWidth = w;
  FHeight = h;
  if (FHandle) {
    ApplyBounds();  // WM_WINDOWPOSCHANGED realigns the children and calls Resize
  } else if (sized) {
    Realign();
    Resize();
  }
  // An aligned control cannot choose its place freely, so the parent lays out again. When the
  // parent itself is making this call, FRealigning turns that into nothing.
  if (FParent && FAlign != TAlign::alNone) FParent->Realign();
}

void TControl::ApplyBounds() {
  SetWindowPos(FHandle, nullptr, FLeft, FTop, FWidth, FHeight, SWP_NOZORDER | SWP_NOACTIVATE);
}

void TControl::SetAlign(TAlign a) {
  FAlign = a;
  if (FParent) FParent->Realign();
}

RECT TControl::ClientRectForChildren() {
  RECT r{0, 0, ClientWidth(), ClientHeight()};
  if (FHandle) GetClientRect(FHandle, &r);
  AdjustClientRect(r);
  return r;
}

// Each aligned control takes its strip from what earlier ones left, in the order top, bottom,
// left, right, client. In a 200 by 100 area with a top control 20 high and a left one 50 wide, the
// left one gets 50 by 80 and the client one 150 by 80 at (50, 20). Hidden controls take no room.
void TControl::Realign() {
  if (FRealigning) return;
  FRealigning = true;
  RECT r = ClientRectForChildren();
  auto place = [&](TAlign which) {
    for (TControl* c : std::vector<TControl*>(FControls)) {
      if (c->FAlign != which || !c->FVisible) continue;
      switch (which) {
        case TAlign::alTop:
          c->SetBounds(r.left, r.top, r.right - r.left, c->FHeight);
          // Read after SetBounds, so the strip matches the height the control ended up with.
          r.top += c->FHeight;
          break;
        case TAlign::alBottom:
          c->SetBounds(r.left, r.bottom - c->FHeight, r.right - r.left, c->FHeight);
          r.bottom -= c->FHeight;
          break;
        case TAlign::alLeft:
          c->SetBounds(r.left, r.top, c->FWidth, r.bottom - r.top);
          r.left += c->FWidth;
          break;
        case TAlign::alRight:
          c->SetBounds(r.right - c->FWidth, r.top, c->FWidth, r.bottom - r.top);
          r.right -= c->FWidth;
          break;
        case TAlign::alClient:
          // The rectangle is not reduced here, so several client-aligned controls lie on top of
          // each other.
          c->SetBounds(r.left, r.top, r.right - r.left, r.bottom - r.top);
          break;
        default:
          break;
      }
    }
  };
  place(TAlign::alTop);
  place(TAlign::alBottom);
  place(TAlign::alLeft);
  place(TAlign::alRight);
  place(TAlign::alClient);
  FRealigning = false;
}

// The end of FControls stands for the top, matching the order in which windows are created. The
// list also decides which of two equally aligned controls is placed first at the next Realign.
void TControl::BringToFront() {
  if (FParent) {
    auto& v = FParent->FControls;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    v.push_back(this);
  }
  if (FHandle) SetWindowPos(FHandle, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TControl::SendToBack() {
  if (FParent) {
    auto& v = FParent->FControls;
    v.erase(std::remove(v.begin(), v.end(), this), v.end());
    v.insert(v.begin(), this);
  }
  if (FHandle) SetWindowPos(FHandle, HWND_BOTTOM, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE);
}

void TControl::SetVisible(bool v) {
  if (v == FVisible) return;
  FVisible = v;
  // SW_SHOWNA shows the window without activating it. With FVisibleFlagOnly set, the flag and the
  // layout change but the window is left alone.
  if (FHandle && !FVisibleFlagOnly) ShowWindow(FHandle, v ? SW_SHOWNA : SW_HIDE);
  if (FParent) FParent->Realign();
}

void TControl::SetEnabled(bool v) {
  FEnabled = v;
  if (FHandle) EnableWindow(FHandle, v ? TRUE : FALSE);
}

void TControl::SetCaption(const std::string& v) {
  FCaption = v;
  if (FHandle) {
    SetWindowTextW(FHandle, Wide(v).c_str());
    Invalidate();
  }
}

void TControl::SetColor(TColor v) {
  FColor = v;
  ColorChanged();
}

void TControl::SetHint(const std::string& v) {
  FHint = v;
  UpdateHintTool();
}

void TControl::SetShowHint(bool v) {
  FShowHint = v;
  FShowHintSet = true;
}

// A control that was never given its own setting follows the nearest ancestor that has one;
// without any, hints are off.
bool TControl::EffectiveShowHint() const {
  if (FShowHintSet) return FShowHint;
  return FParent ? FParent->EffectiveShowHint() : false;
}

// Registers once per window. Without a handle or a form nothing is recorded, so a later call, such
// as the one in CreateWnd, can still succeed.
void TControl::UpdateHintTool() {
  if (!FHandle || FHintRegistered) return;
  if (TForm* f = ParentForm(); f && f != this) {
    f->RegisterHintTool(this);
    FHintRegistered = true;
  }
}

void TControl::Invalidate() {
  if (FHandle) InvalidateRect(FHandle, nullptr, FALSE);
}

void TControl::Repaint() {
  if (FHandle) {
    InvalidateRect(FHandle, nullptr, FALSE);
    // Paints before returning, whereas Invalidate leaves it to a later WM_PAINT.
    UpdateWindow(FHandle);
  }
}

}  // namespace lumadex::ui
