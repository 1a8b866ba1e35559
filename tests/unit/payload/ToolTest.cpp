// The lumadex commands as an author runs them: the program is started, its exit code,
// messages and files are checked, and its output is read back with the saver's reader.
#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <set>
#include <sstream>
#include <sys/wait.h>

#include "base/Gbk.h"
#include "payload/Authoring.h"
#include "payload/Extract.h"
#include "payload/Listing.h"
#include "payload/Payload.h"
#include "tests/unit/payload/Fixtures.h"

using namespace lumadex::payload;
using namespace fixtures;
namespace fs = std::filesystem;

namespace {

// code stays -1 when the program did not exit normally, so such a run cannot pass for a success.
struct Result {
  int code = -1;
  std::string out, err;
};

// Wraps an argument in single quotes for the shell, where nothing inside is special but the quote
// itself. That one closes the string, adds an escaped quote and opens it again: a'b becomes
// 'a'\''b'. Titles with spaces, line breaks or non-ASCII bytes therefore arrive as one unchanged
// argument.
std::string Quote(const std::string& s) {
  std::string q = "'";
  for (char c : s) q += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return q + "'";
}

// Starts the tool through the emulator's command line when the tests run under one.
Result Lumadex(const TempDir& dir, const std::vector<std::string>& args, const fs::path& tool = LUMADEX_TOOL) {
  // The runner is added unquoted so that it may consist of a command with its own options; it is
  // empty when the tool runs directly.
  std::string cmd = LUMADEX_TOOL_RUNNER;
  if (!cmd.empty()) cmd += ' ';
  cmd += Quote(tool.string());
  for (const auto& a : args) cmd += " " + Quote(a);
  const fs::path out = dir / "stdout.txt", err = dir / "stderr.txt";
  cmd += " >" + Quote(out.string()) + " 2>" + Quote(err.string());
  Result r;
  const int status = std::system(cmd.c_str());
  r.code = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
  r.out = ToString(ReadFile(out));
  r.err = ToString(ReadFile(err));
  // The capture files lie in the same folder as the test's files. They are removed so that a test
  // which compares folder listings sees only what the tool itself left.
  fs::remove(out);
  fs::remove(err);
  return r;
}

Rgb Flat(int, int) { return {10, 200, 30}; }

// GoogleTest makes a new fixture for each test, so every test starts with a fresh folder holding
// the same stub, movie, pictures and texts, and TempDir deletes it at the end.
class Tool : public ::testing::Test {
 protected:
  void SetUp() override {
    stub = MakePe();
    // Makes the stub 1024 + 77 = 1101 bytes. The extra bytes belong to no section, so a tool that
    // cut the stub at the end of its image would lose them.
    stub.resize(stub.size() + 77, 0xCC);  // something behind the sections, kept as it is
    WriteFile(dir / "vexa.scr", stub);
    movie = Bytes(300000);
    // i * 31 alone repeats every 256 bytes. Adding i >> 9 changes the pattern from one 512-byte
    // block to the next, so a block that is dropped or written twice shows up.
    for (std::size_t i = 0; i < movie.size(); ++i) movie[i] = static_cast<std::uint8_t>(i * 31 + (i >> 9));
    std::copy_n("CWS", 3, movie.begin());
    WriteFile(dir / "movie.swf", movie);
    jpeg = MakeJpeg(40, 30, Flat, true);
    // Named .jpg but holding a GIF: typed by content.
    gif = MakeGif({3, 2, {{1, 2, 3}, {4, 5, 6}}, {{0, 0, 3, 2, {0, 1, 0, 1, 0, 1}}}});
    WriteFile(dir / "one.jpg", gif);
    WriteFile(dir / "two.jpeg", jpeg);
    // UTF-8 with a byte-order mark, as Notepad writes it.
    WriteFile(dir / "credits.txt", ToBytes("\xEF\xBB\xBF<b>制作</b>\r\nLumadex\r\n"));
    // C4 followed by E3 is not valid UTF-8, which is what lets this file be told apart from
    // credits.txt. Its bytes must come through unchanged.
    WriteFile(dir / "ticker.txt", ToBytes("\xC4\xE3\xBA\xC3 ticker"));  // GBK already: "你好"
  }

