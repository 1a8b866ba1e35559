#pragma once
// Whole-file reading and all-or-nothing writing for the authoring tool, its tests and
// the benchmark. Portable (std::filesystem and fstream only).
#include <cstdint>
#include <filesystem>
#include <functional>
#include <limits>
#include <ostream>
#include <string>
#include <vector>

namespace lumadex::payload {

// Reads the whole file. `label` names it in the error ("movie M.swf"). A file larger
// than maxSize is refused before it is read.
bool ReadFileBytes(const std::filesystem::path& path, const std::string& label,
                   std::vector<std::uint8_t>& out, std::string& error,
                   std::uint64_t maxSize = std::numeric_limits<std::uint64_t>::max());

// Writes a file all or nothing: `write` fills a temporary file beside `path`, which then
// replaces `path`. When `write` returns false (with `error` set) or any step fails, the
// temporary file is removed and `path` is left as it was.
bool WriteFileAtomically(const std::filesystem::path& path,
                         const std::function<bool(std::ostream&, std::string&)>& write,
                         std::string& error);

// A path from a command-line argument. On Windows the narrow arguments are in the ANSI
// code page, which the standard library's narrow path conversion does not follow: text
// that is valid UTF-8 is taken as UTF-8, anything else as GBK. Elsewhere the bytes are
// the path.
std::filesystem::path PathFromArg(const std::string& arg);

// A path for a message: GBK on Windows (what the console shows), the bytes elsewhere.
std::string PathText(const std::filesystem::path& p);

// True when both name the same file: the same existing file (links included), or the
// same path once made absolute and normalised.
bool SameFile(const std::filesystem::path& a, const std::filesystem::path& b);

}  // namespace lumadex::payload
