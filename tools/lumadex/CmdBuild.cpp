// lumadex build: a copy of the saver executable with the author's content appended.
#include <cstdio>
#include <exception>
#include <deque>
#include <filesystem>
#include <string>
#include <tuple>
#include <vector>

#ifdef _WIN32
#include <windows.h>  // GetModuleFileNameW: where the tool itself lives
#endif

#include "payload/Authoring.h"
#include "payload/FileIo.h"
#include "payload/Payload.h"
#include "payload/PayloadWriter.h"
#include "payload/PeFile.h"
#include "payload/Picture.h"
#include "tools/lumadex/Command.h"
#include "tools/lumadex/Options.h"

namespace lumadex {
namespace {

namespace fs = std::filesystem;
using payload::TPayloadItem;
using Bytes = std::vector<std::uint8_t>;

constexpr std::string_view kUsage =
    "Usage: lumadex build --movie MOVIE.swf [OPTIONS] -o OUT.scr\n"
    "Writes a screen saver: a copy of the saver executable with the movie, pictures, texts\n"
    "and links appended. Building on a saver that already carries content replaces it.\n"
    "\n"
    "Content:\n"
    "  --movie FILE    the Flash movie (SWF, compressed or not); required\n"
    "  --image1 FILE   picture 1, top right of the settings page (JPEG or GIF)\n"
    "  --image2 FILE   picture 2, bottom left of the settings page (JPEG or GIF)\n"
    "  --credits FILE  credits text of the About page, in credits markup\n"
    "  --ticker FILE   text that scrolls in the bottom bar while the saver runs\n"
    "  --title TEXT    window title\n"
    "  --hint1 TEXT    hint shown over picture 1\n"
    "  --hint2 TEXT    hint shown over picture 2\n"
    "  --url1 URL      link opened by a click on picture 1\n"
    "  --url2 URL      link opened by a click on picture 2\n"
    "  --url3 URL      link opened by a click on the credits or the ticker\n"
    "  --info FILE     a ready information file (section [other]) instead of\n"
    "                  --title, --hint1, --hint2, --url1, --url2 and --url3\n"
    "  --notice TEXT   text in the payload footer (at most 200 bytes)\n"
    "\n"
    "Saver:\n"
    "  --stub FILE     the saver executable to start from; by default vexa.scr beside\n"
    "                  this tool, or in ../win32/ (../win64/ with --arch win64)\n"
    "  --arch ARCH     win32 (default) or win64: which saver to look for; with --stub,\n"
    "                  the stub must be of that kind\n"
    "  -o FILE         the screen saver to write\n"
    "\n"
    "Pictures are typed by their content, not their names. Texts in UTF-8 (arguments and\n"
    "the credits, ticker and information files) are converted to GBK, which the saver\n"
    "shows; text that is not UTF-8 is taken as GBK already. Each input must be smaller\n"
    "than 16 MiB. Nothing is written when an input is wrong.\n";

fs::path ToolDirectory() {
#ifdef _WIN32
  std::wstring buf(32768, L'\0');
  const DWORD n = GetModuleFileNameW(nullptr, buf.data(), static_cast<DWORD>(buf.size()));
  buf.resize(n);
  return fs::path(buf).parent_path();
#else
  std::error_code ec;
  const fs::path self = fs::read_symlink("/proc/self/exe", ec);
  return ec ? fs::path() : self.parent_path();
#endif
}

payload::TPeMachine ArchMachine(const std::string& arch) {
  return arch == "win64" ? payload::TPeMachine::X64 : payload::TPeMachine::I386;
}

struct Stub {
  fs::path path;
  Bytes bytes;
};

// Reads a stub and checks that it is a PE executable of the wanted machine (when one is
// wanted). `why` explains a refusal.
bool LoadStub(const fs::path& path, const std::string& label, const payload::TPeMachine* machine,
              Stub& stub, std::string& why) {
  stub.path = path;
  if (!payload::ReadFileBytes(path, label, stub.bytes, why)) return false;
  payload::TPeInfo pe;
  std::string peError;
  if (!payload::ReadPeInfo(stub.bytes, pe, peError)) {
    why = label + " is not a PE executable (" + peError + ")";
    return false;
  }
  if (pe.IsDll) {
    why = label + " is a DLL, not an executable";
    return false;
  }
  if (machine && pe.Machine != *machine) {
    why = label + " is an " + payload::MachineName(pe.Machine) + " executable, not " +
          payload::MachineName(*machine);
    return false;
  }
  return true;
}

bool FindDefaultStub(const std::string& arch, Stub& stub, std::string& error) {
  const fs::path dir = ToolDirectory();
  const payload::TPeMachine machine = ArchMachine(arch);
  std::vector<fs::path> candidates = {dir / "vexa.scr", dir / ".." / arch / "vexa.scr"};
  std::string reasons;
  for (const auto& c : candidates) {
    std::error_code ec;
    if (!fs::exists(c, ec)) continue;
    std::string why;
    if (LoadStub(c, "stub " + payload::PathText(c), &machine, stub, why)) return true;
    reasons += "; " + why;
  }
  error = "no " + arch + " saver found as " + payload::PathText(candidates[0]) + " or " +
          payload::PathText(candidates[1]) + reasons + " (give one with --stub)";
  return false;
}

bool IsOneLine(const std::string& s) { return s.find_first_of("\r\n") == std::string::npos; }

int Build(const Args& args) {
  static const std::set<std::string> kOptions = {
      "--movie", "--image1", "--image2", "--credits", "--ticker", "--title", "--hint1", "--hint2",
      "--url1",  "--url2",   "--url3",   "--info",    "--notice", "--stub",  "--arch",  "-o"};
  const ParsedOptions opt = ParseOptions(args, kOptions);
  if (!opt.error.empty()) return Fail(opt.error + " (see 'lumadex build --help')");
  if (!opt.positional.empty()) return Fail("unexpected argument '" + opt.positional[0] + "'");
  if (!opt.Has("--movie")) return Fail("no movie given (--movie FILE)");
  if (!opt.Has("-o")) return Fail("no output given (-o FILE)");
  const std::string arch = opt.Get("--arch").value_or("win32");
  if (arch != "win32" && arch != "win64") return Fail("--arch must be win32 or win64, not '" + arch + "'");
  for (const char* key : {"--title", "--hint1", "--hint2", "--url1", "--url2", "--url3"}) {
    if (opt.Has("--info") && opt.Has(key))
      return Fail(std::string("--info cannot be combined with ") + key);
    if (opt.Has(key) && !IsOneLine(*opt.Get(key))) return Fail(std::string(key) + " must be one line");
  }

  const fs::path output = payload::PathFromArg(*opt.Get("-o"));
  std::vector<std::pair<std::string, fs::path>> inputs;  // label, path
  auto input = [&](const char* key, const std::string& what) {
    if (auto v = opt.Get(key)) inputs.emplace_back(what + " " + *v, payload::PathFromArg(*v));
  };
  input("--movie", "movie");
  input("--image1", "picture 1");
  input("--image2", "picture 2");
  input("--ticker", "ticker");
  input("--credits", "credits");
  input("--info", "information file");
  input("--stub", "stub");
  for (const auto& [label, path] : inputs)
    if (payload::SameFile(path, output)) return Fail("the output " + payload::PathText(output) + " is the " + label);

  // The stub, without a payload it may already carry.
  Stub stub;
  std::string error;
  if (auto s = opt.Get("--stub")) {
    const payload::TPeMachine machine = ArchMachine(arch);
    if (!LoadStub(payload::PathFromArg(*s), "stub " + *s, opt.Has("--arch") ? &machine : nullptr, stub, error)) return Fail(error);
  } else {
    if (!FindDefaultStub(arch, stub, error)) return Fail(error);
    if (payload::SameFile(stub.path, output))
      return Fail("the output " + payload::PathText(output) + " is the stub " + payload::PathText(stub.path));
  }
  std::size_t stubEnd = stub.bytes.size();
  {
    payload::MemoryReader reader(stub.bytes);
    payload::TPayloadState old;
    if (payload::LoadPayload(reader, old))
      stubEnd = static_cast<std::size_t>(payload::PayloadStart(stub.bytes.size(), old.FPayload.size()));
  }

  // The entries in the usual order of a saver: movie, picture 1, picture 2,
  // ticker, credits, information.
  std::deque<Bytes> data;  // items point into these: a deque keeps them in place
  std::vector<TPayloadItem> items;
  auto readEntry = [&](const std::string& label, const fs::path& path, Bytes& out) {
    return payload::ReadFileBytes(path, label, out, error, payload::kMaxEntrySize);
  };
  auto text = [](const Bytes& b) {
    const std::string t = payload::AuthorText(std::string_view(reinterpret_cast<const char*>(b.data()), b.size()));
    return Bytes(t.begin(), t.end());
  };

  Bytes movie;
  if (!readEntry(inputs[0].first, inputs[0].second, movie)) return Fail(error);
  data.push_back(std::move(movie));
  items.push_back({payload::pekMovie, data.back()});

  for (int number : {1, 2}) {
    const std::string key = "--image" + std::to_string(number);
    const auto path = opt.Get(key);
    if (!path) continue;
    const std::string label = "picture " + std::to_string(number) + " " + *path;
    Bytes pic;
    if (!readEntry(label, payload::PathFromArg(*path), pic)) return Fail(error);
    const auto format = payload::SniffPictureFormat(pic);
    if (format == payload::TPictureFormat::Unknown) return Fail(label + " is neither JPEG nor GIF");
    payload::TPicture decoded;
    std::string why;
    if (!payload::DecodePicture(pic, format == payload::TPictureFormat::Jpeg, decoded, why))
      return Fail(label + " does not decode: " + why);
    data.push_back(std::move(pic));
    items.push_back({payload::PictureKind(number, format), data.back()});
  }

  for (const auto& [key, kind, what] :
       {std::tuple{"--ticker", payload::pekTicker, "ticker"}, std::tuple{"--credits", payload::pekCredits, "credits"}}) {
    const auto path = opt.Get(key);
    if (!path) continue;
    Bytes raw;
    if (!readEntry(std::string(what) + " " + *path, payload::PathFromArg(*path), raw)) return Fail(error);
    data.push_back(text(raw));
    if (data.back().size() > payload::kMaxEntrySize)
      return Fail(std::string(what) + " " + *path + " is too large once converted to GBK");
    items.push_back({kind, data.back()});
  }

  if (auto path = opt.Get("--info")) {
    Bytes raw;
    if (!readEntry("information file " + *path, payload::PathFromArg(*path), raw)) return Fail(error);
    data.push_back(text(raw));
  } else {
    payload::TInfoValues v;
    auto arg = [&](const char* key) { return payload::AuthorText(opt.Get(key).value_or("")); };
    v.Hint1 = arg("--hint1");
    v.Hint2 = arg("--hint2");
    v.Title = arg("--title");
    v.Url1 = arg("--url1");
    v.Url2 = arg("--url2");
    v.Url3 = arg("--url3");
    const std::string info = payload::ComposeInfo(v);
    data.emplace_back(info.begin(), info.end());
  }
  items.push_back({payload::pekInfo, data.back()});

  const std::string notice =
      opt.Has("--notice") ? payload::AuthorText(*opt.Get("--notice")) : std::string(payload::kDefaultNotice);
  if (!payload::CheckPayloadItems(items, notice, error)) return Fail(error);

  const bool ok = payload::WriteFileAtomically(
      output,
      [&](std::ostream& out, std::string& err) {
        out.write(reinterpret_cast<const char*>(stub.bytes.data()), static_cast<std::streamsize>(stubEnd));
        return payload::WritePayload(items, notice, out, err);
      },
      error);
  if (!ok) return Fail(error);
  std::printf("%s: %zu entries, payload %llu bytes, saver %s\n", payload::PathText(output).c_str(), items.size(),
              static_cast<unsigned long long>(payload::PayloadSize(items)), payload::PathText(stub.path).c_str());
  return 0;
}

// Nothing may escape a command: a failure is one line and exit code 1.
int RunBuild(const Args& args) {
  try {
    return Build(args);
  } catch (const std::exception& e) {
    return Fail(e.what());
  }
}

const CommandRegistrar kBuild({"build", "write a screen saver with a movie, pictures, texts and links",
                               kUsage, RunBuild});

}  // namespace
}  // namespace lumadex
