#pragma once
// Headless playback: a movie played for a number of frames with scripted input, its
// trace output collected. `lumadex run` and the conformance runner both play through it,
// so what an author sees is what the tests measure.
#include <functional>
#include <string>
#include <vector>

#include "player/swf/Player.h"
#include "tools/headless/InputEvents.h"

namespace lumadex::headless {

struct RunOptions {
  int frames = 1;                      // frames to run; loading runs the first
  std::vector<InputEvent> events;      // given out between frames, see InputEvents.h
  // The view the mouse positions of `events` refer to, in its own pixels (the stage is
  // shown in it scaled to fit); 0: the stage's size, so positions are stage pixels.
  int viewWidth = 0, viewHeight = 0;
  // Called after each frame has run and its input was given (frame counts from 1).
  std::function<void(int frame)> afterFrame;
  // Called for every trace line as it happens (also collected in the result).
  std::function<void(const std::string&)> onTrace;
};

struct RunResult {
  bool loaded = false;                 // false: the movie was refused or unreadable
  std::string refusal;                 // why, when not loaded
  std::vector<std::string> trace;      // one entry per trace() call
  int framesRun = 0;
  bool quit = false;                   // the movie ended the run with fscommand("quit")
};

// Loads `movie` into `player` (which the caller may have set up: fonts, sizes) and plays.
// The view is set to the options' view size (the stage size when none is given).
RunResult Run(swf::Player& player, const std::string& movie, const RunOptions& options);

// Gives one event to the player.
void Apply(swf::Player& player, const InputEvent& e);

}  // namespace lumadex::headless
