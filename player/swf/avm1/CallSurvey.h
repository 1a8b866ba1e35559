#pragma once
// What a movie's scripts call by name, read from their actions without running them, and
// which of those names the engine's built-in classes and functions do not provide.
//
// The reading follows the operand stack as far as it can tell: the name a CallFunction,
// CallMethod, NewObject or NewMethod pops is a string pushed just before (literally or
// from the constant pool). Names the movie gives values to itself (function definitions,
// variables, members, object literals) are its own and not counted as missing.
#include <set>
#include <string>
#include <vector>

#include "player/swf/model/Movie.h"

namespace lumadex::swf::avm1 {

struct ScriptCalls {
  std::set<std::string> functions;  // called as functions: f()
  std::set<std::string> methods;    // called as methods: o.m()
  std::set<std::string> classes;    // constructed: new C(), new a.b.C()
  std::set<std::string> defined;    // names the scripts define or assign themselves
};

// The calls of action blocks.
ScriptCalls SurveyCalls(const std::vector<ActionBlock>& blocks);

struct MissingCalls {
  std::vector<std::string> functions, methods, classes;
  bool Empty() const { return functions.empty() && methods.empty() && classes.empty(); }
};

// The names `movie` calls that are neither its own nor among the globals, classes and
// methods of the built-ins its version sees (asked of a machine with them installed).
MissingCalls FindMissingCalls(const Movie& movie);

}  // namespace lumadex::swf::avm1
