#pragma once
// The title of the application object, which names the hidden application window that
// carries the program's taskbar button.
#include <string>
#include <string_view>

namespace lumadex::ui {

// The executable's file name without its directory, cut at its first ".", the first
// character kept, the rest lower-cased (ASCII only).
std::string ApplicationTitle(std::string_view exePath);

}  // namespace lumadex::ui
