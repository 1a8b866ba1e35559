/*
 * Turns the slots and entries held in a TPayloadState into byte copies, text lines and INI values,
 * and works out the movie's file name, the caption and the picture positions. Bytes take one path:
 * CopyEntry clips an entry to the payload, EntryLines splits that copy, and the Extract functions
 * hand the lines to an INI object or to the caller's list. The payload must have been parsed
 * first, since the slot indexes and the entry table come from there. Nothing here changes the
 * state or touches a file, so the calls don't depend on each other, except that ReadInfoFields
 * needs an INI object that has been loaded.
 */
#include "payload/Extract.h"

#include <algorithm>

#include "base/Text.h"

namespace lumadex::payload {

std::vector<std::uint8_t> CopyEntry(const TPayloadState& s, std::int32_t slot) {
  // Slot 0 is the placeholder that the kind indexes use for "none". After a failed parse FEntries
  // is empty, so the size test turns away every other slot as well.
  if (slot <= 0 || static_cast<std::size_t>(slot) >= s.FEntries.size()) return {};
  const TPayloadEntry& e = s.FEntries[static_cast<std::size_t>(slot)];
  const std::uint64_t size = s.FPayload.size();
  // Must come before the subtraction below: the values are unsigned, and an offset beyond the end
  // would wrap to a huge count.
  if (e.Offset >= size) return {};
  // With a payload of 100 bytes, an entry at offset 90 with size 20 gives min(20, 10) = 10 bytes.
  // The limit is the whole payload, its end marker included.
  const std::uint64_t n = std::min<std::uint64_t>(e.Size, size - e.Offset);
  const auto* first = s.FPayload.data() + e.Offset;
  return {first, first + n};
}

std::vector<std::string> EntryLines(const TPayloadState& s, std::int32_t slot) {
  const auto bytes = CopyEntry(s, slot);
  // The view points into the local `bytes`, which lives until the split is done; the caller gets
  // strings of its own.
  return base::SplitLines(
      std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
}

// ---------------------------------------------------------------- INI

void TMemIni::SetLines(const std::vector<std::string>& lines) {
  sections_.clear();
  // Points into sections_, whose elements can move when it grows. That holds up because the only
  // push_back is followed at once by a new assignment.
  Section* current = nullptr;
  for (const auto& raw : lines) {
    const std::string line = base::Trim(raw);
    if (line.empty() || line[0] == ';') continue;
    if (line.size() >= 2 && line.front() == '[' && line.back() == ']') {
      const std::string name = base::Trim(std::string_view(line).substr(1, line.size() - 2));
      // A repeated section name is looked up and continued instead of added again, so names in
      // sections_ stay unique apart from case. ReadString relies on this when it stops at the
      // first match.
      auto it = std::find_if(sections_.begin(), sections_.end(),
                             [&](const Section& x) { return base::EqualsNoCase(x.name, name); });
      if (it == sections_.end()) {
        sections_.push_back({name, {}});
        current = &sections_.back();
      } else {
        current = &*it;
      }
      continue;
    }
    if (!current) continue;
    const auto eq = line.find('=');
    if (eq == std::string::npos) continue;
    // Pairs are appended in file order without a check for duplicates; the first value of a key
    // wins because ReadString searches from the front. "a = b = c" gives key "a" and value "b =
    // c".
    current->values.emplace_back(base::Trim(std::string_view(line).substr(0, eq)),
                                 base::Trim(std::string_view(line).substr(eq + 1)));
  }
}

bool TMemIni::SectionExists(std::string_view section) const {
  return std::any_of(sections_.begin(), sections_.end(),
                     [&](const Section& x) { return base::EqualsNoCase(x.name, section); });
}

std::string TMemIni::ReadString(std::string_view section, std::string_view key,
                                std::string_view fallback) const {
  for (const auto& sec : sections_) {
    if (!base::EqualsNoCase(sec.name, section)) continue;
    for (const auto& [k, v] : sec.values)
      if (base::EqualsNoCase(k, key)) return v;
    // No later section can have this name, so a key not found here is missing.
    break;
  }
  return std::string(fallback);
}

// ---------------------------------------------------------------- text entries

void ExtractInfo(const TPayloadState& s, TMemIni& info) {
  if (s.FInfoIndex <= 0) return;
  info.SetLines(EntryLines(s, s.FInfoIndex));
}

// The result tells whether the entry exists, not whether it holds text: an entry of size 0 still
// replaces `lines` and returns true.
bool ExtractCredits(const TPayloadState& s, std::vector<std::string>& lines) {
  if (s.FCreditsIndex <= 0) return false;
  lines = EntryLines(s, s.FCreditsIndex);
  return true;
}

void ExtractTicker(const TPayloadState& s, std::vector<std::string>& tickerLines) {
  if (s.FTickerIndex <= 0) return;
  tickerLines = EntryLines(s, s.FTickerIndex);
}

// A missing section, a missing key and a key with nothing after "=" all come out as "", so the
// caller can't tell them apart.
TInfoFields ReadInfoFields(const TMemIni& info) {
  TInfoFields f;
  f.FUrl1 = info.ReadString("other", "url1", "");
  f.FUrl2 = info.ReadString("other", "url2", "");
  f.FUrl3 = info.ReadString("other", "url3", "");
  f.FHint1 = info.ReadString("other", "hint1", "");
  f.FHint2 = info.ReadString("other", "hint2", "");
  f.FTitle = info.ReadString("other", "title", "");
  return f;
}

// "-制作工具Lumadex"
const std::string_view kCaptionSuffix = "-\xD6\xC6\xD7\xF7\xB9\xA4\xBE\xDFLumadex";

std::string FormCaption(std::string_view title, std::string_view current) {
  if (title.empty()) return std::string(current);
  return std::string(title) + std::string(kCaptionSuffix);
}

// ---------------------------------------------------------------- movie file name

namespace {

// 0x80 and 0xFF are not lead bytes and count as single characters.
bool IsGbkLead(unsigned char c) { return c >= 0x81 && c <= 0xFE; }

// Positions of the last path separator and the last dot, stepping over double-byte
// characters whole, since their second byte may be 0x5C ('\').
struct PathMarks {
  std::size_t lastSep = std::string_view::npos;
  std::size_t lastDot = std::string_view::npos;
};

PathMarks ScanPath(std::string_view path) {
  PathMarks m;
  for (std::size_t i = 0; i < path.size(); ++i) {
    const auto c = static_cast<unsigned char>(path[i]);
    // A lead byte that ends the text has no partner to skip and is handled as a single byte. For
    // the bytes 'a', 0x81, 0x5C, '.', the 0x5C is stepped over, so lastSep stays npos and lastDot
    // is 3.
    if (IsGbkLead(c) && i + 1 < path.size()) {
      ++i;
      continue;
    }
    // The colon counts too, so that "C:demo.scr" yields "demo.scr".
    if (c == '\\' || c == '/' || c == ':') m.lastSep = i;
    else if (c == '.') m.lastDot = i;
  }
  return m;
}

}  // namespace

// For "C:\Show\demo.scr" the last separator is at 7 and the last dot at 12, so the name is cut to
// 12 - 8 = 4 characters, "demo". With "C:\WINDOWS\system32" as the directory the result is
// "C:\WINDOWS\system32\~demo.sps".
std::string BuildMovieFileName(std::string_view systemDir, std::string_view exePath) {
  std::string name(exePath);
  const PathMarks m = ScanPath(exePath);
  if (m.lastSep != std::string_view::npos) name = std::string(exePath.substr(m.lastSep + 1));
  // Only a dot behind the last separator starts an extension: in "C:\a.b\demo" the dot belongs to
  // the directory and the name stays whole. The marks are positions in exePath, so the length of
  // the removed directory part is subtracted.
  if (m.lastDot != std::string_view::npos &&
      (m.lastSep == std::string_view::npos || m.lastDot > m.lastSep))
    name.resize(m.lastDot - (m.lastSep == std::string_view::npos ? 0 : m.lastSep + 1));
  name += ".sps";

  std::string dir(systemDir);
  const PathMarks d = ScanPath(dir);
  // The last byte alone doesn't decide, as 0x5C may be the second half of a double-byte character;
  // ScanPath must also have seen a separator there. A directory ending in "/" or ":" still gets a
  // backslash.
  const bool endsWithSep = !dir.empty() && d.lastSep == dir.size() - 1 && dir.back() == '\\';
  if (!endsWithSep) dir += '\\';
  return dir + "~" + name;
}

// ---------------------------------------------------------------- picture places

TPicturePlace PlacePicture(int number, int panelWidth, int panelHeight, int pictureWidth,
                           int pictureHeight) {
  // On the 472 x 412 panel a picture of 100 x 50 lands at (372, 0) as picture 1 and at (0, 362) as
  // picture 2. Any number other than 1 is placed as picture 2, and a picture larger than the panel
  // gets a negative coordinate.
  if (number == 1) return {panelWidth - pictureWidth, 0};
  return {0, panelHeight - pictureHeight};
}

}  // namespace lumadex::payload
