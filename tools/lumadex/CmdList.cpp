// lumadex list: the entries a saver carries.
#include <cstdio>
#include <exception>
#include <string>

#include "payload/FileIo.h"
#include "payload/Listing.h"
#include "tools/lumadex/Command.h"

namespace lumadex {
namespace {

// Opens one saver and prints the listing that ListSaver builds as a single string. Output starts
// only once the listing has succeeded, so a failure prints no partial table.
constexpr std::string_view kUsage =
    "Usage: lumadex list SAVER.scr\n"
    "Prints the entries of the content a screen saver carries: slot, kind, offset in the\n"
    "payload and size. An entry that reaches beyond the payload is marked.\n";

int List(const Args& args) {
  // The empty test must precede the look at the first character. A leading dash is refused because
  // this command takes no options.
  if (args.size() != 1 || args[0].empty() || args[0][0] == '-')
    return Fail("list takes one saver file (see 'lumadex list --help')");
  payload::FileReader file(payload::PathFromArg(args[0]));
  if (!file.IsOpen()) return Fail("cannot open " + args[0]);
  std::string text, error;
  if (!payload::ListSaver(file, text, error)) return Fail(args[0] + ": " + error);
  // Written with fputs, so a percent sign in the listing is not taken as a format.
  std::fputs(text.c_str(), stdout);
  return 0;
}

int RunList(const Args& args) {
  try {
    return List(args);
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
}

const CommandRegistrar kList({"list", "print the entries a screen saver carries", kUsage, RunList});

}  // namespace
}  // namespace lumadex
