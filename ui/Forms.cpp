/*
 * Runs the top-level windows and the message loop. Run shows the main form and passes queued
 * messages through ProcessMessage, where the OnMessage hook and the key preview can consume them
 * before dispatch. Closing the main form calls Terminate, which posts the quit message, and Run
 * destroys that form once the loop has ended. Forms keep border, state and position in fields,
 * which are used when the window is created or shown, and style changes are pushed to a live
 * window at once.
 */
#include "ui/Forms.h"

#include <commctrl.h>
#include <ole2.h>

#include "ui/core/ApplicationTitle.h"

namespace lumadex::ui {

TApplication* Application = nullptr;
void DispatchTimer(unsigned id);

// ---------------------------------------------------------------- TForm

TForm::TForm(TComponent* AOwner) : TControl(AOwner) {
  FDoubleBuffered = false;
  TControl::SetVisible(false);  // forms appear when shown, not when their window is made
  SetBounds(0, 0, 400, 300);
}

TForm::~TForm() {
  // The creation handler's counterpart (OnDestroy) already ran: the application calls
  // DoDestroy before it deletes the form, while the whole object is still alive.
  // Owned components go while the form's window still exists: some of them (the
  // screen-saver component) undo changes they made to that window.
  DestroyComponents();
  if (FToolTip) DestroyWindow(FToolTip);
}

void TForm::FinishCreation() {
  // The loop walks a copy, so a Loaded that adds components to the form cannot invalidate the
  // iteration; those late additions get no Loaded call from here.
  for (TComponent* c : std::vector<TComponent*>(Components())) c->Loaded();
  Loaded();
  if (OnCreate) OnCreate(this);
}

void TForm::DoDestroy() {
  FDestroyed = true;
  if (OnDestroy) OnDestroy(this);
}

// Window creation, ApplyStyle and ClientSize all take their styles from here, so the size computed
// before the window exists matches the frame it is created with.
void TForm::StyleFor(DWORD& style, DWORD& ex) const {
  style = WS_CLIPCHILDREN | WS_CLIPSIBLINGS;
  ex = 0;
  switch (FBorderStyle) {
    case TBorderStyle::bsNone: style |= WS_POPUP; break;
    case TBorderStyle::bsSingle: style |= WS_CAPTION | WS_SYSMENU | WS_MINIMIZEBOX | WS_MAXIMIZEBOX | WS_BORDER; break;
    case TBorderStyle::bsSizeable: style |= WS_OVERLAPPEDWINDOW; break;
    case TBorderStyle::bsDialog:
      style |= WS_POPUP | WS_CAPTION | WS_SYSMENU | DS_MODALFRAME;
      ex |= WS_EX_DLGMODALFRAME;
      break;
  }
  if (FFormStyle == TFormStyle::fsStayOnTop) ex |= WS_EX_TOPMOST;
}

void TForm::CreateParams(TCreateParams& p) {
  StyleFor(p.Style, p.ExStyle);
}

HWND TForm::ParentWindowForCreate() {
  // Top-level forms are owned by the application window, which carries the taskbar button.
  return Application ? Application->Handle() : nullptr;
}

void TForm::ApplyStyle() {
  if (!FHandle) return;
  DWORD style, ex;
  StyleFor(style, ex);
  LONG_PTR old = GetWindowLongPtrW(FHandle, GWL_STYLE);
  // Keep the bits that the window manager owns (visible, minimised, maximised, child).
  style |= static_cast<DWORD>(old & (WS_VISIBLE | WS_MINIMIZE | WS_MAXIMIZE | WS_DISABLED));
  // A form living as a child window must stay one: WS_POPUP and WS_CHILD exclude each other, so
  // the popup bit that bsNone and bsDialog add is removed.
  if (old & WS_CHILD) style = (style & ~WS_POPUP) | WS_CHILD;
  SetWindowLongPtrW(FHandle, GWL_STYLE, static_cast<LONG_PTR>(style));
  LONG_PTR oldEx = GetWindowLongPtrW(FHandle, GWL_EXSTYLE);
  SetWindowLongPtrW(FHandle, GWL_EXSTYLE, static_cast<LONG_PTR>((oldEx & ~(WS_EX_DLGMODALFRAME)) | ex));
  // Changing the topmost state of a live window takes SetWindowPos, not just the style bit.
  // SWP_FRAMECHANGED makes Windows recalculate the frame, which it otherwise keeps cached after a
  // style change.
  SetWindowPos(FHandle, FFormStyle == TFormStyle::fsStayOnTop ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
               SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_FRAMECHANGED);
}

void TForm::SetBorderStyle(TBorderStyle v) {
  FBorderStyle = v;
  ApplyStyle();
}

void TForm::SetFormStyle(TFormStyle v) {
  FFormStyle = v;
  ApplyStyle();
}

TWindowState TForm::WindowState() const {
  // The live window wins, because the user can minimise or maximise it without FWindowState
  // changing. A hidden window that is neither reports the state requested for its next showing.
  if (FHandle) {
    if (IsIconic(FHandle)) return TWindowState::wsMinimized;
    if (IsZoomed(FHandle)) return TWindowState::wsMaximized;
    if (IsWindowVisible(FHandle)) return TWindowState::wsNormal;
  }
  return FWindowState;
}

void TForm::SetWindowState(TWindowState v) {
  FWindowState = v;
  // For a hidden form the state is only recorded; SetVisible turns it into the show command.
  if (FHandle && IsWindowVisible(FHandle)) {
    ShowWindow(FHandle, v == TWindowState::wsMaximized   ? SW_MAXIMIZE
                        : v == TWindowState::wsMinimized ? SW_MINIMIZE
                                                         : SW_RESTORE);
  }
}

SIZE TForm::ClientSize() const {
  if (FHandle) {
    RECT r;
    GetClientRect(FHandle, &r);
    return {r.right, r.bottom};
  }
  // No window yet: the frame that the window will get for the current styles.
  DWORD style, ex;
  StyleFor(style, ex);
  RECT r{0, 0, 0, 0};
  // Growing an empty rectangle yields the frame alone. If it becomes -8 to 8 horizontally, the
  // frame takes 16, and a form 400 wide has a client width of 384.
  AdjustWindowRectEx(&r, style, FALSE, ex);
  return {Width() - (r.right - r.left), Height() - (r.bottom - r.top)};
}

int TForm::ClientWidth() const { return ClientSize().cx; }
int TForm::ClientHeight() const { return ClientSize().cy; }

// The frame is the difference between outer and client width: with 400 and 384, asking for a
// client width of 500 sets the outer width to 516.
void TForm::SetClientWidth(int v) { SetWidth(Width() - ClientWidth() + v); }
void TForm::SetClientHeight(int v) { SetHeight(Height() - ClientHeight() + v); }

void TForm::ApplyPosition() {
  // Each SetPosition is applied once, at the next show, so hiding and showing again leaves the
  // form where the user moved it.
  if (!FPositionPending) return;
  FPositionPending = false;
  if (FPosition == TPosition::poScreenCenter) {
    int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
    // On a 1920 by 1080 screen, a 400 by 300 form lands at 760, 390.
    SetBounds((sw - Width()) / 2, (sh - Height()) / 2, Width(), Height());
  }
}

void TForm::SetVisible(bool v) {
  if (!v) {
    TControl::SetVisible(false);
    return;
  }
  bool wasVisible = Visible() && FHandle && IsWindowVisible(FHandle);
  // Handle creates the window if there is none yet, so positioning and the style test below work
  // on a real window.
  HWND h = Handle();
  ApplyPosition();
  if (!wasVisible) {
    int cmd = FWindowState == TWindowState::wsMaximized   ? SW_SHOWMAXIMIZED
              : FWindowState == TWindowState::wsMinimized ? SW_SHOWMINIMIZED
                                                          : SW_SHOWNORMAL;
    // A form hosted inside another window is shown without activation, and its window state is
    // ignored.
    if (GetWindowLongPtrW(h, GWL_STYLE) & WS_CHILD) cmd = SW_SHOWNA;
    FVisibleFlagOnly = true;  // show once, in the final state, not first at normal size
    TControl::SetVisible(true);
    FVisibleFlagOnly = false;
    ShowWindow(h, cmd);
    if (!FShownOnce) FShownOnce = true;
    // Runs after the window is on screen, and not when SetVisible(true) meets a form that is
    // already visible.
    if (OnShow) OnShow(this);
  }
}

bool TForm::CloseQuery() {
  bool can = true;
  if (OnCloseQuery) OnCloseQuery(this, can);
  return can;
}

void TForm::Close() {
  // Input still queued behind an accepted close must not ask the close query (and
  // with it the screen-saver password) a second time.
  if (Application && Application->MainForm() == this && Application->Ending()) return;
  if (!CloseQuery()) return;
  if (Application && Application->MainForm() == this) {
    // The form is not destroyed here: Terminate only posts the quit message, so the handler that
    // called Close still has a living object to return to.
    Application->Terminate();
  } else {
    // Other forms are only hidden; they keep their contents and can be shown again.
    Hide();
  }
}

void TForm::DoKeyPress(char& key) {
  if (OnKeyPress) OnKeyPress(this, key);
}

void TForm::Resize() {
  // Without a window the handler is not called, so OnResize can count on a live handle.
  if (FHandle && OnResize) OnResize(this);
}

void TForm::RegisterHintTool(TControl* c) {
  if (!FHandle || !c->HandleAllocated()) return;
  // One tooltip window serves all controls of the form and is made at the first registration.
  if (!FToolTip) {
    FToolTip = CreateWindowExW(WS_EX_TOPMOST, TOOLTIPS_CLASSW, nullptr, WS_POPUP | TTS_ALWAYSTIP | TTS_NOPREFIX,
                               CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, CW_USEDEFAULT, FHandle, nullptr,
                               Instance(), nullptr);
    SendMessageW(FToolTip, TTM_SETMAXTIPWIDTH, 0, 400);
  }
  TTTOOLINFOW ti{};
  ti.cbSize = sizeof ti;
  // TTF_IDISHWND makes uId a window handle, so the control's whole window is the tool;
  // TTF_SUBCLASS lets the tooltip watch that window's mouse messages by itself.
  ti.uFlags = TTF_IDISHWND | TTF_SUBCLASS;
  ti.hwnd = FHandle;
  ti.uId = reinterpret_cast<UINT_PTR>(c->Handle());
  // The text is requested through TTN_GETDISPINFOW each time it is needed, so a changed hint needs
  // no new registration.
  ti.lpszText = LPSTR_TEXTCALLBACKW;
  SendMessageW(FToolTip, TTM_ADDTOOLW, 0, reinterpret_cast<LPARAM>(&ti));
}

LRESULT TForm::WndProc(UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_CLOSE:
      Close();
      // Returning without the default handling matters: that would destroy the window even when
      // the close query refused.
      return 0;
    case WM_GETMINMAXINFO:
      if (FBorderStyle == TBorderStyle::bsNone) {
        // A borderless maximised form covers the whole monitor, taskbar included.
        auto* mm = reinterpret_cast<MINMAXINFO*>(lp);
        HMONITOR mon = MonitorFromWindow(FHandle, MONITOR_DEFAULTTONEAREST);
        MONITORINFO mi{};
        // GetMonitorInfoW needs the size filled in; if the call fails, the limits Windows supplied
        // stay in force.
        mi.cbSize = sizeof mi;
        if (GetMonitorInfoW(mon, &mi)) {
          mm->ptMaxPosition = {mi.rcMonitor.left - mi.rcWork.left, mi.rcMonitor.top - mi.rcWork.top};
          mm->ptMaxSize = {mi.rcMonitor.right - mi.rcMonitor.left, mi.rcMonitor.bottom - mi.rcMonitor.top};
        }
        return 0;
      }
      break;
    case WM_NOTIFY: {
      auto* nm = reinterpret_cast<NMHDR*>(lp);
      if (nm->hwndFrom == FToolTip && FToolTip && nm->code == TTN_GETDISPINFOW) {
        auto* di = reinterpret_cast<NMTTDISPINFOW*>(lp);
        TControl* c = FromHandle(reinterpret_cast<HWND>(nm->idFrom));
        // The tooltip reads the text through a pointer after this returns, so it lives in a
        // member, not a local. An empty text keeps the tip from appearing.
        FTipText = (c && c->EffectiveShowHint()) ? Wide(c->Hint()) : std::wstring();
        di->lpszText = FTipText.data();
        di->hinst = nullptr;
        return 0;
      }
      break;
    }
    default:
      break;
  }
  return TControl::WndProc(msg, wp, lp);
}

