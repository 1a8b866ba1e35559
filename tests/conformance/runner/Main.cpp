// The conformance runner: plays the cases under tests/conformance/cases (real movies with
// the output Adobe Flash Player gave) through the engine, judges them by the rules of
// tests/conformance/README.md and compares the outcome with known-failures.txt.
//
//   conformance [--root DIR] [--known FILE] [--check] [-v] [--jobs N] [--filter PREFIX]
//   conformance --case avm1/add -v         one case, with what differs
//   conformance --failures                 every failing case with its first difference
//
// Each case runs in a child process of its own, so a crash or a hang of one case is that
// case's failure and not the run's.
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <map>
#include <memory>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "player/fonts/SystemFonts.h"
#include "player/swf/AudioRecorder.h"
#include "player/swf/Clock.h"
#include "player/swf/Player.h"
#include "player/swf/model/Effects.h"
#include "tests/conformance/runner/Judge.h"
#include "tests/conformance/runner/Toml.h"
#include "tools/headless/Headless.h"

namespace fs = std::filesystem;
using namespace lumadex;
using namespace lumadex::conformance;

namespace {

constexpr double kCaseNowMs = 981152406000.0;        // 2001-02-02 22:20:06 UTC
constexpr double kCaseZoneOffsetMs = 345 * 60000.0;  // UTC+05:45

struct Options {
  fs::path root;
  fs::path known;
  std::string oneCase;
  std::string filter;
  bool verbose = false;
  bool check = false;
  bool failures = false;
  int jobs = 2;
  int timeoutSeconds = 60;
  std::string savePictures;  // folder for the pictures a single case draws
};

std::string ReadText(const fs::path& p) {
  std::ifstream f(p, std::ios::binary);
  std::stringstream ss;
  ss << f.rdbuf();
  return ss.str();
}

std::vector<std::string> ReadList(const fs::path& p) {
  std::vector<std::string> out;
  for (const auto& line : SplitLines(ReadText(p))) {
    std::string l = line;
    while (!l.empty() && (l.back() == ' ' || l.back() == '\t')) l.pop_back();
    if (!l.empty() && l[0] != '#') out.push_back(l);
  }
  return out;
}

// known-failures.txt: "case-path  reason", one a line; '#' starts a comment line.
std::map<std::string, std::string> ReadKnown(const fs::path& p) {
  std::map<std::string, std::string> out;
  for (const auto& l : ReadList(p)) {
    size_t sp = l.find_first_of(" \t");
    std::string name = l.substr(0, sp);
    std::string why = sp == std::string::npos ? "" : l.substr(l.find_first_not_of(" \t", sp));
    out[name] = why;
  }
  return out;
}

struct Outcome {
  bool pass = false;
  bool skipped = false;     // the source player fails the case itself
  std::string detail;       // why it failed
};

struct Case {
  std::string name;
  bool image = false;
  // How the known-failures list names it: image cases carry "@image", since some movies
  // are judged both by their trace and by their picture.
  std::string Id() const { return image ? name + "@image" : name; }
};

// Plays one case and judges it. Runs in the child process.
Outcome RunCase(const Options& o, const Case& c) {
  Outcome out;
  fs::path dir = o.root / "cases" / c.name;
  TomlValue toml;
  std::string err;
  if (!ParseToml(ReadText(dir / "test.toml"), toml, err)) {
    out.detail = "test.toml: " + err;
    return out;
  }
  if (toml.At("known_failure").Bool(false)) {
    out.skipped = true;
    return out;
  }
  int frames = static_cast<int>(toml.At("num_frames").Number(toml.At("num_ticks").Number(1)));
  frames = std::max(frames, 1);

  headless::RunOptions run;
  run.frames = frames;
  if (fs::exists(dir / "input.json")) {
    if (!headless::ParseInputEvents(ReadText(dir / "input.json"), run.events, err)) {
      out.detail = "input.json: " + err;
      return out;
    }
  }

  // Pictures: by default after the last frame; a numeric trigger names the frame.
  struct Shot {
    std::string name;
    int frame;
    Picture picture;
  };
  std::vector<Shot> shots;
  if (c.image) {
    const TomlValue& comps = toml.At("image_comparisons");
    for (const auto& [name, spec] : comps.table) {
      const TomlValue& trig = spec.At("trigger");
      int frame = trig.Is(TomlValue::kNumber) ? static_cast<int>(trig.num) : frames;
      shots.push_back({name, frame, {}});
    }
    if (shots.empty()) {
      out.detail = "no image comparison in test.toml";
      return out;
    }
  }

  swf::Player player;
  player.SetLoop(true);
  // The expected outputs were made with the clock standing at 2001-02-03 04:05:06 local
  // time, in a zone 5 h 45 min ahead of UTC without summer time; every case runs so.
  player.SetClock(std::make_shared<swf::FixedClock>(kCaseNowMs, kCaseZoneOffsetMs));
  // The screen: the viewport a case asks for, in logical pixels (its scale factor is the
  // screen's pixels per logical pixel).
  const TomlValue& options = toml.At("player_options");
  // Cases made on a machine whose device font was Noto Sans ask for it; the others draw
  // system text with the engine's built-in font.
  if (options.At("with_default_font").Bool(false))
    player.SetFontProvider(fonts::FileFontProvider((o.root / "fonts" / "NotoSans.ttf").string()));
  const TomlValue& viewport = options.At("viewport_dimensions");
  if (viewport.Is(TomlValue::kTable)) {
    double scale = viewport.At("scale_factor").Number(1);
    if (scale <= 0) scale = 1;
    player.SetScreenSize(static_cast<int>(viewport.At("width").Number(0) / scale),
                         static_cast<int>(viewport.At("height").Number(0) / scale));
  }
  // Shared objects go to a folder of this run's own, removed when the case is done.
  struct Storage {
    fs::path dir = fs::temp_directory_path() / ("lumadex-conformance-" + std::to_string(getpid()));
    ~Storage() {
      std::error_code ec;
      fs::remove_all(dir, ec);
    }
  } storage;
  player.SetStorageFolder(storage.dir);
  // Cases played with sound mix each frame's time span, so that sounds end (and tell
  // their scripts) as the frames pass.
  std::unique_ptr<swf::AudioRecorder> audio;
  if (options.At("with_audio").Bool(false)) audio = std::make_unique<swf::AudioRecorder>(player);
  // The case's rendering quality, and the view it is drawn in when not the stage's size.
  player.SetQuality(swf::QualityFromName(options.At("with_renderer").At("quality").String()));
  const int viewW = static_cast<int>(viewport.At("width").Number(0)), viewH = static_cast<int>(viewport.At("height").Number(0));
  // The case's mouse positions are pixels of that viewport.
  run.viewWidth = viewW;
  run.viewHeight = viewH;
  run.afterFrame = [&](int frame) {
    if (audio) audio->FrameRan();
    for (auto& s : shots) {
      if (s.frame != frame) continue;
      int w = viewW > 0 && viewH > 0 ? viewW : player.StageWidth(), h = viewW > 0 && viewH > 0 ? viewH : player.StageHeight();
      if (w <= 0 || h <= 0) continue;
      std::vector<uint8_t> bgra(static_cast<size_t>(w) * h * 4);
      player.Render(bgra.data(), w, h, w * 4);
      s.picture.width = w;
      s.picture.height = h;
      s.picture.rgba.resize(bgra.size());
      for (size_t i = 0; i < bgra.size(); i += 4) {
        s.picture.rgba[i] = bgra[i + 2];
        s.picture.rgba[i + 1] = bgra[i + 1];
        s.picture.rgba[i + 2] = bgra[i];
        s.picture.rgba[i + 3] = 255;
      }
    }
  };
  headless::RunResult r = headless::Run(player, (dir / "test.swf").string(), run);
  if (!r.loaded) {
    out.detail = "not played: " + r.refusal;
    return out;
  }
  if (o.verbose && !o.oneCase.empty()) {
    std::printf("---- trace (%zu lines, %d frames run%s)\n", r.trace.size(), r.framesRun, r.quit ? ", quit" : "");
  }

  if (!c.image) {
    std::vector<std::string> actual;
    for (const auto& t : r.trace)
      for (auto& l : SplitLines(t + "\n")) actual.push_back(l);
    if (r.trace.empty()) actual.clear();
    std::vector<std::string> expected = SplitLines(ReadText(dir / "output.txt"));
    std::string diff = CompareTrace(expected, actual, Approximations::From(toml));
    if (o.verbose && !o.oneCase.empty()) {
      size_t n = std::max(expected.size(), actual.size());
      for (size_t i = 0; i < n; ++i) {
        const char* e = i < expected.size() ? expected[i].c_str() : "<none>";
        const char* a = i < actual.size() ? actual[i].c_str() : "<none>";
        bool same = i < expected.size() && i < actual.size() && expected[i] == actual[i];
        std::printf("%s %4zu  %s\n", same ? " " : "!", i + 1, same ? e : (std::string(e) + "   |   " + a).c_str());
      }
    }
    out.pass = diff.empty();
    out.detail = diff;
    return out;
  }

  std::string why;
  bool all = true;
  for (auto& s : shots) {
    Picture expected;
    if (!ReadPng((dir / (s.name + ".expected.png")).string(), expected, err)) {
      all = false;
      why += s.name + ": cannot read the expected picture; ";
      continue;
    }
    double share = OutlierShare(expected, s.picture, 16);
    if (!o.savePictures.empty()) WritePng((fs::path(o.savePictures) / (s.name + ".actual.png")).string(), s.picture);
    if (share > 0.02) {
      all = false;
      char buf[160];
      std::snprintf(buf, sizeof buf, "%s: %.2f %% of pixels differ (%dx%d drawn, %dx%d expected); ", s.name.c_str(),
                    share * 100, s.picture.width, s.picture.height, expected.width, expected.height);
      why += buf;
    } else if (o.verbose && !o.oneCase.empty()) {
      std::printf("%s: %.3f %% of pixels differ\n", s.name.c_str(), share * 100);
    }
  }
  out.pass = all;
  out.detail = why;
  return out;
}

// The outcome travels from the child as one line: "P", "S" or "F<detail>".
std::string Encode(const Outcome& o) {
  std::string d = o.detail;
  std::replace(d.begin(), d.end(), '\n', ' ');
  return std::string(o.pass ? "P" : o.skipped ? "S" : "F") + d.substr(0, 400) + "\n";
}

Outcome Decode(const std::string& s) {
  Outcome o;
  if (s.empty()) {
    o.detail = "no result";
    return o;
  }
  o.pass = s[0] == 'P';
  o.skipped = s[0] == 'S';
  o.detail = s.substr(1);
  while (!o.detail.empty() && o.detail.back() == '\n') o.detail.pop_back();
  return o;
}

struct Running {
  pid_t pid;
  int fd;
  size_t index;
  std::string buffer;
  std::chrono::steady_clock::time_point started;
};

std::vector<Outcome> RunAll(const Options& o, const std::vector<Case>& cases) {
  std::vector<Outcome> results(cases.size());
  std::vector<Running> running;
  size_t next = 0;
  auto start = [&](size_t i) {
    int p[2];
    if (pipe(p) != 0) {
      results[i].detail = "pipe failed";
      return;
    }
    std::fflush(stdout);
    pid_t pid = fork();
    if (pid == 0) {
      close(p[0]);
      alarm(static_cast<unsigned>(o.timeoutSeconds));
      std::string line = Encode(RunCase(o, cases[i]));
      (void)!write(p[1], line.data(), line.size());
      close(p[1]);
      _exit(0);
    }
    close(p[1]);
    running.push_back({pid, p[0], i, "", std::chrono::steady_clock::now()});
  };
  while (next < cases.size() || !running.empty()) {
    while (next < cases.size() && static_cast<int>(running.size()) < o.jobs) start(next++);
    std::vector<pollfd> fds;
    for (auto& r : running) fds.push_back({r.fd, POLLIN, 0});
    poll(fds.data(), fds.size(), 1000);
    for (size_t k = 0; k < running.size();) {
      Running& r = running[k];
      char buf[512];
      ssize_t n = (fds.size() > k && (fds[k].revents & (POLLIN | POLLHUP))) ? read(r.fd, buf, sizeof buf) : -1;
      if (n > 0) {
        r.buffer.append(buf, static_cast<size_t>(n));
        ++k;
        continue;
      }
      if (n < 0) {
        ++k;
        continue;
      }
      // End of the pipe: the child finished (or died).
      close(r.fd);
      int status = 0;
      waitpid(r.pid, &status, 0);
      Outcome out = Decode(r.buffer);
      if (WIFSIGNALED(status)) {
        out.pass = false;
        out.skipped = false;
        out.detail = WTERMSIG(status) == SIGALRM ? "timed out" : "crashed (signal " + std::to_string(WTERMSIG(status)) + ")";
      } else if (WIFEXITED(status) && WEXITSTATUS(status) != 0 && r.buffer.empty()) {
        out.detail = "exited with " + std::to_string(WEXITSTATUS(status));
      }
      results[r.index] = out;
      running.erase(running.begin() + static_cast<long>(k));
      fds.erase(fds.begin() + static_cast<long>(k));
    }
  }
  return results;
}

int Usage() {
  std::fprintf(stderr,
               "usage: conformance [--root DIR] [--known FILE] [--check] [-v] [--jobs N] [--filter PREFIX]\n"
               "                   [--timeout SECONDS] [--failures] [--case PATH [--save DIR]]\n");
  return 2;
}

}  // namespace

