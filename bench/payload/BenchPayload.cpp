// How much the saver's way of reading its content costs over the bare copying of the
// same bytes: a saver file with a movie of 16 MiB - 1 and 9998 small entries (9999 in
// all) is loaded, parsed and every entry copied out, as the saver does at start; side by
// side, the same payload bytes are read with one plain stream read and the same byte
// ranges copied out. Both read a file that sits in the page cache after the first round.
//
//   bench_payload [ROUNDS]      (default 15; the median of the rounds is printed)
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <string>
#include <vector>

#include "payload/Extract.h"
#include "payload/Payload.h"
#include "payload/PayloadWriter.h"

using namespace lumadex::payload;
namespace fs = std::filesystem;
using Clock = std::chrono::steady_clock;

namespace {

volatile std::uint64_t gSink;  // keeps the copies from being optimised away

double Ms(Clock::duration d) { return std::chrono::duration<double, std::milli>(d).count(); }

double Median(std::vector<double> v) {
  std::sort(v.begin(), v.end());
  return v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv) {
  const int rounds = argc > 1 ? std::max(1, std::atoi(argv[1])) : 15;

  // The saver: a 1 MiB stand-in executable, then the payload.
  std::mt19937 rng(1976);
  std::vector<std::uint8_t> stub(1 << 20);
  for (auto& b : stub) b = static_cast<std::uint8_t>(rng());
  std::vector<std::uint8_t> movie(kMaxEntrySize);
  for (auto& b : movie) b = static_cast<std::uint8_t>(rng());
  std::vector<std::vector<std::uint8_t>> smalls(kMaxEntries - 1);
  const std::uint8_t kinds[] = {pekInfo, pekCredits, pekTicker, pekImage1Gif, pekImage2Jpeg, 42};
  std::vector<TPayloadItem> items = {{pekMovie, movie}};
  for (std::size_t i = 0; i < smalls.size(); ++i) {
    smalls[i].resize(16 + rng() % 2048);
    for (auto& b : smalls[i]) b = static_cast<std::uint8_t>(rng());
    items.push_back({kinds[i % std::size(kinds)], smalls[i]});
  }
  const fs::path path = fs::temp_directory_path() / ("lumadex-bench-" + std::to_string(rng()) + ".scr");
  std::uint64_t payloadBytes = 0;
  {
    std::ofstream out(path, std::ios::binary);
    out.write(reinterpret_cast<const char*>(stub.data()), static_cast<std::streamsize>(stub.size()));
    std::string error;
    if (!WritePayload(items, "benchmark", out, error)) {
      std::fprintf(stderr, "bench_payload: %s\n", error.c_str());
      return 1;
    }
    payloadBytes = PayloadSize(items);
  }
  const std::uint64_t fileSize = fs::file_size(path);
  const std::uint64_t payloadAt = fileSize - kFooterSize - payloadBytes;

  // The entry ranges for the plain copy, worked out once beforehand.
  std::vector<std::pair<std::size_t, std::size_t>> ranges;
  std::size_t at = 16 + 4 * items.size();
  for (const auto& it : items) {
    ranges.emplace_back(at, it.Bytes.size());
    at += it.Bytes.size();
  }

  std::vector<double> saverMs, plainMs;
  for (int r = 0; r < rounds; ++r) {
    // The saver's way.
    auto t0 = Clock::now();
    {
      FileReader file(path);
      TPayloadState s;
      if (!LoadPayload(file, s)) return std::fprintf(stderr, "bench_payload: no payload\n"), 1;
      ParsePayload(s);
      if (s.FEntries.size() != items.size() + 1) return std::fprintf(stderr, "bench_payload: bad parse\n"), 1;
      std::uint64_t sum = 0;
      for (std::size_t i = 1; i < s.FEntries.size(); ++i) {
        const auto bytes = CopyEntry(s, static_cast<std::int32_t>(i));
        sum += bytes.size() + (bytes.empty() ? 0 : bytes[0]);
      }
      gSink = gSink + sum;
    }
    auto t1 = Clock::now();
    // Plain copy of the same bytes.
    {
      std::ifstream in(path, std::ios::binary);
      in.seekg(static_cast<std::streamoff>(payloadAt));
      std::vector<std::uint8_t> buf(payloadBytes);
      in.read(reinterpret_cast<char*>(buf.data()), static_cast<std::streamsize>(buf.size()));
      std::uint64_t sum = 0;
      for (const auto& [off, len] : ranges) {
        std::vector<std::uint8_t> copy(buf.begin() + static_cast<std::ptrdiff_t>(off),
                                       buf.begin() + static_cast<std::ptrdiff_t>(off + len));
        sum += copy.size() + (copy.empty() ? 0 : copy[0]);
      }
      gSink = gSink + sum;
    }
    auto t2 = Clock::now();
    saverMs.push_back(Ms(t1 - t0));
    plainMs.push_back(Ms(t2 - t1));
  }
  fs::remove(path);

  const double saver = Median(saverMs), plain = Median(plainMs);
  std::printf("saver file: %.1f MiB, payload %.1f MiB in %zu entries (movie %u bytes)\n",
              fileSize / 1048576.0, payloadBytes / 1048576.0, items.size(), kMaxEntrySize);
  std::printf("load + parse + extract all: %8.2f ms (median of %d)\n", saver, rounds);
  std::printf("plain read + copy:          %8.2f ms (median of %d)\n", plain, rounds);
  std::printf("ratio:                      %8.2f\n", saver / plain);
  return 0;
}
