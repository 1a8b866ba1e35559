#pragma once
// The saver's main form: the player panel with the movie and the bottom bar, the
// settings panel that serves as the configuration box, the screen-saver component and
// the timers. It owns the payload and everything extracted from it.
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

#include "app/core/ExitPolicy.h"
#include "app/core/PowerOff.h"
#include "app/core/Settings.h"
#include "controls/CRPanel.h"
#include "payload/Extract.h"
#include "payload/Payload.h"
#include "controls/GPanel.h"
#include "player/ShockwaveFlash.h"
#include "saver/ScreenSaver.h"
#include "ui/Forms.h"
#include "ui/StdCtrls.h"
#include "ui/Timer.h"

namespace lumadex::app {

class TvexaForm : public ui::TForm {
 public:
  explicit TvexaForm(ui::TComponent* AOwner);
  ~TvexaForm() override;

  // Designed components (owned by the form through the component list).
  controls::TGPanel* Panel2;
  ui::TSpeedButton* SpeedButton1;
  ui::TSpeedButton* SpeedButton2;
  ui::TSpeedButton* SpeedButton5;
  ui::TPageControl* PageControl1;
  ui::TTabSheet* TabSheet1;
  controls::TGPanel* GPanel1;
  ui::TImage* adImage1;
  ui::TImage* adImage2;
  ui::TCheckBox* CheckBox1;
  ui::TCheckBox* CheckBox2;
  ui::TCheckBox* CheckBox8;
  ui::TCheckBox* CheckBox4;
  ui::TCheckBox* CheckBox5;
  ui::TCheckBox* CheckBox6;
  ui::TSpinEdit* SpinEdit2;
  ui::TLabel* Label2;
  ui::TTabSheet* TabSheet2;
  controls::TCRPanel* CRPanel3;
  ui::TPanel* Panel3;
  player::TShockwaveFlash* Flash1;
  ui::TPanel* botPanel;
  ui::TPanel* timelabel;
  controls::TCRPanel* txtpanel;
  saver::TScreenSaver* ScreenSaver1;
  ui::TTimer* Timer1;
  ui::TTimer* Timer2;
  ui::TTimer* Timer4;

  // Form events.
  void FormCreate(ui::TObject* Sender);
  void FormShow(ui::TObject* Sender);
  void FormResize(ui::TObject* Sender);
  void FormCloseQuery(ui::TObject* Sender, bool& CanClose);
  void FormDestroy(ui::TObject* Sender);
  void FormKeyPress(ui::TObject* Sender, char& Key);

  // The application-wide message hook: sees every queued message before dispatch and,
  // in run mode, turns qualifying input into a close request.
  void AppMessage(MSG& Msg, bool& Handled);
  void CheckBox4Click(ui::TObject* Sender);  // CheckBox4 and CheckBox5

  // Timers: auto-skip, the one-shot power-off, the clock.
  void Timer1Timer(ui::TObject* Sender);
  void Timer2Timer(ui::TObject* Sender);
  void Timer4Timer(ui::TObject* Sender);

  // The settings panel.
  void SpeedButton1Click(ui::TObject* Sender);  // OK: write the settings file, close
  void SpeedButton2Click(ui::TObject* Sender);  // Cancel
  void SpeedButton5Click(ui::TObject* Sender);  // send to a friend
  void Panel2MouseDown(ui::TObject* Sender, ui::TMouseButton Button, ui::TShiftState Shift, int X, int Y);
  void PageControl1Change(ui::TObject* Sender);

  // Links.
  void adImage1Click(ui::TObject* Sender);
  void adImage2Click(ui::TObject* Sender);
  void CRPanel3Click(ui::TObject* Sender);  // CRPanel3 and txtpanel

  // The system service behind the scheduled power-off; tests put a double in its place.
  void SetPowerOs(std::unique_ptr<IPowerOs> os) { FPowerOs = std::move(os); }

 private:
  void CreateComponents();
  void WireEvents();
  void ApplyPlayerBackground();
  // Reads section "config" of FSettingsFile into the settings controls in the order
  // of its keys; returns what run mode takes from them.
  TLoadedSettings LoadSettings();

  // Fields (start values are given by FormCreate).
  double FStartTime = 0;
  POINT FLastCursorPos{0, 0};
  std::int32_t FPrevFrame = 0;
  std::int32_t FLastFrame = 0;
  bool FStalled = false;
  bool FAutoSkip = false;
  bool FShutdownEnabled = false;
  std::int32_t FShutdownDelayMs = 0;
  std::string FSettingsFile;
  std::wstring FMovieFile;
  std::string FUrl1, FUrl2, FUrl3, FHint1, FHint2, FTitle;
  std::unique_ptr<ui::TStringList> FTickerLines;
  // The payload bytes, its entry table and the slot of each kind, filled in place by
  // the shared reader.
  payload::TPayloadState FPayloadState;
  payload::TMemIni FInfo;  // the information entry; never saved
  std::unique_ptr<IPowerOs> FPowerOs;

  // Payload steps of the creation (the reader and extraction are portable; these do
  // the file, the controls and the pictures).
  bool LoadPayload();
  void ParsePayload();
  void ExtractInfo();
  void ExtractCredits();
  void BuildMovieFileName();
  void ExtractMovie();
  void ExtractTicker();
  void ExtractPicture(int number, bool isJpeg);
};

}  // namespace lumadex::app
