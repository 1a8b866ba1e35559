#include "app/core/AnsiText.h"

namespace lumadex::app {

std::size_t LastDelimiter(std::string_view s, std::string_view delimiters) {
  std::size_t found = std::string_view::npos;
  for (std::size_t i = 0; i < s.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    if (IsGbkLeadByte(c)) {
      ++i;  // skip the trail byte (a lead byte at the very end stands alone)
      continue;
    }
    if (delimiters.find(static_cast<char>(c)) != std::string_view::npos) found = i;
  }
  return found;
}

std::size_t DriveLength(std::string_view path) {
  if (path.size() >= 2 && path[1] == ':' && !IsGbkLeadByte(static_cast<unsigned char>(path[0])))
    return 2;
  if (path.size() >= 2 && path[0] == '\\' && path[1] == '\\') {
    // "\\server\share": up to the backslash after the share name, or the end.
    int separators = 0;
    for (std::size_t i = 2; i < path.size(); ++i) {
      const unsigned char c = static_cast<unsigned char>(path[i]);
      if (IsGbkLeadByte(c)) {
        ++i;
        continue;
      }
      if (c == '\\' && ++separators == 2) return i;
    }
    return path.size();
  }
  return 0;
}

}  // namespace lumadex::app
