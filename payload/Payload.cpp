/*
 * Finds a payload at the end of a file, copies it into a TPayloadState and turns its descriptor
 * table into entries and slot indexes. LoadPayloadEx works backwards from the end of the file
 * through an IRandomAccessFile and fills only FPayload. ParsePayloadEx then works on those bytes
 * alone, so loading must come first and the file is no longer needed. Each stage stops at the
 * first failed check and returns its reason, which Describe turns into text. The two file readers
 * report missing data as a short count, and the loader treats that as a failure.
 */
#include "payload/Payload.h"

#include <cstring>
#include <new>

namespace lumadex::payload {

namespace {

// Builds the value byte by byte, so neither the host's byte order nor the alignment of `p`
// matters: 2C 01 00 00 gives 300. The caller makes sure that four bytes are there.
std::uint32_t ReadLe32(const std::uint8_t* p) {
  return static_cast<std::uint32_t>(p[0]) | static_cast<std::uint32_t>(p[1]) << 8 |
         static_cast<std::uint32_t>(p[2]) << 16 | static_cast<std::uint32_t>(p[3]) << 24;
}

// Compares tag.size() bytes without a length check of its own; callers test the size first.
bool IsTag(const std::uint8_t* p, std::string_view tag) {
  return std::memcmp(p, tag.data(), tag.size()) == 0;
}

}  // namespace

// Leaves FPayload and FEntries alone.
void TPayloadState::ResetIndexes() {
  FMovieIndex = FInfoIndex = FCreditsIndex = FImage1Index = FImage2Index = FTickerIndex = 0;
  FImage1IsJpeg = FImage2IsJpeg = true;
}

// ---------------------------------------------------------------- file readers

FileReader::FileReader(const std::filesystem::path& path) : in_(path, std::ios::binary) {}

bool FileReader::Size(std::uint64_t& size) {
  if (!in_.is_open()) return false;
  // An earlier read that hit the end of the file leaves the stream in a failed state, in which
  // seeking would fail too.
  in_.clear();
  in_.seekg(0, std::ios::end);
  const auto end = in_.tellg();
  if (!in_ || end < 0) return false;
  size = static_cast<std::uint64_t>(end);
  return true;
}

std::size_t FileReader::ReadAt(std::uint64_t offset, void* dst, std::size_t count) {
  if (!in_.is_open()) return 0;
  in_.clear();
  in_.seekg(static_cast<std::streamoff>(offset), std::ios::beg);
  if (!in_) return 0;
  in_.read(static_cast<char*>(dst), static_cast<std::streamsize>(count));
  // The count holds for short reads as well; the error state they leave is cleared by the next
  // call.
  return static_cast<std::size_t>(in_.gcount());
}

bool MemoryReader::Size(std::uint64_t& size) {
  size = bytes_.size();
  return true;
}

std::size_t MemoryReader::ReadAt(std::uint64_t offset, void* dst, std::size_t count) {
  // Keeps the subtraction below from wrapping when the offset lies beyond the data.
  if (offset >= bytes_.size()) return 0;
  const std::size_t n = std::min<std::uint64_t>(count, bytes_.size() - offset);
  if (n != 0) std::memcpy(dst, bytes_.data() + offset, n);
  return n;
}

// ---------------------------------------------------------------- loading

TLoadResult LoadPayloadEx(IRandomAccessFile& file, TPayloadState& s) {
  s.FPayload.clear();
  std::uint64_t fileSize = 0;
  if (!file.Size(fileSize)) return TLoadResult::NoSize;

  // A file shorter than the piece being read gives a short read, as a seek before the
  // start of the file would.
  auto readTail = [&](std::uint64_t fromEnd, void* dst, std::size_t n) {
    // The size test comes first because the unsigned offset would otherwise wrap for files shorter
    // than `fromEnd`.
    return fileSize >= fromEnd && file.ReadAt(fileSize - fromEnd, dst, n) == n;
  };

  std::uint8_t tag[8];
  if (!readTail(8, tag, 8) || !IsTag(tag, kFooterTag)) return TLoadResult::NoTailTag;
  std::uint8_t sizeBytes[4];
  // S stands right behind the head tag, 220 - 8 = 212 bytes before the end of the file.
  if (!readTail(kFooterSize - 8, sizeBytes, 4)) return TLoadResult::ZeroSize;
  const std::uint32_t size = ReadLe32(sizeBytes);
  if (size == 0) return TLoadResult::ZeroSize;
  if (!readTail(kFooterSize, tag, 8) || !IsTag(tag, kFooterTag)) return TLoadResult::NoHeadTag;
  // The subtraction can't wrap: reading the head tag has shown that the file holds at least 220
  // bytes. In a file of 1000 bytes the largest S accepted is 780, a payload that starts at offset
  // 0.
  if (size > fileSize - kFooterSize) return TLoadResult::OutOfBounds;

  // S comes from outside: on a 32-bit saver a few GiB need not be available.
  try {
    s.FPayload.resize(size);
  } catch (const std::bad_alloc&) {
    s.FPayload.clear();
    return TLoadResult::ReadFailed;
  } catch (const std::length_error&) {
    s.FPayload.clear();
    return TLoadResult::ReadFailed;
  }
  // Anything short of the full count empties FPayload again, so the state never keeps a partial
  // payload.
  if (file.ReadAt(fileSize - kFooterSize - size, s.FPayload.data(), size) != size) {
    s.FPayload.clear();
    return TLoadResult::ReadFailed;
  }
  return TLoadResult::Ok;
}

bool LoadPayload(IRandomAccessFile& file, TPayloadState& s) {
  return LoadPayloadEx(file, s) == TLoadResult::Ok;
}

// A file of 100300 bytes with a payload of 80 gives 100300 - 220 - 80 = 100000. The arithmetic is
// unsigned and relies on the bounds check made while loading.
std::uint64_t PayloadStart(std::uint64_t fileSize, std::size_t payloadSize) {
  return fileSize - kFooterSize - payloadSize;
}

// ---------------------------------------------------------------- parsing

TParseResult ParsePayloadEx(TPayloadState& s) {
  // Cleared before any check, so every early return leaves an empty table and the start values.
  s.FEntries.clear();
  s.ResetIndexes();
  const auto& p = s.FPayload;
  const std::size_t size = p.size();

  if (size < 8 || !IsTag(p.data(), kPayloadMarker)) return TParseResult::NoStartMarker;
  // A payload of just 8 bytes passes both marker tests with the same bytes and is then refused for
  // its missing T.
  if (!IsTag(p.data() + size - 8, kPayloadMarker)) return TParseResult::NoEndMarker;
  // T and N are read only where the payload holds them: a payload of 8 to 15 bytes
  // cannot have a valid T or N.
  if (size < 12 || ReadLe32(p.data() + 8) != size) return TParseResult::WrongTotalSize;
  if (size < 16) return TParseResult::BadEntryCount;
  const std::uint32_t n = ReadLe32(p.data() + 12);
  if (n < 1 || n > kMaxEntries) return TParseResult::BadEntryCount;
  // Computed in 64 bits, then tested before any descriptor is read. For N = 2 the table ends at 16
  // + 8 = 24, which is also the offset of the first entry.
  const std::uint64_t tableEnd = kPayloadHeadSize + 4ull * n;
  if (tableEnd > size) return TParseResult::TableTooShort;

  // One slot more than N, so that descriptor i lands in slot i and index 0 stays free to mean
  // "none".
  s.FEntries.assign(n + 1, TPayloadEntry{});
  std::uint64_t offset = tableEnd;
  for (std::uint32_t i = 1; i <= n; ++i) {
    const std::uint32_t word = ReadLe32(p.data() + kPayloadHeadSize + 4 * (i - 1));
    TPayloadEntry& e = s.FEntries[i];
    // The word 0x05000400 is kind 5 (a movie) with size 0x400 = 1024; as the first of two entries
    // it lies at offset 24 and the next one starts at 1048.
    e.Size = word & 0xFFFFFF;
    e.Kind = static_cast<std::uint8_t>(word >> 24);
    e.Offset = offset;
    // Whether the entry fits into the payload is not checked here; readers of an entry clip it
    // themselves. The sum can reach about 168 GB (9999 entries of 16 MiB - 1), which is why
    // offsets have 64 bits.
    offset += e.Size;
    const auto slot = static_cast<std::int32_t>(i);
    switch (e.Kind) {
      case pekMovie: s.FMovieIndex = slot; break;
      case pekInfo: s.FInfoIndex = slot; break;
      case pekCredits: s.FCreditsIndex = slot; break;
      // Index and flag change together, so the flag matches the entry that won: a JPEG followed by
      // a GIF for picture 1 leaves the GIF's slot and false.
      case pekImage1Jpeg: s.FImage1Index = slot; s.FImage1IsJpeg = true; break;
      case pekImage2Jpeg: s.FImage2Index = slot; s.FImage2IsJpeg = true; break;
      case pekImage1Gif: s.FImage1Index = slot; s.FImage1IsJpeg = false; break;
      case pekImage2Gif: s.FImage2Index = slot; s.FImage2IsJpeg = false; break;
      case pekTicker: s.FTickerIndex = slot; break;
      default: break;
    }
  }
  return TParseResult::Ok;
}

// Drops the reason; callers recognise a failure by the empty FEntries.
void ParsePayload(TPayloadState& s) { ParsePayloadEx(s); }

// The views refer to string literals, so they stay valid for the whole run.
std::string_view Describe(TLoadResult r) {
  switch (r) {
    case TLoadResult::Ok: return "payload found";
    case TLoadResult::NoSize: return "the file size cannot be read";
    case TLoadResult::NoTailTag: return "no payload footer at the end of the file";
    case TLoadResult::ZeroSize: return "the payload footer gives a payload size of 0";
    case TLoadResult::NoHeadTag: return "the payload footer has no head tag";
    case TLoadResult::OutOfBounds: return "the payload footer gives a size larger than the file";
    case TLoadResult::ReadFailed: return "the payload cannot be read whole";
  }
  return "unknown";
}

std::string_view Describe(TParseResult r) {
  switch (r) {
    case TParseResult::Ok: return "payload valid";
    case TParseResult::NoStartMarker: return "the payload has no start marker";
    case TParseResult::NoEndMarker: return "the payload has no end marker";
    case TParseResult::WrongTotalSize: return "the payload's total size field is wrong";
    case TParseResult::BadEntryCount: return "the payload's entry count is not in 1..9999";
    case TParseResult::TableTooShort: return "the payload is too short for its entry table";
  }
  return "unknown";
}

}  // namespace lumadex::payload
