// lumadex build: a copy of the saver executable with the author's content appended.
#include <cstdio>
#include <exception>
#include <filesystem>
#include <optional>
#include <string>
#include <vector>

#include "payload/FileIo.h"
#include "payload/PeFile.h"
#include "tools/lumadex/Command.h"
#include "tools/lumadex/Options.h"
#include "tools/lumadex/SaverBuild.h"

namespace lumadex {
namespace {

namespace fs = std::filesystem;

// Turns the command line into a saver file in a fixed order: options and text fields are checked,
// the output is compared with the inputs, the stub is loaded, the content is assembled, and the
// output is written last. A step that fails returns at once with one message, so writing starts
// only after the earlier steps have succeeded. RunBuild wraps this sequence and turns exceptions
// into the same kind of failure.
constexpr std::string_view kUsage =
    "Usage: lumadex build --movie MOVIE.swf [OPTIONS] -o OUT.scr\n"
    "Writes a screen saver: a copy of the saver executable with the movie, pictures, texts\n"
    "and links appended. Building on a saver that already carries content replaces it.\n"
    "\n"
    "Content:\n"
    "  --movie FILE    the Flash movie (SWF, compressed or not); required\n"
    "  --image1 FILE   picture 1, top right of the settings page (JPEG or GIF)\n"
    "  --image2 FILE   picture 2, bottom left of the settings page (JPEG or GIF)\n"
    "  --credits FILE  credits text of the About page, in credits markup\n"
    "  --ticker FILE   text that scrolls in the bottom bar while the saver runs\n"
    "  --title TEXT    window title\n"
    "  --hint1 TEXT    hint shown over picture 1\n"
    "  --hint2 TEXT    hint shown over picture 2\n"
    "  --url1 URL      link opened by a click on picture 1\n"
    "  --url2 URL      link opened by a click on picture 2\n"
    "  --url3 URL      link opened by a click on the credits or the ticker\n"
    "  --info FILE     a ready information file (section [other]) instead of\n"
    "                  --title, --hint1, --hint2, --url1, --url2 and --url3\n"
    "  --notice TEXT   text in the payload footer (at most 200 bytes)\n"
    "\n"
    "Saver:\n"
    "  --stub FILE     the saver executable to start from; by default vexa.scr beside\n"
    "                  this tool, or in ../win32/ (../win64/ with --arch win64)\n"
    "  --arch ARCH     win32 (default) or win64: which saver to look for; with --stub,\n"
    "                  the stub must be of that kind\n"
    "  -o FILE         the screen saver to write\n"
    "\n"
    "Pictures are typed by their content, not their names. Texts in UTF-8 (arguments and\n"
    "the credits, ticker and information files) are converted to GBK, which the saver\n"
    "shows; text that is not UTF-8 is taken as GBK already. Each input must be smaller\n"
    "than 16 MiB. Nothing is written when an input is wrong.\n";

int Build(const Args& args) {
  // This set and the usage text above have to be kept in step by hand: an option described there
  // must also be listed here to be passed to ParseOptions.
  static const std::set<std::string> kOptions = {
      "--movie", "--image1", "--image2", "--credits", "--ticker", "--title", "--hint1", "--hint2",
      "--url1",  "--url2",   "--url3",   "--info",    "--notice", "--stub",  "--arch",  "-o"};
  const ParsedOptions opt = ParseOptions(args, kOptions);
  if (!opt.error.empty()) return Fail(opt.error + " (see 'lumadex build --help')");
  if (!opt.positional.empty()) return Fail("unexpected argument '" + opt.positional[0] + "'");
  // These two checks must stay ahead of the code below, which dereferences the value of -o and
  // takes the first input to be the movie without testing again.
  if (!opt.Has("--movie")) return Fail("no movie given (--movie FILE)");
  if (!opt.Has("-o")) return Fail("no output given (-o FILE)");
  const std::string arch = opt.Get("--arch").value_or("win32");
  if (arch != "win32" && arch != "win64") return Fail("--arch must be win32 or win64, not '" + arch + "'");
  std::string error;
  for (const char* key : {"--title", "--hint1", "--hint2", "--url1", "--url2", "--url3"}) {
    // One pass applies both rules for the text options. With --info present, the first of the six
    // that is also given ends the command; without it, each given value goes through CheckField.
    if (opt.Has("--info") && opt.Has(key))
      return Fail(std::string("--info cannot be combined with ") + key);
    if (opt.Has(key) && !build::CheckField(key, *opt.Get(key), error)) return Fail(error);
  }

  const fs::path output = payload::PathFromArg(*opt.Get("-o"));
  std::vector<std::pair<std::string, fs::path>> inputs;  // label, path
  // Adds an entry only when the option was given. The label joins the kind and the argument as
  // typed, so --image1 a.jpg is reported as "picture 1 a.jpg".
  auto input = [&](const char* key, const std::string& what) {
    if (auto v = opt.Get(key)) inputs.emplace_back(what + " " + *v, payload::PathFromArg(*v));
  };
  // The movie must be entered first, because inputs[0] is used as the movie further down.
  input("--movie", "movie");
  input("--image1", "picture 1");
  input("--image2", "picture 2");
  input("--ticker", "ticker");
  input("--credits", "credits");
  input("--info", "information file");
  input("--stub", "stub");
  // Runs before the stub is loaded or anything is written, so naming an input as the output ends
  // here with that input still intact.
  for (const auto& [label, path] : inputs)
    if (payload::SameFile(path, output)) return Fail("the output " + payload::PathText(output) + " is the " + label);

  // The stub, without a payload it may already carry.
  build::Stub stub;
  if (auto s = opt.Get("--stub")) {
    // The machine type is passed only when --arch was typed. With --stub alone the pointer is
    // null, although arch already holds its default win32, so that the default is not imposed on a
    // stub chosen by hand.
    const payload::TPeMachine machine = build::ArchMachine(arch);
    if (!build::LoadStub(payload::PathFromArg(*s), "stub " + *s, opt.Has("--arch") ? &machine : nullptr, stub, error))
      return Fail(error);
  } else {
    if (!build::FindDefaultStub(arch, stub, error)) return Fail(error);
    // The default stub's path is known only after the search, so it could not take part in the
    // loop over the inputs and gets its own comparison with the output.
    if (payload::SameFile(stub.path, output))
      return Fail("the output " + payload::PathText(output) + " is the stub " + payload::PathText(stub.path));
  }

  build::Sources src;
  // Index 0 is the movie because --movie is required and was entered before the others.
  src.movie = inputs[0].second;
  src.movieLabel = inputs[0].first;
  // Fills a path and its label together, and leaves both untouched when the option is absent, so
  // an empty optional in Sources means that the part was not given.
  auto path = [&](const char* key, std::optional<fs::path>& to, std::string& label, const std::string& what) {
    if (auto v = opt.Get(key)) {
      to = payload::PathFromArg(*v);
      label = what + " " + *v;
    }
  };
  path("--image1", src.image1, src.image1Label, "picture 1");
  path("--image2", src.image2, src.image2Label, "picture 2");
  path("--ticker", src.ticker, src.tickerLabel, "ticker");
  path("--credits", src.credits, src.creditsLabel, "credits");
  path("--info", src.info, src.infoLabel, "information file");
  // These stay optional, so an option that was not given remains distinct from one given with an
  // empty value.
  src.title = opt.Get("--title");
  src.hint1 = opt.Get("--hint1");
  src.hint2 = opt.Get("--hint2");
  src.url1 = opt.Get("--url1");
  src.url2 = opt.Get("--url2");
  src.url3 = opt.Get("--url3");
  src.notice = opt.Get("--notice");

  build::Assembled content;
  // Assembling comes before writing so that a problem with the content ends the command before the
  // output is opened for writing.
  if (!build::Assemble(src, content, error)) return Fail(error);
  if (!build::WriteSaver(output, stub, content, error)) return Fail(error);
  std::printf("%s: %zu entries, payload %llu bytes, saver %s\n", payload::PathText(output).c_str(),
              content.items.size(), static_cast<unsigned long long>(content.PayloadBytes()),
              payload::PathText(stub.path).c_str());
  return 0;
}

// Nothing may escape a command: a failure is one line and exit code 1.
int RunBuild(const Args& args) {
  // Catches what derives from std::exception, such as std::bad_alloc or a filesystem error, and
  // reports its text through Fail like the other errors.
  try {
    return Build(args);
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
}

// This object is constructed at program start, which hands the name, summary, usage text and
// RunBuild to the registrar; nothing in this file calls RunBuild directly.
const CommandRegistrar kBuild({"build", "write a screen saver with a movie, pictures, texts and links",
                               kUsage, RunBuild});

}  // namespace
}  // namespace lumadex
