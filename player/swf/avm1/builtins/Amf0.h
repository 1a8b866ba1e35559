#pragma once
// AMF0, the format Flash writes shared objects in (.sol files), for script values.
// Writing reads stored properties only (no getter runs, no script at all: it is safe while
// the movie closes); functions and display objects are left out, an object met again is
// written as a reference. Nesting deeper than kMaxAmfDepth is written as undefined, and
// reading refuses it, so neither recurses without bound.
#include <cstdint>
#include <string>
#include <vector>

#include "player/swf/avm1/Vm.h"

namespace lumadex::swf::avm1 {

constexpr int kMaxAmfDepth = 64;

// The name/value records of an object's properties (the body of a .sol file).
void WriteAmfRecords(Vm& vm, Object* data, std::vector<uint8_t>& out);

// A whole .sol file for the shared object `name` holding `data`'s properties.
std::vector<uint8_t> WriteSol(Vm& vm, const std::string& name, Object* data);
// Reads a .sol file's records into `data`; false when the file is not one (what could be
// read before the fault stays).
bool ReadSol(Vm& vm, const std::vector<uint8_t>& file, Object* data);

}  // namespace lumadex::swf::avm1
