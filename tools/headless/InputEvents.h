#pragma once
// Scripted input for headless playback: a JSON list of events, as `lumadex run --input`
// and the conformance runner take them. Events up to a {"type": "Wait"} are given to the
// player after one frame has run; each Wait ends that frame's batch.
//
//   [{"type": "MouseMove", "pos": [20, 30]}, {"type": "MouseDown", "pos": [20, 30], "btn": "Left"},
//    {"type": "Wait"}, {"type": "KeyDown", "key": "Tab"}, {"type": "KeyDown", "key": {"Char": "a"}},
//    {"type": "TextInput", "codepoint": "a"}, {"type": "ImePreedit", "text": "ni", "cursor": [2, 2]}]
#include <cstdint>
#include <string>
#include <vector>

namespace lumadex::headless {

struct InputEvent {
  enum Type : uint8_t {
    kWait, kMouseMove, kMouseDown, kMouseUp, kKeyDown, kKeyUp, kTextInput, kTextControl,
    kSetClipboardText, kImePreedit, kOther
  } type = kOther;
  double x = 0, y = 0;       // mouse events, stage pixels
  int keyCode = 0;           // key events: the Flash key code (Key.getCode)
  uint32_t codepoint = 0;    // TextInput
  std::string text;          // TextControl: the control's name; SetClipboardText, ImePreedit: the text
  int cursor = -1;           // ImePreedit: the caret in the text, UTF-16 units (-1: none given)
};

// Parses the JSON text. False with `error` set when it is not a list of events; unknown
// event types are kept as kOther (ignored by the player) so that newer files still run.
bool ParseInputEvents(const std::string& json, std::vector<InputEvent>& out, std::string& error);

// The Flash key code for a key name ("Tab", "Enter", "ArrowLeft", "A", "7", "F1"), 0 if
// the name is unknown.
int KeyCodeForName(const std::string& name);

}  // namespace lumadex::headless
