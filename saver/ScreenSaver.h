#pragma once
// TScreenSaver turns the form that owns it into a Windows screen saver: it reads the
// command line when the form has been loaded, fixes `mode` and runs one mode procedure
// (run, preview, configuration box, password change) on the owner form.
#include <memory>
#include <string>
#include <vector>

#include "saver/CommandLine.h"
#include "saver/Password.h"
#include "ui/Forms.h"
#include "ui/StdCtrls.h"

namespace lumadex::saver {

class TScreenSaver : public ui::TComponent {
 public:
  explicit TScreenSaver(ui::TComponent* AOwner);
  ~TScreenSaver() override;

  void Loaded() override;

  scrmode mode = scrmode::mPreview;
  bool AutoEnable = true;
  bool AutoMaximize = true;
  bool AutoBorderLess = true;
  bool AutoOnTop = true;
  bool PreviewWindow = true;
  bool MainScreenSaver = true;
  bool ConfigurationBox = true;
  TConfigBoxStyle ConfigurationBoxStyle = TConfigBoxStyle::cbsMessageDlg;
  ui::TPanel* ConfigurationBoxPanel = nullptr;
  std::string ConfigurationBoxMessage = "Hello from Lumadex!";
  bool SystemKeysDisabled = true;
  bool PasswordSetting = true;
  bool AutoPanelHide = true;
  bool AutoMouseHide() const { return FAutoMouseHide; }
  // Shows or hides the cursor at once when the value changes.
  void SetAutoMouseHide(bool v);

  ui::TNotifyEvent OnPreviewActive, OnMainSaverActive, OnConfigBoxActive, OnPasswordSet;
  ui::TNotifyEvent OnBeforePreviewActive, OnBeforeMainSaverActive, OnBeforeConfigBoxActive, OnBeforePasswordSet;

  // True when the saver may close (the owner's close query asks it).
  bool VerifyPassword();

  // The system services behind the password check; tests may replace them.
  void SetPasswordSystem(std::unique_ptr<IPasswordSystem> sys) { FPasswordSystem = std::move(sys); }

 private:
  void SelectMode();
  void ActivatePreview();
  void ActivateMainSaver();
  void ActivatePasswordSet();
  void ActivateConfigBox();
  void HookOwnerWindow();
  void UnhookOwnerWindow();
  static LRESULT CALLBACK OwnerWindowProc(HWND h, UINT msg, WPARAM wp, LPARAM lp);
  void HideApplicationWindow();
  void WatchPreviewParent(HWND parent);
  std::vector<std::string> Args() const;
  char Switch() const { return SwitchLetter(Args()); }
  void Raise(const ui::TNotifyEvent& e) {
    if (e) e(this);
  }

  ui::TForm* FOwnerForm = nullptr;
  bool FAutoMouseHide = true;
  WNDPROC FSavedWndProc = nullptr;
  HWND FHookedWindow = nullptr;
  bool FWndProcThunk = false;  // the replacement procedure is bound to this component
  ui::TTimer* FPreviewWatch = nullptr;
  std::unique_ptr<IPasswordSystem> FPasswordSystem;
};

// The real services: registry, system libraries, cursor.
std::unique_ptr<IPasswordSystem> MakeWin32PasswordSystem();

}  // namespace lumadex::saver
