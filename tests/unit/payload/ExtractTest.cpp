/*
 * Checks what is read out of a parsed payload: raw entry bytes, credits and ticker lines, the
 * ini-style info text, and the names and positions derived from them. Payloads are built in memory
 * by MakePayload and parsed by StateOf, then passed to the extract functions. The cases separate
 * an entry that is absent, which keeps the caller's defaults, from one that is present but empty,
 * which replaces them.
 */
#include <gtest/gtest.h>

#include "payload/Extract.h"
#include "tests/unit/payload/Fixtures.h"

using namespace lumadex::payload;
using namespace fixtures;

namespace {

// A parsed state straight from entries (the container itself is tested elsewhere).
TPayloadState StateOf(const std::vector<RawEntry>& entries) {
  TPayloadState s;
  s.FPayload = MakePayload(entries);
  // Non-fatal, so the state is returned even when parsing fails and the calling test goes on.
  EXPECT_EQ(ParsePayloadEx(s), TParseResult::Ok);
  return s;
}

TEST(CopyEntry, GivesOnlyBytesInsideThePayload) {
  TPayloadState s = StateOf({{pekMovie, ToBytes("movie")}, {pekInfo, {}}, {pekTicker, ToBytes("tick")}});
  // Taken before the damaged entries are added; they change only the table, not the payload bytes.
  const std::uint64_t size = s.FPayload.size();
  // Damaged tables: entries that the reader let through because it never checks that
  // the entries fit.
  s.FEntries.push_back({size - 3, 10, 7});      // reaches 7 bytes beyond the end
  s.FEntries.push_back({size, 1, 7});           // starts at the end
  // Offset plus length wraps to 0xFFFFFC here, so the sum says nothing about where the entry ends.
  s.FEntries.push_back({~0ull - 2, 0xFFFFFF, 7});  // offset near the top of 64 bits
  struct Case {
    std::int32_t slot;
    std::string bytes;
  };
  // Slots count from 1, so the three damaged entries are 4, 5 and 6. Slot 4 is cut to the
  // payload's last three bytes, the "vok" of its closing tag. Slots 0, -1 and 7 have no entry and
  // give nothing.
  const Case cases[] = {
      {1, "movie"}, {2, ""},  {3, "tick"}, {4, "vok"}, {5, ""},
      {6, ""},      {0, ""},  {-1, ""},    {7, ""},
  };
  for (const auto& c : cases) EXPECT_EQ(ToString(CopyEntry(s, c.slot)), c.bytes) << c.slot;
}

TEST(TextEntries, SplitAtLineBreaksAndStopAtZero) {
  // The explicit length of 26 keeps the embedded zero, which a plain literal would end at.
  // "hidden" and "more" lie behind it and must not appear.
  const std::string credits("first\r\nsecond\0hidden\r\nmore", 26);
  TPayloadState s = StateOf({{pekCredits, ToBytes(credits)},
                             {pekTicker, ToBytes("  \r\n\r\n")},
                             {pekInfo, ToBytes("[other]\rtitle=Sea\n")}});
  // Must be replaced by the extracted lines, not added to.
  std::vector<std::string> lines = {"default"};
  EXPECT_TRUE(ExtractCredits(s, lines));
  EXPECT_EQ(lines, (std::vector<std::string>{"first", "second"}));

  // Blank lines are lines: the ticker is shown and scrolls them.
  std::vector<std::string> ticker;
  ExtractTicker(s, ticker);
  // Two breaks give two lines; no third, empty one follows the last break. The info entry covers a
  // lone "\\r" and a lone "\\n" as breaks.
  EXPECT_EQ(ticker, (std::vector<std::string>{"  ", ""}));

  TMemIni info;
  ExtractInfo(s, info);
  EXPECT_EQ(info.ReadString("other", "title", "?"), "Sea");
}

TEST(TextEntries, MissingKindsLeaveTheDefaults) {
  TPayloadState s = StateOf({{pekMovie, ToBytes("m")}});
  std::vector<std::string> credits = {"default credits"}, ticker = {"old"};
  TMemIni info;
  info.SetLines({"[other]", "title=kept"});
  EXPECT_FALSE(ExtractCredits(s, credits));
  ExtractTicker(s, ticker);
  ExtractInfo(s, info);
  EXPECT_EQ(credits, std::vector<std::string>{"default credits"});
  EXPECT_EQ(ticker, std::vector<std::string>{"old"});
  EXPECT_EQ(info.ReadString("other", "title", ""), "kept");
}

// The counterpart of missing kinds: ExtractCredits returns true with no lines, and the old ini
// sections are gone.
TEST(TextEntries, EmptyEntriesGiveEmptyResults) {
  TPayloadState s = StateOf({{pekCredits, {}}, {pekTicker, {}}, {pekInfo, {}}});
  std::vector<std::string> credits = {"default credits"}, ticker = {"old"};
  TMemIni info;
  info.SetLines({"[other]", "title=old"});
  EXPECT_TRUE(ExtractCredits(s, credits));
  ExtractTicker(s, ticker);
  ExtractInfo(s, info);
  EXPECT_TRUE(credits.empty());
  EXPECT_TRUE(ticker.empty());
  EXPECT_FALSE(info.SectionExists("other"));
  EXPECT_EQ(ReadInfoFields(info).FTitle, "");
}

TEST(MemIni, ReadsTheWayTheSaverExpects) {
  TMemIni ini;
  // Section and key names ignore case and outer blanks, and values are trimmed. Only the first "="
  // splits a line, the first of two equal keys wins, and a repeated section header continues the
  // earlier section.
  ini.SetLines({
      "title=before any section",
      "; a comment",
      "[Other]",
      "TITLE = Sea  ",
      "  hint1=",
      "url1 = http://a/?x=1&y=2",
      "url1 = second value",
      "no equals sign here",
      ";url2=commented",
      "[ options ]",
      "hint2=not in other",
      "[oTHER]",
      "url3=continued",
  });
  struct Case {
    const char* section;
    const char* key;
    const char* value;
  };
  const Case cases[] = {
      {"other", "title", "Sea"},
      {"OTHER", "Title", "Sea"},
      {"other", "hint1", ""},
      {"other", "url1", "http://a/?x=1&y=2"},
      {"other", "url2", "<none>"},
      {"other", "hint2", "<none>"},
      {"options", "hint2", "not in other"},
      {"other", "url3", "continued"},
      {"other", "no equals sign here", "<none>"},
      {"missing", "title", "<none>"},
  };
  for (const auto& c : cases)
    EXPECT_EQ(ini.ReadString(c.section, c.key, "<none>"), c.value) << c.section << "/" << c.key;
}

TEST(InfoFields, CaptionFromTheTitle) {
  TMemIni ini;
  ini.SetLines({"[other]", "hint1=h1", "hint2=h2", "title = Sea ", "url1=u1", "url2=u2", "url3=u3"});
  const TInfoFields f = ReadInfoFields(ini);
  EXPECT_EQ(f.FHint1, "h1");
  EXPECT_EQ(f.FHint2, "h2");
  EXPECT_EQ(f.FUrl1, "u1");
  EXPECT_EQ(f.FUrl2, "u2");
  EXPECT_EQ(f.FUrl3, "u3");
  // "Sea-制作工具Lumadex" in GBK.
  EXPECT_EQ(FormCaption(f.FTitle, "design"), "Sea-\xD6\xC6\xD7\xF7\xB9\xA4\xBE\xDFLumadex");
  // With no title the caption passed in is kept.
  EXPECT_EQ(FormCaption("", "design"), "design");
}

TEST(MovieFileName, SystemDirectoryTildeAndSps) {
  struct Case {
    const char* dir;
    const char* exe;
    const char* movie;
  };
  // Only the last extension is replaced, and only in the file name: the dot in "my.savers" does
  // not count. A backslash is added unless the directory already ends in a real one; in "\x95\\"
  // it is the second half of a character, so one is still added.
  const Case cases[] = {
      {"C:\\WINDOWS\\system32", "C:\\Savers\\Sea.scr", "C:\\WINDOWS\\system32\\~Sea.sps"},
      {"C:\\WINDOWS\\system32\\", "C:\\Savers\\Sea.scr", "C:\\WINDOWS\\system32\\~Sea.sps"},
      {"C:\\WINDOWS\\system32", "C:\\Savers\\Sea", "C:\\WINDOWS\\system32\\~Sea.sps"},
      {"C:\\WINDOWS\\system32", "C:\\Savers\\Sea.night.scr", "C:\\WINDOWS\\system32\\~Sea.night.sps"},
      {"C:\\WINDOWS\\system32", "C:\\my.savers\\Sea", "C:\\WINDOWS\\system32\\~Sea.sps"},
      {"C:\\", "Sea.scr", "C:\\~Sea.sps"},
      // GBK characters whose second byte is 0x5C ('\'): not separators.
      {"C:\\WINDOWS\\system32", "C:\\Savers\\\x81\\.scr", "C:\\WINDOWS\\system32\\~\x81\\.sps"},
      {"D:\\\x95\\", "C:\\Sea.scr", "D:\\\x95\\\\~Sea.sps"},
  };
  for (const auto& c : cases) EXPECT_EQ(BuildMovieFileName(c.dir, c.exe), c.movie) << c.exe;
}

TEST(PicturePlace, TopRightAndBottomLeftOfThePage) {
  // Picture 1 is set against the right edge: 472 - 200 = 272. Picture 2 sits on the bottom: 412 -
  // 133 = 279. A picture wider than the page gets a negative x, 472 - 600 = -128.
  EXPECT_EQ(PlacePicture(1, kGPanel1Width, kGPanel1Height, 200, 100), (TPicturePlace{272, 0}));
  EXPECT_EQ(PlacePicture(2, kGPanel1Width, kGPanel1Height, 470, 133), (TPicturePlace{0, 279}));
  EXPECT_EQ(PlacePicture(1, kGPanel1Width, kGPanel1Height, 600, 50), (TPicturePlace{-128, 0}));
}

}  // namespace
