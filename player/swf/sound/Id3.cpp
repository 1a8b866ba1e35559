/*
 * Reads the song tags of an MP3 file into a list of names and values. ReadId3 looks for a tag at
 * the start of the data and tries the last 128 bytes only when there is none. Both readers hand
 * their values to Builder, which files each under its four-letter frame name and, for common ones,
 * under a readable name too. Sizes found in the data are cut to the bytes that remain, so a
 * damaged tag yields what can still be read.
 */
#include "player/swf/sound/Id3.h"

#include <algorithm>
#include <cstring>

#include "player/swf/avm1/Text.h"

namespace lumadex::swf {

namespace {

// Frames read from one tag at most; a tag of tiny frames cannot make thousands of
// properties.
constexpr size_t kMaxFrames = 256;

// One string of a frame in its encoding (0 Latin-1, 1 UTF-16 with a byte-order mark,
// 2 UTF-16 big-endian, 3 UTF-8), up to its terminator; `p` moves past the terminator.
std::string ReadString(int encoding, const uint8_t*& p, const uint8_t* end) {
  std::string out;
  if (encoding == 1 || encoding == 2) {
    bool big = encoding == 2;
    // A byte-order mark decides even for encoding 2. Without one, encoding 1 is read as
    // little-endian.
    if (end - p >= 2 && ((p[0] == 0xFF && p[1] == 0xFE) || (p[0] == 0xFE && p[1] == 0xFF))) {
      big = p[0] == 0xFE;
      p += 2;
    }
    uint32_t high = 0;
    while (end - p >= 2) {
      uint32_t u = big ? (p[0] << 8 | p[1]) : (p[1] << 8 | p[0]);
      p += 2;
      if (u == 0) break;
      // The first half of a surrogate pair waits for the second: D83D then DE00 give 1F600. If
      // another kind of unit follows, the waiting half is dropped.
      if (u >= 0xD800 && u < 0xDC00) {
        high = u;
        continue;
      }
      if (u >= 0xDC00 && u < 0xE000 && high) u = 0x10000 + ((high - 0xD800) << 10) + (u - 0xDC00);
      high = 0;
      avm1::AppendUtf8(out, u);
    }
    // A single byte left over cannot form a unit, so it is passed.
    if (end - p == 1) ++p;
    return out;
  }
  while (p < end && *p) {
    // UTF-8 bytes are copied unchecked. Any other encoding value reaching this loop is read as
    // Latin-1, one character per byte.
    if (encoding == 3) out += static_cast<char>(*p);
    else avm1::AppendUtf8(out, *p);
    ++p;
  }
  if (p < end) ++p;
  return out;
}

const char* ReadableName(const std::string& id) {
  static const char* const kNames[][2] = {{"TIT2", "songname"}, {"TPE1", "artist"}, {"TALB", "album"},
                                          {"TYER", "year"},     {"COMM", "comment"}, {"TCON", "genre"},
                                          {"TRCK", "track"}};
  for (const auto& n : kNames)
    if (id == n[0]) return n[1];
  return nullptr;
}

// Version 2.2 frames have three-letter names; the common ones by their later names.
std::string LongName(const std::string& id3) {
  static const char* const kNames[][2] = {{"TT2", "TIT2"}, {"TP1", "TPE1"}, {"TAL", "TALB"}, {"TYE", "TYER"},
                                          {"COM", "COMM"}, {"TCO", "TCON"}, {"TRK", "TRCK"}, {"TT1", "TIT1"},
                                          {"TT3", "TIT3"}, {"TP2", "TPE2"}, {"TCM", "TCOM"}, {"TPA", "TPOS"}};
  for (const auto& n : kNames)
    if (id3 == n[0]) return n[1];
  // ReadV2 passes over a frame whose name is not four letters long, so an empty name drops it.
  return "";
}

class Builder {
 public:
  explicit Builder(Id3Tags& tags) : tags_(tags) {}
  // Repeated frames differ by name: two TPE1 frames A and B leave artist as B but TPE1 as A,B.
  void Frame(const std::string& id, const std::string& value) {
    if (const char* readable = ReadableName(id)) Set(readable, value, false);
    Set(id, value, true);
  }