  // Gives no --info, so the info entry has to be made from the title, url1 and hint2. Credits are
  // named before the ticker here, yet the ticker comes first in the built file.
  std::vector<std::string> BuildArgs(const std::string& out) const {
    return {"build", "--movie", (dir / "movie.swf").string(), "--image1", (dir / "one.jpg").string(),
            "--image2", (dir / "two.jpeg").string(), "--credits", (dir / "credits.txt").string(),
            "--ticker", (dir / "ticker.txt").string(), "--title", "海 Sea", "--url1", "http://a.example/",
            "--hint2", "second", "--stub", (dir / "vexa.scr").string(), "-o", (dir / out).string()};
  }

  // Loads a saver file with the saver's own reader.
  static TPayloadState Load(const fs::path& p, std::uint64_t* start = nullptr) {
    // A failed load is recorded without stopping the test, and the state is returned as it is.
    // `start` is optional and receives the file position of the payload, which is also the length
    // of the stub.
    FileReader reader(p);
    TPayloadState s;
    std::uint64_t at = 0;
    std::string error;
    EXPECT_TRUE(OpenSaver(reader, s, at, error)) << error;
    if (start) *start = at;
    return s;
  }

  TempDir dir;
  Bytes stub, movie, jpeg, gif;
};

TEST_F(Tool, BuildGivesTheSaverEveryEntryByteForByte) {
  const Result r = Lumadex(dir, BuildArgs("Sea.scr"));
  ASSERT_EQ(r.code, 0) << r.err;
  EXPECT_TRUE(r.err.empty()) << r.err;

  std::uint64_t start = 0;
  const TPayloadState s = Load(dir / "Sea.scr", &start);
  // The payload begins right after the stub, including its 77 extra bytes, at 1101.
  EXPECT_EQ(start, stub.size());
  const Bytes file = ReadFile(dir / "Sea.scr");
  EXPECT_TRUE(std::equal(stub.begin(), stub.end(), file.begin())) << "the stub is copied unchanged";

  ASSERT_EQ(s.FEntries.size(), 7u);
  // The order of entries is fixed by the tool and not by the command line. Picture 1 is a GIF
  // although its file is called one.jpg.
  const std::uint8_t kinds[] = {pekMovie, pekImage1Gif, pekImage2Jpeg, pekTicker, pekCredits, pekInfo};
  for (std::size_t i = 0; i < 6; ++i) EXPECT_EQ(s.FEntries[i + 1].Kind, kinds[i]) << i;
  EXPECT_EQ(CopyEntry(s, s.FMovieIndex), movie);
  EXPECT_EQ(CopyEntry(s, s.FImage1Index), gif);
  EXPECT_FALSE(s.FImage1IsJpeg);
  EXPECT_EQ(CopyEntry(s, s.FImage2Index), jpeg);
  EXPECT_TRUE(s.FImage2IsJpeg);
  // The byte-order mark is gone and the text converted to GBK, while the line ends stay as they
  // were.
  EXPECT_EQ(ToString(CopyEntry(s, s.FCreditsIndex)), lumadex::base::Utf8ToGbk("<b>制作</b>\r\nLumadex\r\n"));
  EXPECT_EQ(ToString(CopyEntry(s, s.FTickerIndex)), "\xC4\xE3\xBA\xC3 ticker");
  // The generated info text lists all its keys in alphabetical order, with empty values for those
  // not given, and ends with a blank line.
  EXPECT_EQ(ToString(CopyEntry(s, s.FInfoIndex)),
            "[other]\r\nhint1=\r\nhint2=second\r\ntitle=" + lumadex::base::Utf8ToGbk("海 Sea") +
                "\r\nurl1=http://a.example/\r\nurl2=\r\nurl3=\r\n\r\n");

  // What the saver's form then reads from it.
  TMemIni ini;
  // Reads the info back by the route the saver's window uses, so a key spelled differently by
  // writer and reader would show up as a wrong caption.
  ExtractInfo(s, ini);
  EXPECT_EQ(FormCaption(ReadInfoFields(ini).FTitle, ""),
            lumadex::base::Utf8ToGbk("海 Sea") + std::string(kCaptionSuffix));
  // No --notice was given, so the default text has to appear at byte 12 of the 220-byte footer.
  const Bytes footer(file.end() - 220, file.end());
  EXPECT_EQ(ToString(footer).substr(12, kDefaultNotice.size()), kDefaultNotice);
}

TEST_F(Tool, ListExtractAndStripAgreeWithTheReader) {
  ASSERT_EQ(Lumadex(dir, BuildArgs("Sea.scr")).code, 0);
  const TPayloadState s = Load(dir / "Sea.scr");

  const Result list = Lumadex(dir, {"list", (dir / "Sea.scr").string()});
  ASSERT_EQ(list.code, 0) << list.err;
  std::istringstream lines(list.out);
  std::string line;
  std::getline(lines, line);
  EXPECT_NE(line.find("6 entries"), std::string::npos) << line;
  std::getline(lines, line);  // column titles
  // After the two heading lines comes one line per entry, read as fields separated by blanks. With
  // six entries the data starts at 16 + 6 * 4 = 40, so the first line is slot 1 at offset 40 with
  // size 300000, and the second starts at 300040.
  for (std::size_t i = 1; i < s.FEntries.size(); ++i) {
    ASSERT_TRUE(std::getline(lines, line));
    std::istringstream fields(line);
    std::size_t slot = 0;
    std::string kind;
    std::uint64_t offset = 0, size = 0;
    fields >> slot >> kind >> offset >> size;
    EXPECT_EQ(slot, i);
    EXPECT_EQ(kind, KindName(s.FEntries[i].Kind));
    EXPECT_EQ(offset, s.FEntries[i].Offset);
    EXPECT_EQ(size, s.FEntries[i].Size);
  }

  // Neither out nor out/x exists yet, so the command has to create both levels.
  const Result extract = Lumadex(dir, {"extract", (dir / "Sea.scr").string(), "-d", (dir / "out/x").string()});
  ASSERT_EQ(extract.code, 0) << extract.err;
  for (std::size_t i = 1; i < s.FEntries.size(); ++i) {
    const auto slot = static_cast<std::int32_t>(i);
    EXPECT_EQ(ReadFile(dir / "out/x" / EntryFileName(slot, s.FEntries[i].Kind)), CopyEntry(s, slot)) << i;
  }
  EXPECT_TRUE(fs::exists(dir / "out/x/1-movie.swf"));
  EXPECT_TRUE(fs::exists(dir / "out/x/2-image1-gif.gif"));
  EXPECT_TRUE(fs::exists(dir / "out/x/3-image2-jpeg.jpg"));

  const Result strip = Lumadex(dir, {"strip", (dir / "Sea.scr").string(), "-o", (dir / "bare.scr").string()});
  ASSERT_EQ(strip.code, 0) << strip.err;
  // Stripping must give back the stub byte for byte, together with the bytes behind its sections.
  EXPECT_EQ(ReadFile(dir / "bare.scr"), stub);
}

TEST_F(Tool, BuildingOnASaverReplacesItsPayload) {
  ASSERT_EQ(Lumadex(dir, BuildArgs("first.scr")).code, 0);
  WriteFile(dir / "small.swf", ToBytes("FWS tiny"));
  // The stub here is itself a finished saver. Its old payload has to be left out, or the new one
  // would start behind it and `start` would exceed the bare stub's size.
  const Result r = Lumadex(dir, {"build", "--movie", (dir / "small.swf").string(), "--info",
                              (dir / "credits.txt").string(), "--notice", "second build", "--stub",
                              (dir / "first.scr").string(), "-o", (dir / "second.scr").string()});
  ASSERT_EQ(r.code, 0) << r.err;
  std::uint64_t start = 0;
  const TPayloadState s = Load(dir / "second.scr", &start);
  EXPECT_EQ(start, stub.size()) << "the first payload is gone, not stacked";
  // Slot 0, the movie and the info text; pictures and other texts of the first build must not
  // carry over.
  ASSERT_EQ(s.FEntries.size(), 3u);
  EXPECT_EQ(ToString(CopyEntry(s, s.FMovieIndex)), "FWS tiny");
  EXPECT_EQ(ToString(CopyEntry(s, s.FInfoIndex)), lumadex::base::Utf8ToGbk("<b>制作</b>\r\nLumadex\r\n"));
  EXPECT_EQ(s.FImage1Index, 0);
  const Bytes file = ReadFile(dir / "second.scr");
  // 208 bytes before the end is byte 12 of the footer, where the notice starts; "second build" is
  // 12 characters long, hence the end at 196.
  EXPECT_EQ(ToString(Bytes(file.end() - 208, file.end() - 196)), "second build");
}

TEST_F(Tool, BadInputIsRefusedInOneLineAndWritesNothing) {
  WriteFile(dir / "notpe.scr", ToBytes(std::string(2000, 'x')));
  WriteFile(dir / "pic.png", ToBytes("\x89PNG\r\n\x1a\n...."));
  WriteFile(dir / "broken.gif", ToBytes("GIF89a\x05"));
  // An output that already exists: a refused build must neither empty nor replace it.
  WriteFile(dir / "old.scr", ToBytes("previous contents"));
  {
    std::ofstream big(dir / "big.swf", std::ios::binary);
    // Seeking and writing a single byte makes a file of exactly 16 MiB, one byte more than an
    // entry can hold, without filling a buffer of that size.
    big.seekp((16 << 20) - 1);
    big.put('\0');
  }
  Bytes x64 = MakePe({true, 2, {"KERNEL32.dll"}});
  WriteFile(dir / "vexa64.scr", x64);
  const std::string m = (dir / "movie.swf").string(), stubArg = (dir / "vexa.scr").string();
  const std::string out = (dir / "out.scr").string(), old = (dir / "old.scr").string();

  struct Case {
    const char* name;
    std::vector<std::string> args;
    const char* message;  // part of the one-line error
    std::string output;   // must stay as it was (missing or "previous contents")
  };
  // The last field names the file to watch. It is a missing file for `out`, earlier contents for
  // `old`, and an input file where the output path points at the movie or the stub. The row with
  // "." in its path needs a comparison of files, since the two strings differ.
  const std::vector<Case> cases = {
      {"missing movie", {"build", "--movie", (dir / "nope.swf").string(), "--stub", stubArg, "-o", out},
       "cannot open movie", out},
      {"movie of 16 MiB", {"build", "--movie", (dir / "big.swf").string(), "--stub", stubArg, "-o", old},
       "too large", old},
      {"stub not PE", {"build", "--movie", m, "--stub", (dir / "notpe.scr").string(), "-o", out},
       "not a PE executable", out},
      {"stub of the wrong architecture",
       {"build", "--movie", m, "--stub", (dir / "vexa64.scr").string(), "--arch", "win32", "-o", out},
       "x86-64 executable, not i386", out},
      {"picture neither JPEG nor GIF",
       {"build", "--movie", m, "--image2", (dir / "pic.png").string(), "--stub", stubArg, "-o", old},
       "neither JPEG nor GIF", old},
      {"picture that does not decode",
       {"build", "--movie", m, "--image1", (dir / "broken.gif").string(), "--stub", stubArg, "-o", out},
       "does not decode", out},
      {"output is the movie", {"build", "--movie", m, "--stub", stubArg, "-o", m}, "is the movie", m},
      {"output is the stub", {"build", "--movie", m, "--stub", stubArg, "-o", stubArg}, "is the stub", stubArg},
      {"output is the stub by another path",
       {"build", "--movie", m, "--stub", stubArg, "-o", (dir / "." / "vexa.scr").string()}, "is the stub", stubArg},
      {"info and title together",
       {"build", "--movie", m, "--info", m, "--title", "t", "--stub", stubArg, "-o", out}, "cannot be combined", out},
      {"title of two lines", {"build", "--movie", m, "--title", "a\nb", "--stub", stubArg, "-o", out},
       "one line", out},
      {"notice too long",
       {"build", "--movie", m, "--notice", std::string(201, 'n'), "--stub", stubArg, "-o", out}, "notice", out},
      {"unknown option", {"build", "--movie", m, "--colour", "red", "-o", out}, "unknown option '--colour'", out},
      {"option without its value", {"build", "--movie", m, "-o"}, "needs a value", out},
      {"no output", {"build", "--movie", m, "--stub", stubArg}, "no output", out},
      {"list of a plain executable", {"list", stubArg}, "no payload", out},
      {"list of a missing file", {"list", (dir / "nope.scr").string()}, "cannot open", out},
      {"strip of a plain executable", {"strip", stubArg, "-o", out}, "carries no payload", out},
      {"extract of a plain executable", {"extract", stubArg, "-d", (dir / "ex").string()}, "no payload", out},
  };
  // Taken after all inputs are written and before the first run, so any difference later comes
  // from the tool. Only the top level is listed, which is enough to notice a new "ex" folder.
  const std::set<fs::path> before = [&] {
    std::set<fs::path> names;
    for (const auto& e : fs::directory_iterator(dir.path())) names.insert(e.path());
    return names;
  }();
  for (const auto& c : cases) {
    // A missing file and an empty one look the same in this comparison; an empty file newly
    // created is caught by the listing after the loop.
    const Bytes kept = fs::exists(c.output) ? ReadFile(c.output) : Bytes{};
    const Result r = Lumadex(dir, c.args);
    EXPECT_NE(r.code, 0) << c.name;
    EXPECT_NE(r.err.find(c.message), std::string::npos) << c.name << ": " << r.err;
    // Exactly one line end: the message is a single line and nothing follows it, such as a usage
    // text.
    EXPECT_EQ(std::count(r.err.begin(), r.err.end(), '\n'), 1) << c.name << ": " << r.err;
    EXPECT_EQ(fs::exists(c.output) ? ReadFile(c.output) : Bytes{}, kept) << c.name;
  }
  // No temporary file left behind, nothing created.
  std::set<fs::path> after;
  for (const auto& e : fs::directory_iterator(dir.path())) after.insert(e.path());
  EXPECT_EQ(after, before);
}

TEST_F(Tool, FindsTheSaverBesideTheToolOrInTheWin32Folder) {
  // A copy of the tool in dist/linux/, savers of both kinds in dist/win32/ and dist/win64/.
  fs::create_directories(dir / "dist/linux");
  fs::create_directories(dir / "dist/win32");
  fs::create_directories(dir / "dist/win64");
  const fs::path tool = dir / "dist/linux/lumadex";
  // The tool is run from this copy because the search for a saver starts from the folder the
  // program lies in.
  fs::copy_file(LUMADEX_TOOL, tool);
  const Bytes x64 = MakePe({true, 2, {"KERNEL32.dll"}});
  WriteFile(dir / "dist/win32/vexa.scr", stub);
  WriteFile(dir / "dist/win64/vexa.scr", x64);
  const std::string m = (dir / "movie.swf").string();

  // With neither --stub nor --arch, the 32-bit saver from the win32 folder has to be chosen,
  // although a 64-bit one lies next door.
  ASSERT_EQ(Lumadex(dir, {"build", "--movie", m, "-o", (dir / "a.scr").string()}, tool).code, 0);
  EXPECT_EQ(Load(dir / "a.scr").FMovieIndex, 1);
  // The vector returned by ReadFile lives until the whole expression has been evaluated, so its
  // iterator stays valid during the comparison.
  EXPECT_TRUE(std::equal(stub.begin(), stub.end(), ReadFile(dir / "a.scr").begin()));

  ASSERT_EQ(Lumadex(dir, {"build", "--movie", m, "--arch", "win64", "-o", (dir / "b.scr").string()}, tool).code, 0);
  EXPECT_TRUE(std::equal(x64.begin(), x64.end(), ReadFile(dir / "b.scr").begin()));

  // A 64-bit saver beside the tool is passed over when the 32-bit one is wanted.
  WriteFile(dir / "dist/linux/vexa.scr", x64);
  ASSERT_EQ(Lumadex(dir, {"build", "--movie", m, "-o", (dir / "c.scr").string()}, tool).code, 0);
  EXPECT_TRUE(std::equal(stub.begin(), stub.end(), ReadFile(dir / "c.scr").begin()));

  // Now only 64-bit savers are left, beside the tool and in win64. The build must fail and point
  // to --stub, not fall back to the wrong architecture.
  fs::remove(dir / "dist/win32/vexa.scr");
  const Result none = Lumadex(dir, {"build", "--movie", m, "-o", (dir / "d.scr").string()}, tool);
  EXPECT_NE(none.code, 0);
  EXPECT_NE(none.err.find("--stub"), std::string::npos) << none.err;
  EXPECT_FALSE(fs::exists(dir / "d.scr"));
}

TEST_F(Tool, EveryCommandExplainsItself) {
  for (const char* command : {"build", "list", "extract", "strip"}) {
    const Result r = Lumadex(dir, {command, "--help"});
    EXPECT_EQ(r.code, 0) << command;
    // rfind with position 0 can match only at the very start, so the help has to begin with the
    // usage line of the command that was asked.
    EXPECT_EQ(r.out.rfind(std::string("Usage: lumadex ") + command, 0), 0u) << command << ": " << r.out;
  }
}

}  // namespace
