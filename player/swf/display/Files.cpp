// Files a movie loads (XML, variables, pictures, other movies, sounds): read from beside
// the movie, never from the network.
#include <fstream>
#include <iterator>

#include "player/swf/display/Runtime.h"

namespace lumadex::swf {

namespace {
// Larger files are not loaded: the saver must not read a disk's worth into memory.
constexpr std::uintmax_t kMaxFile = 64u << 20;

bool StartsWithNoCase(const std::string& s, const char* prefix) {
  size_t n = std::char_traits<char>::length(prefix);
  return s.size() >= n && avm1::EqualsFolded(std::string_view(s).substr(0, n), prefix);
}

std::string Unescape(const std::string& s) {
  std::string out;
  for (size_t i = 0; i < s.size(); ++i) {
    auto hex = [](char c) { return (c >= '0' && c <= '9') ? c - '0' : (c >= 'a' && c <= 'f') ? c - 'a' + 10 : (c >= 'A' && c <= 'F') ? c - 'A' + 10 : -1; };
    if (s[i] == '%' && i + 2 < s.size() && hex(s[i + 1]) >= 0 && hex(s[i + 2]) >= 0) {
      out += static_cast<char>(hex(s[i + 1]) * 16 + hex(s[i + 2]));
      i += 2;
    } else {
      out += s[i];
    }
  }
  return out;
}

}  // namespace

bool Runtime::ReadLocalFile(const std::string& url, std::vector<uint8_t>& out) const {
  out.clear();
  std::string name = url;
  size_t q = name.find_first_of("?#");
  if (q != std::string::npos) name.resize(q);
  if (name.empty()) return false;
  namespace fs = std::filesystem;
  fs::path path;
  if (StartsWithNoCase(name, "file:///")) {
    path = fs::path(Unescape(name.substr(8)));
#ifndef _WIN32
    path = "/" / path;
#endif
  } else if (StartsWithNoCase(name, "file://")) {
    path = fs::path(Unescape(name.substr(7)));
  } else if (name.find("://") != std::string::npos) {
    return false;  // http, https, rtmp, ...: no network loads
  } else {
    path = baseDir / fs::path(Unescape(name));
  }
  std::error_code ec;
  if (!fs::is_regular_file(path, ec)) return false;
  auto size = fs::file_size(path, ec);
  if (ec || size > kMaxFile) return false;
  std::ifstream f(path, std::ios::binary);
  if (!f) return false;
  out.assign(std::istreambuf_iterator<char>(f), std::istreambuf_iterator<char>());
  return true;
}

}  // namespace lumadex::swf
