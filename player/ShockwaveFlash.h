#pragma once
// TShockwaveFlash: the movie player control of the form. The program asks of it what it
// would ask of a Flash control: a movie file, looping, playing and stepping, the frame
// counter and the load state, and showing itself in place.
#include <memory>
#include <string>

#include "ui/Controls.h"

namespace player {

constexpr int OLEIVERB_SHOW_ = -1;

class TShockwaveFlash : public ui::TControl {
 public:
  explicit TShockwaveFlash(ui::TComponent* AOwner);
  ~TShockwaveFlash() override;

  void SetMovie(const std::wstring& path);  // loads the movie file
  void SetLoop(bool v);
  bool Loop() const { return FLoop; }
  void SetBGColor(const std::string& v);
  void SetBackgroundColor(int v);
  void Play();
  void Forward();
  void Rewind();
  int CurrentFrame();
  bool IsPlaying();
  int TotalFrames();
  int ReadyState();
  // Shows the control in place with its current bounds (the verb the host uses is show).
  void DoObjectVerb(int verb);

 protected:
  void Paint(HDC dc) override;

 private:
  bool FLoop = true;
  std::wstring FMovie;
};

}  // namespace player
