#pragma once
// What XML, LoadVars and loadVariables share: starting a load of text for a script
// object, URL-encoded variables both ways, and text from the bytes of a loaded file.
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "player/swf/avm1/Vm.h"

namespace lumadex::swf::avm1 {

// Sets `target.loaded = false`, `_bytesLoaded = 0`, `_bytesTotal = undefined` and asks the
// player to load `url` for it. After the scripts of the frame, `target.onData(text)` runs
// (with undefined when the file cannot be read). False when no load was started (no
// address, or no player).
bool StartDataLoad(Vm& vm, Object* target, const Value& url);
// The loading state XML and LoadVars keep (_bytesLoaded, _bytesTotal, loaded): hidden
// properties that scripts cannot delete.
void SetLoadState(Object* o, std::string_view name, const Value& v);

// "a=1&b=two%20words" into string properties of `target` ('+' is a space).
void DecodeVariables(Vm& vm, Object* target, std::string_view text);
// Percent-encodes every byte but ASCII letters and digits, as escape() does.
std::string UrlEscape(std::string_view s);
std::string UrlUnescape(std::string_view s, bool plusIsSpace);

// A loaded file as UTF-8 text: a byte-order mark is dropped (UTF-16 is converted), and
// text that is not UTF-8 is read in the system code page (GBK), as it is always when
// System.useCodepage is set.
std::string TextFromFile(const std::vector<uint8_t>& bytes, bool useCodepage);

}  // namespace lumadex::swf::avm1
