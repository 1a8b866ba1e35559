// lumadex studio: a local web page that makes a screen saver, with the movie, the settings
// page and the credits shown as the saver will show them.
#include <atomic>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <thread>

#ifdef _WIN32
#include <windows.h>
#include <shellapi.h>
#else
#include <fcntl.h>
#include <spawn.h>
#include <sys/wait.h>
extern char** environ;
#endif

#include "base/Text.h"
#include "payload/FileIo.h"
#include "player/fonts/SystemFonts.h"
#include "tools/lumadex/Command.h"
#include "tools/lumadex/Options.h"
#include "tools/lumadex/studio/RequestGuard.h"
#include "tools/lumadex/studio/Server.h"
#include "tools/lumadex/studio/Session.h"

namespace lumadex {
namespace {

namespace fs = std::filesystem;

constexpr std::string_view kUsage =
    "Usage: lumadex studio [--port N] [--no-browser]\n"
    "Starts the studio: a page in your web browser where you choose the movie, the two\n"
    "pictures, the credits and ticker texts, the title, hints and links, see the movie,\n"
    "the settings page and the scrolling credits as the saver will show them, and build\n"
    "the saver (32-bit, or 64-bit as an option), which the browser downloads.\n"
    "\n"
    "The page is served on 127.0.0.1 only, at an address with a random token that the\n"
    "studio prints; requests without it are refused. What you give the studio stays in a\n"
    "temporary folder that it removes when it stops. Press Ctrl+C to stop it.\n"
    "\n"
    "Options:\n"
    "  --port N       listen on port N (default: a free port)\n"
    "  --no-browser   do not open the browser; open the printed address yourself\n";

// Set by the console or signal handler, or by RunStudio once the server has ended. The watcher
// thread polls it.
std::atomic<bool> gStop{false};

#ifdef _WIN32
// Windows calls this on a thread of its own. Returning TRUE marks the event as handled, so on
// Ctrl+C the default handler does not end the process before RunStudio has removed its folder.
BOOL WINAPI OnConsoleEvent(DWORD) {
  gStop = true;
  return TRUE;
}
#else
// Does no more than set the flag, because little else is allowed inside a signal handler. The
// watcher thread does the actual stopping.
void OnSignal(int) { gStop = true; }
#endif

// Best effort: the studio goes on when no browser can be started.
void OpenBrowser(const std::string& address) {
#ifdef _WIN32
  std::wstring w(address.begin(), address.end());  // the address is ASCII
  ShellExecuteW(nullptr, L"open", w.c_str(), nullptr, nullptr, SW_SHOWNORMAL);
#else
  // Sends the child's output and error streams to /dev/null, so that its messages do not mix with
  // what the studio prints.
  posix_spawn_file_actions_t actions;
  posix_spawn_file_actions_init(&actions);
  posix_spawn_file_actions_addopen(&actions, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&actions, 2, "/dev/null", O_WRONLY, 0);
  std::string program = "xdg-open";
  char* argv[] = {program.data(), const_cast<char*>(address.c_str()), nullptr};
  pid_t pid = 0;
  // posix_spawnp returns an error number rather than -1, and pid is meaningful only when it
  // returns 0.
  if (posix_spawnp(&pid, "xdg-open", &actions, nullptr, argv, environ) == 0) {
    // xdg-open hands the address to the browser and ends; reap it off the main path.
    std::thread([pid] { waitpid(pid, nullptr, 0); }).detach();
  }
  posix_spawn_file_actions_destroy(&actions);
#endif
}

// On success `folder` names a new directory that the caller has to remove; on failure `error` says
// why.
bool MakeFolder(fs::path& folder, std::string& error) {
  std::error_code ec;
  const fs::path base = fs::temp_directory_path(ec);
  if (ec) {
    error = "no temporary folder: " + ec.message();
    return false;
  }
  for (int attempt = 0; attempt < 8; ++attempt) {
    folder = base / ("lumadex-studio-" + studio::NewToken().substr(0, 12));
    // create_directory returns false both when the name is already there and when it fails, so an
    // existing folder is not taken over. Each further attempt uses a new token.
    if (fs::create_directory(folder, ec)) {
      // Replaces the permissions, which leaves group and others without access.
      fs::permissions(folder, fs::perms::owner_all, fs::perm_options::replace, ec);
      return true;
    }
  }
  error = "cannot create a folder in " + payload::PathText(base);
  return false;
}

int RunStudio(const Args& args) {
  int port = 0;
  bool browser = true;
  for (std::size_t i = 0; i < args.size(); ++i) {
    if (args[i] == "--no-browser") {
      browser = false;
    } else if (args[i] == "--port" && i + 1 < args.size()) {
      // Text that is not a number becomes -1 and fails the same range check as 0 or 70000. A
      // --port without a value does not reach this branch and is reported as an unknown argument.
      port = base::StrToIntDef(args[++i], -1);
      if (port < 1 || port > 65535) return Fail("studio: --port needs a number from 1 to 65535");
    } else {
      return Fail("studio: unknown argument '" + args[i] + "' (see 'lumadex studio --help')");
    }
  }

  fs::path folder;
  std::string error;
  if (!MakeFolder(folder, error)) return Fail("studio: " + error);
  // The inner block ends the server and then the session, which the server uses, before the folder
  // they worked in is deleted.
  int status = 0;
  {
    studio::Session session(folder, fonts::SystemFontProvider());
    studio::Server server(session, studio::NewToken());
    if (!server.Bind(port, error)) {
      status = Fail("studio: " + error);
    } else {
#ifdef _WIN32
      SetConsoleCtrlHandler(OnConsoleEvent, TRUE);
#else
      std::signal(SIGINT, OnSignal);
      std::signal(SIGTERM, OnSignal);
#endif
      std::printf("Lumadex studio: %s\nPress Ctrl+C to stop.\n", server.Address().c_str());
      // Run blocks from here on, so without the flush the address could stay in the buffer when
      // the output is a pipe.
      std::fflush(stdout);
      if (browser) OpenBrowser(server.Address());
      // Run occupies this thread and a signal handler may not call Stop itself, so a second thread
      // looks at the flag every 100 ms and stops the server.
      std::thread watcher([&server] {
        while (!gStop) std::this_thread::sleep_for(std::chrono::milliseconds(100));
        server.Stop();
      });
      server.Run();
      // When Run returns for another reason than the flag, the watcher is still waiting for it. It
      // must be joined before the server it refers to goes away.
      gStop = true;
      watcher.join();
      std::printf("Lumadex studio stopped.\n");
    }
  }
  // With an error code, a folder that cannot be removed neither throws nor changes the exit
  // status.
  std::error_code ec;
  fs::remove_all(folder, ec);
  return status;
}

const CommandRegistrar kStudio({"studio", "make a screen saver in a web page, seeing it before it is built", kUsage,
                                RunStudio});

}  // namespace
}  // namespace lumadex
