/*
 * Checks the inputs of a build and writes the finished saver. Assemble reads each input into
 * memory, lists it as a payload item and lets the payload's own rules judge the result. LoadStub
 * or FindDefaultStub supplies the executable and finds where it ends. WriteSaver needs both: it
 * writes the executable's bytes up to that end and the payload after them, counting bytes against
 * the size from SaverSize. Failures come back as false with a message in `error`.
 */
#include "tools/lumadex/SaverBuild.h"

#include <ostream>
#include <streambuf>

#ifdef _WIN32
#include <windows.h>  // GetModuleFileNameW: where the tool itself lives
#endif

#include "payload/Authoring.h"
#include "payload/FileIo.h"
#include "payload/Payload.h"
#include "payload/Picture.h"

namespace lumadex::build {

namespace {

// Gives an empty path when the program's own location cannot be read. On Windows the buffer is cut
// to the returned length, or its padding of NULs would become part of the path.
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

// Applies the size limit of a payload entry. LoadStub reads its file directly instead, since an
// executable is not an entry.
bool ReadEntry(const std::string& label, const fs::path& path, Bytes& out, std::string& error) {
  return payload::ReadFileBytes(path, label, out, error, payload::kMaxEntrySize);
}

// Counts what passes through to report progress; the bytes go on unchanged.
class CountingBuf : public std::streambuf {
 public:
  CountingBuf(std::streambuf* target, std::uint64_t total, const Progress& progress)
      : target_(target), total_(total), progress_(progress) {}

 protected:
  // Reports after at least 256 KiB of new bytes, and once more when the total is reached. With a
  // total of 600,000 written in blocks of 100,000, the calls come at 300,000 and 600,000.
  std::streamsize xsputn(const char* s, std::streamsize n) override {
    const std::streamsize written = target_->sputn(s, n);
    done_ += static_cast<std::uint64_t>(written);
    if (progress_ && (done_ - reported_ >= (1u << 18) || done_ == total_)) {
      reported_ = done_;
      progress_(done_, total_);
    }
    return written;
  }
  // This buffer sets no put area, so single characters arrive here. Sending them through xsputn
  // keeps them in the count.
  int_type overflow(int_type c) override {
    if (traits_type::eq_int_type(c, traits_type::eof())) return traits_type::not_eof(c);
    const char ch = traits_type::to_char_type(c);
    return xsputn(&ch, 1) == 1 ? c : traits_type::eof();
  }
  int sync() override { return target_->pubsync(); }

