/*
 * Runs the mode picked from the command line on the form that owns the component, and supplies the
 * Win32 services behind the password check. Loaded settles the configuration panel and then lets
 * SelectMode start one procedure, which raises a "before" event, works on the form if its option
 * is on, and raises its "active" event. Run mode also replaces the owner's window procedure; the
 * component is found again through a window property, so both must be taken off before the
 * component dies. The destructor does that and reverses the cursor, system-key and dialog changes.
 */
#include "saver/ScreenSaver.h"

#include "base/Text.h"
#include "ui/Timer.h"

namespace lumadex::saver {

// Setting, reading and removing the property must use this same name, as it is the link from the
// window back to the component.
static const wchar_t kHookProp[] = L"LumadexScreenSaverHook";
static const wchar_t kDisplayProperties[] = L"Display Properties";
constexpr UINT kScreenSaverRunning = 97;  // SPI_SETSCREENSAVERRUNNING

// An owner that is not a form leaves FOwnerForm null; the mode procedures then skip their work on
// the form but still raise their events.
TScreenSaver::TScreenSaver(ui::TComponent* AOwner)
    : ui::TComponent(AOwner), FOwnerForm(dynamic_cast<ui::TForm*>(AOwner)),
      FPasswordSystem(MakeWin32PasswordSystem()) {}

TScreenSaver::~TScreenSaver() {
  // Loaded starts no mode at design time, so there is nothing to undo.
  if (Designing()) return;
  // The window can outlive the component, so its procedure must stop pointing here first.
  UnhookOwnerWindow();
  // With the panel style, ActivateConfigBox leaves the dialog disabled for as long as the panel is
  // in use; this is where it gets its input back.
  if (Switch() == 'C') {
    if (HWND dp = FindWindowW(nullptr, kDisplayProperties)) EnableWindow(dp, TRUE);
  }
  if (SystemKeysDisabled) {
    UINT old = 0;
    SystemParametersInfoW(kScreenSaverRunning, 0, &old, 0);
  }
  // ShowCursor keeps a counter, and the cursor is visible while it is 0 or more. This call pairs
  // with the hide in ActivateMainSaver.
  if (FAutoMouseHide) ::ShowCursor(TRUE);
}

// Splits the command line afresh on each call. Element 0 is the program, so the switch is element
// 1 and a window handle element 2.
std::vector<std::string> TScreenSaver::Args() const {
  return SplitCommandLine(ui::Narrow(GetCommandLineW()));
}

void TScreenSaver::SetAutoMouseHide(bool v) {
  // Setting the same value again must not call ShowCursor, because every call moves its counter by
  // one.
  if (v == FAutoMouseHide) return;
  FAutoMouseHide = v;
  ::ShowCursor(v ? FALSE : TRUE);
}

void TScreenSaver::Loaded() {
  ui::TComponent::Loaded();
  // The configuration panel must be a panel that the owner form owns.
  int count = 0;
  // Only pointers are compared, so a panel the form does not own is dropped without being touched.
  if (FOwnerForm && ConfigurationBoxPanel) {
    for (ui::TComponent* c : FOwnerForm->Components())
      if (dynamic_cast<ui::TPanel*>(c) && c == ConfigurationBoxPanel) ++count;
  }
  // No panel, or one owned elsewhere, falls back to the message box, so the panel style never runs
  // without its panel.
  if (count == 0) {
    ConfigurationBoxStyle = TConfigBoxStyle::cbsMessageDlg;
    ConfigurationBoxPanel = nullptr;
  } else if (AutoPanelHide) {
    ConfigurationBoxPanel->Hide();
  }
  // Comes last because ActivateConfigBox reads the style and panel settled above.
  if (!Designing() && AutoEnable) SelectMode();
}

void TScreenSaver::SelectMode() {
  ModeSelection sel = SelectModeFor(Args());
  // Set before the procedure runs, so event handlers already see the mode.
  mode = sel.mode;
  switch (sel.procedure) {
    case ModeProcedure::Preview: ActivatePreview(); break;
    case ModeProcedure::MainSaver: ActivateMainSaver(); break;
    case ModeProcedure::PasswordSet: ActivatePasswordSet(); break;
    case ModeProcedure::ConfigBox: ActivateConfigBox(); break;
  }
}

// Finds the window by its title, so it depends on the application's title being that of the window
// to hide.
void TScreenSaver::HideApplicationWindow() {
  if (!ui::Application) return;
  if (HWND h = FindWindowW(nullptr, ui::Wide(ui::Application->Title()).c_str())) ShowWindow(h, SW_HIDE);
}

// ---------------------------------------------------------------- run mode

void TScreenSaver::ActivateMainSaver() {
  // Raised before the options are read, so a handler can still change them. Turning
  // MainScreenSaver off skips the form changes, but the owner window is hooked all the same.
  Raise(OnBeforeMainSaverActive);
  if (MainScreenSaver && FOwnerForm) {
    HideApplicationWindow();
    if (SystemKeysDisabled) {
      UINT old = 0;
      SystemParametersInfoW(kScreenSaverRunning, 1, &old, 0);
    }
    if (FAutoMouseHide) ::ShowCursor(FALSE);
    if (AutoMaximize) FOwnerForm->SetWindowState(ui::TWindowState::wsMaximized);
    if (AutoBorderLess) FOwnerForm->SetBorderStyle(ui::TBorderStyle::bsNone);
    if (AutoOnTop) FOwnerForm->SetFormStyle(ui::TFormStyle::fsStayOnTop);
  }
  // The handle is taken after the form's state, border and style are set, so the hook goes on the
  // window those steps leave behind.
  HookOwnerWindow();
  Raise(OnMainSaverActive);
}

void TScreenSaver::HookOwnerWindow() {
  if (!FOwnerForm) return;
  HWND h = FOwnerForm->Handle();
  // The saved procedure and the property must be in place before the switch below: OwnerWindowProc
  // needs both from its first message and otherwise falls back to default handling.
  FSavedWndProc = reinterpret_cast<WNDPROC>(GetWindowLongPtrW(h, GWLP_WNDPROC));
  SetPropW(h, kHookProp, this);
  FWndProcThunk = true;
  FHookedWindow = h;
  SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(&OwnerWindowProc));
}