 private:
  void Set(const std::string& name, const std::string& value, bool join) {
    for (auto& [n, v] : tags_) {
      if (n != name) continue;
      v = join ? v + "," + value : value;
      return;
    }
    tags_.emplace_back(name, value);
  }
  Id3Tags& tags_;
};

// Seven bits count in each byte: 00 00 02 01 is 2 * 128 + 1 = 257.
uint32_t SyncSafe(const uint8_t* p) { return (p[0] & 0x7Fu) << 21 | (p[1] & 0x7Fu) << 14 | (p[2] & 0x7Fu) << 7 | (p[3] & 0x7Fu); }

// Needs at least 10 bytes, which ReadId3 checks. With fewer, size - 10 would wrap round to a huge
// number.
void ReadV2(const uint8_t* data, size_t size, Builder& b) {
  const int version = data[3];
  if (version < 2 || version > 4) return;
  const uint8_t flags = data[5];
  const size_t tagSize = std::min<size_t>(SyncSafe(data + 6), size - 10);
  const uint8_t* p = data + 10;
  const uint8_t* end = p + tagSize;
  // In version 2 this flag is not taken to mean an extended header.
  if ((flags & 0x40) && version >= 3 && end - p >= 4) {
    // An extended header: skipped (version 3 gives its size without the size field).
    size_t ext = version == 4 ? SyncSafe(p) : (4u + (static_cast<size_t>(p[0]) << 24 | p[1] << 16 | p[2] << 8 | p[3]));
    p += std::min<size_t>(ext, static_cast<size_t>(end - p));
  }
  // Version 2 has a three-letter name and a three-byte size. Later ones have four bytes for each
  // and two of flags.
  const size_t headerSize = version == 2 ? 6 : 10;
  for (size_t n = 0; n < kMaxFrames && static_cast<size_t>(end - p) >= headerSize; ++n) {
    if (p[0] == 0) break;  // padding
    std::string id;
    size_t frameSize;
    if (version == 2) {
      id = LongName(std::string(reinterpret_cast<const char*>(p), 3));
      frameSize = static_cast<size_t>(p[3]) << 16 | p[4] << 8 | p[5];
    } else {
      id.assign(reinterpret_cast<const char*>(p), 4);
      // The same bytes mean different sizes: 00 00 01 00 is 128 in version 4 but 256 in version 3.
      frameSize = version == 4 ? SyncSafe(p + 4) : (static_cast<size_t>(p[4]) << 24 | p[5] << 16 | p[6] << 8 | p[7]);
    }
    p += headerSize;
    frameSize = std::min<size_t>(frameSize, static_cast<size_t>(end - p));
    const uint8_t* f = p;
    const uint8_t* fend = p + frameSize;
    // Moves to the next frame before the content is looked at, so a skipped or badly terminated
    // frame cannot upset the walk.
    p = fend;
    if (id.size() != 4 || frameSize < 1) continue;
    const int encoding = f[0];
    ++f;
    if (id == "COMM") {
      if (fend - f < 3) continue;
      f += 3;                                  // language
      // The result is not wanted, but the call moves f to the comment's text.
      ReadString(encoding, f, fend);           // description
      b.Frame(id, ReadString(encoding, f, fend));
    } else if (id[0] == 'T' && id != "TXXX") {
      b.Frame(id, ReadString(encoding, f, fend));
    }
  }
}

// Reads the fixed 128-byte layout, where each text ends at a zero byte or at its full width and
// loses its trailing spaces.
void ReadV1(const uint8_t* t, Builder& b) {
  auto field = [&](size_t at, size_t len) {
    std::string s;
    for (size_t i = at; i < at + len && t[i]; ++i) avm1::AppendUtf8(s, t[i]);
    while (!s.empty() && s.back() == ' ') s.pop_back();
    return s;
  };
  b.Frame("TIT2", field(3, 30));
  b.Frame("TPE1", field(33, 30));
  b.Frame("TALB", field(63, 30));
  b.Frame("TYER", field(93, 4));
  // A zero at 125 followed by a nonzero byte means that the comment gave up its last two bytes to
  // a track number, so only 28 are text.
  b.Frame("COMM", field(97, t[125] == 0 && t[126] != 0 ? 28 : 30));
  if (t[125] == 0 && t[126] != 0) b.Frame("TRCK", std::to_string(t[126]));
  // The genre is filed as its number in decimal, not as a name.
  b.Frame("TCON", std::to_string(t[127]));
}

}  // namespace

Id3Tags ReadId3(const uint8_t* data, size_t size) {
  Id3Tags tags;
  Builder b(tags);
  // The length is tested before the bytes are compared. A tag found here with an unsupported
  // version gives an empty list, and the end of the data is not tried.
  if (size >= 10 && std::memcmp(data, "ID3", 3) == 0) {
    ReadV2(data, size, b);
  } else if (size >= 128 && std::memcmp(data + size - 128, "TAG", 3) == 0) {
    ReadV1(data + size - 128, b);
  }
  return tags;
}

}  // namespace lumadex::swf
