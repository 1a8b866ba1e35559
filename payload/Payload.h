#pragma once
// The payload that the authoring tool appends to the saver executable, and its reader.
//
// File layout, from the end backwards:
//   executable image | payload (S bytes) | footer (220 bytes)
// Footer: "19760109", S (u32 LE), 200-byte notice (zero padded), "19760109".
// Payload: "..unavok", T = S (u32), N (u32, 1..9999), N descriptors (u32: size in bits
// 0-23, kind in bits 24-31), the entry bytes back to back, "..unavok".
//
// Portable: no Win32 here. The Windows saver opens its own executable with sharing that
// denies writers and hands it in through IRandomAccessFile; the tool uses FileReader.
//
// Typical use (the saver's form holds a TPayloadState for the whole run):
//
//   TPayloadState s;                 // indexes 0, both IsJpeg flags true
//   if (LoadPayload(exe, s)) {       // false: the no-content state
//     ParsePayload(s);               // a bad payload leaves FEntries empty
//     ... extraction (payload/Extract.h)
//   }
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <fstream>
#include <span>
#include <string_view>
#include <vector>

namespace lumadex::payload {

// Entry kinds. Any other value is allowed in a payload: it gets its slot and its size
// moves the entries behind it, but nothing reads it.
enum TPayloadEntryKind : std::uint8_t {
  pekMovie = 5,
  pekInfo = 9,
  pekCredits = 10,
  pekImage1Jpeg = 11,
  pekImage2Jpeg = 12,
  pekImage1Gif = 13,
  pekImage2Gif = 14,
  pekTicker = 20,
};

struct TPayloadEntry {
  std::uint64_t Offset = 0;  // from the start of the payload (its start marker)
  std::uint32_t Size = 0;    // 24-bit entry size
  std::uint8_t Kind = 0;
  friend bool operator==(const TPayloadEntry&, const TPayloadEntry&) = default;
};

using tarray = std::vector<TPayloadEntry>;

inline constexpr std::size_t kFooterSize = 220;
inline constexpr std::size_t kNoticeSize = 200;
inline constexpr std::string_view kFooterTag = "19760109";
inline constexpr std::string_view kPayloadMarker = "..unavok";
inline constexpr std::uint32_t kMaxEntrySize = 0xFFFFFF;  // 16 MiB - 1
inline constexpr std::uint32_t kMaxEntries = 9999;
// Fixed payload bytes around the entries: start marker, T, N ... end marker.
inline constexpr std::size_t kPayloadHeadSize = 16;
inline constexpr std::size_t kPayloadTailSize = 8;

// What the saver keeps of its payload for the whole run.
struct TPayloadState {
  std::vector<std::uint8_t> FPayload;  // the S payload bytes as they stand in the file
  tarray FEntries;                     // N + 1 slots; slot 0 stays all zero
  // Slot of each kind in FEntries; 0 = the payload has none.
  std::int32_t FMovieIndex = 0;
  std::int32_t FInfoIndex = 0;
  std::int32_t FCreditsIndex = 0;
  std::int32_t FImage1Index = 0;  // kinds 11 and 13
  std::int32_t FImage2Index = 0;  // kinds 12 and 14
  std::int32_t FTickerIndex = 0;
  // Decoder of each picture entry: true JPEG, false GIF.
  bool FImage1IsJpeg = true;
  bool FImage2IsJpeg = true;

  // The start values the form sets before loading: every index 0, both flags true.
  void ResetIndexes();
};

// A file opened for reading at any offset. Implementations report short reads (end of
// file, I/O error) through the count they return; they never throw.
class IRandomAccessFile {
 public:
  virtual ~IRandomAccessFile() = default;
  // Size of the file in bytes, or false when it cannot be told.
  virtual bool Size(std::uint64_t& size) = 0;
  // Reads up to `count` bytes at `offset` into `dst`; returns how many were read.
  virtual std::size_t ReadAt(std::uint64_t offset, void* dst, std::size_t count) = 0;
};

// IRandomAccessFile over std::ifstream (the tool, tests, benchmarks).
class FileReader final : public IRandomAccessFile {
 public:
  explicit FileReader(const std::filesystem::path& path);
  bool IsOpen() const { return in_.is_open(); }
  bool Size(std::uint64_t& size) override;
  std::size_t ReadAt(std::uint64_t offset, void* dst, std::size_t count) override;

 private:
  std::ifstream in_;
};

// IRandomAccessFile over bytes in memory (fuzzing, tests). The bytes must outlive it.
class MemoryReader final : public IRandomAccessFile {
 public:
  explicit MemoryReader(std::span<const std::uint8_t> bytes) : bytes_(bytes) {}
  bool Size(std::uint64_t& size) override;
  std::size_t ReadAt(std::uint64_t offset, void* dst, std::size_t count) override;

 private:
  std::span<const std::uint8_t> bytes_;
};

// Why LoadPayload gave up; the checks run in this order.
enum class TLoadResult {
  Ok,
  NoSize,           // the file's size cannot be told
  NoTailTag,        // last 8 bytes missing or not "19760109"
  ZeroSize,         // S missing or 0
  NoHeadTag,        // the 8 bytes 220 before the end missing or not "19760109"
  OutOfBounds,      // S > FileSize - 220: the payload would start before the file
  ReadFailed,       // fewer than S bytes could be read (or no memory for them)
};

// Why ParsePayload gave up; the checks run in this order.
enum class TParseResult {
  Ok,
  NoStartMarker,
  NoEndMarker,
  WrongTotalSize,  // T differs from the payload's size (or the payload is too short for T)
  BadEntryCount,   // N outside 1..9999 (or the payload is too short for N)
  TableTooShort,   // the descriptor table runs past the end of the payload
};

// Reads the footer and copies the payload into s.FPayload, which is expected empty.
// True exactly when a payload was found and read whole. Never throws.
bool LoadPayload(IRandomAccessFile& file, TPayloadState& s);
TLoadResult LoadPayloadEx(IRandomAccessFile& file, TPayloadState& s);

// Where the payload lies in a file of `fileSize` bytes whose footer was read: the
// executable ends at `payloadStart`. Only meaningful after LoadPayload succeeded.
std::uint64_t PayloadStart(std::uint64_t fileSize, std::size_t payloadSize);

// Validates s.FPayload and fills s.FEntries and the kind indexes. Expects the indexes
// reset (ResetIndexes). On failure FEntries is empty, every index 0 and both flags true.
// When a kind occurs more than once the last descriptor of that kind wins.
void ParsePayload(TPayloadState& s);
TParseResult ParsePayloadEx(TPayloadState& s);

// Short English descriptions for the tool's messages.
std::string_view Describe(TLoadResult r);
std::string_view Describe(TParseResult r);

}  // namespace lumadex::payload
