/*
 * Builds the saver's main form in code and brings it to life. The constructor creates the
 * controls, wires their handlers and only then hooks the form's own events. FormCreate does the
 * real start: it unpacks the payload, reads the information fields, loads the settings into the
 * controls, and then lets the saver mode decide about the bottom bar, the power-off timer and
 * playback. That order matters, because the later decisions read check boxes, visibility and slots
 * that the earlier steps have filled. FormDestroy undoes what reaches outside the form: the
 * application message hook and the extracted movie file.
 */
#include "app/VexaForm.h"

#include "app/Win32Os.h"
#include "app/core/Clock.h"
#include "app/core/Settings.h"
#include "base/Gbk.h"

namespace lumadex::app {

namespace {

// The trailing underscore keeps the name apart from the Windows macro GB2312_CHARSET, which the
// preprocessor would otherwise replace here.
constexpr std::uint8_t GB2312_CHARSET_ = 134;
const char* const kSongTi = "\xcb\xce\xcc\xe5";  // 宋体 in GBK

// Captions are written here in UTF-8 and kept as GBK like every text of the program.
std::string G(const char* utf8) { return base::Utf8ToGbk(utf8); }

void ChineseFont(ui::TControl* c, int pixels, ui::TColor color = ui::clWindowText) {
  ui::TFont* f = c->Font();
  f->SetName(kSongTi);
  f->SetCharset(GB2312_CHARSET_);
  // A negative height asks for the size of the characters themselves, without the internal leading
  // of the cell: 12 becomes -12, which is 9 points at 96 dpi.
  f->SetHeight(-pixels);
  f->SetColor(color);
}

// Creates a component, names it and, if it is a visual control, gives it the 12 pixel default font
// and its parent. Timers and the like skip that branch at compile time, as they have neither.
// Because the default font is set here, a control that needs another size or colour must call
// ChineseFont again afterwards.
template <class T>
T* Make(ui::TComponent* owner, ui::TControl* parent, const char* name) {
  T* c = new T(owner);
  c->Name = name;
  if constexpr (std::is_base_of_v<ui::TControl, T>) {
    ChineseFont(c, 12);
    // Tab sheets come with a null parent on purpose: SetPageControl attaches them right after.
    if (parent) c->SetParent(parent);
  }
  return c;
}

// What the About page and the ticker show until the payload brings a text of its own:
// what this program is, in Chinese and in English, in the credits markup.
std::vector<std::string> DefaultCredits() {
  const char* const lines[] = {
      "<b><nyellow>屏幕保护程序</n></b>",
      "",
      "本屏保自带一段 Flash 动画,",
      "用自己的播放引擎全屏播放,",
      "无需安装 Flash 播放器。",
      "可显示日期时间和滚动字幕,",
      "并可在设定的时间后关闭电脑。",
      "",
      "<b><naqua>A screen saver</n></b>",
      "",
      "It carries its own Flash movie",
      "and plays it full screen with",
      "a player engine of its own.",
      "It can show the date and time",
      "and a scrolling ticker text.",
      "",
      "<i>制作工具 / made with Lumadex</i>",
  };
  std::vector<std::string> out;
  for (const char* l : lines) out.push_back(G(l));
  return out;
}

}  // namespace

// CreateComponents has to come before WireEvents, which dereferences the component pointers.
// OnResize is assigned last, so that sizing the form during construction cannot reach FormResize
// while Panel3 and Flash1 are not yet set.
TvexaForm::TvexaForm(ui::TComponent* AOwner) : ui::TForm(AOwner), FPowerOs(std::make_unique<TWin32PowerOs>()) {
  Name = "vexaForm";
  CreateComponents();
  WireEvents();
  OnCreate = [this](ui::TObject* s) { FormCreate(s); };
  OnShow = [this](ui::TObject* s) { FormShow(s); };
  OnResize = [this](ui::TObject* s) { FormResize(s); };
  OnCloseQuery = [this](ui::TObject* s, bool& can) { FormCloseQuery(s, can); };
  OnDestroy = [this](ui::TObject* s) { FormDestroy(s); };
}

TvexaForm::~TvexaForm() = default;

// Builds the tree from the outside in, since each Make call needs the pointer of a parent that
// already exists. Bounds of aligned controls are only starting values, which the alignment then
// overrides.
void TvexaForm::CreateComponents() {
  ChineseFont(this, 12);
  SetCaption(G("屏保设置－制作工具Lumadex"));
  SetColor(ui::clGreen);
  // Lets the form's OnKeyPress see a key before the focused control does, so FormKeyPress works
  // wherever the focus is.
  KeyPreview = true;
  SetClientWidth(784);
  SetClientHeight(448);

  // The settings panel, which is also the configuration box.
  Panel2 = Make<controls::TGPanel>(this, this, "Panel2");
  Panel2->SetBounds(0, 0, 577, 441);
  Panel2->SetBevelInner(ui::TBevelCut::bvLowered);
  Panel2->SetBevelOuter(ui::TBevelCut::bvNone);
  Panel2->SetShowHint(true);
  // Hidden at first; the panel is handed to ScreenSaver1 below as its configuration box.
  Panel2->SetVisible(false);
  Panel2->WriteBackGroundEffect(controls::bdLeft);
  Panel2->WriteColorStart(ui::clMoneyGreen);
  Panel2->WriteColorEnd(ui::clCream);

  SpeedButton1 = Make<ui::TSpeedButton>(this, Panel2, "SpeedButton1");
  SpeedButton1->SetBounds(492, 32, 75, 25);
  SpeedButton1->SetCaption(G("确定"));
  SpeedButton2 = Make<ui::TSpeedButton>(this, Panel2, "SpeedButton2");
  SpeedButton2->SetBounds(492, 64, 75, 25);
  SpeedButton2->SetCaption(G("取消"));
  SpeedButton5 = Make<ui::TSpeedButton>(this, Panel2, "SpeedButton5");
  SpeedButton5->SetBounds(492, 99, 75, 25);
  SpeedButton5->SetCaption(G("发给朋友"));
  SpeedButton5->SetHint(G("将本屏保发送给朋友"));

  PageControl1 = Make<ui::TPageControl>(this, Panel2, "PageControl1");
  PageControl1->SetBounds(1, 1, 480, 439);
  PageControl1->SetAlign(ui::TAlign::alLeft);

  TabSheet1 = Make<ui::TTabSheet>(this, nullptr, "TabSheet1");
  TabSheet1->SetPageControl(PageControl1);
  TabSheet1->SetCaption(G("屏保设置"));

  GPanel1 = Make<controls::TGPanel>(this, TabSheet1, "GPanel1");
  GPanel1->SetBounds(0, 0, 472, 412);
  GPanel1->SetAlign(ui::TAlign::alClient);
  GPanel1->SetBevelOuter(ui::TBevelCut::bvNone);
  GPanel1->WriteBackGroundEffect(controls::bdLeft);
  GPanel1->WriteColorStart(ui::clMoneyGreen);
  GPanel1->WriteColorEnd(ui::clWhite);

  const std::string skipHint = G("如果flash中间需要人工交互时请在此选上打勾以便跳过去继续播放");
  const std::string altF4Hint = G("可以按Alt+F4退出屏保");
  // One row per check box. The field member is the address of the form's own pointer, so the loop
  // can store the new control there; a null hint means that no hint is set.
  struct Box {
    ui::TCheckBox** field;
    const char* name;
    int l, t, w, h;
    const char* caption;
    const std::string* hint;
    ui::TColor color;
  };
  const Box boxes[] = {
      {&CheckBox1, "CheckBox1", 18, 20, 115, 17, "自动跳过停顿", &skipHint, ui::clMoneyGreen},
      {&CheckBox2, "CheckBox2", 18, 44, 115, 17, "显示系统时间", &skipHint, ui::clMoneyGreen},
      {&CheckBox8, "CheckBox8", 18, 69, 106, 17, "鼠标移动不退出", nullptr, ui::clMoneyGreen},
      {&CheckBox4, "CheckBox4", 18, 93, 175, 17, "鼠标点击不退出,显示光标", &altF4Hint, ui::clMoneyGreen},
      {&CheckBox5, "CheckBox5", 18, 116, 175, 17, "键盘输入不退出,Alt+F4退出", &altF4Hint, ui::clMoneyGreen},
      {&CheckBox6, "CheckBox6", 18, 141, 96, 17, "强制电脑关机", nullptr, 0xD2E8D2},
  };
  for (const Box& b : boxes) {
    ui::TCheckBox* c = Make<ui::TCheckBox>(this, GPanel1, b.name);
    c->SetBounds(b.l, b.t, b.w, b.h);
    c->SetCaption(G(b.caption));
    if (b.hint) c->SetHint(*b.hint);
    c->SetColor(b.color);
    *b.field = c;
  }

  SpinEdit2 = Make<ui::TSpinEdit>(this, GPanel1, "SpinEdit2");
  SpinEdit2->SetBounds(122, 140, 44, 21);
  // Minutes, as Label2 says: from 5 up to 1440, which is a full day and the reason for four
  // characters. The 30 stands only until LoadSettings puts its own value in.
  SpinEdit2->MinValue = 5;
  SpinEdit2->MaxValue = 1440;
  SpinEdit2->MaxLength = 4;
  SpinEdit2->SetValue(30);

  Label2 = Make<ui::TLabel>(this, GPanel1, "Label2");
  Label2->SetLeft(178);
  Label2->SetTop(144);
  Label2->SetCaption(G("分钟后"));
  Label2->Transparent = true;

  adImage1 = Make<ui::TImage>(this, GPanel1, "adImage1");
  // Starting places only: ExtractPicture moves an image once its picture is decoded. The second
  // image begins at 278, which is the top 1 plus the height 277 of the first.
  adImage1->SetBounds(351, 1, 120, 277);
  adImage2 = Make<ui::TImage>(this, GPanel1, "adImage2");
  adImage2->SetBounds(1, 278, 470, 133);

  TabSheet2 = Make<ui::TTabSheet>(this, nullptr, "TabSheet2");
  TabSheet2->SetPageControl(PageControl1);
  TabSheet2->SetCaption(G("关于屏保"));

  CRPanel3 = Make<controls::TCRPanel>(this, TabSheet2, "CRPanel3");
  CRPanel3->SetBounds(0, 0, 472, 412);
  CRPanel3->SetAlign(ui::TAlign::alClient);
  CRPanel3->SetCursor(ui::TCursor::crHandPoint);
  ChineseFont(CRPanel3, 15, ui::clWhite);
  CRPanel3->SetInterval(30);
  CRPanel3->SetBeginColor(ui::clBlack);
  CRPanel3->SetEndColor(ui::clBlack);
  CRPanel3->SetUseGradient(false);
  CRPanel3->SetDrawGlyph(false);
  CRPanel3->SetGlyphDrawType(controls::dgStrech);
  CRPanel3->SetStrings(DefaultCredits());

  // The player panel with the movie and the bottom bar.
  Panel3 = Make<ui::TPanel>(this, this, "Panel3");
  Panel3->SetBounds(0, 0, 784, 448);
  Panel3->SetBevelOuter(ui::TBevelCut::bvNone);
  Panel3->SetColor(ui::clWhite);
  Panel3->SetCaption(G("请配置"));
  ChineseFont(Panel3, 48, ui::clRed);

  Flash1 = Make<player::TShockwaveFlash>(this, Panel3, "Flash1");
  Flash1->SetBounds(0, 0, 313, 126);

  botPanel = Make<ui::TPanel>(this, Panel3, "botPanel");
  // The bar takes the lowest 25 of 448 pixels, hence the top of 423. Inside it the clock's 319
  // pixels on the right and the ticker's 465 add up to the width of 784.
  botPanel->SetBounds(0, 423, 784, 25);
  botPanel->SetAlign(ui::TAlign::alBottom);
  botPanel->SetBevelOuter(ui::TBevelCut::bvNone);
  botPanel->SetColor(ui::clBlack);
  botPanel->SetVisible(false);

  timelabel = Make<ui::TPanel>(this, botPanel, "timelabel");
  timelabel->SetBounds(465, 0, 319, 25);
  timelabel->SetAlign(ui::TAlign::alRight);
  timelabel->SetBevelOuter(ui::TBevelCut::bvNone);
  timelabel->SetColor(ui::clBlack);
  timelabel->SetAlignment(ui::TAlignment::taRightJustify);
  ChineseFont(timelabel, 12, ui::clWhite);
  timelabel->SetEnabled(false);
  timelabel->SetCaption("");

  txtpanel = Make<controls::TCRPanel>(this, botPanel, "txtpanel");
  txtpanel->SetBounds(0, 0, 465, 25);
  txtpanel->SetAlign(ui::TAlign::alClient);
  txtpanel->SetCursor(ui::TCursor::crHandPoint);
  ChineseFont(txtpanel, 14, ui::clYellow);
  txtpanel->SetInterval(50);
  txtpanel->SetBeginColor(ui::clBlack);
  txtpanel->SetEndColor(ui::clBlack);
  txtpanel->SetUseGradient(false);
  txtpanel->SetDrawGlyph(false);
  txtpanel->SetGlyphDrawType(controls::dgStrech);
  txtpanel->SetStrings(DefaultCredits());
  // Stays hidden unless FormCreate finds ticker lines; its visibility is later an input to
  // BottomBarLayout.
  txtpanel->SetVisible(false);

  ScreenSaver1 = Make<saver::TScreenSaver>(this, nullptr, "ScreenSaver1");
  ScreenSaver1->mode = saver::scrmode::mRun;
  ScreenSaver1->ConfigurationBoxStyle = saver::TConfigBoxStyle::cbsPanel;
  ScreenSaver1->ConfigurationBoxPanel = Panel2;
  ScreenSaver1->ConfigurationBoxMessage = "abc";

  Timer1 = Make<ui::TTimer>(this, nullptr, "Timer1");
  // Timer1 and Timer2 wait until FormCreate passes them to ArmAutoSkip and ArmShutdown. Timer4 is
  // not switched off here, as it does nothing but refresh the clock caption once a second.
  Timer1->SetEnabled(false);
  Timer1->SetInterval(500);
  Timer2 = Make<ui::TTimer>(this, nullptr, "Timer2");
  Timer2->SetEnabled(false);
  Timer4 = Make<ui::TTimer>(this, nullptr, "Timer4");
  Timer4->SetInterval(1000);
}

// Some handlers are shared: CheckBox4 and CheckBox5 apply the same coupling to CheckBox8, and both
// credit panels open the same link. The wiring is in place before FormCreate, so boxes set by
// LoadSettings already raise these handlers.
void TvexaForm::WireEvents() {
  OnKeyPress = [this](ui::TObject* s, char& key) { FormKeyPress(s, key); };
  CheckBox4->OnClick = [this](ui::TObject* s) { CheckBox4Click(s); };
  CheckBox5->OnClick = [this](ui::TObject* s) { CheckBox4Click(s); };
  SpeedButton1->OnClick = [this](ui::TObject* s) { SpeedButton1Click(s); };
  SpeedButton2->OnClick = [this](ui::TObject* s) { SpeedButton2Click(s); };
  SpeedButton5->OnClick = [this](ui::TObject* s) { SpeedButton5Click(s); };
  Panel2->OnMouseDown = [this](ui::TObject* s, ui::TMouseButton b, ui::TShiftState sh, int x, int y) {
    Panel2MouseDown(s, b, sh, x, y);
  };
  PageControl1->OnChange = [this](ui::TObject* s) { PageControl1Change(s); };
  adImage1->OnClick = [this](ui::TObject* s) { adImage1Click(s); };
  adImage2->OnClick = [this](ui::TObject* s) { adImage2Click(s); };
  CRPanel3->OnClick = [this](ui::TObject* s) { CRPanel3Click(s); };
  txtpanel->OnClick = [this](ui::TObject* s) { CRPanel3Click(s); };
  Timer1->OnTimer = [this](ui::TObject* s) { Timer1Timer(s); };
  Timer2->OnTimer = [this](ui::TObject* s) { Timer2Timer(s); };
  Timer4->OnTimer = [this](ui::TObject* s) { Timer4Timer(s); };
}

// Puts both background properties of the player back to fixed values. It runs before each SetMovie
// and again on show and resize; a new place that loads a movie should keep to that order.
void TvexaForm::ApplyPlayerBackground() {
  Flash1->SetBGColor("");
  Flash1->SetBackgroundColor(-1);
}

void TvexaForm::FormCreate(ui::TObject*) {
  GPanel1->SetVisible(true);
  Panel3->SetAlign(ui::TAlign::alClient);
  Flash1->SetAlign(ui::TAlign::alClient);
  Flash1->DoObjectVerb(player::OLEIVERB_SHOW_);
  // Must exist before ExtractTicker, which assigns into it.
  FTickerLines = std::make_unique<ui::TStringList>();
  // Drops any earlier state, so that the slot tests further down do not see old entries when
  // LoadPayload fails.
  FInfo.Clear();
  FPayloadState.ResetIndexes();
  FPayloadState.FPayload.clear();
  if (LoadPayload()) {
    // Fills the entry table and slots that all the Extract steps below depend on, so it goes
    // first.
    ParsePayload();
    ExtractInfo();
    ExtractCredits();
    ExtractMovie();
    ExtractTicker();
    if (FTickerLines->Count() > 0) {
      txtpanel->SetStrings(*FTickerLines);
      txtpanel->SetActive(true);
      txtpanel->SetVisible(true);
    }
    // Slots count from 1 here; 0 means that the payload has no such picture, and the image is
    // hidden further down.
    if (FPayloadState.FImage1Index > 0) ExtractPicture(1, FPayloadState.FImage1IsJpeg);
    if (FPayloadState.FImage2Index > 0) ExtractPicture(2, FPayloadState.FImage2IsJpeg);
  } else {
    // No content: the player is hidden and of no size; the panel says so.
    Flash1->SetVisible(false);
    Panel3->SetCaption(G("没有内容"));
    Flash1->SetBounds(0, 0, 0, 0);
  }

  FUrl1.clear();
  FUrl2.clear();
  FUrl3.clear();
  FHint1.clear();
  FHint2.clear();
  FTitle.clear();
  PageControl1->SetActivePageIndex(0);
  if (FPayloadState.FImage1Index == 0) adImage1->Hide();
  if (FPayloadState.FImage2Index == 0) adImage2->Hide();
  // Runs without a payload too; FInfo is then still the cleared one.
  const payload::TInfoFields info = payload::ReadInfoFields(FInfo);
  FUrl1 = info.FUrl1;
  FUrl2 = info.FUrl2;
  FUrl3 = info.FUrl3;
  FHint1 = info.FHint1;
  FHint2 = info.FHint2;
  FTitle = info.FTitle;
  SetCaption(payload::FormCaption(FTitle, Caption()));
  adImage1->SetHint(FHint1);
  adImage2->SetHint(FHint2);
  FPrevFrame = FLastFrame = 0;
  FStalled = FAutoSkip = false;
  // The name comes from the executable's shell display name and must be set before LoadSettings,
  // which opens this file.
  FSettingsFile = SettingsFileName(ShellDisplayName(ui::ExePathW()));
  const TLoadedSettings loaded = LoadSettings();
  FAutoSkip = loaded.FAutoSkip;
  ScreenSaver1->SetAutoMouseHide(loaded.AutoMouseHide);
  FShutdownEnabled = loaded.FShutdownEnabled;
  FShutdownDelayMs = loaded.FShutdownDelayMs;

  // Panel3 fills the client area, so it goes behind its siblings; otherwise it could cover the
  // settings panel.
  Panel3->SendToBack();
  ApplyPlayerBackground();
  // The bar and the power-off timer decide by the mode themselves: the bar shows in
  // run mode only, and only run mode arms the power-off.
  const TBottomBar bar = BottomBarLayout(ScreenSaver1->mode, CheckBox2->Checked(), txtpanel->Visible());
  timelabel->SetVisible(bar.timelabelVisible);
  botPanel->SetVisible(bar.botPanelVisible);
  // The adapter is just a local wrapper. Timer2 itself stays armed after it is gone, and
  // Timer2Timer makes a new one on the tick.
  TTimerAdapter timer2(*Timer2);
  ArmShutdown(ScreenSaver1->mode, FShutdownEnabled, FShutdownDelayMs, timer2);
  if (ScreenSaver1->mode == saver::scrmode::mRun) {
    TFlashAutoSkipPlayer player(*Flash1);
    TTimerAdapter timer1(*Timer1);
    // The state goes in as a temporary, so nothing comes back into the fields here; Timer1Timer is
    // what copies it back after a tick.
    ArmAutoSkip({FAutoSkip, FPrevFrame, FLastFrame, FStalled}, player, timer1);
    ApplyPlayerBackground();
    Flash1->SetMovie(FMovieFile);
    Flash1->Play();
  }
  // The preview loops the movie and has no auto-skip. A mode other than these two starts no movie
  // here.
  if (ScreenSaver1->mode == saver::scrmode::mPreview) {
    Panel3->SetVisible(true);
    Flash1->SetLoop(true);
    ApplyPlayerBackground();
    Flash1->SetMovie(FMovieFile);
    Flash1->Play();
  }
  FStartTime = 0;
  // Hooked last, because AppMessage reads the mode, the check boxes and FStartTime for each
  // message it sees.
  if (ui::Application) ui::Application->OnMessage = [this](MSG& m, bool& handled) { AppMessage(m, handled); };
}

void TvexaForm::FormShow(ui::TObject*) {
  ApplyPlayerBackground();
  Flash1->DoObjectVerb(player::OLEIVERB_SHOW_);
}

void TvexaForm::FormResize(ui::TObject*) {
  // Realigning first gives the player its new size before it is told to show itself again.
  Panel3->Realign();
  ApplyPlayerBackground();
  Flash1->DoObjectVerb(player::OLEIVERB_SHOW_);
}

// Close() from the input hook, the key handler and the settings buttons all ends up here, so a
// false from VerifyPassword keeps the form open.
void TvexaForm::FormCloseQuery(ui::TObject*, bool& CanClose) { CanClose = ScreenSaver1->VerifyPassword(); }

void TvexaForm::FormDestroy(ui::TObject*) {
  if (ui::Application) ui::Application->OnMessage = nullptr;  // it calls into this form
  FTickerLines.reset();
  // The name is empty when no movie was written; otherwise it is the extracted copy, in the system
  // or the temporary directory.
  if (!FMovieFile.empty()) DeleteFileW(FMovieFile.c_str());
}

}  // namespace lumadex::app
