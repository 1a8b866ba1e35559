// The settings panel: loading the settings file into its controls, OK and Cancel,
// dragging the configuration window by the panel, and the About page's scrolling.
#include "app/VexaForm.h"
#include "app/Win32Os.h"
#include "app/core/Settings.h"
#include "ui/IniFiles.h"

namespace lumadex::app {

TLoadedSettings TvexaForm::LoadSettings() {
  TIniProfile profile(FSettingsFile);
  TSettings model;
  const TLoadedSettings loaded = ReadSettings(profile, model);
  // Into the controls in the order of the keys. Setting a box from code raises its
  // click event, so CheckBox4 and CheckBox5 run CheckBox4Click here too; the model has
  // already applied that coupling, so the outcome does not depend on the order.
  CheckBox1->SetChecked(model.Skip);
  CheckBox6->SetChecked(model.Shutdown);
  SpinEdit2->SetValue(model.ShutTime.Value());
  CheckBox8->SetChecked(model.AllowMouse);
  CheckBox4->SetChecked(model.AllowClick);
  CheckBox5->SetChecked(model.AllowKey);
  CheckBox2->SetChecked(model.ShowTime);
  return loaded;
}

void TvexaForm::SpeedButton1Click(ui::TObject*) {
  TSettings model;
  model.Skip = CheckBox1->Checked();
  model.ShowTime = CheckBox2->Checked();
  model.AllowClick = CheckBox4->Checked();
  model.AllowKey = CheckBox5->Checked();
  model.Shutdown = CheckBox6->Checked();
  model.AllowMouse = CheckBox8->Checked();
  // The text as typed: OK takes no focus, so the field has not been clamped yet.
  model.ShutTime.SetText(SpinEdit2->Text());
  TIniProfile profile(FSettingsFile);
  if (auto error = WriteSettings(model, profile, FSettingsFile)) {
    // Shown by the application's error box; the window stays open.
    throw ui::EIniFileException(*error);
  }
  Close();
}

void TvexaForm::SpeedButton2Click(ui::TObject*) { Close(); }

void TvexaForm::Panel2MouseDown(ui::TObject*, ui::TMouseButton Button, ui::TShiftState, int, int) {
  if (Button != ui::TMouseButton::mbLeft) return;
  // The system's move loop drags the whole window: SC_MOVE with the caption hit-test
  // code in its low bits.
  ReleaseCapture();
  SendMessageW(Handle(), WM_SYSCOMMAND, 0xF012, 0);
}

void TvexaForm::PageControl1Change(ui::TObject*) {
  // The credits scroll only while the About page is shown.
  CRPanel3->SetActive(PageControl1->ActivePage() == TabSheet2);
}

}  // namespace lumadex::app