 private:
  std::streambuf* target_;
  std::uint64_t total_, done_ = 0, reported_ = 0;
  // Held by reference: the caller's function has to outlive this buffer, as it does in WriteSaver.
  const Progress& progress_;
};

}  // namespace

// Refuses a carriage return or line feed anywhere in the value, even at its end. An empty value
// passes.
bool CheckField(const std::string& name, const std::string& value, std::string& error) {
  if (value.find_first_of("\r\n") != std::string::npos) {
    error = name + " must be one line";
    return false;
  }
  return true;
}

bool ReadMovie(const std::string& label, const fs::path& path, Bytes& out, std::string& error) {
  return ReadEntry(label, path, out, error);
}

bool ReadPicture(int number, const std::string& label, const fs::path& path, Bytes& out,
                 std::uint8_t& kind, std::string& error) {
  if (!ReadEntry(label, path, out, error)) return false;
  const auto format = payload::SniffPictureFormat(out);
  if (format == payload::TPictureFormat::Unknown) {
    error = label + " is neither JPEG nor GIF";
    return false;
  }
  // Decoding is only a test here. The decoded picture is dropped, `out` keeps the file's own
  // bytes, and `kind` is set only once the test has passed.
  payload::TPicture decoded;
  std::string why;
  if (!payload::DecodePicture(out, format == payload::TPictureFormat::Jpeg, decoded, why)) {
    error = label + " does not decode: " + why;
    return false;
  }
  kind = payload::PictureKind(number, format);
  return true;
}

bool ReadText(const std::string& label, const fs::path& path, Bytes& out, std::string& error) {
  Bytes raw;
  if (!ReadEntry(label, path, raw, error)) return false;
  const std::string t =
      payload::AuthorText(std::string_view(reinterpret_cast<const char*>(raw.data()), raw.size()));
  // ReadEntry limited the raw file, but conversion can change the length, so the limit is applied
  // again to the converted text.
  if (t.size() > payload::kMaxEntrySize) {
    error = label + " is too large once converted to GBK";
    return false;
  }
  out.assign(t.begin(), t.end());
  return true;
}

// Any name other than "win64" selects the 32-bit machine, so a caller has to check the name itself
// if it wants others refused.
payload::TPeMachine ArchMachine(const std::string& arch) {
  return arch == "win64" ? payload::TPeMachine::X64 : payload::TPeMachine::I386;
}

// A null `machine` accepts an executable for any machine. `stub` is filled in along the way, so
// its contents count only when the result is true.
bool LoadStub(const fs::path& path, const std::string& label, const payload::TPeMachine* machine,
              Stub& stub, std::string& error) {
  stub.path = path;
  if (!payload::ReadFileBytes(path, label, stub.bytes, error)) return false;
  payload::TPeInfo pe;
  std::string peError;
  if (!payload::ReadPeInfo(stub.bytes, pe, peError)) {
    error = label + " is not a PE executable (" + peError + ")";
    return false;
  }
  if (pe.IsDll) {
    error = label + " is a DLL, not an executable";
    return false;
  }
  if (machine && pe.Machine != *machine) {
    error = label + " is an " + payload::MachineName(pe.Machine) + " executable, not " +
            payload::MachineName(*machine);
    return false;
  }
  // Without a readable payload the whole file is the executable. With one, `end` moves back to
  // where that payload starts; `bytes` still holds the full file, so writers must stop at `end`.
  stub.end = stub.bytes.size();
  payload::MemoryReader reader(stub.bytes);
  payload::TPayloadState old;
  if (payload::LoadPayload(reader, old))
    stub.end = static_cast<std::size_t>(payload::PayloadStart(stub.bytes.size(), old.FPayload.size()));
  return true;
}

// Takes the first candidate that loads. For a tool in bin/ and win64 these are bin/vexa.scr and
// bin/../win64/vexa.scr. A missing file is passed over silently, while one that exists but does
// not fit adds its reason to the final message.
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

std::uint64_t Assembled::PayloadBytes() const { return payload::PayloadSize(items); }

bool Assemble(const Sources& src, Assembled& out, std::string& error) {
  out = Assembled{};
  auto label = [](const std::string& given, const char* what, const fs::path& p) {
    return given.empty() ? std::string(what) + " " + payload::PathText(p) : given;
  };

  Bytes movie;
  if (!ReadMovie(label(src.movieLabel, "movie", src.movie), src.movie, movie, error)) return false;
  out.data.push_back(std::move(movie));
  // The item must refer to the bytes stored in `data`, not to the local variable they were moved
  // from. Each push to `items` therefore follows its push to `data`.
  out.items.push_back({payload::pekMovie, out.data.back()});

  for (int number : {1, 2}) {
    const auto& path = number == 1 ? src.image1 : src.image2;
    if (!path) continue;
    const std::string what = "picture " + std::to_string(number);
    Bytes pic;
    std::uint8_t kind = 0;
    if (!ReadPicture(number, label(number == 1 ? src.image1Label : src.image2Label, what.c_str(), *path), *path,
                     pic, kind, error))
      return false;
    out.data.push_back(std::move(pic));
    out.items.push_back({kind, out.data.back()});
  }

  struct TextInput {
    const std::optional<fs::path>& path;
    const std::string& label;
    const char* what;
    std::uint8_t kind;
  };
  for (const TextInput& t : {TextInput{src.ticker, src.tickerLabel, "ticker", payload::pekTicker},
                             TextInput{src.credits, src.creditsLabel, "credits", payload::pekCredits}}) {
    if (!t.path) continue;
    Bytes text;
    if (!ReadText(label(t.label, t.what, *t.path), *t.path, text, error)) return false;
    out.data.push_back(std::move(text));
    out.items.push_back({t.kind, out.data.back()});
  }

  // An information file replaces the single fields: title, hints and links are then neither
  // checked nor used.
  if (src.info) {
    Bytes text;
    if (!ReadText(label(src.infoLabel, "information file", *src.info), *src.info, text, error)) return false;
    out.data.push_back(std::move(text));
  } else {
    payload::TInfoValues v;
    // `fields`, `values` and kFieldNames are matched by index, so all three must keep the same
    // order.
    const std::optional<std::string>* fields[] = {&src.title, &src.hint1, &src.hint2,
                                                  &src.url1,  &src.url2,  &src.url3};
    std::string* values[] = {&v.Title, &v.Hint1, &v.Hint2, &v.Url1, &v.Url2, &v.Url3};
    for (std::size_t i = 0; i < std::size(fields); ++i) {
      const std::string given = fields[i]->value_or("");
      if (!CheckField(kFieldNames[i], given, error)) return false;
      *values[i] = payload::AuthorText(given);
    }
    const std::string info = payload::ComposeInfo(v);
    out.data.emplace_back(info.begin(), info.end());
  }
  out.items.push_back({payload::pekInfo, out.data.back()});

  // A notice that was given replaces the default even when it is empty.
  out.notice = src.notice ? payload::AuthorText(*src.notice) : std::string(payload::kDefaultNotice);
  return payload::CheckPayloadItems(out.items, out.notice, error);
}

// WriteSaver uses this as its progress total, and the closing report comes only when the count
// equals it. It has to follow any change in what is written.
std::uint64_t SaverSize(const Stub& stub, const Assembled& content) {
  return stub.end + content.PayloadBytes() + payload::kFooterSize;
}

bool WriteSaver(const fs::path& output, const Stub& stub, const Assembled& content, std::string& error,
                const Progress& progress) {
  const std::uint64_t total = SaverSize(stub, content);
  return payload::WriteFileAtomically(
      output,
      [&](std::ostream& out, std::string& err) {
        CountingBuf counting(out.rdbuf(), total, progress);
        std::ostream counted(&counting);
        counted.write(reinterpret_cast<const char*>(stub.bytes.data()), static_cast<std::streamsize>(stub.end));
        const bool ok = payload::WritePayload(content.items, content.notice, counted, err);
        // Flushing reaches the file's buffer through CountingBuf::sync.
        counted.flush();
        // `counted` has its own error state, so a failed write would not show on `out` unless it
        // is passed on.
        if (!counted) out.setstate(std::ios::badbit);
        return ok && static_cast<bool>(counted);
      },
      error);
}

}  // namespace lumadex::build
