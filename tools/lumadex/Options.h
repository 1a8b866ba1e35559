#pragma once
// Option parsing shared by the payload commands: "--name VALUE", "--name=VALUE", "-o F",
// and plain arguments.
#include <map>
#include <optional>
#include <set>
#include <string>
#include <vector>

#include "tools/lumadex/Command.h"

namespace lumadex {

struct ParsedOptions {
  std::map<std::string, std::string> values;  // by option name, e.g. "--movie"
  std::vector<std::string> positional;
  std::string error;  // set when the arguments do not parse

  std::optional<std::string> Get(const std::string& name) const {
    auto it = values.find(name);
    if (it == values.end()) return std::nullopt;
    return it->second;
  }
  bool Has(const std::string& name) const { return values.count(name) != 0; }
};

// `withValue` lists the options that take a value; every option takes one here.
inline ParsedOptions ParseOptions(const Args& args, const std::set<std::string>& withValue) {
  ParsedOptions p;
  for (std::size_t i = 0; i < args.size(); ++i) {
    const std::string& a = args[i];
    if (a.size() < 2 || a[0] != '-') {
      p.positional.push_back(a);
      continue;
    }
    std::string name = a, value;
    bool inlineValue = false;
    if (auto eq = a.find('='); a.rfind("--", 0) == 0 && eq != std::string::npos) {
      name = a.substr(0, eq);
      value = a.substr(eq + 1);
      inlineValue = true;
    }
    if (!withValue.count(name)) {
      p.error = "unknown option '" + name + "'";
      return p;
    }
    if (!inlineValue) {
      if (i + 1 >= args.size()) {
        p.error = "option " + name + " needs a value";
        return p;
      }
      value = args[++i];
    }
    if (p.values.count(name)) {
      p.error = "option " + name + " is given twice";
      return p;
    }
    p.values[name] = value;
  }
  return p;
}

}  // namespace lumadex
