#pragma once
// The one author's work in the studio: the files and texts chosen so far, each checked as
// "lumadex build" checks it, the previews made from them, and the build of the saver.
// Everything lives in the studio's temporary folder. One mutex serialises the session:
// the server may answer on several threads, but there is one author and one state.
#include <atomic>
#include <cstdint>
#include <filesystem>
#include <map>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include <nlohmann/json.hpp>

#include "tools/lumadex/SaverBuild.h"
#include "tools/lumadex/studio/Previews.h"

namespace lumadex::studio {

namespace fs = std::filesystem;

// The files an author gives, by the name the page uses.
inline constexpr const char* kFileSlots[] = {"movie", "image1", "image2", "credits", "ticker"};
bool IsFileSlot(std::string_view slot);

class Session {
 public:
  Session(fs::path folder, std::shared_ptr<swf::FontProvider> fonts);
  ~Session();

  const fs::path& Folder() const { return folder_; }
  // A new file in the folder for an upload to stream into.
  fs::path UploadPath(std::string_view slot);

  // Takes the uploaded file at `path` for `slot` (its name as the author's machine calls
  // it), checks it and updates the previews. A file the build would refuse stays out and
  // its error shows beside the field.
  void AcceptFile(const std::string& slot, const fs::path& path, const std::string& name);
  void RemoveFile(const std::string& slot);
  // Title, hints and links; unknown names are ignored.
  void SetFields(const nlohmann::json& fields);

  // Everything the page shows: files, fields, errors, the movie's facts, the saver's size
  // and the state of a build.
  nlohmann::json State();

  // Previews as PNG data; empty when there is nothing to show.
  std::vector<std::uint8_t> MovieFrame(int frame, int width, int height, int& shownFrame);
  std::vector<std::uint8_t> SettingsPage();
  std::vector<std::uint8_t> PanelFrame(bool ticker, std::uint64_t tick, int width, int height);

  // Starts building the saver for "win32" or "win64" on a thread of its own; false when
  // the inputs are not complete or a build is under way (`error` says why).
  bool StartBuild(const std::string& arch, std::string& error);
  // The saver built last and its file name (after the title); false until one is done.
  bool BuiltSaver(fs::path& path, std::string& fileName);

 private:
  struct FileChoice {
    std::string name;        // as the author's machine calls it
    fs::path path;           // in the folder, when accepted
    std::uint64_t size = 0;
    std::string error;       // why the last upload was refused
  };
  struct BuildJob {
    std::string state = "idle";  // idle, running, done, failed
    std::string arch, error, fileName;
    fs::path output;
    std::atomic<std::uint64_t> done{0}, total{0};
  };

  std::string CheckFile(const std::string& slot, const fs::path& path);
  void Recompute();  // saver sizes and the whole-build check, after any change
  bool MakeSources(build::Sources& out, std::string& error);
  void JoinBuild();

  std::mutex mutex_;
  fs::path folder_;
  std::uint64_t uploads_ = 0;
  std::uint64_t version_ = 0;  // counts the changes of the choices and of the build's state
  std::map<std::string, FileChoice> files_;
  std::map<std::string, std::string> fields_, fieldErrors_;
  Previews previews_;
  nlohmann::json sizes_ = nlohmann::json::object();
  std::string buildError_;  // what stops a build now ("" when it can start)
  BuildJob job_;
  std::thread worker_;
};

// "Ocean.scr" from a title: characters a Windows file name cannot hold dropped, "saver"
// when nothing is left.
std::string SaverFileName(const std::string& titleUtf8);

}  // namespace lumadex::studio
