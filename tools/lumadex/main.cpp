/*
 * Starts the tool: picks the command named by the first argument and returns its exit code.
 * Commands enter a shared registry from static constructors, before main runs, and main only looks
 * them up by name. On Windows the arguments are first rebuilt as UTF-8. Exit code 2 stands for a
 * missing or unknown command, while errors reported through Fail give 1.
 */
#include <algorithm>
#include <cstdio>
#include <string>

#include "tools/lumadex/Command.h"

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#endif

namespace lumadex {

// A static inside a function is built on first use. Registrars in different source files run in no
// fixed order, so a plain global vector might not exist yet when the first one adds to it.
static std::vector<Command>& Registry() {
  static std::vector<Command> commands;
  return commands;
}

CommandRegistrar::CommandRegistrar(const Command& c) { Registry().push_back(c); }

// Sorting by name makes the help independent of the order in which the registrars ran.
const std::vector<Command>& AllCommands() {
  auto& r = Registry();
  std::sort(r.begin(), r.end(), [](const Command& a, const Command& b) { return a.name < b.name; });
  return r;
}

int Fail(std::string_view message) {
  // A string_view need not end in NUL, so the length is passed as the precision.
  std::fprintf(stderr, "lumadex: %.*s\n", static_cast<int>(message.size()), message.data());
  return 1;
}

bool WantsHelp(const Args& args) {
  return std::any_of(args.begin(), args.end(), [](const std::string& a) { return a == "-h" || a == "--help"; });
}

static void PrintToolHelp() {
  std::printf(
      "Usage: lumadex COMMAND [ARGS...]\n"
      "Makes Lumadex screen savers: one .scr file that carries a Flash movie, two pictures,\n"
      "credits, a ticker text and links, and plays them without Flash installed.\n\n"
      "Commands:\n");
  for (const auto& c : AllCommands())
    std::printf("  %-10.*s %.*s\n", static_cast<int>(c.name.size()), c.name.data(),
                static_cast<int>(c.summary.size()), c.summary.data());
  std::printf("\nRun 'lumadex COMMAND --help' for the options of one command.\n");
}

}  // namespace lumadex

#ifdef _WIN32
// The narrow arguments of a Windows program are in the ANSI code page and lose what it
// cannot hold; the wide command line in UTF-8 keeps every path and text intact.
static std::vector<std::string> WideArguments() {
  std::vector<std::string> out;
  int n = 0;
  LPWSTR* w = CommandLineToArgvW(GetCommandLineW(), &n);
  if (!w) return out;
  for (int i = 0; i < n; ++i) {
    // With -1 as input length the result counts the final NUL: "abc" gives 4 and a string of 3,
    // whose own terminator takes the NUL in the second call.
    int len = WideCharToMultiByte(CP_UTF8, 0, w[i], -1, nullptr, 0, nullptr, nullptr);
    std::string s(static_cast<size_t>(len > 0 ? len - 1 : 0), '\0');
    if (len > 1) WideCharToMultiByte(CP_UTF8, 0, w[i], -1, s.data(), len, nullptr, nullptr);
    out.push_back(std::move(s));
  }
  LocalFree(w);
  return out;
}
#endif

int main(int argc, char** argv) {
  using namespace lumadex;
#ifdef _WIN32
  std::vector<std::string> wide = WideArguments();
  // These pointers lead into the strings of `wide`, which must stay unchanged while argv is in
  // use. If no wide arguments were obtained, the original argv stays.
  std::vector<char*> ptrs;
  for (auto& a : wide) ptrs.push_back(a.data());
  if (!ptrs.empty()) {
    argc = static_cast<int>(ptrs.size());
    argv = ptrs.data();
  }
#endif
  if (argc < 2 || std::string(argv[1]) == "--help" || std::string(argv[1]) == "-h" ||
      std::string(argv[1]) == "help") {
    PrintToolHelp();
    return argc < 2 ? 2 : 0;
  }
  const std::string name = argv[1];
  for (const auto& c : AllCommands()) {
    if (c.name != name) continue;
    Args args(argv + 2, argv + argc);
    // Checked before the command parses anything, so --help wins wherever it stands.
    if (WantsHelp(args)) {
      std::printf("%.*s", static_cast<int>(c.usage.size()), c.usage.data());
      return 0;
    }
    return c.run(args);
  }
  Fail("unknown command '" + name + "' (see 'lumadex --help')");
  return 2;
}
