// lumadex extract: every entry of a saver into a file of its own.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>

#include "payload/Extract.h"
#include "payload/FileIo.h"
#include "payload/Listing.h"
#include "tools/lumadex/Command.h"
#include "tools/lumadex/Options.h"

namespace lumadex {
namespace {

namespace fs = std::filesystem;

// Opens a saver, reads its entry table into a payload state and writes the entries out one after
// another. The target folder is created only after the saver has opened successfully, so a wrong
// input leaves no empty folder behind. The first failed write ends the command, and the files
// written before it stay in place.
constexpr std::string_view kUsage =
    "Usage: lumadex extract SAVER.scr -d DIR\n"
    "Writes each entry of a screen saver's content to a file in DIR (created when missing),\n"
    "named after its slot and kind: the movie as .swf, pictures as .jpg or .gif, the\n"
    "information, credits and ticker texts as .txt (GBK, as stored), anything else as\n"
    ".bin. Existing files of the same names are replaced.\n"
    "\n"
    "  -d DIR   the folder to write to\n";

int Extract(const Args& args) {
  const ParsedOptions opt = ParseOptions(args, {"-d"});
  if (!opt.error.empty()) return Fail(opt.error + " (see 'lumadex extract --help')");
  if (opt.positional.size() != 1) return Fail("extract takes one saver file (see 'lumadex extract --help')");
  if (!opt.Has("-d")) return Fail("no folder given (-d DIR)");
  const std::string& saver = opt.positional[0];
  const fs::path dir = payload::PathFromArg(*opt.Get("-d"));

  payload::FileReader file(payload::PathFromArg(saver));
  if (!file.IsOpen()) return Fail("cannot open " + saver);
  payload::TPayloadState s;
  std::uint64_t start = 0;
  std::string error;
  if (!payload::OpenSaver(file, s, start, error)) return Fail(saver + ": " + error);

  std::error_code ec;
  fs::create_directories(dir, ec);
  // The error code of create_directories is not consulted; what counts is whether a folder is
  // there afterwards. This accepts a folder that already existed and refuses a path where a plain
  // file stands.
  if (!fs::is_directory(dir, ec)) return Fail("cannot create the folder " + payload::PathText(dir));
  // Slots count from 1 and element 0 of the table is skipped, so a table with one element writes
  // no files.
  for (std::size_t i = 1; i < s.FEntries.size(); ++i) {
    const auto slot = static_cast<std::int32_t>(i);
    const fs::path path = dir / payload::EntryFileName(slot, s.FEntries[i].Kind);
    const auto bytes = payload::CopyEntry(s, slot);
    const bool ok = payload::WriteFileAtomically(
        path,
        [&](std::ostream& out, std::string&) {
          out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
          return true;
        },
        error);
    // Files from earlier slots remain, since each one is written on its own and not as a set.
    if (!ok) return Fail(error);
    // The size printed is that of the bytes written. An entry recorded as 1000 bytes of which only
    // 600 could be copied prints 600 and the note.
    std::printf("%s  %zu bytes%s\n", payload::PathText(path).c_str(), bytes.size(),
                bytes.size() < s.FEntries[i].Size ? " (cut off at the end of the payload)" : "");
  }
  return 0;
}

int RunExtract(const Args& args) {
  try {
    return Extract(args);
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
}

const CommandRegistrar kExtract({"extract", "write each entry of a screen saver to a file", kUsage,
                                 RunExtract});

}  // namespace
}  // namespace lumadex
