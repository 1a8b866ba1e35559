#pragma once
// Links of the pictures and the credits, and the send-to-friend mail.
//
// The Win32 side implements IShell as ShellExecuteA(nullptr, "open", file, nullptr,
// nullptr, SW_SHOW) with its result ignored, and IFileFinder as FindFirstFileA on the
// exact path (the found entry's cFileName, then FindClose).
#include <optional>
#include <string>
#include <string_view>

namespace lumadex::app {

class IShell {
 public:
  virtual ~IShell() = default;
  virtual void Open(const std::string& file) = 0;
};

class IFileFinder {
 public:
  virtual ~IFileFinder() = default;
  // The name the file system stores for the entry at exactly this path (its long
  // name, in its stored case), or nullopt when there is none.
  virtual std::optional<std::string> FindStoredName(const std::string& path) = 0;
};

// What a click on a link opens: nothing for an empty link; the link itself when it
// is a web address, that is when it begins with "http://" or "https://" (case
// sensitive); otherwise "mailto:" followed by the link. Only those two schemes go to
// the shell as they stand, so a link can never name a program or a file to run.
std::optional<std::string> LinkTarget(std::string_view link);

// The shared body of adImage1Click, adImage2Click and CRPanel3Click.
void OpenLink(std::string_view link, IShell& shell);

// The send-to-friend mail: "mailto:?body=" and a GBK body naming the file to attach.
// Nothing is URL-encoded.
std::string SendToFriendText(std::string_view longPath);

// The send-to-friend mail for the running executable, named by its long path.
void SendToFriend(std::string_view exePath, IFileFinder& finder, IShell& shell);

// Rebuilds a path from the left, replacing each component by the name the file
// system stores for it (so 8.3 short names come back long). Components that are not
// found, drive parts and network shares stay as written; it never fails.
std::string LongPathName(std::string_view path, IFileFinder& finder);

}  // namespace lumadex::app
