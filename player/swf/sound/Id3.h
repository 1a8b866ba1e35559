#pragma once
// The ID3 tags of an MP3 file (version 2.2 to 2.4 at the start, version 1 at the end), as
// the Sound class gives them to scripts: each text frame under its own four-letter name
// (TIT2, TPE1, ...) and the common ones also under a readable name (songname, artist,
// album, year, comment, genre, track). A frame that comes again joins its values with
// commas; the readable name keeps the last value.
#include <cstddef>
#include <cstdint>
#include <string>
#include <utility>
#include <vector>

namespace lumadex::swf {

// Names and UTF-8 values in the order the properties are first made (for each frame, the
// readable name before the frame's own). Empty when the file has no tag.
using Id3Tags = std::vector<std::pair<std::string, std::string>>;
Id3Tags ReadId3(const uint8_t* data, size_t size);

}  // namespace lumadex::swf
