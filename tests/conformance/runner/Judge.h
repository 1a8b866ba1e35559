#pragma once
// How a case's result is judged: trace lines against output.txt (with the case's
// numeric approximations), pictures against the expected PNG.
#include <cstdint>
#include <string>
#include <vector>

#include "tests/conformance/runner/Toml.h"

namespace lumadex::conformance {

// Splits trace text into lines: \r\n and \r become \n, the final newline is ignored.
std::vector<std::string> SplitLines(const std::string& text);

// Numbers compared with a tolerance, from the case's [approximations] table.
struct Approximations {
  bool any = false;
  bool bareNumbers = false;            // a line that is one number compares as a number
  double epsilon = 0;                  // absolute tolerance
  double maxRelative = 0;              // or relative tolerance
  std::vector<std::string> patterns;   // regexes whose groups compare as numbers
  static Approximations From(const TomlValue& caseToml);
};

// Empty when equal; otherwise what differs first (for -v, a few words and the lines).
std::string CompareTrace(const std::vector<std::string>& expected, const std::vector<std::string>& actual,
                         const Approximations& approx);

struct Picture {
  int width = 0, height = 0;
  std::vector<uint8_t> rgba;           // straight alpha, rows top-down
};

bool ReadPng(const std::string& path, Picture& out, std::string& error);
bool WritePng(const std::string& path, const Picture& p);

// The share (0..1) of pixels whose R, G or B differ by more than `tolerance`, the
// expected picture composited on white; 1 when the sizes differ.
double OutlierShare(const Picture& expected, const Picture& actual, int tolerance);

}  // namespace lumadex::conformance