void TScreenSaver::UnhookOwnerWindow() {
  // IsWindow guards against a handle whose window is already gone. The fields are cleared at the
  // end, so a second call does nothing.
  if (FOwnerForm && FSavedWndProc && FHookedWindow && IsWindow(FHookedWindow))
    SetWindowLongPtrW(FHookedWindow, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(FSavedWndProc));
  if (FWndProcThunk && FHookedWindow && IsWindow(FHookedWindow)) RemovePropW(FHookedWindow, kHookProp);
  FWndProcThunk = false;
  FSavedWndProc = nullptr;
  FHookedWindow = nullptr;
}

LRESULT CALLBACK TScreenSaver::OwnerWindowProc(HWND h, UINT msg, WPARAM wp, LPARAM lp) {
  // A static callback receives no object, so the component comes from the window's property.
  auto* self = static_cast<TScreenSaver*>(GetPropW(h, kHookProp));
  if (!self || !self->FSavedWndProc) return DefWindowProcW(h, msg, wp, lp);
  // Keeps the system from starting another screen saver over this one. The whole word
  // is compared: SC_SCREENSAVE with other low bits is passed on.
  if (msg == WM_SYSCOMMAND && wp == SC_SCREENSAVE) return 0;
  // Copied because the branch below clears the field while the final call still needs the
  // procedure.
  WNDPROC saved = self->FSavedWndProc;
  // WM_NCDESTROY is the last message a window gets. Detaching here leaves the destructor no stale
  // handle to work on; the message itself still reaches the saved procedure.
  if (msg == WM_NCDESTROY) {
    RemovePropW(h, kHookProp);
    SetWindowLongPtrW(h, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(saved));
    self->FSavedWndProc = nullptr;
    self->FWndProcThunk = false;
    self->FHookedWindow = nullptr;
  }
  return CallWindowProcW(saved, h, msg, wp, lp);
}

// ---------------------------------------------------------------- preview

