#pragma once
// The authoring tool is a set of commands ("lumadex build ...", "lumadex info ...").
// Each command lives in its own Cmd*.cpp file and registers itself here, so adding a
// command never touches the others.
#include <string>
#include <string_view>
#include <vector>

namespace lumadex {

using Args = std::vector<std::string>;  // the command's own arguments, without its name

struct Command {
  std::string_view name;
  std::string_view summary;  // one line for "lumadex --help"
  std::string_view usage;    // full text for "lumadex NAME --help"
  int (*run)(const Args& args);
};

// Registration happens during static initialisation, from the command's own file.
struct CommandRegistrar {
  explicit CommandRegistrar(const Command& c);
};

const std::vector<Command>& AllCommands();

// Prints "lumadex: <message>" to stderr and returns the tool's error exit code (1).
int Fail(std::string_view message);

// True when args hold "-h" or "--help".
bool WantsHelp(const Args& args);

}  // namespace lumadex
