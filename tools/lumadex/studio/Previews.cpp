/*
 * Turns a movie, two pictures and lists of credits lines into PNG data for the frame or tick a
 * caller asks for. The movie's player and the scrolling panels only run forward: they keep their
 * position between requests, go on from there, and start over when an earlier position is wanted.
 * The drawing calls use whatever the setters stored last; without a movie there is no frame, while
 * the settings page is drawn with or without its pictures.
 */
#include "tools/lumadex/studio/Previews.h"

#include <algorithm>

#include "controls/core/GPanelCore.h"
#include "payload/Extract.h"
#include "tools/lumadex/MovieInfo.h"
#include "tools/png/PngFile.h"

namespace lumadex::studio {

namespace {

// How far a panel is caught up in one request, so that a request for a far tick cannot
// keep the session busy: past it the scroll starts again (it repeats anyway).
constexpr std::uint64_t kMaxCatchUp = 20000;
// The movie: at most this many ticks per request.
constexpr int kMaxMovieTicks = 5000;

constexpr controls::TColor kMoneyGreen = 0xC0DCC0;
// A TColor keeps blue in the high byte and red in the low one, so this is red 0xFF, green 0xFB,
// blue 0xF0.
constexpr controls::TColor kCream = 0xF0FBFF;
constexpr controls::TColor kWhite = 0xFFFFFF;

// Paint returns solid fills relative to the panel's own corner, so each is shifted by left and top
// before it is drawn.
void PaintGradient(Pixels& into, int left, int top, int width, int height, controls::TColor start,
                   controls::TColor end) {
  controls::TGPanelCore core;
  core.SetBackGroundEffect(controls::bdLeft);
  core.SetColorStart(start);
  core.SetColorEnd(end);
  for (const controls::TFill& f : core.Paint(width, height))
    into.Fill({f.Rect.Left + left, f.Rect.Top + top, f.Rect.Right + left, f.Rect.Bottom + top}, f.Color);
}

}  // namespace

// A picture without area gives empty data, which callers must tell apart from a PNG.
std::vector<std::uint8_t> EncodePixels(const Pixels& p) {
  if (p.width <= 0 || p.height <= 0) return {};
  return png::EncodePng(p.width, p.height, p.rgba.data(), p.width * 4);
}

// ------------------------------------------------------------------ credits panels

PanelPreview::PanelPreview(std::shared_ptr<swf::FontProvider> fonts, int emPixels, controls::TColor fontColor)
    : canvas_(std::move(fonts), "宋体", emPixels), core_(canvas_), fontColor_(fontColor) {
  // The saver's two panels: black, no gradient, no glyph, the text centred.
  core_.ColorChanged(0x000000);
  core_.FontChanged(fontColor_, 0);
}

// Restart sets the tick count back to 0, so ticks are counted from the new lines.
void PanelPreview::SetLines(std::vector<std::string> gbkLines) {
  lines_ = std::move(gbkLines);
  canvas_.SetDrawing(false);
  core_.SetStrings(lines_);
  Restart();
}

void PanelPreview::Restart() {
  canvas_.SetDrawing(false);
  core_.SetActive(true);  // ResetLayout and one frame, as the About page's activation does
  ticks_ = 0;
}

// Right after a restart, tick 5 runs four ticks undrawn and a fifth one drawn, which leaves ticks_
// at 5.
const Pixels& PanelPreview::FrameAt(std::uint64_t tick, int width, int height) {
  if (width != core_.Width() || height != core_.Height()) {
    canvas_.SetDrawing(false);
    core_.SizeChanged(width, height);
    Restart();
  }
  // The scroll cannot run backwards, so an earlier tick needs a restart. Testing that first also
  // keeps the unsigned subtraction from wrapping.
  if (tick < ticks_ || tick - ticks_ > kMaxCatchUp) Restart();
  // After a restart ticks_ is 0, so a request for tick 50000 stops at 20000.
  const std::uint64_t target = std::min(tick, ticks_ + kMaxCatchUp);
  while (ticks_ + 1 < target) {
    canvas_.SetDrawing(false);
    core_.TimerTick();
    ++ticks_;
  }
  // The frame shown is always drawn, also when the panel stands at tick 0.
  canvas_.SetDrawing(true);
  core_.TimerTick();
  ++ticks_;
  return canvas_.Surface();
}

// ------------------------------------------------------------------ previews

Previews::Previews(std::shared_ptr<swf::FontProvider> fonts)
    : fonts_(fonts), credits_(fonts, 15, kWhite), ticker_(fonts, 14, 0x00FFFF /* yellow */) {}

// The old movie is dropped first, so a failed load leaves none. A file the engine refuses is still
// kept, with the reason in its facts; only one that is neither loaded nor refused gives false.
bool Previews::SetMovie(const std::filesystem::path& path, std::string& error) {
  ClearMovie();
  auto p = std::make_unique<swf::Player>();
  p->SetFontProvider(fonts_);
  if (!p->LoadFile(path) && !p->Status().refused) {
    error = "the movie cannot be read";
    return false;
  }
  MovieFacts f;
  f.width = p->StageWidth();
  f.height = p->StageHeight();
  f.frameRate = p->FrameRate();
  f.frames = p->TotalFrames();
  f.version = p->Version();
  const swf::Rgba bg = p->BackgroundColor();
  // Red goes on top here, the reverse of a TColor: 255, 128, 0 becomes 0xFF8000.
  f.background = (std::uint32_t(bg.r) << 16) | (std::uint32_t(bg.g) << 8) | bg.b;
  f.refused = p->Status().refused;
  f.refusal = p->Status().reason;
  if (const swf::Movie* m = p->GetMovie()) f.unsupported = UnsupportedTags(*m);
  facts_ = f;
  player_ = std::move(p);
  moviePath_ = path;
  ticks_ = 0;
  return true;
}

void Previews::ClearMovie() {
  player_.reset();
  facts_.reset();
  moviePath_.clear();
  ticks_ = 0;
}

std::vector<std::uint8_t> Previews::MovieFrame(int frame, int width, int height, int& shown) {
  if (!player_) return {};
  width = std::clamp(width, 16, 4096);
  height = std::clamp(height, 16, 4096);
  // Frame 1 needs no tick and frame 10 needs nine; 0 counts as frame 1.
  const int target = std::max(0, frame - 1);
  if (target < ticks_) {
    std::string error;
    // SetMovie takes the path by reference and clears moviePath_ before loading, so it must be
    // given a copy.
    const auto path = moviePath_;
    if (!SetMovie(path, error)) return {};
  }
  // Ticks beyond the limit are left to later requests, which go on from ticks_: frame 12001 is
  // reached by the third request, after 5000, 10000 and 12000 ticks.
  for (int n = 0; ticks_ < target && n < kMaxMovieTicks; ++n, ++ticks_) player_->Tick();
  std::vector<std::uint8_t> bgra(static_cast<std::size_t>(width) * height * 4);
  player_->Render(bgra.data(), width, height, width * 4);
  const png::RgbaImage img = png::FromBgraPremultiplied(bgra.data(), width, height, width * 4);
  shown = player_->CurrentFrame() + 1;
  return png::EncodePng(width, height, img.rgba.data(), width * 4);
}

// Any number but 1 means the second slot. The slot is emptied before decoding, so bytes that do
// not decode leave no picture instead of the old one.
void Previews::SetPicture(int number, const std::vector<std::uint8_t>& bytes) {
  auto& slot = pictures_[number == 1 ? 0 : 1];
  slot.reset();
  if (bytes.empty()) return;
  payload::TPicture pic;
  std::string why;
  const bool jpeg = payload::SniffPictureFormat(bytes) == payload::TPictureFormat::Jpeg;
  if (payload::DecodePicture(bytes, jpeg, pic, why) && !pic.Frames.empty()) slot = std::move(pic);
}

std::optional<Previews::Place> Previews::PicturePlace(int number) const {
  const auto& pic = pictures_[number == 1 ? 0 : 1];
  if (!pic) return std::nullopt;
  const payload::TPicturePlace at =
      payload::PlacePicture(number, payload::kGPanel1Width, payload::kGPanel1Height, pic->Width, pic->Height);
  return Place{at.Left, at.Top, pic->Width, pic->Height};
}

std::vector<std::uint8_t> Previews::SettingsPage() {
  Pixels panel;
  panel.Resize(kSettingsWidth, kSettingsHeight);
  // The settings panel (Panel2), then the page's own gradient panel (GPanel1) on the page.
  PaintGradient(panel, 0, 0, kSettingsWidth, kSettingsHeight, kMoneyGreen, kCream);
  // The page has a buffer of its own, so PicturePlace's page coordinates apply unchanged and
  // pictures are clipped at the page's edge, not the panel's.
  Pixels page;
  page.Resize(payload::kGPanel1Width, payload::kGPanel1Height);
  PaintGradient(page, 0, 0, page.width, page.height, kMoneyGreen, kWhite);
  // Picture 2 is blended last and covers picture 1 where they overlap. Of an animation only the
  // first frame is shown.
  for (int number : {1, 2}) {
    const auto& pic = pictures_[number - 1];
    const auto at = PicturePlace(number);
    if (!pic || !at) continue;
    page.Blend(at->left, at->top, pic->Width, pic->Height, pic->Frames.front().Rgba.data());
  }
  panel.Blend(kPageLeft, kPageTop, page.width, page.height, page.rgba.data());
  return EncodePixels(panel);
}

std::vector<std::uint8_t> Previews::PanelFrame(bool ticker, std::uint64_t tick, int width, int height) {
  PanelPreview& p = ticker ? ticker_ : credits_;
  // Clamping comes before FrameAt compares sizes: widths 3000 and 5000 both arrive as 2048, so
  // going from one to the other does not restart the scroll.
  width = std::clamp(width, 16, 2048);
  height = std::clamp(height, 8, 2048);
  return EncodePixels(p.FrameAt(tick, width, height));
}

}  // namespace lumadex::studio
