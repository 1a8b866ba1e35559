// lumadex run: plays a movie headless and prints what its scripts trace, so that authors
// can check their scripts without Windows.
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>

#include "base/Text.h"
#include "player/swf/Player.h"
#include "tools/headless/Headless.h"
#include "tools/lumadex/Command.h"

namespace lumadex {

namespace {

// Collects the options, loads the scripted input if there is any, and hands both to headless::Run,
// which drives the player. Trace lines reach stdout through a callback while the movie runs, not
// from the result afterwards. The result is used only to tell whether the movie could be played.
// The input file is parsed in full before the run, so a mistake in it ends the command before
// anything is traced.
int RunRun(const Args& args) {
  std::string movie, inputPath;
  int frames = 1;
  for (size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a == "--frames") {
      // The last argument and a value that is no number share this message: the first is caught
      // before i moves, the second becomes 0 and fails the test.
      if (i + 1 >= args.size() || (frames = base::StrToIntDef(args[++i], 0)) < 1)
        return Fail("run: --frames needs a number from 1 up");
    } else if (a == "--input") {
      if (i + 1 >= args.size()) return Fail("run: --input needs a file name");
      inputPath = args[++i];
    } else if (!a.empty() && a[0] == '-') {
      return Fail("run: unknown option '" + a + "'");
    } else if (movie.empty()) {
      movie = a;
    } else {
      return Fail("run: more than one movie given");
    }
  }
  if (movie.empty()) return Fail("run: no movie given (see 'lumadex run --help')");

  headless::RunOptions options;
  options.frames = frames;
  // Without --input the event list stays empty and the movie runs with no scripted input.
  if (!inputPath.empty()) {
    std::ifstream f(inputPath, std::ios::binary);
    if (!f) return Fail("run: cannot open '" + inputPath + "'");
    // Reads the whole file into one string, because ParseInputEvents takes the complete JSON text.
    std::stringstream ss;
    ss << f.rdbuf();
    std::string error;
    if (!headless::ParseInputEvents(ss.str(), options.events, error)) return Fail("run: " + inputPath + ": " + error);
  }
  // The line is written by its length, so a zero byte inside a traced text does not cut it short.
  // The line end is added here for each call.
  options.onTrace = [](const std::string& line) {
    std::fwrite(line.data(), 1, line.size(), stdout);
    std::fputc('\n', stdout);
  };
  swf::Player player;
  headless::RunResult r = headless::Run(player, movie, options);
  if (!r.loaded) return Fail("run: '" + movie + "' cannot be played: " + r.refusal);
  // Pushes out buffered trace lines before the command returns.
  std::fflush(stdout);
  return 0;
}

// The events in this example are read by ParseInputEvents, so names changed there must be changed
// in this text as well.
const CommandRegistrar reg(
    {"run", "Play a Flash movie without a window and print what its scripts trace",
     "Usage: lumadex run MOVIE.swf [--frames N] [--input EVENTS.json]\n"
     "Plays the movie with the built-in player, without drawing, and prints the text of\n"
     "every trace() call of its scripts, one line each, as it happens.\n\n"
     "Options:\n"
     "  --frames N          the number of frames to play, from 1 (default 1)\n"
     "  --input EVENTS.json mouse and keyboard input: a JSON list of events such as\n"
     "                      {\"type\": \"MouseDown\", \"pos\": [20, 30], \"btn\": \"Left\"},\n"
     "                      {\"type\": \"KeyDown\", \"key\": \"Enter\"}, {\"type\": \"TextInput\",\n"
     "                      \"codepoint\": \"a\"}; after each frame, the events up to the next\n"
     "                      {\"type\": \"Wait\"} are given to the movie\n",
     RunRun});

}  // namespace

}  // namespace lumadex
