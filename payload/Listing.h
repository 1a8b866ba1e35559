#pragma once
// What the authoring tool tells about a saver file: the "lumadex list" text, the names
// "lumadex extract" gives the entries. Kept here, apart from the command line, so that a
// fuzzer can run it on any file.
#include <cstdint>
#include <string>

#include "payload/Payload.h"

namespace lumadex::payload {

// "movie", "info", "credits", "image1-jpeg", "image2-jpeg", "image1-gif", "image2-gif",
// "ticker", or "kind-N" for a kind nothing reads.
std::string KindName(std::uint8_t kind);

// File name for an extracted entry: slot, kind and an extension after the content
// ("1-movie.swf", "2-image1-gif.gif", "6-info.txt", "7-kind-42.bin").
std::string EntryFileName(std::int32_t slot, std::uint8_t kind);

// Loads and parses the payload of a saver file. False with a one-line reason when the
// file has no payload or the payload is damaged; `payloadStart` is the file offset
// where the executable ends and the payload begins.
bool OpenSaver(IRandomAccessFile& file, TPayloadState& s, std::uint64_t& payloadStart,
               std::string& error);

// The listing: one header line, then one line per entry (slot, kind name, offset in the
// payload, size), with a note on entries that reach beyond the payload. False with a
// one-line reason, as OpenSaver.
bool ListSaver(IRandomAccessFile& file, std::string& out, std::string& error);

}  // namespace lumadex::payload