int main(int argc, char** argv) {
  Options o;
  o.root = fs::path(LUMADEX_CONFORMANCE_DIR);
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    auto next = [&]() -> std::string { return i + 1 < argc ? argv[++i] : ""; };
    if (a == "--root") o.root = next();
    else if (a == "--known") o.known = next();
    else if (a == "--case") o.oneCase = next();
    else if (a == "--filter") o.filter = next();
    else if (a == "--save") o.savePictures = next();
    else if (a == "--jobs") o.jobs = std::max(1, std::atoi(next().c_str()));
    else if (a == "--timeout") o.timeoutSeconds = std::max(1, std::atoi(next().c_str()));
    else if (a == "-v" || a == "--verbose") o.verbose = true;
    else if (a == "--check") o.check = true;
    else if (a == "--failures") o.failures = true;
    else return Usage();
  }
  if (o.known.empty()) o.known = o.root / "known-failures.txt";

  std::vector<Case> cases;
  for (const auto& n : ReadList(o.root / "trace-cases.txt")) cases.push_back({n, false});
  for (const auto& n : ReadList(o.root / "image-cases.txt")) cases.push_back({n, true});

  if (!o.oneCase.empty()) {
    // "NAME@image" picks the picture of a movie judged both ways.
    std::string name = o.oneCase;
    bool image = false;
    if (name.size() > 6 && name.compare(name.size() - 6, 6, "@image") == 0) {
      name.resize(name.size() - 6);
      image = true;
    } else {
      image = !fs::exists(o.root / "cases" / name / "output.txt");
    }
    Case c{name, image};
    Outcome r = RunCase(o, c);
    std::printf("%s %s%s%s\n", r.skipped ? "SKIP" : r.pass ? "PASS" : "FAIL", c.Id().c_str(), r.detail.empty() ? "" : ": ",
                r.detail.c_str());
    return r.pass || r.skipped ? 0 : 1;
  }
  if (!o.filter.empty())
    cases.erase(std::remove_if(cases.begin(), cases.end(),
                               [&](const Case& c) { return c.name.compare(0, o.filter.size(), o.filter) != 0; }),
                cases.end());

  std::map<std::string, std::string> known = ReadKnown(o.known);
  std::vector<Outcome> results = RunAll(o, cases);

  int passed = 0, failed = 0, knownCount = 0, skipped = 0, nowPassing = 0;
  std::set<std::string> names;
  for (size_t i = 0; i < cases.size(); ++i) {
    const Case& c = cases[i];
    const Outcome& r = results[i];
    const std::string id = c.Id();
    names.insert(id);
    bool listed = known.count(id) != 0;
    if (r.skipped) {
      ++skipped;
      if (listed) {
        ++nowPassing;
        std::printf("LISTED-SKIPPED %s: the case is marked as failing in Flash Player itself; take it off the list\n",
                    id.c_str());
      }
      continue;
    }
    if (r.pass) {
      ++passed;
      if (listed) {
        ++nowPassing;
        std::printf("NOW-PASSES %s: take it off the known-failures list\n", id.c_str());
      } else if (o.verbose) {
        std::printf("pass %s\n", id.c_str());
      }
    } else if (listed) {
      ++knownCount;
      if (o.verbose || o.failures) std::printf("known %s: %s\n", id.c_str(), r.detail.c_str());
    } else {
      ++failed;
      std::printf("FAIL %s: %s\n", id.c_str(), r.detail.c_str());
    }
  }
  int stale = 0;
  if (o.filter.empty()) {
    for (const auto& [n, why] : known) {
      if (!names.count(n)) {
        ++stale;
        std::printf("NOT-A-CASE %s: listed in %s but not a case\n", n.c_str(), o.known.filename().c_str());
      }
    }
  }
  for (const auto& [n, why] : known) {
    if (names.count(n) && why.empty()) {
      ++stale;
      std::printf("NO-REASON %s: every known failure needs a reason\n", n.c_str());
    }
  }
  std::printf("%d passed, %d failed, %d known (%d skipped as failing in Flash Player too)\n", passed, failed, knownCount,
              skipped);
  if (o.check && (failed > 0 || nowPassing > 0 || stale > 0)) return 1;
  return 0;
}