void TScreenSaver::ActivatePreview() {
  Raise(OnBeforePreviewActive);
  if (PreviewWindow && FOwnerForm && ui::Application) {
    HideApplicationWindow();
    // The tool-window style keeps the application window off the taskbar. The assignment replaces
    // the extended style as a whole.
    SetWindowLongPtrW(ui::Application->Handle(), GWL_EXSTYLE, WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
    HWND form = FOwnerForm->Handle();
    auto args = Args();
    HWND parent = reinterpret_cast<HWND>(static_cast<LONG_PTR>(ParamAsInt(args, 2, 0)));
    // The second read uses -1 to tell a missing or unreadable handle from 0. With "/p 1234" the
    // parent is 1234; with "/p abc" the result is -1, and the form is neither embedded nor
    // watched.
    if (ParamAsInt(args, 2, -1) != -1) {
      // A number that names no window leaves nothing to draw into: the watchdog below
      // ends the preview, as it does when the parent goes away later.
      if (IsWindow(parent)) {
        // WS_CHILD places the form inside the parent, and WS_DISABLED keeps mouse and keyboard
        // input away from it.
        LONG_PTR style = GetWindowLongPtrW(parent, GWL_STYLE) | WS_CHILD | WS_DISABLED;
        SetWindowLongPtrW(form, GWL_STYLE, style);
        SetWindowLongPtrW(form, GWL_EXSTYLE, GetWindowLongPtrW(parent, GWL_EXSTYLE));
        ::SetParent(form, parent);
        FOwnerForm->SetPosition(ui::TPosition::poDesigned);
        if (AutoMaximize)
          FOwnerForm->SetBounds(FOwnerForm->Left(), FOwnerForm->Top(), GetSystemMetrics(SM_CXSCREEN),
                                GetSystemMetrics(SM_CYSCREEN));
        RECT r;
        GetWindowRect(parent, &r);
        // The rectangle is in screen coordinates, so only its size is used, while 0, 0 is the
        // parent's own corner. A parent spanning 300,200 to 452,312 gives a form of 152 by 112.
        SetWindowPos(form, HWND_TOP, 0, 0, r.right - r.left, r.bottom - r.top,
                     SWP_NOZORDER | SWP_NOACTIVATE | SWP_SHOWWINDOW);
      }
      WatchPreviewParent(parent);
    }
  }
  Raise(OnPreviewActive);
}

void TScreenSaver::WatchPreviewParent(HWND parent) {
  // The preview window belongs to the Display Properties dialog; when it closes or
  // switches to another saver the window goes, and the preview must end with it.
  FPreviewWatch = new ui::TTimer(this);
  FPreviewWatch->SetInterval(250);
  FPreviewWatch->OnTimer = [this, parent](ui::TObject*) {
    if (!IsWindow(parent) && ui::Application) {
      // Stopped first, so that later ticks do not ask for termination again.
      FPreviewWatch->SetEnabled(false);
      ui::Application->Terminate();
    }
  };
}

// ---------------------------------------------------------------- password change

void TScreenSaver::ActivatePasswordSet() {
  Raise(OnBeforePasswordSet);
  if (PasswordSetting && FOwnerForm && ui::Application) {
    HideApplicationWindow();
    FOwnerForm->SetWindowState(ui::TWindowState::wsMinimized);
    SetWindowLongPtrW(ui::Application->Handle(), GWL_EXSTYLE, WS_EX_TOOLWINDOW | WS_EX_TOPMOST);
    auto args = Args();
    for (auto& a : args) a = base::UpperAscii(a);
    // A missing or unreadable handle becomes 0, which means no parent window.
    auto parent = static_cast<std::uintptr_t>(static_cast<LONG_PTR>(ParamAsInt(args, 2, 0)));
    RunPasswordChange(*FPasswordSystem, parent);
  }
  Raise(OnPasswordSet);
  // Nothing is left to show in this mode, so the program ends once the event handlers have run.
  if (PasswordSetting && ui::Application) ui::Application->Terminate();
}

bool TScreenSaver::VerifyPassword() {
  return saver::VerifyPassword(*FPasswordSystem, Switch(), FAutoMouseHide);
}

// ---------------------------------------------------------------- configuration box

void TScreenSaver::ActivateConfigBox() {
  Raise(OnBeforeConfigBoxActive);
  // Configuration is also the mode for a start without a switch. The letter is then 0 and the
  // Display Properties dialog is left alone.
  const char letter = Switch();
  if (ConfigurationBox && FOwnerForm) {
    if (ConfigurationBoxStyle == TConfigBoxStyle::cbsPanel && ConfigurationBoxPanel) {
      for (ui::TComponent* c : FOwnerForm->Components()) {
        auto* p = dynamic_cast<ui::TPanel*>(c);
        // Compared by name and not by pointer, so a panel with the same name would stay visible.
        if (p && p->Name != ConfigurationBoxPanel->Name) p->Hide();
      }
      ConfigurationBoxPanel->Show();
      ConfigurationBoxPanel->SetBounds(0, 0, ConfigurationBoxPanel->Width(), ConfigurationBoxPanel->Height());
      ConfigurationBoxPanel->BringToFront();
      FOwnerForm->SetWindowState(ui::TWindowState::wsNormal);
      FOwnerForm->SetBorderStyle(ui::TBorderStyle::bsDialog);
      // The panel sits at 0, 0 and the client area takes its size, so it fills the form; centring
      // follows once the size is known.
      FOwnerForm->SetClientWidth(ConfigurationBoxPanel->Width());
      FOwnerForm->SetClientHeight(ConfigurationBoxPanel->Height());
      FOwnerForm->SetPosition(ui::TPosition::poScreenCenter);
      if (letter == 'C') {
        EnableWindow(FindWindowW(nullptr, kDisplayProperties), FALSE);
        SetForegroundWindow(FindWindowW(nullptr, kDisplayProperties));
      }
    } else {
      if (letter == 'C') EnableWindow(FindWindowW(nullptr, kDisplayProperties), FALSE);
      if (FOwnerForm->WindowState() != ui::TWindowState::wsNormal)
        FOwnerForm->SetWindowState(ui::TWindowState::wsNormal);
      // Moves the form past the left edge while the message is up: a width of 640 gives a left of
      // -740.
      FOwnerForm->SetLeft(-FOwnerForm->Width() - 100);
      // Blocks until the user closes the box, so the dialog is enabled again and the program ended
      // only after that.
      MessageBoxW(nullptr, ui::Wide(ConfigurationBoxMessage).c_str(), L"Information", MB_OK | MB_ICONINFORMATION);
      Raise(OnConfigBoxActive);
      if (letter == 'C') {
        EnableWindow(FindWindowW(nullptr, kDisplayProperties), TRUE);
        SetForegroundWindow(FindWindowW(nullptr, kDisplayProperties));
      }
      if (ui::Application) ui::Application->Terminate();
    }
  }
  Raise(OnConfigBoxActive);
}

// ---------------------------------------------------------------- the real services

namespace {

// Holds at most one open registry key. VerifyPassword opens it, reads from it and closes it; the
// destructor closes one left open.
class Win32PasswordSystem : public IPasswordSystem {
 public:
  ~Win32PasswordSystem() override { CloseKey(); }
  std::uintptr_t ForegroundWindow() override { return reinterpret_cast<std::uintptr_t>(GetForegroundWindow()); }
  void ShowCursor(bool show) override { ::ShowCursor(show ? TRUE : FALSE); }
  bool OpenDesktopKey() override {
    // Releases a key from an earlier call, whose handle would otherwise be overwritten and lost.
    CloseKey();
    return RegOpenKeyExW(HKEY_CURRENT_USER, L"Control Panel\\Desktop", 0, KEY_READ, &FKey) == ERROR_SUCCESS;
  }
  bool ValueExists(const std::string& name) override {
    // With no buffers passed, the query reports only whether the value exists, whatever its type.
    return FKey && RegQueryValueExW(FKey, ui::Wide(name).c_str(), nullptr, nullptr, nullptr, nullptr) == ERROR_SUCCESS;
  }
  std::optional<std::uint32_t> ReadInteger(const std::string& name) override {
    DWORD type = 0, value = 0, size = sizeof value;
    if (!FKey || RegQueryValueExW(FKey, ui::Wide(name).c_str(), nullptr, &type, reinterpret_cast<BYTE*>(&value),
                                  &size) != ERROR_SUCCESS)
      return std::nullopt;
    // A longer value already fails the query, as the buffer holds four bytes. This check rejects
    // shorter values and four-byte values of another type.
    if (type != REG_DWORD || size != sizeof value) return std::nullopt;
    return value;
  }
  void CloseKey() override {
    if (FKey) RegCloseKey(FKey);
    FKey = nullptr;
  }
  std::string SystemDirectory() override {
    char buf[260];
    UINT n = GetSystemDirectoryA(buf, sizeof buf);
    // On success the length excludes the terminator; when the buffer is too small it is the size
    // needed. Hence 0 and anything from 260 up count as failure.
    if (n == 0 || n >= sizeof buf) return {};
    return std::string(buf, n);
  }
  void* LoadModule(const std::string& path) override { return LoadLibraryA(path.c_str()); }
  void* FindProc(void* module, const char* name) override {
    return reinterpret_cast<void*>(::GetProcAddress(static_cast<HMODULE>(module), name));
  }
  void ReleaseModule(void* module) override { ::FreeLibrary(static_cast<HMODULE>(module)); }
  std::uint32_t CallVerify(void* proc, std::uintptr_t hwnd) override {
    using Fn = BOOL(WINAPI*)(HWND);
    // The function type must match the library's signature and calling convention, since the
    // pointer carries neither. All 32 bits are returned, and VerifyPassword tests the low byte.
    return static_cast<std::uint32_t>(reinterpret_cast<Fn>(proc)(reinterpret_cast<HWND>(hwnd)));
  }
  void CallChangePassword(void* proc, const char* provider, std::uintptr_t parent) override {
    using Fn = DWORD(WINAPI*)(LPCSTR, HWND, DWORD, LPVOID);
    reinterpret_cast<Fn>(proc)(provider, reinterpret_cast<HWND>(parent), 0, nullptr);
  }

 private:
  // Null while no key is open; the reading methods then report a missing value.
  HKEY FKey = nullptr;
};

}  // namespace

std::unique_ptr<IPasswordSystem> MakeWin32PasswordSystem() { return std::make_unique<Win32PasswordSystem>(); }

}  // namespace lumadex::saver
