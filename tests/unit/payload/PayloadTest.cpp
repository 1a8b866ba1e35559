/*
 * Checks that a payload appended to an executable is found through its footer, split into entries
 * and reproduced by the writer. A container case builds a file in memory, gives it to LoadPayload
 * and, if that succeeds, to ParsePayload, then compares the TPayloadState with an Expect. Loading
 * and parsing refuse separately: a bad footer means no content, while a bad payload body still
 * loads but leaves no entries. The writer tests read EncodePayload's output back with the same
 * loader, so both sides must agree on offsets, slot numbers and footer layout.
 */
#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <functional>

#include "payload/Extract.h"
#include "payload/Payload.h"
#include "payload/PayloadWriter.h"
#include "tests/unit/payload/Fixtures.h"

using namespace lumadex::payload;
using namespace fixtures;

namespace {

// Put in front of the payload so that it starts at file position 0x400, while entry offsets still
// count from the payload's own first byte.
const Bytes kStub = MakePe();

// Values rise by 7 and wrap at 256, so neighbouring bytes differ and each seed gives its own
// contents: Data(3, 1) is 1, 8, 15.
Bytes Data(std::size_t n, std::uint8_t seed) {
  Bytes b(n);
  for (std::size_t i = 0; i < n; ++i) b[i] = static_cast<std::uint8_t>(seed + i * 7);
  return b;
}

// A saver file: stub, payload, footer for that payload.
Bytes Saver(const Bytes& payload) {
  // The footer's size counts the payload alone, without the stub or the footer itself; for kSix it
  // is 216.
  const Bytes footer = MakeFooter(static_cast<std::uint32_t>(payload.size()));
  return Concat({&kStub, &payload, &footer});
}

// Works on its own copy, so the shared kSix stays intact for the other cases. Position 8 holds the
// total size and position 12 the entry count.
Bytes WithPayloadWord(Bytes p, std::size_t at, std::uint32_t v) {
  PutLe32(p, at, v);
  return p;
}

// The defaults describe a payload that loads but yields no entries. Index 0 means "not present",
// because slot 0 is kept empty and real entries start at slot 1.
struct Expect {
  bool loads = true;
  std::size_t slots = 0;  // size of FEntries
  std::int32_t movie = 0, info = 0, credits = 0, image1 = 0, image2 = 0, ticker = 0;
  bool image1Jpeg = true, image2Jpeg = true;
  std::vector<std::pair<std::int32_t, std::uint64_t>> offsets;  // slot -> Offset
};

// Only `loads` counts here: the test returns before it looks at the other fields.
Expect NoContent() {
  Expect e;
  e.loads = false;
  return e;
}
Expect NoEntries() { return Expect{}; }
// Indexes in the order movie, info, credits, image1, image2, ticker.
Expect Table(std::size_t slots, std::array<std::int32_t, 6> ix, bool image1Jpeg, bool image2Jpeg,
             std::vector<std::pair<std::int32_t, std::uint64_t>> offsets = {}) {
  // `slots` includes the empty slot 0, so six entries give 7. `offsets` may name just the slots
  // worth checking.
  Expect e;
  e.slots = slots;
  e.movie = ix[0], e.info = ix[1], e.credits = ix[2], e.image1 = ix[3], e.image2 = ix[4], e.ticker = ix[5];
  e.image1Jpeg = image1Jpeg;
  e.image2Jpeg = image2Jpeg;
  e.offsets = std::move(offsets);
  return e;
}

// `file` is a function, so the bytes are built when the case runs. `name` also becomes part of the
// test's name, so names must still differ after spaces and punctuation have turned into
// underscores.
struct Case {
  const char* name;
  std::function<Bytes()> file;
  Expect expect;
};
// GoogleTest calls this to print the parameter, which shows the case name in place of a raw dump
// of the struct.
void PrintTo(const Case& c, std::ostream* os) { *os << c.name; }

// Layout: 16 bytes of marker, total size and count, six descriptors of 4 bytes, data from 40, and
// the 8-byte end marker at 208, which makes 216 bytes.
const Bytes kSix = MakePayload({{pekMovie, Data(100, 1)},
                                {pekImage1Gif, Data(20, 2)},
                                {pekImage2Jpeg, Data(30, 3)},
                                {pekTicker, Data(5, 4)},
                                {pekCredits, Data(6, 5)},
                                {pekInfo, Data(7, 6)}});

// A descriptor is one 32-bit word with the kind in its top byte and the size in the 24 bits below,
// so kind << 24 is an entry of size 0.
Bytes ZeroEntries(std::uint32_t n, std::uint8_t kind) {
  Bytes p = ToBytes("..unavok");
  AppendLe32(p, 0);
  AppendLe32(p, n);
  for (std::uint32_t i = 0; i < n; ++i) AppendLe32(p, std::uint32_t{kind} << 24);
  for (char c : std::string("..unavok")) p.push_back(static_cast<std::uint8_t>(c));
  // The total is known only once everything is appended; for 9999 entries it is 16 + 39996 + 8 =
  // 40020.
  PutLe32(p, 8, static_cast<std::uint32_t>(p.size()));
  return p;
}

// Payload bytes of `n` bytes: start and end markers and T = n, nothing else valid.
Bytes ShortPayload(std::size_t n) {
  Bytes p(n, 0);
  std::memcpy(p.data(), "..unavok", std::min<std::size_t>(8, n));
  // With n = 8 both copies cover the same bytes, so a single marker is start and end at once.
  if (n >= 8) std::memcpy(p.data() + n - 8, "..unavok", 8);
  if (n >= 12) PutLe32(p, 8, static_cast<std::uint32_t>(n));
  return p;
}

// In the first row the movie starts at 40, picture 1 at 40 + 100 = 140, picture 2 at 160 and the
// info text at 201. Entry count 100 would end the descriptors at 16 + 400 = 416, beyond the 216
// bytes of kSix.
const Case kCases[] = {
    {"typical six entries",
     [] { return Saver(kSix); },
     Table(7, {1, 6, 5, 2, 3, 4}, false, true, {{1, 40}, {2, 140}, {3, 160}, {6, 201}})},
    {"plain executable without footer", [] { return kStub; }, NoContent()},
    {"empty file", [] { return Bytes{}; }, NoContent()},
    {"file shorter than a footer with a tail tag",
     [] { return ToBytes("xx19760109"); }, NoContent()},
    {"payload size 0",
     [] { const Bytes f = MakeFooter(0); return Concat({&kStub, &kSix, &f}); }, NoContent()},
    {"correct tail tag, wrong head tag",
     [] {
       // Size and tail tag still fit, so the refusal can come from the head tag alone.
       const Bytes f = MakeFooter(static_cast<std::uint32_t>(kSix.size()), "19760108");
       return Concat({&kStub, &kSix, &f});
     },
     NoContent()},
    {"payload size reaching before the file",
     [] { const Bytes f = MakeFooter(0x7FFFFFFF); return Concat({&kStub, &kSix, &f}); }, NoContent()},
    {"payload size exactly the file minus the footer",
     [] { const Bytes f = MakeFooter(static_cast<std::uint32_t>(kSix.size())); return Concat({&kSix, &f}); },
     Table(7, {1, 6, 5, 2, 3, 4}, false, true)},
    {"wrong start marker",
     [] { Bytes p = kSix; p[0] = '!'; return Saver(p); }, NoEntries()},
    {"wrong end marker",
     [] { Bytes p = kSix; p.back() = '!'; return Saver(p); }, NoEntries()},
    {"wrong total size",
     [] { return Saver(WithPayloadWord(kSix, 8, static_cast<std::uint32_t>(kSix.size() + 1))); }, NoEntries()},
    {"entry count 0", [] { return Saver(WithPayloadWord(kSix, 12, 0)); }, NoEntries()},
    {"entry count 10000", [] { return Saver(ZeroEntries(10000, 7)); }, NoEntries()},
    {"entry count with its top bit set", [] { return Saver(WithPayloadWord(kSix, 12, 0x80000006)); }, NoEntries()},
    {"entry count 9999 is accepted", [] { return Saver(ZeroEntries(9999, pekMovie)); },
     Table(10000, {9999, 0, 0, 0, 0, 0}, true, true, {{1, 16 + 4 * 9999}, {9999, 16 + 4 * 9999}})},
    {"descriptor table past the end of the payload",
     [] { return Saver(WithPayloadWord(kSix, 12, 100)); }, NoEntries()},
    {"payload of 8 bytes (start marker is end marker)", [] { return Saver(ShortPayload(8)); }, NoEntries()},
    {"payload of 12 bytes", [] { return Saver(ShortPayload(12)); }, NoEntries()},
    {"payload of 16 bytes with no descriptor room", [] {
       // One descriptor would end at 16 + 4 = 20, past the 16 bytes present.
       Bytes p = ShortPayload(16); PutLe32(p, 12, 1); return Saver(p); }, NoEntries()},
    {"two movie entries: the later wins",
     [] { return Saver(MakePayload({{pekMovie, Data(3, 1)}, {pekMovie, Data(4, 2)}})); },
     Table(3, {2, 0, 0, 0, 0, 0}, true, true, {{1, 24}, {2, 27}})},
    {"picture 1 as JPEG then as GIF: the GIF is picture 1",
     [] { return Saver(MakePayload({{pekImage1Jpeg, Data(3, 1)}, {pekImage1Gif, Data(4, 2)}})); },
     Table(3, {0, 0, 0, 2, 0, 0}, false, true)},
    {"picture 2 as GIF then as JPEG: the JPEG is picture 2",
     [] { return Saver(MakePayload({{pekImage2Gif, Data(3, 1)}, {pekImage2Jpeg, Data(4, 2)}})); },
     Table(3, {0, 0, 0, 0, 2, 0}, true, true)},
    {"unknown kind between two known ones",
     [] { return Saver(MakePayload({{pekInfo, Data(3, 1)}, {7, Data(50, 2)}, {pekCredits, Data(4, 3)}})); },
     Table(4, {0, 1, 3, 0, 0, 0}, true, true, {{1, 28}, {2, 31}, {3, 81}})},
    {"entry of size 0 takes no bytes",
     [] { return Saver(MakePayload({{pekTicker, {}}, {pekMovie, Data(9, 1)}})); },
     Table(3, {2, 0, 0, 0, 0, 1}, true, true, {{1, 24}, {2, 24}})},
};

class Container : public ::testing::TestWithParam<Case> {};

TEST_P(Container, LoadsAndParsesAsTheRulesSay) {
  const Case& c = GetParam();
  const Bytes file = c.file();
  MemoryReader reader(file);
  TPayloadState s;
  // Stale values that a failed parse must not leave behind.
  s.FMovieIndex = 5;
  s.FImage1IsJpeg = false;
  s.FEntries.resize(3);
  const bool loaded = LoadPayload(reader, s);
  ASSERT_EQ(loaded, c.expect.loads);
  if (!loaded) {
    EXPECT_TRUE(s.FPayload.empty());
    return;
  }
  ParsePayload(s);
  const Expect& e = c.expect;
  ASSERT_EQ(s.FEntries.size(), e.slots);
  EXPECT_EQ(s.FMovieIndex, e.movie);
  EXPECT_EQ(s.FInfoIndex, e.info);
  EXPECT_EQ(s.FCreditsIndex, e.credits);
  EXPECT_EQ(s.FImage1Index, e.image1);
  EXPECT_EQ(s.FImage2Index, e.image2);
  EXPECT_EQ(s.FTickerIndex, e.ticker);
  EXPECT_EQ(s.FImage1IsJpeg, e.image1Jpeg);
  EXPECT_EQ(s.FImage2IsJpeg, e.image2Jpeg);
  if (!s.FEntries.empty()) {
    EXPECT_EQ(s.FEntries[0], TPayloadEntry{}) << "slot 0 stays empty";
    // Entries must lie back to back in slot order. The loop starts at 1 because slot 0 has no
    // data, and stops at the last pair.
    for (std::size_t i = 1; i + 1 < s.FEntries.size(); ++i)
      EXPECT_EQ(s.FEntries[i + 1].Offset, s.FEntries[i].Offset + s.FEntries[i].Size);
  }
  // at() throws for a slot that does not exist, so a wrong row fails the test and reads nothing
  // out of range.
  for (const auto& [slot, offset] : e.offsets) EXPECT_EQ(s.FEntries.at(slot).Offset, offset) << slot;
}

INSTANTIATE_TEST_SUITE_P(EdgeCases, Container, ::testing::ValuesIn(kCases),
                         [](const auto& info) {
                           // GoogleTest allows only letters, digits and underscores here. The cast
                           // keeps isalnum defined for negative char values.
                           std::string n;
                           for (const char* p = info.param.name; *p; ++p)
                             n += std::isalnum(static_cast<unsigned char>(*p)) ? *p : '_';
                           return n;
                         });

// A reader that fails after the footer was read, as a file cut short while being read.
class FailingReader : public IRandomAccessFile {
 public:
  explicit FailingReader(const Bytes& b) : inner_(b) {}
  bool Size(std::uint64_t& size) override { return inner_.Size(size); }
  // Reads of up to 8 bytes pass unchanged; longer ones report half of what was read. A 216-byte
  // read of kSix reports 108 although dst was filled, so the loader has to judge by the returned
  // count.
  std::size_t ReadAt(std::uint64_t offset, void* dst, std::size_t count) override {
    const std::size_t n = inner_.ReadAt(offset, dst, count);
    return count > 8 ? n / 2 : n;
  }

