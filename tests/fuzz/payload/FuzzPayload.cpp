// Arbitrary bytes, taken both as a saver file and as payload bytes, through the reader
// and every extraction step. Invariants of the entry table are checked as well: a
// violation stops the run like a crash.
#include <cstdint>
#include <cstdlib>
#include <span>
#include <string>
#include <vector>

#include "payload/Extract.h"
#include "payload/Payload.h"
#include "payload/Picture.h"

using namespace lumadex::payload;

namespace {

void Check(bool ok) {
  if (!ok) std::abort();
}

// Index 0 stands for "no such entry" and always fits. Any other index must lie inside the table
// and point at an entry of kind a or b; callers with a single valid kind pass it twice.
bool IndexFits(const TPayloadState& s, std::int32_t index, std::uint8_t a, std::uint8_t b) {
  if (index == 0) return true;
  if (index < 1 || static_cast<std::size_t>(index) >= s.FEntries.size()) return false;
  const std::uint8_t k = s.FEntries[static_cast<std::size_t>(index)].Kind;
  return k == a || k == b;
}

void CheckTable(const TPayloadState& s) {
  if (s.FEntries.empty()) {
    // With no table, every index must be 0 and both JPEG flags must be true.
    Check(s.FMovieIndex == 0 && s.FInfoIndex == 0 && s.FCreditsIndex == 0 && s.FImage1Index == 0 &&
          s.FImage2Index == 0 && s.FTickerIndex == 0 && s.FImage1IsJpeg && s.FImage2IsJpeg);
    return;
  }
  // Slot 0 is a blank placeholder, so real entries run from 1 to n.
  const std::size_t n = s.FEntries.size() - 1;
  Check(n >= 1 && n <= kMaxEntries);
  Check(s.FEntries[0] == TPayloadEntry{});
  // Data starts right after 16 bytes plus 4 per entry: with three entries the first offset is 28.
  // The loop below then requires each entry to begin where the one before it ends.
  Check(s.FEntries[1].Offset == 16 + 4 * n);
  for (std::size_t i = 1; i < n; ++i)
    Check(s.FEntries[i + 1].Offset == s.FEntries[i].Offset + s.FEntries[i].Size);
  Check(IndexFits(s, s.FMovieIndex, pekMovie, pekMovie));
  Check(IndexFits(s, s.FInfoIndex, pekInfo, pekInfo));
  Check(IndexFits(s, s.FCreditsIndex, pekCredits, pekCredits));
  Check(IndexFits(s, s.FTickerIndex, pekTicker, pekTicker));
  Check(IndexFits(s, s.FImage1Index, pekImage1Jpeg, pekImage1Gif));
  Check(IndexFits(s, s.FImage2Index, pekImage2Jpeg, pekImage2Gif));
  if (s.FImage1Index) Check(s.FImage1IsJpeg == (s.FEntries[s.FImage1Index].Kind == pekImage1Jpeg));
  if (s.FImage2Index) Check(s.FImage2IsJpeg == (s.FEntries[s.FImage2Index].Kind == pekImage2Jpeg));
}

void Extract(const TPayloadState& s) {
  CheckTable(s);
  // Runs from 0 to one past the last entry on purpose, so CopyEntry also meets indexes that name
  // no real entry.
  for (std::size_t i = 0; i <= s.FEntries.size(); ++i) {
    const auto bytes = CopyEntry(s, static_cast<std::int32_t>(i));
    // The copy may be shorter than the size in the table, but never longer.
    if (i >= 1 && i < s.FEntries.size()) Check(bytes.size() <= s.FEntries[i].Size);
  }
  TMemIni info;
  ExtractInfo(s, info);
  const TInfoFields f = ReadInfoFields(info);
  FormCaption(f.FTitle, "caption");
  BuildMovieFileName(f.FUrl1, f.FTitle);
  std::vector<std::string> credits, ticker;
  ExtractCredits(s, credits);
  ExtractTicker(s, ticker);

  // Tight limits keep one input from using up the run's time or memory; 16 << 20 is 16 MiB.
  TDecodeLimits limits;
  limits.MaxWidth = limits.MaxHeight = 1024;
  limits.MaxTotalBytes = 16 << 20;
  limits.MaxJpegScans = 100;
  for (const auto& [index, jpeg] : {std::pair{s.FImage1Index, s.FImage1IsJpeg}, std::pair{s.FImage2Index, s.FImage2IsJpeg}}) {
    if (index <= 0) continue;
    TPicture pic;
    std::string error;
    if (DecodePicture(CopyEntry(s, index), jpeg, pic, error, limits)) {
      PlacePicture(index == s.FImage1Index ? 1 : 2, kGPanel1Width, kGPanel1Height, pic.Width, pic.Height);
    } else {
      // A failed decode must give a reason and leave no frames behind.
      Check(!error.empty() && pic.Frames.empty());
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const std::span<const std::uint8_t> bytes(data, size);

  MemoryReader file(bytes);
  TPayloadState fromFile;
  if (LoadPayload(file, fromFile)) {
    // The payload and its footer must both fit within the file they came from.
    Check(fromFile.FPayload.size() + kFooterSize <= size);
    ParsePayload(fromFile);
    Extract(fromFile);
  } else {
    // A failed load must not leave part of a payload in the state.
    Check(fromFile.FPayload.empty());
  }

  // The same bytes as a payload, so that the fuzzer need not find a footer first.
  TPayloadState direct;
  direct.FPayload.assign(bytes.begin(), bytes.end());
  // Parsing has to come first, because Extract works from the entry table and indexes in the
  // state.
  ParsePayload(direct);
  Extract(direct);
  return 0;
}
