// Writes the AVM1 fuzzers' seeds from real movies: every action block (prefixed with the
// version byte FuzzDoAction reads) and every DefineFunction2 body found inside them (with
// the header FuzzFunction2 reads). Run: make_action_corpus OUT_DIR MOVIE.swf...
// Seeds go to OUT_DIR/doaction and OUT_DIR/function2, named by their content.
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include "player/swf/model/Movie.h"

namespace fs = std::filesystem;

namespace {

constexpr size_t kMaxSeed = 8192;  // the fuzzers' -max_len

void Save(const fs::path& dir, const std::vector<uint8_t>& bytes) {
  if (bytes.size() > kMaxSeed) return;
  uint64_t h = 1469598103934665603ull;
  for (uint8_t b : bytes) h = (h ^ b) * 1099511628211ull;
  char name[32];
  std::snprintf(name, sizeof name, "%016llx", static_cast<unsigned long long>(h));
  std::ofstream f(dir / name, std::ios::binary);
  f.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// The DefineFunction2 actions of a block: header fields and body, as FuzzFunction2 wants.
void SaveFunctions(const fs::path& dir, uint8_t versionByte, const std::vector<uint8_t>& code) {
  for (size_t pc = 0; pc < code.size();) {
    uint8_t op = code[pc];
    if (op < 0x80) {
      ++pc;
      continue;
    }
    if (pc + 3 > code.size()) break;
    size_t len = code[pc + 1] | (code[pc + 2] << 8);
    size_t data = pc + 3, next = data + len;
    if (next > code.size()) break;
    if (op == 0x8E) {
      size_t p = data;
      while (p < next && code[p]) ++p;  // name
      ++p;
      if (p + 5 <= next) {
        uint16_t params = static_cast<uint16_t>(code[p] | (code[p + 1] << 8));
        uint8_t regs = code[p + 2];
        uint8_t f0 = code[p + 3], f1 = code[p + 4];
        p += 5;
        uint8_t firstReg = params && p < next ? code[p] : 0;
        for (uint16_t i = 0; i < params && p < next; ++i) {
          ++p;  // register
          while (p < next && code[p]) ++p;
          ++p;
        }
        if (p + 2 <= next) {
          size_t size = code[p] | (code[p + 1] << 8);
          if (next + size <= code.size()) {
            std::vector<uint8_t> seed = {versionByte, regs, f0, f1, firstReg};
            seed.insert(seed.end(), code.begin() + static_cast<long>(next), code.begin() + static_cast<long>(next + size));
            Save(dir, seed);
          }
        }
      }
    }
    // Step into function bodies too: they follow the action.
    pc = next;
  }
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 2) {
    std::fprintf(stderr, "usage: make_action_corpus OUT_DIR MOVIE.swf...\n");
    return 2;
  }
  const fs::path out = argv[1];
  fs::create_directories(out / "doaction");
  fs::create_directories(out / "function2");
  for (int i = 2; i < argc; ++i) {
    std::ifstream f(argv[i], std::ios::binary);
    std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
    auto movie = lumadex::swf::Movie::Parse(bytes.data(), bytes.size());
    if (movie->refused) continue;
    // FuzzDoAction maps its first byte to version 5 + byte % 4.
    const int v = movie->version < 5 ? 5 : movie->version > 8 ? 8 : movie->version;
    const uint8_t versionByte = static_cast<uint8_t>(v - 5);
    for (const auto& block : movie->ActionBlocks()) {
      std::vector<uint8_t> seed = {versionByte};
      seed.insert(seed.end(), block->begin(), block->end());
      Save(out / "doaction", seed);
      SaveFunctions(out / "function2", versionByte, *block);
    }
  }
  std::ofstream(out / "stamp") << "seeds written\n";
  return 0;
}