 private:
  MemoryReader inner_;
};

TEST(Container, PayloadThatCannotBeReadWholeIsNoContent) {
  const Bytes file = Saver(kSix);
  FailingReader reader(file);
  TPayloadState s;
  EXPECT_EQ(LoadPayloadEx(reader, s), TLoadResult::ReadFailed);
  EXPECT_TRUE(s.FPayload.empty());
}

TEST(Container, FileReaderReadsTheSameAsMemory) {
  TempDir dir;
  const Bytes file = Saver(kSix);
  WriteFile(dir / "a.scr", file);
  FileReader reader(dir / "a.scr");
  TPayloadState s;
  ASSERT_TRUE(LoadPayload(reader, s));
  // FPayload keeps both markers but neither the stub nor the footer.
  EXPECT_EQ(s.FPayload, kSix);
  FileReader missing(dir / "missing.scr");
  EXPECT_FALSE(missing.IsOpen());
  EXPECT_FALSE(LoadPayload(missing, s));
}

// ---------------------------------------------------------------- writer

TEST(Writer, WhatItWritesTheReaderGivesBackByteForByte) {
  // 70000 needs more than 16 bits of size, and the empty entry of kind 42 shows that zero length
  // and an unknown kind survive the round trip.
  const Bytes movie = Data(70000, 9), pic = Data(300, 3), empty, text = ToBytes("line\r\n");
  const std::vector<TPayloadItem> items = {
      {pekMovie, movie}, {pekImage1Gif, pic}, {42, empty}, {pekTicker, text}};
  std::string error;
  const Bytes tail = EncodePayload(items, "made by a test", error);
  ASSERT_FALSE(tail.empty()) << error;
  const Bytes file = Concat({&kStub, &tail});

  MemoryReader reader(file);
  TPayloadState s;
  ASSERT_TRUE(LoadPayload(reader, s));
  // The start is worked out backwards from the end of the file: file size less the 220-byte footer
  // and the payload.
  EXPECT_EQ(PayloadStart(file.size(), s.FPayload.size()), kStub.size());
  ASSERT_EQ(ParsePayloadEx(s), TParseResult::Ok);
  ASSERT_EQ(s.FEntries.size(), items.size() + 1);
  for (std::size_t i = 0; i < items.size(); ++i) {
    EXPECT_EQ(s.FEntries[i + 1].Kind, items[i].Kind);
    const Bytes copy = CopyEntry(s, static_cast<std::int32_t>(i + 1));
    EXPECT_TRUE(std::equal(copy.begin(), copy.end(), items[i].Bytes.begin(), items[i].Bytes.end())) << i;
  }
  // The entries end exactly at the end marker.
  const TPayloadEntry& last = s.FEntries.back();
  EXPECT_EQ(last.Offset + last.Size, s.FPayload.size() - 8);
  // The notice sits zero-padded in the footer.
  const std::string footer(file.end() - 220, file.end());
  // The notice field runs from byte 12 to 211: 14 characters and 186 zeros fill its 200 bytes, and
  // the last 8 bytes hold the tail tag.
  EXPECT_EQ(footer.substr(12, 14), "made by a test");
  EXPECT_EQ(footer.substr(26, 186), std::string(186, '\0'));
}

TEST(Writer, RefusesWhatTheReaderCannotHold) {
  // kMaxEntrySize is 16 MiB - 1, the most a 24-bit size can express, so `big` is over by a single
  // byte.
  const Bytes big(kMaxEntrySize + 1, 0), largest(kMaxEntrySize, 0), one(1, 0);
  struct WCase {
    const char* name;
    std::vector<TPayloadItem> items;
    std::string notice;
    bool ok;
  };
  const WCase cases[] = {
      {"no entries", {}, "", false},
      {"10000 entries", std::vector<TPayloadItem>(10000, {pekMovie, one}), "", false},
      {"9999 entries", std::vector<TPayloadItem>(9999, {pekMovie, one}), "", true},
      {"entry of 16 MiB", {{pekMovie, big}}, "", false},
      {"entry of 16 MiB - 1", {{pekMovie, largest}}, "", true},
      {"notice of 201 bytes", {{pekMovie, one}}, std::string(201, 'n'), false},
      {"notice of 200 bytes", {{pekMovie, one}}, std::string(200, 'n'), true},
  };
  for (const auto& c : cases) {
    std::string error;
    const Bytes out = EncodePayload(c.items, c.notice, error);
    EXPECT_EQ(!out.empty(), c.ok) << c.name;
    // A refusal returns no bytes and a reason; a success must leave the reason empty.
    EXPECT_EQ(error.empty(), c.ok) << c.name << ": " << error;
  }
}

TEST(Writer, RefusesAPayloadOf4GiB) {
  // The sizes only are looked at, so the entries may share one buffer.
  const Bytes largest(kMaxEntrySize, 0);
  // 257 * 16777215 = 4311744255, already above 4294967296 before descriptors and markers are
  // added.
  const std::vector<TPayloadItem> items(257, {pekMovie, largest});
  std::string error;
  // Calls the check by itself, so the test needs no 4 GiB output buffer.
  EXPECT_FALSE(CheckPayloadItems(items, "", error));
  EXPECT_NE(error.find("4 GiB"), std::string::npos) << error;
}

}  // namespace
