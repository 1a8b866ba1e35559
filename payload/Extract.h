#pragma once
// Turning the entries of a parsed payload into what the saver uses: bytes of an entry,
// text lines, the information INI, the movie file name, the caption and the places of
// the two pictures. Portable: the saver's Win32 form calls these and does the drawing,
// the file writing and the control updates itself.
//
// Order in the saver's FormCreate after ParsePayload: ExtractInfo, ExtractCredits,
// ExtractMovie (CopyEntry + BuildMovieFileName + write), ExtractTicker, then the pictures
// (CopyEntry + DecodePicture from payload/Picture.h + PlacePicture).
//
// Texts are GBK byte strings throughout.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "payload/Payload.h"

namespace lumadex::payload {

// The bytes of entry `slot`. An entry of size 0, a slot outside 1..N and an entry that
// starts at or beyond the end of the payload give no bytes; an entry that reaches beyond
// the end gives only the bytes inside the payload (the reader never checked that the
// entries fit, so this is where a damaged payload must not lead to a read past it).
std::vector<std::uint8_t> CopyEntry(const TPayloadState& s, std::int32_t slot);

// The entry's text split into lines at CR, LF and CR LF, cut at a zero byte.
std::vector<std::string> EntryLines(const TPayloadState& s, std::int32_t slot);

// An in-memory INI object. Lines are trimmed (blanks and control characters); empty
// lines and ";" comments are skipped; "[name]" opens a section; lines before the first
// section are ignored; "key = value" is split at the first "=" and both sides trimmed;
// a line without "=" carries no value. Section and key names compare without regard to
// (ASCII) case. A key given twice in a section keeps its first value; a section given
// twice continues the first.
class TMemIni {
 public:
  void Clear() { sections_.clear(); }
  // Replaces the contents by the lines.
  void SetLines(const std::vector<std::string>& lines);
  // The value of key in section, or `fallback` when either is missing.
  std::string ReadString(std::string_view section, std::string_view key,
                         std::string_view fallback) const;
  bool SectionExists(std::string_view section) const;

 private:
  struct Section {
    std::string name;
    std::vector<std::pair<std::string, std::string>> values;
  };
  std::vector<Section> sections_;
};

// Does nothing when s.FInfoIndex <= 0; otherwise loads `info` from the entry's lines,
// discarding what it held.
void ExtractInfo(const TPayloadState& s, TMemIni& info);

// Does nothing and returns false when s.FCreditsIndex <= 0 (the panel keeps its default
// text); otherwise replaces `lines` by the entry's lines and returns true.
bool ExtractCredits(const TPayloadState& s, std::vector<std::string>& lines);

// Does nothing when s.FTickerIndex <= 0; otherwise replaces `tickerLines` by the entry's
// lines (blank lines count: the ticker is shown when there is at least one line).
void ExtractTicker(const TPayloadState& s, std::vector<std::string>& tickerLines);

// The values the form reads from section "other" ("" where missing), in the order it
// reads them.
struct TInfoFields {
  std::string FUrl1, FUrl2, FUrl3, FHint1, FHint2, FTitle;
};
TInfoFields ReadInfoFields(const TMemIni& info);

// "-制作工具Lumadex" in GBK (an ASCII hyphen, no blank).
extern const std::string_view kCaptionSuffix;
// The caption for a title: the title followed by kCaptionSuffix, or `current` when the
// title is empty.
std::string FormCaption(std::string_view title, std::string_view current);

// The movie file: system directory, "\" unless it already ends with one, "~", then the
// executable's file name (no directory) with its extension replaced by ".sps" (or ".sps"
// appended when it has none). Both paths are ANSI (GBK) byte strings; a "\" or "." that
// is the second byte of a double-byte character is not taken for a separator.
std::string BuildMovieFileName(std::string_view systemDir, std::string_view exePath);

// Where a picture lands on the settings page of panelWidth x panelHeight: picture 1 in
// the top right corner, picture 2 in the bottom left one.
struct TPicturePlace {
  int Left = 0;
  int Top = 0;
  friend bool operator==(const TPicturePlace&, const TPicturePlace&) = default;
};
TPicturePlace PlacePicture(int number, int panelWidth, int panelHeight, int pictureWidth,
                           int pictureHeight);

// Design sizes the placement starts from.
inline constexpr int kGPanel1Width = 472;
inline constexpr int kGPanel1Height = 412;

}  // namespace lumadex::payload
