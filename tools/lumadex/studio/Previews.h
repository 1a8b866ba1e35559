#pragma once
// The pictures the studio shows of the saver to come, each drawn by the code the saver
// itself runs where that code is portable:
//  - the movie, frame by frame, by the SWF engine at the size the page asks for;
//  - the settings page: the gradients of the two gradient panels (TGPanelCore) and the
//    two pictures decoded and placed as the saver places them (payload/Picture,
//    PlacePicture). The tabs, check boxes and buttons on it are Win32 controls with no
//    portable half; the page draws those itself over this picture;
//  - the About page's credits and the run window's ticker, scrolled by TCRPanelCore on a
//    canvas in memory, with the machine's fonts.
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "controls/core/CRPanelCore.h"
#include "payload/Picture.h"
#include "player/swf/Player.h"
#include "tools/lumadex/studio/PixelCanvas.h"

namespace lumadex::studio {

// Size of the settings panel (the configuration box) and where the settings page sits in
// it: the page control at (1, 1), its page inside the tabs' frame.
inline constexpr int kSettingsWidth = 577;
inline constexpr int kSettingsHeight = 441;
inline constexpr int kPageLeft = 5;
inline constexpr int kPageTop = 24;

struct MovieFacts {
  int width = 0, height = 0;  // stage, pixels
  double frameRate = 0;
  int frames = 0, version = 0;
  std::uint32_t background = 0;  // 0xRRGGBB
  bool refused = false;
  std::string refusal;
  std::vector<std::string> unsupported;  // as "lumadex info" lists them
};

// A scrolling credits panel of the saver in memory, caught up to a tick on demand.
class PanelPreview {
 public:
  PanelPreview(std::shared_ptr<swf::FontProvider> fonts, int emPixels, controls::TColor fontColor);
  void SetLines(std::vector<std::string> gbkLines);
  // The panel's surface after `tick` ticks of its timer since the lines were set, at
  // width x height (a new size restarts the scroll, as a resized panel does).
  const Pixels& FrameAt(std::uint64_t tick, int width, int height);
  bool Empty() const { return lines_.empty(); }

 private:
  void Restart();
  PixelCanvas canvas_;
  controls::TCRPanelCore core_;
  controls::TColor fontColor_;
  std::vector<std::string> lines_;
  std::uint64_t ticks_ = 0;
};

class Previews {
 public:
  explicit Previews(std::shared_ptr<swf::FontProvider> fonts);

  // The movie file; false with the engine's reason when it cannot be read at all.
  bool SetMovie(const std::filesystem::path& path, std::string& error);
  void ClearMovie();
  std::optional<MovieFacts> Facts() const { return facts_; }
  // PNG of the frame after frame - 1 ticks from the start (frame 1 is the movie as it
  // first appears); `shown` receives the root timeline's frame (1-based).
  std::vector<std::uint8_t> MovieFrame(int frame, int width, int height, int& shown);

  // Pictures 1 and 2 (bytes of a JPEG or GIF the build accepted); empty bytes clear.
  void SetPicture(int number, const std::vector<std::uint8_t>& bytes);
  std::vector<std::uint8_t> SettingsPage();
  // Where picture 1 or 2 lands on the settings page (page coordinates) and its size;
  // nullopt without that picture.
  struct Place {
    int left = 0, top = 0, width = 0, height = 0;
  };
  std::optional<Place> PicturePlace(int number) const;

  void SetCredits(std::vector<std::string> gbkLines) { credits_.SetLines(std::move(gbkLines)); }
  void SetTicker(std::vector<std::string> gbkLines) { ticker_.SetLines(std::move(gbkLines)); }
  std::vector<std::uint8_t> PanelFrame(bool ticker, std::uint64_t tick, int width, int height);

 private:
  std::shared_ptr<swf::FontProvider> fonts_;
  std::unique_ptr<swf::Player> player_;
  std::filesystem::path moviePath_;
  std::optional<MovieFacts> facts_;
  int ticks_ = 0;  // ticks the player has run since it loaded
  std::optional<payload::TPicture> pictures_[2];
  PanelPreview credits_, ticker_;
};

// PNG data of RGBA pixels.
std::vector<std::uint8_t> EncodePixels(const Pixels& p);

}  // namespace lumadex::studio
