/*
 * Walks a PE image from the MZ header through the PE signature, COFF header and optional header to
 * the section table, then follows the import directory to collect DLL names. Has must cover a
 * block before the unchecked getters read from it, so a read moved ahead of its check could leave
 * the span. The section list gathered on the way turns the import table's RVAs into file offsets.
 * Having no imports counts as success, while a failure leaves info filled only as far as the walk
 * got.
 */
#include "payload/PeFile.h"

#include <algorithm>

namespace lumadex::payload {

namespace {

class Bytes {
 public:
  explicit Bytes(std::span<const std::uint8_t> b) : b_(b) {}
  // Testing off first keeps the subtraction from wrapping, and off + n is never formed, so huge
  // values cannot overflow. With 100 bytes, off 90 and n 20 fail because 20 > 10.
  bool Has(std::uint64_t off, std::uint64_t n) const { return off <= b_.size() && n <= b_.size() - off; }
  std::uint16_t U16(std::uint64_t off) const {
    return static_cast<std::uint16_t>(b_[off] | b_[off + 1] << 8);
  }
  // Each byte is widened before its shift; promoted to int, a high top byte would reach the sign
  // bit.
  std::uint32_t U32(std::uint64_t off) const {
    return static_cast<std::uint32_t>(b_[off]) | static_cast<std::uint32_t>(b_[off + 1]) << 8 |
           static_cast<std::uint32_t>(b_[off + 2]) << 16 | static_cast<std::uint32_t>(b_[off + 3]) << 24;
  }
  std::uint8_t At(std::uint64_t off) const { return b_[off]; }
  std::uint64_t Size() const { return b_.size(); }

