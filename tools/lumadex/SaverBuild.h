#pragma once
// What "lumadex build" does with its inputs, apart from the command line: every input
// checked as the build checks it, the saver assembled in memory, its size known before it
// is written, and the writing itself. The build command and the studio both go through
// here, so an input the one refuses the other refuses with the same words.
#include <cstdint>
#include <deque>
#include <filesystem>
#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "payload/PayloadWriter.h"
#include "payload/PeFile.h"

namespace lumadex::build {

namespace fs = std::filesystem;
using Bytes = std::vector<std::uint8_t>;

// The one-line texts of the information entry, in the order of the build's options.
inline constexpr const char* kFieldNames[] = {"title", "hint1", "hint2", "url1", "url2", "url3"};

// A one-line field ("title", "hint1", ...) as the author typed it (UTF-8 or GBK).
bool CheckField(const std::string& name, const std::string& value, std::string& error);

// Each reader takes a label that names the input in its messages ("picture 1 a.gif") and
// refuses what the build refuses: files of 16 MiB or more, pictures that are neither
// JPEG nor GIF or that do not decode, texts too large once converted to GBK.
bool ReadMovie(const std::string& label, const fs::path& path, Bytes& out, std::string& error);
// `kind` receives the payload entry kind of picture `number` (1 or 2).
bool ReadPicture(int number, const std::string& label, const fs::path& path, Bytes& out,
                 std::uint8_t& kind, std::string& error);
// Credits, ticker and information files: converted to GBK as the saver shows them.
bool ReadText(const std::string& label, const fs::path& path, Bytes& out, std::string& error);

// The saver executable a build starts from.
struct Stub {
  fs::path path;
  Bytes bytes;
  std::size_t end = 0;  // where the executable ends: a payload it carries is dropped
};
payload::TPeMachine ArchMachine(const std::string& arch);  // "win32" or "win64"
// Reads a stub and checks that it is a PE executable of `machine` when one is given.
bool LoadStub(const fs::path& path, const std::string& label, const payload::TPeMachine* machine,
              Stub& stub, std::string& error);
// vexa.scr beside this program, or in ../ARCH/ beside it.
bool FindDefaultStub(const std::string& arch, Stub& stub, std::string& error);

// Everything a build takes. Paths are optional except the movie; fields hold the
// author's texts (converted to GBK when assembled).
struct Sources {
  fs::path movie;
  std::optional<fs::path> image1, image2, credits, ticker, info;
  std::optional<std::string> title, hint1, hint2, url1, url2, url3, notice;
  // Labels for messages; by default "movie PATH", "picture 1 PATH" and so on.
  std::string movieLabel, image1Label, image2Label, creditsLabel, tickerLabel, infoLabel;
};

// A saver ready to be written: the stub's executable part and the payload items.
struct Assembled {
  std::deque<Bytes> data;  // the items point into these (a deque keeps them in place)
  std::vector<payload::TPayloadItem> items;
  std::string notice;
  std::uint64_t PayloadBytes() const;
};

// Reads and checks every input in the usual order of a saver (movie, picture 1, picture
// 2, ticker, credits, information) and the payload's rules.
bool Assemble(const Sources& src, Assembled& out, std::string& error);

// Size of the saver file the stub and the content make.
std::uint64_t SaverSize(const Stub& stub, const Assembled& content);

// Writes the saver all or nothing. `progress` (optional) hears the bytes written so far
// and the total.
using Progress = std::function<void(std::uint64_t done, std::uint64_t total)>;
bool WriteSaver(const fs::path& output, const Stub& stub, const Assembled& content,
                std::string& error, const Progress& progress = {});

}  // namespace lumadex::build
