/*
 * Turns a movie's font name into a FaceRequest: family names in order of preference, a generic
 * family to fall back on, and whether Chinese must be covered. FontNameToUtf8 prepares the raw
 * bytes, since FaceRequestFor expects UTF-8. FaceRequestFor then tries the reserved names, the
 * table of known faces and finally a guess from words inside the name, and the first of these that
 * applies decides.
 */
#include "player/swf/text/FaceNames.h"

#include <cctype>

#include "base/Gbk.h"

namespace lumadex::swf {

namespace {

// One face a Chinese Windows carries, under each of its names (the first is the name
// the font itself gives, English; the others are the Chinese names and older aliases).
struct KnownFace {
  // Unused slots are null, and loops over the names must skip them.
  const char* names[4];
  GenericFamily generic;
  bool cjk;
};

// Rows are searched from the top and the first match ends the search, so an alias should appear in
// one row only.
const KnownFace kFaces[] = {
    {{"SimSun", "宋体", "宋体-方正超大字符集", nullptr}, GenericFamily::kSerif, true},
    {{"NSimSun", "新宋体", nullptr, nullptr}, GenericFamily::kMono, true},
    {{"SimHei", "黑体", nullptr, nullptr}, GenericFamily::kSans, true},
    {{"Microsoft YaHei", "微软雅黑", "Microsoft YaHei UI", nullptr}, GenericFamily::kSans, true},
    {{"KaiTi", "楷体", "KaiTi_GB2312", "楷体_GB2312"}, GenericFamily::kSerif, true},
    {{"FangSong", "仿宋", "FangSong_GB2312", "仿宋_GB2312"}, GenericFamily::kSerif, true},
    {{"LiSu", "隶书", nullptr, nullptr}, GenericFamily::kSerif, true},
    {{"YouYuan", "幼圆", nullptr, nullptr}, GenericFamily::kSans, true},
    {{"STSong", "华文宋体", nullptr, nullptr}, GenericFamily::kSerif, true},
    {{"STHeiti", "华文黑体", nullptr, nullptr}, GenericFamily::kSans, true},
    {{"STKaiti", "华文楷体", nullptr, nullptr}, GenericFamily::kSerif, true},
    {{"STFangsong", "华文仿宋", nullptr, nullptr}, GenericFamily::kSerif, true},
    {{"STXihei", "华文细黑", nullptr, nullptr}, GenericFamily::kSans, true},
    {{"MingLiU", "细明体", "細明體", nullptr}, GenericFamily::kMono, true},
    {{"PMingLiU", "新细明体", "新細明體", nullptr}, GenericFamily::kSerif, true},
};

// Lowers byte by byte; the cast to unsigned char is needed because tolower is undefined for
// negative values other than EOF.
std::string Lower(std::string_view s) {
  std::string out(s);
  for (char& c : out) c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
  return out;
}

bool Contains(const std::string& hay, const char* needle) { return hay.find(needle) != std::string::npos; }

bool HasNonAscii(std::string_view s) {
  for (char c : s)
    if (static_cast<unsigned char>(c) >= 0x80) return true;
  return false;
}

}  // namespace

bool SameFontName(std::string_view a, std::string_view b) {
  // Case folding here never changes the length, so names of different sizes cannot match.
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i)
    if (std::tolower(static_cast<unsigned char>(a[i])) != std::tolower(static_cast<unsigned char>(b[i]))) return false;
  return true;
}

// The match is exact, case included, unlike SameFontName.
bool IsGenericFontName(std::string_view name) {
  return name == "_sans" || name == "_serif" || name == "_typewriter";
}

std::string FontNameToUtf8(std::string_view bytes, int swfVersion) {
  while (!bytes.empty() && bytes.back() == '\0') bytes.remove_suffix(1);
  // With trailing NULs gone, one may still sit inside the name; the name ends at the first.
  if (size_t nul = bytes.find('\0'); nul != std::string_view::npos) bytes = bytes.substr(0, nul);
  if (!HasNonAscii(bytes)) return std::string(bytes);
  if (swfVersion >= 6 && base::IsValidUtf8(bytes)) return std::string(bytes);
  return base::GbkToUtf8(bytes);
}

FaceRequest FaceRequestFor(std::string_view name, bool bold, bool italic) {
  FaceRequest r;
  r.bold = bold;
  r.italic = italic;
  // An empty name is treated as _sans, so the request always has a family.
  if (name == "_sans" || name.empty()) {
    r.families = {"Arial"};
    r.generic = GenericFamily::kSans;
    return r;
  }
  if (name == "_serif") {
    r.families = {"Times New Roman"};
    r.generic = GenericFamily::kSerif;
    return r;
  }
  if (name == "_typewriter") {
    r.families = {"Courier New"};
    r.generic = GenericFamily::kMono;
    return r;
  }
  for (const KnownFace& f : kFaces) {
    bool match = false;
    for (const char* n : f.names)
      if (n && SameFontName(name, n)) match = true;
    if (!match) continue;
    // The asked-for name first (the system may know only that one), then the others.
    r.families.emplace_back(name);
    // SameFontName keeps the asked-for name from being listed twice, even in other case: "simsun"
    // gives "simsun", then the two Chinese names, without "SimSun".
    for (const char* n : f.names)
      if (n && !SameFontName(name, n)) r.families.emplace_back(n);
    r.generic = f.generic;
    r.cjk = f.cjk;
    return r;
  }
  // An unknown name is still requested as it stands; the words found in it only choose the
  // substitute.
  r.families.emplace_back(name);
  std::string low = Lower(name);
  // Order matters: fixed-width words win over serif ones, and a name with "serif" is checked for
  // "sans" as well, so "MS Sans Serif" becomes kSans.
  if (Contains(low, "courier") || Contains(low, "mono") || Contains(low, "console") || Contains(low, "typewriter"))
    r.generic = GenericFamily::kMono;
  else if (Contains(low, "times") || Contains(low, "serif") || Contains(low, "roman") || Contains(low, "georgia") ||
           Contains(low, "song") || Contains(low, "ming"))
    r.generic = Contains(low, "sans") ? GenericFamily::kSans : GenericFamily::kSerif;
  else
    r.generic = GenericFamily::kSans;
  // A name written in Chinese is a Chinese face: its substitute must cover Chinese.
  r.cjk = HasNonAscii(name);
  return r;
}

}  // namespace lumadex::swf
