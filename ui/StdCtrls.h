#pragma once
// The standard controls the saver's form uses: panels, labels, check boxes, flat speed
// buttons, a spin edit, a page control with pages, and a picture control.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "ui/Controls.h"
#include "ui/Timer.h"

namespace lumadex::ui {

enum class TBevelCut : std::uint8_t { bvNone, bvLowered, bvRaised };

// The generic panel base: bevels, border, caption. Not the standard panel class.
class TCustomPanel : public TControl {
 public:
  explicit TCustomPanel(TComponent* AOwner);
  TBevelCut BevelInner() const { return FBevelInner; }
  void SetBevelInner(TBevelCut v) { FBevelInner = v; Realign(); Invalidate(); }
  TBevelCut BevelOuter() const { return FBevelOuter; }
  void SetBevelOuter(TBevelCut v) { FBevelOuter = v; Realign(); Invalidate(); }
  int BevelWidth() const { return FBevelWidth; }
  void SetBevelWidth(int v) { FBevelWidth = v; Realign(); Invalidate(); }
  int BorderWidth() const { return FBorderWidth; }
  void SetBorderWidth(int v) { FBorderWidth = v; Realign(); Invalidate(); }
  TAlignment Alignment() const { return FAlignment; }
  // Virtual: panels that place their own text (the credits panel) follow it too.
  virtual void SetAlignment(TAlignment v) { FAlignment = v; Invalidate(); }

 protected:
  void Paint(HDC dc) override;
  void AdjustClientRect(RECT& r) override;
  void CreateParams(TCreateParams& p) override;

 private:
  TBevelCut FBevelInner = TBevelCut::bvNone;
  TBevelCut FBevelOuter = TBevelCut::bvRaised;
  int FBevelWidth = 1;
  int FBorderWidth = 0;
  TAlignment FAlignment = TAlignment::taCenter;
};

// The standard panel class (the configuration box hides every panel of this class).
class TPanel : public TCustomPanel {
 public:
  explicit TPanel(TComponent* AOwner) : TCustomPanel(AOwner) {}
};

// Text drawn over whatever lies beneath it.
class TLabel : public TControl {
 public:
  explicit TLabel(TComponent* AOwner);
  void SetCaption(const std::string& v) override;
  bool Transparent = true;

 protected:
  void Paint(HDC dc) override;
  bool SeeThrough() const override { return Transparent; }
  void FontChanged() override;

 private:
  void AutoSize();
};

class TCheckBox : public TControl {
 public:
  explicit TCheckBox(TComponent* AOwner);
  bool Checked() const { return FChecked; }
  // A change of state, by the user or by code, raises OnClick.
  void SetChecked(bool v);

 protected:
  void Paint(HDC dc) override;
  void Click() override;
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  bool FChecked = false;
};

// A flat button that takes no keyboard focus.
class TSpeedButton : public TControl {
 public:
  explicit TSpeedButton(TComponent* AOwner);
  bool Flat = true;

 protected:
  void Paint(HDC dc) override;
  void MouseDown(TMouseButton b, TShiftState s, int x, int y) override;
  void MouseUp(TMouseButton b, TShiftState s, int x, int y) override;
  void MouseMove(TShiftState s, int x, int y) override;
  bool SeeThrough() const override { return Flat; }
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;

 private:
  bool FHot = false;
  bool FDown = false;
};

// A number field with up and down buttons.
class TSpinEdit : public TControl {
 public:
  explicit TSpinEdit(TComponent* AOwner);
  int MinValue = 0;
  int MaxValue = 100;
  int MaxLength = 0;
  std::string Text() const;
  void SetText(const std::string& t);
  // The rules of ui/core/SpinEdit.h: the text as an integer, or MinValue when it is not
  // one (no clamping on reading); assigning clamps to MinValue..MaxValue (when
  // MaxValue > MinValue); leaving the field clamps an out-of-range number only.
  int Value() const;
  void SetValue(int v);

 protected:
  void AfterCreateWnd() override;
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;
  void Resize() override;
  void Paint(HDC dc) override;

 private:
  HWND FEdit = nullptr;
  HWND FUpDown = nullptr;
  std::string FText = "0";
};

class TPageControl;

class TTabSheet : public TControl {
 public:
  explicit TTabSheet(TComponent* AOwner);
  void SetPageControl(TPageControl* pc);
  TPageControl* PageControl() const { return FPageControl; }
  void SetCaption(const std::string& v) override;

 private:
  TPageControl* FPageControl = nullptr;
};

class TPageControl : public TControl {
 public:
  explicit TPageControl(TComponent* AOwner);
  TNotifyEvent OnChange;  // the user chose another page
  int PageCount() const { return static_cast<int>(FPages.size()); }
  TTabSheet* Pages(int i) const { return FPages[static_cast<size_t>(i)]; }
  TTabSheet* ActivePage() const { return FActive; }
  int ActivePageIndex() const;
  void SetActivePage(TTabSheet* p);
  void SetActivePageIndex(int i);

 protected:
  void CreateParams(TCreateParams& p) override;
  void AfterCreateWnd() override;
  void AdjustClientRect(RECT& r) override;
  LRESULT ParentNotify(NMHDR* nm) override;

 private:
  friend class TTabSheet;
  void AddPage(TTabSheet* p);
  void UpdateTabs();
  std::vector<TTabSheet*> FPages;
  TTabSheet* FActive = nullptr;
};

// A decoded picture: full-canvas frames in premultiplied 32-bit BGRA, with the delay
// of each frame for animated pictures.
struct TPicture {
  int Width = 0;
  int Height = 0;
  std::vector<std::vector<std::uint32_t>> Frames;
  std::vector<int> DelaysMs;
  int LoopCount = 0;  // 0: forever
  bool Empty() const { return Frames.empty() || Width <= 0 || Height <= 0; }
};

// Shows a picture, sized to it; several frames animate on a GUI-thread timer.
class TImage : public TControl {
 public:
  explicit TImage(TComponent* AOwner);
  bool AutoSize = true;
  const TPicture& Picture() const { return FPicture; }
  void SetPicture(TPicture p);
  int CurrentFrame() const { return FFrame; }

 protected:
  void Paint(HDC dc) override;
  bool SeeThrough() const override { return true; }

 private:
  void NextFrame();
  TPicture FPicture;
  TTimer* FTimer = nullptr;
  int FFrame = 0;
  int FLoopsDone = 0;
};

}  // namespace lumadex::ui