// ---------------------------------------------------------------- TApplication

static LRESULT CALLBACK AppWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  switch (msg) {
    case WM_ACTIVATE:
      // Clicking the taskbar button activates this window; pass it on to the main form.
      if (LOWORD(wp) != WA_INACTIVE && Application && Application->MainForm() &&
          Application->MainForm()->HandleAllocated() && IsWindowVisible(Application->MainForm()->Handle()))
        SetActiveWindow(Application->MainForm()->Handle());
      return 0;
    case WM_CLOSE:
      // Closing from the taskbar takes the main form's route, close query included, and the
      // application window itself stays.
      if (Application && Application->MainForm()) Application->MainForm()->Close();
      return 0;
    default:
      return DefWindowProcW(h, msg, wp, lp);
  }
}

static LRESULT CALLBACK UtilityWndProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  if (msg == WM_TIMER) {
    // Exceptions are stopped here because they must not unwind through the system code that calls
    // a window procedure.
    try {
      DispatchTimer(static_cast<unsigned>(wp));
    } catch (const std::exception& e) {
      if (Application) Application->HandleException(e);
    }
    return 0;
  }
  return DefWindowProcW(h, msg, wp, lp);
}

TApplication::TApplication() : TComponent(nullptr) {
  Application = this;
  INITCOMMONCONTROLSEX icc{sizeof icc, ICC_WIN95_CLASSES | ICC_TAB_CLASSES | ICC_UPDOWN_CLASS};
  InitCommonControlsEx(&icc);
  FTitle = ApplicationTitle(Narrow(ExePathW()));

  WNDCLASSEXW wc{};
  wc.cbSize = sizeof wc;
  wc.lpfnWndProc = AppWndProc;
  wc.hInstance = Instance();
  wc.hIcon = LoadIconW(nullptr, reinterpret_cast<LPCWSTR>(IDI_APPLICATION));
  wc.lpszClassName = L"LumadexApplication";
  RegisterClassExW(&wc);
  int sw = GetSystemMetrics(SM_CXSCREEN), sh = GetSystemMetrics(SM_CYSCREEN);
  // The window has no size and serves as owner of the forms. Its caption is the title, which
  // therefore has to be worked out first.
  FHandle = CreateWindowExW(0, wc.lpszClassName, Wide(FTitle).c_str(),
                            WS_POPUP | WS_CAPTION | WS_CLIPSIBLINGS | WS_SYSMENU | WS_MINIMIZEBOX, sw / 2, sh / 2, 0,
                            0, nullptr, nullptr, Instance(), nullptr);

  WNDCLASSEXW uc{};
  uc.cbSize = sizeof uc;
  uc.lpfnWndProc = UtilityWndProc;
  uc.hInstance = Instance();
  uc.lpszClassName = L"LumadexUtility";
  RegisterClassExW(&uc);
  // A message-only window is never visible and receives no broadcasts.
  FUtility = CreateWindowExW(0, uc.lpszClassName, L"", 0, 0, 0, 0, 0, HWND_MESSAGE, nullptr, Instance(), nullptr);
}