 private:
  std::span<const std::uint8_t> b_;
};

struct Section {
  std::uint32_t va, vsize, rawSize, rawPtr;
};

constexpr std::uint16_t kFileExecutable = 0x0002;
constexpr std::uint16_t kFileDll = 0x2000;
constexpr std::size_t kMaxImports = 4096;
constexpr std::size_t kMaxNameLength = 260;

bool Fail(std::string& error, const char* why) {
  error = why;
  return false;
}

// File offset of an RVA, or false when no section (nor the headers) holds it in the file.
bool RvaToOffset(const std::vector<Section>& sections, std::uint32_t sizeOfHeaders,
                 std::uint32_t rva, std::uint64_t& off) {
  for (const auto& s : sections) {
    // The larger size decides which section owns the RVA, and rawSize then decides whether the
    // file has a byte for it. With va 0x1000, rawSize 0x200 and rawPtr 0x400, RVA 0x1010 gives
    // offset 0x410.
    const std::uint64_t span = std::max(s.vsize, s.rawSize);
    if (rva >= s.va && rva - s.va < span) {
      if (rva - s.va >= s.rawSize) return false;  // in memory only (zero-filled)
      off = std::uint64_t{s.rawPtr} + (rva - s.va);
      return true;
    }
  }
  // Headers are mapped at the start of the image, so there an RVA equals its file offset.
  if (rva < sizeOfHeaders) {
    off = rva;
    return true;
  }
  return false;
}

}  // namespace

const char* MachineName(TPeMachine m) {
  switch (m) {
    case TPeMachine::I386: return "i386";
    case TPeMachine::X64: return "x86-64";
    case TPeMachine::Other: break;
  }
  return "other";
}

bool ReadPeInfo(std::span<const std::uint8_t> file, TPeInfo& info, std::string& error) {
  info = TPeInfo{};
  const Bytes b(file);
  // The 0x40 bytes also cover the four read at 0x3C, which hold the offset of the PE signature.
  if (!b.Has(0, 0x40) || b.At(0) != 'M' || b.At(1) != 'Z') return Fail(error, "no MZ header");
  const std::uint64_t pe = b.U32(0x3C);
  // The 24 bytes are the 4-byte signature plus the 20-byte COFF header, which covers the reads up
  // to the flags below.
  if (!b.Has(pe, 24) || b.U32(pe) != 0x00004550) return Fail(error, "no PE signature");

  const std::uint64_t coff = pe + 4;
  info.MachineCode = b.U16(coff);
  info.Machine = info.MachineCode == 0x14C    ? TPeMachine::I386
                 : info.MachineCode == 0x8664 ? TPeMachine::X64
                                              : TPeMachine::Other;
  const std::uint16_t sectionCount = b.U16(coff + 2);
  const std::uint16_t optSize = b.U16(coff + 16);
  const std::uint16_t flags = b.U16(coff + 18);
  if (!(flags & kFileExecutable)) return Fail(error, "not marked as an executable image");
  info.IsDll = (flags & kFileDll) != 0;

  const std::uint64_t opt = coff + 20;
  if (optSize < 2 || !b.Has(opt, optSize)) return Fail(error, "optional header missing or cut off");
  const std::uint16_t magic = b.U16(opt);
  if (magic != 0x10B && magic != 0x20B) return Fail(error, "unknown optional header magic");
  info.Pe32Plus = magic == 0x20B;
  // PE32+ widens four stack and heap sizes from 4 to 8 bytes, which moves the directory count by
  // 16. The fields at 60 and 68 lie before them and share one offset in both forms.
  const std::uint64_t dirCountAt = info.Pe32Plus ? 108 : 92;
  if (optSize < dirCountAt + 4) return Fail(error, "optional header too short");
  const std::uint32_t sizeOfHeaders = b.U32(opt + 60);
  info.SubsystemCode = b.U16(opt + 68);
  info.Subsystem = info.SubsystemCode == 2   ? TPeSubsystem::Gui
                   : info.SubsystemCode == 3 ? TPeSubsystem::Console
                                             : TPeSubsystem::Other;
  const std::uint32_t dirCount = b.U32(opt + dirCountAt);
  const std::uint64_t dirs = opt + dirCountAt + 4;

  const std::uint64_t sectionTable = opt + optSize;
  if (!b.Has(sectionTable, std::uint64_t{sectionCount} * 40)) return Fail(error, "section table cut off");
  std::vector<Section> sections;
  // Clamped to the file, so only section data can trigger the length error below.
  info.ImageEnd = std::min<std::uint64_t>(sizeOfHeaders, b.Size());
  for (std::uint16_t i = 0; i < sectionCount; ++i) {
    const std::uint64_t h = sectionTable + 40ull * i;
    // The values follow the order of Section's fields, not of the header, where the virtual size
    // at 8 precedes the address at 12.
    Section s{b.U32(h + 12), b.U32(h + 8), b.U32(h + 16), b.U32(h + 20)};
    sections.push_back(s);
    if (s.rawSize != 0) info.ImageEnd = std::max<std::uint64_t>(info.ImageEnd, std::uint64_t{s.rawPtr} + s.rawSize);
  }
  if (info.ImageEnd > b.Size()) return Fail(error, "the file is shorter than its sections say");

  // Import directory: entry 1 of the data directories.
  if (dirCount < 2 || optSize < dirs - opt + 16) return true;
  // Directory entries take 8 bytes, so entry 1 starts at dirs + 8 with its RVA.
  const std::uint32_t importRva = b.U32(dirs + 8);
  if (importRva == 0) return true;
  std::uint64_t desc = 0;
  if (!RvaToOffset(sections, sizeOfHeaders, importRva, desc)) return Fail(error, "import table outside the file");
  // Descriptors are 20 bytes long and end with an empty one; the cap bounds the walk when that
  // terminator is absent.
  for (std::size_t n = 0;; ++n, desc += 20) {
    if (n >= kMaxImports) return Fail(error, "import table without end");
    if (!b.Has(desc, 20)) return Fail(error, "import table cut off");
    const std::uint32_t nameRva = b.U32(desc + 12);
    // All three fields must be zero to end the table; a zero name alone is still looked up as an
    // RVA.
    if (nameRva == 0 && b.U32(desc) == 0 && b.U32(desc + 16) == 0) break;
    std::uint64_t name = 0;
    if (!RvaToOffset(sections, sizeOfHeaders, nameRva, name)) return Fail(error, "import name outside the file");
    std::string s;
    for (;; ++name) {
      if (!b.Has(name, 1)) return Fail(error, "import name cut off");
      const char c = static_cast<char>(b.At(name));
      if (c == '\0') break;
      if (s.size() >= kMaxNameLength) return Fail(error, "import name too long");
      s.push_back(c);
    }
    info.ImportedDlls.push_back(std::move(s));
  }
  return true;
}

}  // namespace lumadex::payload
