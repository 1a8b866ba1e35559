/*
 * Plays a movie without a window by driving the player frame by frame. Run loads the movie, then
 * alternates between advancing a frame and handing out input through Apply until the frames are
 * used up or the movie quits. Trace lines and the quit command come back through sinks that write
 * into the result.
 */
#include "tools/headless/Headless.h"

namespace lumadex::headless {

void Apply(swf::Player& p, const InputEvent& e) {
  switch (e.type) {
    case InputEvent::kMouseMove: p.MouseMove(static_cast<int>(e.x), static_cast<int>(e.y)); break;
    case InputEvent::kMouseDown: p.MouseDown(static_cast<int>(e.x), static_cast<int>(e.y)); break;
    case InputEvent::kMouseUp: p.MouseUp(static_cast<int>(e.x), static_cast<int>(e.y)); break;
    case InputEvent::kKeyDown: p.KeyDown(e.keyCode); break;
    case InputEvent::kKeyUp: p.KeyUp(e.keyCode); break;
    case InputEvent::kTextInput: p.TextInput(e.codepoint); break;
    case InputEvent::kTextControl: p.TextControl(e.text); break;
    case InputEvent::kSetClipboardText: p.SetClipboardText(e.text); break;
    case InputEvent::kImePreedit: p.ImePreedit(e.text, e.cursor); break;
    // Run uses up Wait events itself, and unknown types are ignored on purpose.
    case InputEvent::kWait:
    case InputEvent::kOther: break;
  }
}

RunResult Run(swf::Player& player, const std::string& movie, const RunOptions& o) {
  RunResult r;
  // The sinks refer to the local result, so both ways out of Run must clear them. They are set
  // before loading, which already runs the first frame.
  player.SetTraceSink([&](const std::string& line) {
    r.trace.push_back(line);
    if (o.onTrace) o.onTrace(line);
  });
  player.SetFsCommandSink([&](const std::string& command, const std::string&) {
    if (command == "quit") r.quit = true;
  });
  r.loaded = player.LoadFile(movie);
  if (!r.loaded) {
    r.refusal = player.Status().reason;
    player.SetTraceSink(nullptr);
    player.SetFsCommandSink(nullptr);
    return r;
  }
  if (o.viewWidth > 0 && o.viewHeight > 0)
    player.SetViewSize(o.viewWidth, o.viewHeight);
  else
    player.SetViewSize(player.StageWidth(), player.StageHeight());
  size_t next = 0;
  for (int frame = 1; frame <= o.frames && !r.quit; ++frame) {
    // Loading ran frame 1, so three frames need two ticks.
    if (frame > 1) player.Tick();
    r.framesRun = frame;
    while (next < o.events.size() && !r.quit) {
      const InputEvent& e = o.events[next++];
      // A Wait ends this frame's share of input: Down, Wait, Up gives Down after frame 1 and Up
      // after frame 2.
      if (e.type == InputEvent::kWait) break;
      Apply(player, e);
    }
    if (o.afterFrame) o.afterFrame(frame);
  }
  player.SetTraceSink(nullptr);
  player.SetFsCommandSink(nullptr);
  return r;
}

}  // namespace lumadex::headless
