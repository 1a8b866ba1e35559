/*
 * Splits a screen saver's command line and picks from it the mode to start in. SplitCommandLine
 * gives the list that the other functions read; entry 0 is passed over, and entry 1 alone decides
 * the mode. ParamAsInt reads an entry as a number, with a fallback.
 */
#include "saver/CommandLine.h"

#include "base/Text.h"

namespace lumadex::saver {

// Quotes are dropped and only guard separators: "a b"c gives a bc. A NUL ends the line.
std::vector<std::string> SplitCommandLine(std::string_view s) {
  std::vector<std::string> args;
  size_t i = 0;
  auto isSep = [](char c) {
    auto u = static_cast<unsigned char>(c);
    return u >= 1 && u <= 32;
  };
  while (true) {
    while (i < s.size() && isSep(s[i])) ++i;
    if (i >= s.size() || s[i] == '\0') break;
    std::string arg;
    bool quoted = false;
    while (i < s.size() && s[i] != '\0' && (quoted || !isSep(s[i]))) {
      if (s[i] == '"') quoted = !quoted;
      else arg.push_back(s[i]);
      ++i;
    }
    args.push_back(std::move(arg));
  }
  return args;
}

// Tests no prefix character, so /s, -S and /s:1 all give S; 0 means no letter.
char SwitchLetter(const std::vector<std::string>& args) {
  if (args.size() < 2 || args[1].size() < 2) return 0;
  return base::UpperAscii(args[1])[1];
}

int ParamAsInt(const std::vector<std::string>& args, size_t index, int fallback) {
  if (index >= args.size()) return fallback;
  return base::StrToIntDef(args[index], fallback);
}

// Demo words come first, as DEMO1 would otherwise give the letter E and open the configuration.
ModeSelection SelectModeFor(const std::vector<std::string>& args) {
  const std::string_view first = args.size() > 1 ? std::string_view(args[1]) : std::string_view();
  if (base::EqualsNoCase(first, "DEMO1") || base::EqualsNoCase(first, "DEMO2") || base::EqualsNoCase(first, "USERDEMO"))
    return {scrmode::mRun, ModeProcedure::MainSaver};
  switch (SwitchLetter(args)) {
    case 'P': return {scrmode::mPreview, ModeProcedure::Preview};
    case 'S': return {scrmode::mRun, ModeProcedure::MainSaver};
    case 'A': return {scrmode::mPassword, ModeProcedure::PasswordSet};
    default: return {scrmode::mConfig, ModeProcedure::ConfigBox};
  }
}

}  // namespace lumadex::saver
