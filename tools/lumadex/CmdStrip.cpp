// lumadex strip: the saver executable without its content.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <string>
#include <vector>

#include "payload/FileIo.h"
#include "payload/Listing.h"
#include "payload/Payload.h"
#include "tools/lumadex/Command.h"
#include "tools/lumadex/Options.h"

namespace lumadex {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kUsage =
    "Usage: lumadex strip SAVER.scr -o OUT.scr\n"
    "Writes the screen saver's executable without the content appended to it: the saver\n"
    "as it was before 'lumadex build'. A damaged payload is stripped as well.\n"
    "\n"
    "  -o FILE   the executable to write\n";

// Checks every argument before the saver is opened, then finds where its executable part ends and
// copies just that many bytes to the output.
int Strip(const Args& args) {
  const ParsedOptions opt = ParseOptions(args, {"-o"});
  if (!opt.error.empty()) return Fail(opt.error + " (see 'lumadex strip --help')");
  if (opt.positional.size() != 1) return Fail("strip takes one saver file (see 'lumadex strip --help')");
  if (!opt.Has("-o")) return Fail("no output given (-o FILE)");
  const std::string& saver = opt.positional[0];
  const fs::path output = payload::PathFromArg(*opt.Get("-o"));
  // The copy below still reads from the saver while the output is being written, so the two must
  // be different files.
  if (payload::SameFile(payload::PathFromArg(saver), output)) return Fail("the output " + payload::PathText(output) + " is the input");

  payload::FileReader file(payload::PathFromArg(saver));
  if (!file.IsOpen()) return Fail("cannot open " + saver);
  payload::TPayloadState s;
  const payload::TLoadResult r = payload::LoadPayloadEx(file, s);
  if (r != payload::TLoadResult::Ok) return Fail(saver + " carries no payload: " + std::string(payload::Describe(r)));
  std::uint64_t size = 0;
  file.Size(size);
  // The payload sits at the end of the file, so the file's size and the payload's length give the
  // offset where it starts. That offset is also the length of the executable to keep.
  const std::uint64_t end = payload::PayloadStart(size, s.FPayload.size());
  s.FPayload.clear();

  std::string error;
  const bool ok = payload::WriteFileAtomically(
      output,
      [&](std::ostream& out, std::string& err) {
        // Copies through a 1 MiB buffer, so memory use does not grow with the saver: an end of 2.5
        // MiB takes reads of 1, 1 and 0.5 MiB.
        std::vector<char> buf(1 << 20);
        for (std::uint64_t at = 0; at < end;) {
          const std::size_t n = static_cast<std::size_t>(std::min<std::uint64_t>(buf.size(), end - at));
          // A short read counts as a failure, since going on would leave a truncated executable.
          if (file.ReadAt(at, buf.data(), n) != n) {
            err = "cannot read " + saver;
            return false;
          }
          out.write(buf.data(), static_cast<std::streamsize>(n));
          at += n;
        }
        return true;
      },
      error);
  if (!ok) return Fail(error);
  std::printf("%s: %llu bytes\n", payload::PathText(output).c_str(), static_cast<unsigned long long>(end));
  return 0;
}

// Exceptions end here as an ordinary error message and exit code 1, instead of leaving main.
int RunStrip(const Args& args) {
  try {
    return Strip(args);
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
}

const CommandRegistrar kStrip({"strip", "write a screen saver's executable without its content", kUsage,
                               RunStrip});

}  // namespace
}  // namespace lumadex
