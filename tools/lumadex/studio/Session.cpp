/*
 * Keeps an author's chosen files and texts, checks each as it arrives, feeds the previews and
 * builds the saver on a worker thread. An upload gets a path from UploadPath, is filled in by the
 * caller and then goes to AcceptFile, which either adopts it or deletes it. Changes to files or
 * fields end in Recompute, which tries the whole assembly and so decides what State reports as
 * buildable. The private helpers CheckFile, MakeSources and Recompute take no lock themselves and
 * rely on the caller holding mutex_. The worker takes mutex_ just once, at its end, to record the
 * outcome.
 */
#include "tools/lumadex/studio/Session.h"

#include <algorithm>

#include "base/Gbk.h"
#include "base/Text.h"
#include "payload/FileIo.h"
#include "tools/lumadex/SaverBuild.h"

namespace lumadex::studio {

using nlohmann::json;

bool IsFileSlot(std::string_view slot) {
  return std::any_of(std::begin(kFileSlots), std::end(kFileSlots), [&](const char* s) { return slot == s; });
}

namespace {

// Anything that is not one of the first four slots is called "ticker", so callers must pass a slot
// that IsFileSlot accepts.
const char* SlotWhat(std::string_view slot) {
  if (slot == "movie") return "movie";
  if (slot == "image1") return "picture 1";
  if (slot == "image2") return "picture 2";
  if (slot == "credits") return "credits";
  return "ticker";
}

// The author's file name for messages: what the browser sent, without any folder.
std::string ShownName(const std::string& name) {
  // Both separators count, whatever system the name came from: "C:\art\sea.png" becomes "sea.png".
  // A name ending in a separator leaves nothing and becomes "(unnamed)".
  const std::size_t cut = name.find_last_of("/\\");
  std::string s = cut == std::string::npos ? name : name.substr(cut + 1);
  if (s.size() > 200) s.resize(200);
  return s.empty() ? "(unnamed)" : s;
}

}  // namespace

// Works on UTF-8 bytes: bytes of 0x80 and above pass the filter, so non-ASCII letters survive. "A:
// B." loses the colon, then the trailing dot, and gives "A B.scr".
std::string SaverFileName(const std::string& title) {
  std::string out;
  for (unsigned char c : title) {
    if (c < 0x20 || std::string_view("<>:\"/\\|?*").find(static_cast<char>(c)) != std::string_view::npos) continue;
    out += static_cast<char>(c);
  }
  while (!out.empty() && (out.back() == ' ' || out.back() == '.')) out.pop_back();
  while (!out.empty() && out.front() == ' ') out.erase(out.begin());
  // The limit is in bytes and may fall inside a UTF-8 character. Continuation bytes are dropped
  // from the end, then the lead byte they belonged to, so no partial character remains. A whole
  // multi-byte character at the end goes too: 41 three-byte characters (123 bytes) are cut to 120
  // and end as 39 characters, 117 bytes.
  if (out.size() > 120) {
    out.resize(120);
    while (!out.empty() && (static_cast<unsigned char>(out.back()) & 0xC0) == 0x80) out.pop_back();
    if (!out.empty() && static_cast<unsigned char>(out.back()) >= 0xC0) out.pop_back();
  }
  return (out.empty() ? std::string("saver") : out) + ".scr";
}

Session::Session(fs::path folder, std::shared_ptr<swf::FontProvider> fonts)
    : folder_(std::move(folder)), previews_(std::move(fonts)) {
  // Seeding each field with an empty text makes State list them all from the start.
  for (const char* f : build::kFieldNames) fields_[f] = "";
  Recompute();
}

// The worker uses this object, and destroying a std::thread that is still joinable ends the
// program, so a running build is waited for.
Session::~Session() { JoinBuild(); }

// Must not be called with mutex_ held while a build runs: the worker needs that mutex to finish,
// and both would wait forever.
void Session::JoinBuild() {
  if (worker_.joinable()) worker_.join();
}

// The counter makes each path new ("upload-1-movie", then "upload-2-movie"), so an upload never
// overwrites the accepted file it may replace.
fs::path Session::UploadPath(std::string_view slot) {
  std::lock_guard lock(mutex_);
  return folder_ / ("upload-" + std::to_string(++uploads_) + "-" + std::string(slot));
}

// Returns an empty text when the file is accepted. The preview is touched after the build's own
// reader has passed the file; a movie must then also be accepted by the previews.
// files_[slot].name has to be set beforehand because the messages are labelled with it.
std::string Session::CheckFile(const std::string& slot, const fs::path& path) {
  const std::string label = SlotWhat(slot) + std::string(" ") + files_[slot].name;
  build::Bytes bytes;
  std::string error;
  std::uint8_t kind = 0;
  bool ok = false;
  if (slot == "movie") ok = build::ReadMovie(label, path, bytes, error);
  else if (slot == "image1" || slot == "image2") ok = build::ReadPicture(slot == "image1" ? 1 : 2, label, path, bytes, kind, error);
  else ok = build::ReadText(label, path, bytes, error);
  if (!ok) return error;
  if (slot == "movie") {
    if (!previews_.SetMovie(path, error)) return label + ": " + error;
  } else if (slot == "image1" || slot == "image2") {
    previews_.SetPicture(slot == "image1" ? 1 : 2, bytes);
  } else {
    auto lines = base::SplitLines(std::string_view(reinterpret_cast<const char*>(bytes.data()), bytes.size()));
    if (slot == "credits") previews_.SetCredits(std::move(lines));
    else previews_.SetTicker(std::move(lines));
  }
  return {};
}

void Session::AcceptFile(const std::string& slot, const fs::path& path, const std::string& name) {
  std::lock_guard lock(mutex_);
  // Creates the entry on a first upload. If that upload is refused, the entry stays with an error
  // and an empty path, which the rest of the class treats as no file.
  FileChoice& f = files_[slot];
  const FileChoice previous = f;
  f.name = ShownName(name);
  const std::string error = CheckFile(slot, path);
  std::error_code ec;
  if (!error.empty()) {
    // The earlier choice, if any, stays; the refusal shows beside the field.
    fs::remove(path, ec);
    f = previous;
    f.error = error;
  } else {
    // The replaced file is deleted after the new one has passed, so a refusal costs the author
    // nothing.
    if (!previous.path.empty() && previous.path != path) fs::remove(previous.path, ec);
    f.path = path;
    f.size = fs::file_size(path, ec);
    f.error.clear();
  }
  Recompute();
}

void Session::RemoveFile(const std::string& slot) {
  std::lock_guard lock(mutex_);
  auto it = files_.find(slot);
  // A slot without an entry changes nothing, so the version is not raised either.
  if (it == files_.end()) return;
  std::error_code ec;
  if (!it->second.path.empty()) fs::remove(it->second.path, ec);
  files_.erase(it);
  if (slot == "movie") previews_.ClearMovie();
  else if (slot == "image1") previews_.SetPicture(1, {});
  else if (slot == "image2") previews_.SetPicture(2, {});
  else if (slot == "credits") previews_.SetCredits({});
  else previews_.SetTicker({});
  Recompute();
}

void Session::SetFields(const json& given) {
  std::lock_guard lock(mutex_);
  for (const char* name : build::kFieldNames) {
    auto it = given.find(name);
    if (it == given.end() || !it->is_string()) continue;
    // The value is stored even when CheckField rejects it, so the page gets back what was typed
    // along with the error. Names absent from the JSON or not strings keep their old value.
    fields_[name] = it->get<std::string>();
    std::string error;
    if (build::CheckField(name, fields_[name], error)) fieldErrors_.erase(name);
    else fieldErrors_[name] = error;
  }
  Recompute();
}

// Turns the current choices into build input. The movie is the one file required; other slots
// without an accepted file are left unset.
bool Session::MakeSources(build::Sources& src, std::string& error) {
  auto movie = files_.find("movie");
  if (movie == files_.end() || movie->second.path.empty()) {
    error = "no movie chosen yet";
    return false;
  }
  src.movie = movie->second.path;
  src.movieLabel = "movie " + movie->second.name;
  auto file = [&](const char* slot, std::optional<fs::path>& path, std::string& label) {
    auto it = files_.find(slot);
    if (it == files_.end() || it->second.path.empty()) return;
    path = it->second.path;
    label = SlotWhat(slot) + std::string(" ") + it->second.name;
  };
  file("image1", src.image1, src.image1Label);
  file("image2", src.image2, src.image2Label);
  file("credits", src.credits, src.creditsLabel);
  file("ticker", src.ticker, src.tickerLabel);
  src.title = fields_["title"];
  src.hint1 = fields_["hint1"];
  src.hint2 = fields_["hint2"];
  src.url1 = fields_["url1"];
  src.url2 = fields_["url2"];
  src.url3 = fields_["url3"];
  return true;
}

// The version is raised first, so it counts even when the early return leaves the sizes empty. The
// reason for that return stays in buildError_, and State derives "canBuild" from it.
void Session::Recompute() {
  ++version_;
  sizes_ = json::object();
  buildError_.clear();
  build::Sources src;
  build::Assembled content;
  if (!MakeSources(src, buildError_) || !build::Assemble(src, content, buildError_)) return;
  for (const char* arch : {"win32", "win64"}) {
    build::Stub stub;
    std::string error;
    // Each entry is either a number or the text saying why no size is known. A stub missing for
    // one architecture does not set buildError_.
    if (build::FindDefaultStub(arch, stub, error)) sizes_[arch] = build::SaverSize(stub, content);
    else sizes_[arch] = error;
  }
}

json Session::State() {
  std::lock_guard lock(mutex_);
  json files = json::object();
  for (const auto& [slot, f] : files_) {
    json j = {{"name", f.name}, {"present", !f.path.empty()}};
    if (!f.path.empty()) j["size"] = f.size;
    if (!f.error.empty()) j["error"] = f.error;
    files[slot] = j;
  }
  // Stays null in the JSON when the previews have no movie facts.
  json movie = nullptr;
  if (auto facts = previews_.Facts()) {
    movie = {{"width", facts->width},         {"height", facts->height},   {"frameRate", facts->frameRate},
             {"frames", facts->frames},       {"version", facts->version}, {"background", facts->background},
             {"refused", facts->refused},     {"refusal", facts->refusal}, {"unsupported", facts->unsupported}};
  }
  json pictures = json::object();
  for (int number : {1, 2}) {
    if (auto at = previews_.PicturePlace(number))
      pictures["image" + std::to_string(number)] = {
          {"left", at->left}, {"top", at->top}, {"width", at->width}, {"height", at->height}};
  }
  // The worker updates the byte count without holding mutex_, which is why done and total are
  // atomic and can be read here during a build.
  json build = {{"state", job_.state}, {"arch", job_.arch}, {"done", job_.done.load()}, {"total", job_.total.load()}};
  if (!job_.error.empty()) build["error"] = job_.error;
  if (job_.state == "done") build["fileName"] = job_.fileName;
  return {{"files", files},
          {"fields", fields_},
          {"fieldErrors", fieldErrors_},
          {"movie", movie},
          {"pictures", pictures},
          {"sizes", sizes_},
          {"canBuild", buildError_.empty()},
          {"buildError", buildError_},
          {"build", build},
          {"saverName", SaverFileName(fields_["title"])},
          {"version", version_}};
}

std::vector<std::uint8_t> Session::MovieFrame(int frame, int width, int height, int& shown) {
  std::lock_guard lock(mutex_);
  return previews_.MovieFrame(frame, width, height, shown);
}

std::vector<std::uint8_t> Session::SettingsPage() {
  std::lock_guard lock(mutex_);
  return previews_.SettingsPage();
}

std::vector<std::uint8_t> Session::PanelFrame(bool ticker, std::uint64_t tick, int width, int height) {
  std::lock_guard lock(mutex_);
  return previews_.PanelFrame(ticker, tick, width, height);
}

bool Session::StartBuild(const std::string& arch, std::string& error) {
  std::unique_lock lock(mutex_);
  if (arch != "win32" && arch != "win64") {
    error = "the saver is built for win32 or win64, not '" + arch + "'";
    return false;
  }
  if (job_.state == "running") {
    error = "a build is under way";
    return false;
  }
  // Everything that can fail is prepared before job_ is touched, so a refused start leaves the
  // previous build's result available.
  build::Sources src;
  auto content = std::make_shared<build::Assembled>();
  auto stub = std::make_shared<build::Stub>();
  if (!MakeSources(src, error) || !build::Assemble(src, *content, error) ||
      !build::FindDefaultStub(arch, *stub, error))
    return false;
  // The previous build's thread has set its outcome already and only has to end; the
  // state says "running" first so that no second build starts meanwhile.
  job_.state = "running";
  ++version_;
  lock.unlock();
  JoinBuild();
  lock.lock();
  job_.arch = arch;
  job_.error.clear();
  job_.fileName = SaverFileName(fields_["title"]);
  job_.output = folder_ / ("saver-" + arch + ".scr");
  job_.total = build::SaverSize(*stub, *content);
  job_.done = 0;
  // The shared pointers are copied into the thread, which keeps the stub and content alive after
  // StartBuild returns.
  worker_ = std::thread([this, stub, content, output = job_.output] {
    std::string err;
    const bool ok = build::WriteSaver(output, *stub, *content, err,
                                      [this](std::uint64_t done, std::uint64_t) { job_.done = done; });
    // The outcome and version change under one lock, so State never sees "done" with the old
    // error.
    std::lock_guard done(mutex_);
    job_.state = ok ? "done" : "failed";
    job_.error = err;
    ++version_;
  });
  return true;
}

// While a new build runs this returns false even if an earlier one succeeded, since a build for
// the same architecture writes to the same output path.
bool Session::BuiltSaver(fs::path& path, std::string& fileName) {
  std::lock_guard lock(mutex_);
  if (job_.state != "done") return false;
  path = job_.output;
  fileName = job_.fileName;
  return true;
}

}  // namespace lumadex::studio
