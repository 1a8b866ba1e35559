#pragma once
// Controls: every control here owns a window. Children are created when their parent's
// window is; properties set before that are kept and applied at creation.
#include <functional>
#include <string>
#include <vector>

#include "ui/Core.h"
#include "ui/Win.h"

namespace lumadex::ui {

enum class TAlign : std::uint8_t { alNone, alTop, alBottom, alLeft, alRight, alClient };
enum class TAlignment : std::uint8_t { taLeftJustify, taRightJustify, taCenter };
enum class TMouseButton : std::uint8_t { mbLeft, mbRight, mbMiddle };
enum class TCursor : std::uint8_t { crDefault, crHandPoint, crArrow };
using TShiftState = unsigned;  // MK_* bits of the mouse message
using TMouseEvent = std::function<void(TObject* Sender, TMouseButton Button, TShiftState Shift, int X, int Y)>;
using TMouseMoveEvent = std::function<void(TObject* Sender, TShiftState Shift, int X, int Y)>;

class TForm;

class TControl : public TComponent {
 public:
  explicit TControl(TComponent* AOwner);
  ~TControl() override;

  // The control that owns this one through its window (the parent window).
  TControl* Parent() const { return FParent; }
  void SetParent(TControl* p);
  const std::vector<TControl*>& Controls() const { return FControls; }
  // The form that this control lives on (the control itself when it is a form).
  TForm* ParentForm();

  HWND Handle();  // creates the window (and its parents' windows) when needed
  bool HandleAllocated() const { return FHandle != nullptr; }
  static TControl* FromHandle(HWND h);

  int Left() const { return FLeft; }
  int Top() const { return FTop; }
  int Width() const { return FWidth; }
  int Height() const { return FHeight; }
  void SetLeft(int v) { SetBounds(v, FTop, FWidth, FHeight); }
  void SetTop(int v) { SetBounds(FLeft, v, FWidth, FHeight); }
  void SetWidth(int v) { SetBounds(FLeft, FTop, v, FHeight); }
  void SetHeight(int v) { SetBounds(FLeft, FTop, FWidth, v); }
  virtual void SetBounds(int l, int t, int w, int h);
  virtual int ClientWidth() const { return FWidth; }
  virtual int ClientHeight() const { return FHeight; }

  TAlign Align() const { return FAlign; }
  void SetAlign(TAlign a);
  // Re-runs the alignment of the children (top, bottom, left, right, then client).
  void Realign();
  void BringToFront();
  void SendToBack();

  bool Visible() const { return FVisible; }
  virtual void SetVisible(bool v);
  void Show() { SetVisible(true); }
  void Hide() { SetVisible(false); }
  bool Enabled() const { return FEnabled; }
  void SetEnabled(bool v);

  const std::string& Caption() const { return FCaption; }
  virtual void SetCaption(const std::string& v);
  TColor Color() const { return FColor; }
  void SetColor(TColor v);
  TFont* Font() { return &FFont; }
  const TFont* Font() const { return &FFont; }

  const std::string& Hint() const { return FHint; }
  void SetHint(const std::string& v);
  void SetShowHint(bool v);
  bool EffectiveShowHint() const;

  TCursor Cursor() const { return FCursor; }
  void SetCursor(TCursor c) { FCursor = c; }

  TNotifyEvent OnClick;
  TMouseEvent OnMouseDown;
  TMouseEvent OnMouseUp;
  TMouseMoveEvent OnMouseMove;

  void Invalidate();
  void Repaint();  // invalidate and paint now

  // Paints the parent's own surface under this control into dc (for see-through
  // controls drawn over a gradient).
  void PaintParentBackground(HDC dc);

 protected:
  struct TCreateParams {
    const wchar_t* ClassName = nullptr;  // null: the layer's own custom-drawn class
    DWORD Style = WS_CHILD | WS_CLIPSIBLINGS | WS_CLIPCHILDREN;
    DWORD ExStyle = 0;
  };
  virtual void CreateParams(TCreateParams& p);
  virtual void CreateWnd();
  virtual void AfterCreateWnd() {}
  virtual HWND ParentWindowForCreate();

  // Message handling. DefaultHandler runs the window class's own procedure.
  virtual LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp);
  LRESULT DefaultHandler(UINT msg, WPARAM wp, LPARAM lp);

  // Custom-drawn controls paint their whole client area here.
  virtual void Paint(HDC dc);
  // Controls that paint their parent first and draw over it.
  virtual bool SeeThrough() const { return false; }
  bool FDoubleBuffered = true;
  bool FVisibleFlagOnly = false;  // SetVisible records the state without showing the window

  virtual void Resize() {}
  virtual void FontChanged() { Invalidate(); }
  virtual void ColorChanged() { Invalidate(); }
  virtual void Click();
  virtual void MouseDown(TMouseButton b, TShiftState s, int x, int y);
  virtual void MouseUp(TMouseButton b, TShiftState s, int x, int y);
  virtual void MouseMove(TShiftState s, int x, int y);
  // Notifications that native child windows send to their parent, routed to the child.
  virtual LRESULT ParentCommand(WORD code) { return 0; }
  virtual LRESULT ParentNotify(NMHDR* nm) { return 0; }
  virtual HBRUSH ParentCtlColor(HDC dc) { return nullptr; }

  void ApplyBounds();
  // Shrinks the area that aligned children share (bevels, borders, page frames).
  virtual void AdjustClientRect(RECT& r) {}
  RECT ClientRectForChildren();
  void UpdateHintTool();

  HWND FHandle = nullptr;
  WNDPROC FDefProc = nullptr;  // the class procedure of a subclassed native window

 private:
  friend LRESULT CALLBACK ControlWndProc(HWND, UINT, WPARAM, LPARAM);
  friend class TForm;
  void CreateChildHandles();
  LRESULT HandleMessage(UINT msg, WPARAM wp, LPARAM lp);

  TControl* FParent = nullptr;
  std::vector<TControl*> FControls;
  int FLeft = 0, FTop = 0, FWidth = 0, FHeight = 0;
  TAlign FAlign = TAlign::alNone;
  bool FVisible = true;
  bool FEnabled = true;
  bool FShowHint = false;
  bool FShowHintSet = false;
  bool FMouseDownInside = false;
  bool FRealigning = false;
  bool FHintRegistered = false;
  TCursor FCursor = TCursor::crDefault;
  std::string FCaption;
  std::string FHint;
  TColor FColor = clBtnFace;
  TFont FFont;
};

// A filled rectangle in a colour (resolving system colour codes).
void FillSolid(HDC dc, const RECT& r, TColor c);
// Draws GBK text with the font, transparent background.
void DrawTextGbk(HDC dc, const std::string& text, RECT r, UINT format, const TFont& font, TColor color);

}  // namespace lumadex::ui
