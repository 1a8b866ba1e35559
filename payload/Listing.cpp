/*
 * Produces the text listing of a saver file and the names for its extracted entries. OpenSaver is
 * the common entrance: it loads the payload, works out where the executable ends, then parses, and
 * turns either kind of failure into one line of text. ListSaver builds on it and prints the parsed
 * entry table, using KindName for the same words that EntryFileName puts into file names.
 */
#include "payload/Listing.h"

#include <cstdio>

namespace lumadex::payload {

std::string KindName(std::uint8_t kind) {
  switch (kind) {
    case pekMovie: return "movie";
    case pekInfo: return "info";
    case pekCredits: return "credits";
    case pekImage1Jpeg: return "image1-jpeg";
    case pekImage2Jpeg: return "image2-jpeg";
    case pekImage1Gif: return "image1-gif";
    case pekImage2Gif: return "image2-gif";
    case pekTicker: return "ticker";
    default: return "kind-" + std::to_string(kind);
  }
}

// The slot in front keeps names apart when a payload holds several entries of one kind.
std::string EntryFileName(std::int32_t slot, std::uint8_t kind) {
  const char* ext = ".bin";
  switch (kind) {
    case pekMovie: ext = ".swf"; break;
    case pekImage1Jpeg:
    case pekImage2Jpeg: ext = ".jpg"; break;
    case pekImage1Gif:
    case pekImage2Gif: ext = ".gif"; break;
    case pekInfo:
    case pekCredits:
    case pekTicker: ext = ".txt"; break;
    default: break;
  }
  return std::to_string(slot) + "-" + KindName(kind) + ext;
}

bool OpenSaver(IRandomAccessFile& file, TPayloadState& s, std::uint64_t& payloadStart,
               std::string& error) {
  // Starts from a fresh state, so nothing of a previously opened file survives a failure.
  s = TPayloadState{};
  const TLoadResult lr = LoadPayloadEx(file, s);
  if (lr != TLoadResult::Ok) {
    error = "no payload: " + std::string(Describe(lr));
    return false;
  }
  std::uint64_t size = 0;
  file.Size(size);
  // Needs the loaded payload's size, so it follows the load. It comes before the parse, so the
  // caller has the offset even when the payload turns out damaged.
  payloadStart = PayloadStart(size, s.FPayload.size());
  const TParseResult pr = ParsePayloadEx(s);
  if (pr != TParseResult::Ok) {
    error = "damaged payload: " + std::string(Describe(pr));
    return false;
  }
  return true;
}

bool ListSaver(IRandomAccessFile& file, std::string& out, std::string& error) {
  TPayloadState s;
  std::uint64_t start = 0;
  if (!OpenSaver(file, s, start, error)) return false;
  // Slot 0 is not an entry. A successful parse guarantees at least one entry, so the subtraction
  // can't wrap.
  const std::size_t n = s.FEntries.size() - 1;
  char line[160];
  std::snprintf(line, sizeof line, "executable %llu bytes, payload %zu bytes, %zu %s\n",
                static_cast<unsigned long long>(start), s.FPayload.size(), n,
                n == 1 ? "entry" : "entries");
  // The listing is appended: text already in `out` stays, and a failed open adds nothing.
  out += line;
  out += "slot  kind              offset      size\n";
  const std::uint64_t end = s.FPayload.size();
  for (std::size_t i = 1; i <= n; ++i) {
    const TPayloadEntry& e = s.FEntries[i];
    std::snprintf(line, sizeof line, "%4zu  %-12s  %10llu  %8u", i, KindName(e.Kind).c_str(),
                  static_cast<unsigned long long>(e.Offset), e.Size);
    out += line;
    if (e.Offset + e.Size > end) {
      // In a payload of 1000 bytes, an entry at 900 with size 300 has 100 bytes inside. The entry
      // behind it starts at 1200 and has 0; without the test for that case the unsigned difference
      // would wrap.
      const std::uint64_t inside = e.Offset >= end ? 0 : end - e.Offset;
      std::snprintf(line, sizeof line, "  (reaches beyond the payload: %llu bytes inside)",
                    static_cast<unsigned long long>(inside));
      out += line;
    }
    out += '\n';
  }
  return true;
}

}  // namespace lumadex::payload
