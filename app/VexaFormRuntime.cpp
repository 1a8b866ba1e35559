// The saver at run time: the input hook and key handler that end it, auto-skip, the
// clock, the scheduled power-off and the links. The decisions are the portable ones of
// app/core; this file only gathers their inputs from the form and the system.
#include "app/VexaForm.h"
#include "app/Win32Os.h"
#include "app/core/AutoSkip.h"
#include "app/core/Clock.h"
#include "app/core/ExitPolicy.h"
#include "app/core/Links.h"
#include "app/core/PowerOff.h"

namespace lumadex::app {

void TvexaForm::AppMessage(MSG& Msg, bool& Handled) {
  TAppMessageInput in;
  in.Msg = Msg.message;
  in.LParam = static_cast<std::int64_t>(Msg.lParam);
  in.Mode = ScreenSaver1->mode;
  in.AllowMouse = CheckBox8->Checked();
  in.AllowClick = CheckBox4->Checked();
  in.AllowKey = CheckBox5->Checked();
  in.FormVisible = Visible();
  in.Now = NowDateTime();
  in.FStartTime = FStartTime;
  in.FLastCursorPos = {FLastCursorPos.x, FLastCursorPos.y};
  POINT p{FLastCursorPos.x, FLastCursorPos.y};
  if (GetCursorPos(&p)) in.CursorPos = {p.x, p.y};
  else in.CursorPos = in.FLastCursorPos;  // no reading (a locked desktop): the reference stays
  const TAppMessageResult r = DecideMessage(in);
  FStartTime = r.FStartTime;
  FLastCursorPos = {r.FLastCursorPos.x, r.FLastCursorPos.y};
  Handled = r.Handled;
  // Keys the policy lets through also reach the movie, whichever window has the focus.
  if (KeyReachesMovie(in, r)) Flash1->KeyMessage(Msg.message, Msg.wParam);
  // The ordinary close, so that the password check has the last word.
  if (r.CloseRequested) Close();
}

void TvexaForm::FormKeyPress(ui::TObject*, char&) {
  if (KeyPressCloses(ScreenSaver1->mode, CheckBox4->Checked())) Close();
}

void TvexaForm::CheckBox4Click(ui::TObject*) {
  bool checkBox8 = CheckBox8->Checked();
  ApplyAllowClick(CheckBox4->Checked(), checkBox8);
  CheckBox8->SetChecked(checkBox8);
}

void TvexaForm::Timer1Timer(ui::TObject*) {
  TAutoSkip state{FAutoSkip, FPrevFrame, FLastFrame, FStalled};
  TFlashAutoSkipPlayer player(*Flash1);
  TTimerAdapter timer1(*Timer1);
  AutoSkipTick(state, player, timer1);
  FPrevFrame = state.FPrevFrame;
  FLastFrame = state.FLastFrame;
  FStalled = state.FStalled;
}

void TvexaForm::Timer2Timer(ui::TObject*) {
  TTimerAdapter timer2(*Timer2);
  ShutdownTick(timer2, *FPowerOs);
}

void TvexaForm::Timer4Timer(ui::TObject*) {
  timelabel->SetCaption(ClockText(LocalDateTimeFields(), TimeSeparator()));
}

void TvexaForm::adImage1Click(ui::TObject*) {
  TWin32Shell shell;
  OpenLink(FUrl1, shell);
}

void TvexaForm::adImage2Click(ui::TObject*) {
  TWin32Shell shell;
  OpenLink(FUrl2, shell);
}

void TvexaForm::CRPanel3Click(ui::TObject*) {
  TWin32Shell shell;
  OpenLink(FUrl3, shell);
}

void TvexaForm::SpeedButton5Click(ui::TObject*) {
  TWin32FileFinder finder;
  TWin32Shell shell;
  SendToFriend(ui::Narrow(ui::ExePathW()), finder, shell);
}

}  // namespace lumadex::app
