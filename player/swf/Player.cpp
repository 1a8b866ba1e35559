/*
 * Runs one movie for a host: parses the bytes, builds the runtime, renderer and font library
 * around the result, and forwards time, input, sound and drawing to them. The mixer and sound
 * objects live as long as the player, while the rest is rebuilt by each load. Host settings such
 * as loop, quality and the sinks are stored here and also pushed into a live runtime, so they can
 * be set before a load and carry over to the next one. With no runtime, playback and input calls
 * do nothing and queries return neutral values.
 */
#include "player/swf/Player.h"

#include <algorithm>
#include <cmath>
#include <fstream>
#include <iterator>

#include "player/swf/Clock.h"
#include "player/swf/model/Movie.h"
#include "player/swf/render/Renderer.h"
#include "player/swf/display/Runtime.h"
#include "player/swf/sound/Mixer.h"
#include "player/swf/sound/MovieSound.h"
#include "player/swf/text/Fonts.h"

namespace lumadex::swf {

namespace {

// A null definition is reported as a sprite, and a kind outside the switch gives an empty string.
const char* KindName(const Character* c) {
  if (!c) return "sprite";
  switch (c->kind) {
    case CharKind::kShape: return "shape";
    case CharKind::kMorph: return "morph";
    case CharKind::kSprite: return "sprite";
    case CharKind::kButton: return "button";
    case CharKind::kBitmap: return "bitmap";
    case CharKind::kFont: return "font";
    case CharKind::kText: return "text";
    case CharKind::kEditText: return "edittext";
    case CharKind::kSound: return "sound";
    case CharKind::kVideo: return "video";
  }
  return "";
}

}  // namespace

// sound_ is built from *mixer_, so the class must declare mixer_ first: members initialise in
// declaration order, whatever this list says.
Player::Player() : mixer_(std::make_unique<Mixer>()), sound_(std::make_unique<MovieSound>(*mixer_)) {}
Player::~Player() = default;

// Sound lets go of the movie before the runtime and movie are released. Only per-movie state is
// cleared; url_, the sinks and other host settings stay for the next load.
void Player::Reset() {
  sound_->SetMovie(nullptr);
  rt_.reset();
  renderer_.reset();
  fonts_.reset();
  movie_.reset();
  status_ = PlayerStatus{};
}

// A refused movie stays in movie_ without a runtime, so size and frame queries still answer from
// it while playback calls do nothing. The url_ and baseDir_ used are whatever was set before the
// call.
bool Player::LoadBytes(const uint8_t* data, size_t size) {
  Reset();
  auto movie = Movie::Parse(data, size);
  movie_ = movie;
  status_.truncated = movie->truncated;
  if (movie->refused) {
    status_.refused = true;
    status_.reason = movie->refusal;
    status_.readyState = 1;
    return false;
  }
  fonts_ = std::make_shared<FontLibrary>(movie_, fontProvider_);
  rt_ = std::make_unique<Runtime>(movie_);
  rt_->movieUrl = url_;
  rt_->baseDir = baseDir_;
  rt_->fonts = fonts_;
  rt_->storageDir = storageDir_;
  rt_->loop = loop_;
  if (!clock_) clock_ = SystemClock();
  rt_->clock = clock_;
  rt_->screenWidth = screenW_;
  rt_->screenHeight = screenH_;
  if (trace_) rt_->SetTraceSink(trace_);
  if (fscommand_) rt_->SetFsCommandSink(fscommand_);
  renderer_ = std::make_unique<Renderer>(movie_);
  renderer_->SetReuseFrames(reuse_);
  rt_->qualityName = QualityName(quality_);
  status_.readyState = 4;
  sound_->SetMovie(movie_);
  // This address points into the current runtime, so it has to be handed over again whenever rt_
  // is rebuilt.
  sound_->SetGlobalControl(&rt_->globalSound);
  rt_->sound = sound_.get();
  // Start comes after the clock, fonts, sinks and sound are attached, so the movie's first frame
  // already finds them.
  rt_->Start();
  Settle();
  return true;
}

// A file that can't be opened still drops the movie loaded before it.
bool Player::LoadFile(const std::filesystem::path& path) {
  std::ifstream f(path, std::ios::binary);
  if (!f) {
    Reset();
    status_.refused = true;
    status_.reason = "cannot open the movie file";
    return false;
  }
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  std::error_code ec;
  std::filesystem::path abs = std::filesystem::absolute(path, ec);
  std::string where = (ec ? path : abs).generic_string();
  url_ = (where.empty() || where[0] != '/' ? "file:///" : "file://") + where;
  baseDir_ = (ec ? path : abs).parent_path();
  bool ok = LoadBytes(bytes.data(), bytes.size());
  return ok;
}

void Player::SetStorageFolder(const std::filesystem::path& dir) {
  storageDir_ = dir;
  if (rt_) rt_->storageDir = dir;
}

// Stage bounds are in twips, 20 to a pixel, so a width of 11000 gives 550.
int Player::StageWidth() const { return movie_ ? static_cast<int>(std::lround(movie_->stage.Width() / 20.0)) : 0; }
int Player::StageHeight() const { return movie_ ? static_cast<int>(std::lround(movie_->stage.Height() / 20.0)) : 0; }
double Player::FrameRate() const { return movie_ ? movie_->frameRate : 0; }
int Player::FrameIntervalMs() const {
  double r = FrameRate();
  // Written as a negation so that a NaN rate also takes this branch, as zero and negative rates
  // do.
  if (!(r > 0)) return 1000;
  // 24 frames a second gives 41.67, rounded to 42 ms. The lower bound keeps very high rates from
  // yielding a 0 ms interval.
  return std::clamp(static_cast<int>(std::lround(1000 / r)), 1, 1000);
}
Rgba Player::BackgroundColor() const {
  if (rt_) return rt_->background;
  return movie_ ? movie_->background : Rgba{255, 255, 255, 255};
}
int Player::TotalFrames() const { return movie_ ? movie_->FrameCount() : 0; }
int Player::Version() const { return movie_ ? movie_->version : 0; }

void Player::Play() { if (rt_) rt_->root().playing = true; }
void Player::Stop() {
  if (!rt_) return;
  rt_->root().playing = false;
  Settle();
}
// The three seeking calls share an order: renew the budget, move the root, run the queue, then
// settle sound against the result. Frames count from zero here, as Rewind shows.
void Player::Forward() {
  if (!rt_) return;
  rt_->RefreshBudget();
  rt_->Goto(rt_->root(), rt_->root().frame + 1, false);
  rt_->RunQueue();
  Settle();
}
void Player::Rewind() {
  if (!rt_) return;
  rt_->RefreshBudget();
  rt_->Goto(rt_->root(), 0, false);
  rt_->RunQueue();
  Settle();
}
void Player::GotoFrame(int frame, bool play) {
  if (!rt_) return;
  rt_->RefreshBudget();
  rt_->Goto(rt_->root(), frame, play);
  rt_->RunQueue();
  Settle();
}
int Player::CurrentFrame() const { return rt_ ? std::max(0, rt_->root().frame) : 0; }
bool Player::IsPlaying() const { return rt_ && rt_->root().playing; }
void Player::SetLoop(bool loop) {
  loop_ = loop;
  if (rt_) rt_->loop = loop;
}
void Player::Tick() {
  if (!rt_) return;
  rt_->Tick();
  Settle();
}

void Player::Settle() {
  sound_->Settle();
  sound_->RefreshTransforms();
}

void Player::EnableSound(bool on) { sound_->SetEnabled(on); }
bool Player::SoundEnabled() const { return sound_->Enabled(); }

void Player::MixAudio(int16_t* out, int frames) {
  // The check must precede the cast, since a negative count would become a huge size_t. When it
  // fails, out is left unwritten.
  if (frames > 0) mixer_->Mix(out, static_cast<size_t>(frames));
}

void Player::SetAudioLatency(int frames) { sound_->SetOutputDelay(static_cast<uint32_t>(std::max(frames, 0))); }

int Player::FramesDue(int clockFrames) {
  if (!rt_) return clockFrames;
  return sound_->FramesDue(clockFrames, FrameRate());
}

void Player::Render(uint8_t* bgra, int width, int height, int stride) {
  // Remembering the drawn size lets later mouse positions be mapped through the same view.
  SetViewSize(width, height);
  if (!rt_) {
    Renderer::Clear(bgra, width, height, stride, BackgroundColor());
    return;
  }
  renderer_->Render(*rt_, bgra, width, height, stride);
}

void Player::SetQuality(Quality q) {
  quality_ = q;
  if (rt_) rt_->qualityName = QualityName(q);
}

void Player::SetFrameReuse(bool on) {
  reuse_ = on;
  if (renderer_) renderer_->SetReuseFrames(on);
}

void Player::SetViewSize(int width, int height) {
  viewW_ = width;
  viewH_ = height;
}

// Converts view pixels to stage twips in place. Callers must first check for a runtime and a
// positive view size, because both pointers are used unchecked and the view matrix is inverted.
void Player::ToStage(double& x, double& y) {
  Matrix view = Renderer::ShowAll(movie_->stage, viewW_, viewH_);
  // view.a is view pixels per twip, so 0.1 becomes a ratio of 2 view pixels per stage pixel.
  rt_->pixelRatio = view.a * 20;
  view.Inverse().Apply(x, y);
}

void Player::MouseMove(int x, int y) {
  if (!rt_ || viewW_ <= 0 || viewH_ <= 0) return;
  double sx = x, sy = y;
  ToStage(sx, sy);
  rt_->MouseMove(sx, sy);
  Settle();
}
void Player::MouseDown(int x, int y) {
  if (!rt_ || viewW_ <= 0 || viewH_ <= 0) return;
  double sx = x, sy = y;
  ToStage(sx, sy);
  rt_->MouseButton(sx, sy, true);
  Settle();
}
void Player::MouseUp(int x, int y) {
  if (!rt_ || viewW_ <= 0 || viewH_ <= 0) return;
  double sx = x, sy = y;
  ToStage(sx, sy);
  rt_->MouseButton(sx, sy, false);
  Settle();
}

// The provider is read only when LoadBytes builds the font library, so a change takes effect at
// the next load, unlike the sinks below.
void Player::SetFontProvider(std::shared_ptr<FontProvider> provider) { fontProvider_ = std::move(provider); }

void Player::SetTraceSink(std::function<void(const std::string&)> sink) {
  trace_ = std::move(sink);
  if (rt_) rt_->SetTraceSink(trace_);
}

void Player::SetFsCommandSink(std::function<void(const std::string&, const std::string&)> sink) {
  fscommand_ = std::move(sink);
  if (rt_) rt_->SetFsCommandSink(fscommand_);
}

void Player::KeyDown(int keyCode) { if (rt_) rt_->Key(keyCode, true); }
void Player::KeyUp(int keyCode) { if (rt_) rt_->Key(keyCode, false); }
void Player::TextInput(uint32_t codepoint) { if (rt_) rt_->TextInput(codepoint); }
void Player::TextControl(const std::string& command) { if (rt_) rt_->TextControl(command, clipboard_); }
void Player::ImePreedit(const std::string& utf8, int cursor) { if (rt_) rt_->ImePreedit(utf8, cursor); }
void Player::SetClipboardText(const std::string& utf8) { clipboard_ = utf8; }

void Player::KeyDownWithEditing(int keyCode, bool ctrl) {
  KeyDown(keyCode);
  if (const char* command = EditCommandForKey(keyCode, ctrl)) TextControl(command);
}

// Ctrl with an unlisted key falls through to the second switch, so Ctrl+37 still gives "MoveLeft".
// Null means the key has no editing command; other results are string literals that need no
// freeing.
const char* EditCommandForKey(int keyCode, bool ctrl) {
  if (ctrl) {
    switch (keyCode) {
      case 'A': return "SelectAll";
      case 'C': return "Copy";
      case 'X': return "Cut";
      case 'V': return "Paste";
      default: break;
    }
  }
  switch (keyCode) {
    case 8: return "Backspace";
    case 46: return "Delete";
    case 13: return "Enter";
    case 37: return "MoveLeft";
    case 39: return "MoveRight";
    case 36: return "MoveLineStart";
    case 35: return "MoveLineEnd";
    default: return nullptr;
  }
}

std::vector<DisplayItem> Player::DisplayList(const std::string& path) const {
  std::vector<DisplayItem> out;
  if (!rt_) return out;
  Instance* clip = rt_->ResolvePath(&rt_->root(), path);
  if (!clip) return out;
  for (const auto& [depth, c] : clip->children) {
    if (c->removed || c->unloading) continue;
    DisplayItem d;
    d.depth = depth - kTimelineDepthOffset;
    d.charId = c->place.charId;
    d.kind = KindName(c->def);
    d.name = c->place.name;
    d.matrix = c->place.matrix;
    d.cx = c->place.cx;
    d.ratio = c->place.ratio;
    // Zero means no clipping and must stay zero, so the offset is subtracted only from a set
    // depth.
    d.clipDepth = static_cast<uint16_t>(c->place.clipDepth ? c->place.clipDepth - kTimelineDepthOffset : 0);
    d.visible = c->place.visible;
    d.frame = c->IsTimeline() ? c->frame : -1;
    out.push_back(d);
  }
  return out;
}

// -1 covers a missing runtime, an unresolved path and an instance without a timeline alike.
int Player::SpriteFrame(const std::string& path) const {
  if (!rt_) return -1;
  Instance* c = rt_->ResolvePath(&rt_->root(), path);
  return c && c->IsTimeline() ? c->frame : -1;
}

bool Player::SpritePlaying(const std::string& path) const {
  if (!rt_) return false;
  Instance* c = rt_->ResolvePath(&rt_->root(), path);
  return c && c->IsTimeline() && c->playing;
}

// The last colon splits clip path from variable: "/a/b:score" reads score in /a/b, while a name
// without a colon is read from the root. An undefined value and an unresolved clip both return an
// empty string.
std::string Player::GetVariable(const std::string& name) const {
  if (!rt_) return "";
  Instance* clip = &rt_->root();
  std::string var = name;
  size_t colon = name.rfind(':');
  if (colon != std::string::npos) {
    clip = rt_->ResolvePath(clip, name.substr(0, colon));
    var = name.substr(colon + 1);
  }
  if (!clip) return "";
  avm1::Vm& vm = rt_->vm();
  // Reads run under at least version 7 rules: a version 5 movie is read as 7, a version 8 one
  // stays at 8. The scope is opened before both the lookup and the string conversion so it covers
  // them.
  avm1::VersionScope version(vm, std::max(rt_->movie().version, 7));
  avm1::Value v = vm.GetProperty(clip, var);
  if (v.IsUndefined()) return "";
  return vm.ToString(v);
}

}  // namespace lumadex::swf
