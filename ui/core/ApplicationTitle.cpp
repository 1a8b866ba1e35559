/*
 * Derives a title from an executable path: "C:\Apps\SAVER.Old.exe" gives "Saver".
 */
#include "ui/core/ApplicationTitle.h"

#include "base/Text.h"

namespace lumadex::ui {

std::string ApplicationTitle(std::string_view exePath) {
  auto slash = exePath.find_last_of("\\/:");
  std::string_view name = slash == std::string_view::npos ? exePath : exePath.substr(slash + 1);
  if (auto dot = name.find('.'); dot != std::string_view::npos) name = name.substr(0, dot);
  if (name.empty()) return {};
  std::string title = base::LowerAscii(name);
  // Lower-casing took in the first character too, so it is restored.
  title[0] = name[0];
  return title;
}

}  // namespace lumadex::ui
