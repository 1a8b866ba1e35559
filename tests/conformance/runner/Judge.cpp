/*
 * Decides whether a case's output matches what was expected. Trace text is split into lines, and
 * CompareTrace walks both lists, accepting a pair when it is equal or when the case's
 * approximations let its numbers differ slightly. Pictures are read through libpng as RGBA and
 * compared pixel by pixel, which yields a share of outliers and leaves the limit to the caller.
 */
#include "tests/conformance/runner/Judge.h"

#include <png.h>

#include <cmath>
#include <cstdlib>
#include <regex>

namespace lumadex::conformance {

std::vector<std::string> SplitLines(const std::string& text) {
  std::string t;
  t.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\r') {
      t += '\n';
      // Skips the second half of "\r\n", so the pair makes one line break and not two.
      if (i + 1 < text.size() && text[i + 1] == '\n') ++i;
    } else {
      t += text[i];
    }
  }
  // Drops one newline only: "a\n\n" still ends with an empty line.
  if (!t.empty() && t.back() == '\n') t.pop_back();
  std::vector<std::string> lines;
  // Empty text has no lines, while a lone "\n" is one empty line; both leave t empty, so the
  // original text decides.
  if (t.empty() && text.empty()) return lines;
  size_t start = 0;
  while (true) {
    size_t nl = t.find('\n', start);
    lines.push_back(t.substr(start, nl == std::string::npos ? std::string::npos : nl - start));
    if (nl == std::string::npos) break;
    start = nl + 1;
  }
  return lines;
}

Approximations Approximations::From(const TomlValue& caseToml) {
  Approximations a;
  const TomlValue& t = caseToml.At("approximations");
  // Without the table, any stays false and lines must match exactly.
  if (!t.Is(TomlValue::kTable)) return a;
  a.any = true;
  a.bareNumbers = t.At("bare_numbers").Bool(false);
  a.epsilon = t.At("epsilon").Number(0);
  a.maxRelative = t.At("max_relative").Number(0);
  for (const auto& p : t.At("number_patterns").items)
    if (p.Is(TomlValue::kString)) a.patterns.push_back(p.str);
  return a;
}

namespace {

bool ParseWholeNumber(const std::string& s, double& out) {
  if (s.empty()) return false;
  if (s == "NaN") {
    out = NAN;
    return true;
  }
  if (s == "Infinity" || s == "-Infinity") {
    out = s[0] == '-' ? -INFINITY : INFINITY;
    return true;
  }
  char* end = nullptr;
  out = std::strtod(s.c_str(), &end);
  // strtod stops at the first character it cannot use, so the end must be the end of the string:
  // "1.5x" is refused.
  return end && *end == '\0' && end != s.c_str();
}

bool Close(double a, double b, const Approximations& ap) {
  // NaN differs from everything in ordinary comparison; here two NaNs match, and NaN matches
  // nothing else.
  if (std::isnan(a) || std::isnan(b)) return std::isnan(a) && std::isnan(b);
  // Needed for equal infinities, whose difference is NaN and would fail both tolerance tests.
  if (a == b) return true;
  double d = std::fabs(a - b);
  if (d <= ap.epsilon) return true;
  // Either tolerance is enough. The relative one scales with the larger magnitude: at 0.1, the
  // numbers 100 and 109 match, as 9 is below 10.9.
  return ap.maxRelative > 0 && d <= ap.maxRelative * std::max(std::fabs(a), std::fabs(b));
}

bool LinesMatch(const std::string& e, const std::string& a, const Approximations& ap) {
  if (e == a) return true;
  if (!ap.any) return false;
  double x, y;
  // When both lines are plain numbers this settles the result, and the patterns are not tried.
  if (ap.bareNumbers && ParseWholeNumber(e, x) && ParseWholeNumber(a, y)) return Close(x, y, ap);
  if (ap.patterns.empty()) return false;
  // Each pattern's groups compare as numbers; the text around them must be equal.
  std::string re = e, ra = a;
  // Patterns run in turn on the text left by the earlier ones, so a number already taken out is
  // not seen again.
  for (const auto& pattern : ap.patterns) {
    std::regex rx;
    try {
      rx = std::regex(pattern);
    } catch (const std::regex_error&) {
      return false;
    }
    // Moves the captured numbers into nums and leaves a marker for each. With the pattern
    // "angle=([\d.]+)", the line "a angle=1.5 b" gives 1.5 and keeps the text around it, which
    // must match at the end.
    auto strip = [&](const std::string& s, std::vector<double>& nums) {
      std::string out;
      size_t last = 0;
      for (auto it = std::sregex_iterator(s.begin(), s.end(), rx); it != std::sregex_iterator(); ++it) {
        const std::smatch& m = *it;
        for (size_t g = 1; g < m.size(); ++g) {
          // An optional group that took no part in the match has no text to cut.
          if (!m[g].matched) continue;
          double v;
          if (!ParseWholeNumber(m[g].str(), v)) v = NAN;
          nums.push_back(v);
          size_t at = static_cast<size_t>(m.position(static_cast<int>(g)));
          out += s.substr(last, at - last);
          out += '\x01';
          last = at + static_cast<size_t>(m.length(static_cast<int>(g)));
        }
      }
      out += s.substr(last);
      return out;
    };
    std::vector<double> ne, na;
    re = strip(re, ne);
    ra = strip(ra, na);
    // Checked before the loop below, which indexes both lists by the size of the first.
    if (ne.size() != na.size()) return false;
    for (size_t i = 0; i < ne.size(); ++i)
      if (!Close(ne[i], na[i], ap)) return false;
  }
  return re == ra;
}

}  // namespace

