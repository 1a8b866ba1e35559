#pragma once
// Forms and the application object: the message loop with its hook, the application
// window that carries the taskbar button, the title rule and the request to end.
#include <exception>
#include <functional>
#include <map>
#include <string>

#include "ui/Controls.h"

namespace lumadex::ui {

enum class TBorderStyle : std::uint8_t { bsNone, bsSingle, bsSizeable, bsDialog };
enum class TFormStyle : std::uint8_t { fsNormal, fsStayOnTop };
enum class TWindowState : std::uint8_t { wsNormal, wsMinimized, wsMaximized };
enum class TPosition : std::uint8_t { poDesigned, poDefault, poScreenCenter };

using TCloseQueryEvent = std::function<void(TObject* Sender, bool& CanClose)>;
using TKeyPressEvent = std::function<void(TObject* Sender, char& Key)>;

class TForm : public TControl {
 public:
  explicit TForm(TComponent* AOwner);
  ~TForm() override;

  bool KeyPreview = false;
  TNotifyEvent OnCreate, OnShow, OnResize, OnDestroy;
  TCloseQueryEvent OnCloseQuery;
  TKeyPressEvent OnKeyPress;

  TBorderStyle BorderStyle() const { return FBorderStyle; }
  void SetBorderStyle(TBorderStyle v);
  TFormStyle FormStyle() const { return FFormStyle; }
  void SetFormStyle(TFormStyle v);
  TWindowState WindowState() const;
  void SetWindowState(TWindowState v);
  TPosition Position() const { return FPosition; }
  void SetPosition(TPosition v) { FPosition = v; FPositionPending = true; }

  int ClientWidth() const override;
  int ClientHeight() const override;
  void SetClientWidth(int v);
  void SetClientHeight(int v);
  void SetVisible(bool v) override;

  // Asks the close query; when it allows, the form closes (the main form ends the
  // application).
  void Close();
  bool CloseQuery();

  // Runs Loaded for every component the form owns, then the form's creation handler.
  void FinishCreation();
  void DoDestroy();
  void DoKeyPress(char& key);

  void RegisterHintTool(TControl* c);

 protected:
  void CreateParams(TCreateParams& p) override;
  HWND ParentWindowForCreate() override;
  LRESULT WndProc(UINT msg, WPARAM wp, LPARAM lp) override;
  void Resize() override;

 private:
  void StyleFor(DWORD& style, DWORD& ex) const;
  SIZE ClientSize() const;
  void ApplyStyle();
  void ApplyPosition();
  TBorderStyle FBorderStyle = TBorderStyle::bsSizeable;
  TFormStyle FFormStyle = TFormStyle::fsNormal;
  TWindowState FWindowState = TWindowState::wsNormal;
  TPosition FPosition = TPosition::poDesigned;
  bool FPositionPending = false;
  bool FShownOnce = false;
  bool FDestroyed = false;
  HWND FToolTip = nullptr;
  std::wstring FTipText;
};

class TApplication : public TComponent {
 public:
  TApplication();
  ~TApplication() override;

  // Initialises COM for the GUI thread (single-threaded apartment).
  void Initialize();

  template <class T>
  T* CreateForm() {
    T* f = new T(this);
    if (!FMainForm) FMainForm = f;
    f->FinishCreation();
    return f;
  }

  // Shows the main form and runs the message loop until the end is requested; the main
  // form is destroyed afterwards.
  void Run();
  void Terminate();
  bool Terminated() const { return FTerminated; }
  // The end has been asked for (the message loop may still be draining the queue).
  bool Ending() const { return FEnding; }
  void ProcessMessages();

  HWND Handle() const { return FHandle; }
  const std::string& Title() const { return FTitle; }
  TForm* MainForm() const { return FMainForm; }

  // The hook: sees every message taken from the queue before it is dispatched.
  std::function<void(MSG& Msg, bool& Handled)> OnMessage;

  // The default error box for an exception that escaped an event handler.
  void HandleException(const std::exception& e);

  // A hidden window that receives the timers' messages.
  HWND UtilityWindow();

 private:
  bool ProcessMessage(MSG& msg);
  HWND FHandle = nullptr;
  HWND FUtility = nullptr;
  std::string FTitle;
  TForm* FMainForm = nullptr;
  bool FTerminated = false;
  bool FEnding = false;
  bool FComInitialized = false;
};

extern TApplication* Application;

}  // namespace lumadex::ui