TApplication::~TApplication() {
  // Remaining forms must go while the application window, COM and the global pointer still exist;
  // the base destructor would free them only after all three are gone.
  DestroyComponents();
  if (FUtility) DestroyWindow(FUtility);
  if (FHandle) DestroyWindow(FHandle);
  if (FComInitialized) OleUninitialize();
  Application = nullptr;
}

void TApplication::Initialize() {
  // S_FALSE, meaning COM was already initialised on this thread, also counts as success and also
  // needs its matching OleUninitialize.
  FComInitialized = SUCCEEDED(OleInitialize(nullptr));
}

HWND TApplication::UtilityWindow() { return FUtility; }

void TApplication::Terminate() {
  // WM_QUIT comes out only after the other posted messages, so FEnding is set now and FTerminated
  // follows when the quit message is retrieved.
  FEnding = true;
  PostQuitMessage(0);
}

void TApplication::HandleException(const std::exception& e) {
  HWND owner = GetActiveWindow();
  MessageBoxW(owner, Wide(e.what()).c_str(), Wide(FTitle).c_str(), MB_OK | MB_ICONERROR);
}

bool TApplication::ProcessMessage(MSG& msg) {
  // Run recognises the quit message itself, so this branch serves ProcessMessages.
  if (msg.message == WM_QUIT) {
    FTerminated = true;
    return true;
  }
  bool handled = false;
  try {
    if (OnMessage) OnMessage(msg, handled);
    if (!handled && msg.message == WM_CHAR) {
      // Key preview: the form sees character keys typed into any of its controls first.
      TControl* target = TControl::FromHandle(msg.hwnd);
      TForm* form = target ? target->ParentForm() : nullptr;
      if (form && (form->KeyPreview || target == form)) {
        std::string k = Narrow(std::wstring(1, static_cast<wchar_t>(msg.wParam)));
        char key = k.empty() ? '?' : k[0];
        form->DoKeyPress(key);
        // The handler works on a copy of the character: setting it to 0 swallows the message,
        // while another value leaves the message as it was.
        if (key == 0) handled = true;
      }
    }
  } catch (const std::exception& e) {
    // If the hook threw before setting handled, the message is still dispatched below.
    HandleException(e);
  }
  if (!handled) {
    // Key presses become WM_CHAR messages here, which return through the queue and reach the
    // preview above.
    TranslateMessage(&msg);
    DispatchMessageW(&msg);
  }
  return true;
}

void TApplication::ProcessMessages() {
  MSG msg;
  while (PeekMessageW(&msg, nullptr, 0, 0, PM_REMOVE)) {
    ProcessMessage(msg);
    if (FTerminated) {
      // This loop took the quit message off the queue, so it is posted again for the outer loop
      // that still has to end.
      PostQuitMessage(0);
      break;
    }
  }
}

void TApplication::Run() {
  if (FMainForm) {
    try {
      FMainForm->Show();
    } catch (const std::exception& e) {
      HandleException(e);
    }
  }
  MSG msg;
  while (!FTerminated) {
    BOOL r = GetMessageW(&msg, nullptr, 0, 0);
    // On an error msg holds no valid message, so the loop ends instead of dispatching it.
    if (r == -1) break;
    if (r == 0) {
      FTerminated = true;
      break;
    }
    ProcessMessage(msg);
  }
  if (FMainForm) {
    TForm* f = FMainForm;
    f->DoDestroy();
    // The destructor also removes the form from the application's component list, so it is not
    // deleted a second time later.
    delete f;
    FMainForm = nullptr;
  }
}

}  // namespace lumadex::ui