std::string CompareTrace(const std::vector<std::string>& expected, const std::vector<std::string>& actual,
                         const Approximations& approx) {
  size_t n = std::min(expected.size(), actual.size());
  // The shared lines are compared before the lengths, so a differing line is reported ahead of a
  // missing or extra one.
  for (size_t i = 0; i < n; ++i) {
    if (!LinesMatch(expected[i], actual[i], approx))
      return "line " + std::to_string(i + 1) + ": expected \"" + expected[i] + "\", got \"" + actual[i] + "\"";
  }
  if (expected.size() != actual.size()) {
    std::string what = "expected " + std::to_string(expected.size()) + " lines, got " + std::to_string(actual.size());
    // n is the length of the shorter list and therefore the index of the first line the other has
    // in excess.
    if (actual.size() > n) what += "; first extra: \"" + actual[n] + "\"";
    else what += "; first missing: \"" + expected[n] + "\"";
    return what;
  }
  return "";
}

bool ReadPng(const std::string& path, Picture& out, std::string& error) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  if (!png_image_begin_read_from_file(&img, path.c_str())) {
    error = img.message;
    return false;
  }
  // Set between the two read calls so that libpng converts any file to four bytes a pixel; the
  // buffer size below depends on it.
  img.format = PNG_FORMAT_RGBA;
  out.width = static_cast<int>(img.width);
  out.height = static_cast<int>(img.height);
  out.rgba.assign(PNG_IMAGE_SIZE(img), 0);
  if (!png_image_finish_read(&img, nullptr, out.rgba.data(), 0, nullptr)) {
    error = img.message;
    png_image_free(&img);
    return false;
  }
  return true;
}

bool WritePng(const std::string& path, const Picture& p) {
  png_image img{};
  img.version = PNG_IMAGE_VERSION;
  img.width = static_cast<png_uint_32>(p.width);
  img.height = static_cast<png_uint_32>(p.height);
  img.format = PNG_FORMAT_RGBA;
  return png_image_write_to_file(&img, path.c_str(), 0, p.rgba.data(), 0, nullptr) != 0;
}

double OutlierShare(const Picture& e, const Picture& a, int tolerance) {
  // Also rules out empty pictures, which would make the share a division by zero.
  if (e.width != a.width || e.height != a.height || e.width <= 0 || e.height <= 0) return 1;
  size_t n = static_cast<size_t>(e.width) * e.height, bad = 0;
  for (size_t i = 0; i < n; ++i) {
    const uint8_t* pe = &e.rgba[i * 4];
    const uint8_t* pa = &a.rgba[i * 4];
    int alpha = pe[3];
    for (int c = 0; c < 3; ++c) {
      // Blends the expected colour over white, with 127 added to round to nearest. Black at alpha
      // 128 gives (0 + 32385 + 127) / 255 = 127, and full transparency gives 255. The drawn
      // picture's alpha is not used.
      int on = (pe[c] * alpha + 255 * (255 - alpha) + 127) / 255;
      if (std::abs(on - pa[c]) > tolerance) {
        ++bad;
        // A pixel counts once, however many of its channels are off.
        break;
      }
    }
  }
  return static_cast<double>(bad) / static_cast<double>(n);
}

}  // namespace lumadex::conformance
