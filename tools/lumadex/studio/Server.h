#pragma once
// The studio's web server: the page and its assets from the program itself, and the
// session's routes, every request checked by RequestGuard first. Listens on 127.0.0.1
// only. The HTTP library stays inside Server.cpp.
#include <memory>
#include <string>

#include "tools/lumadex/studio/Session.h"

namespace lumadex::studio {

class Server {
 public:
  Server(Session& session, std::string token);
  ~Server();

  // Binds 127.0.0.1:port (a free port when 0). False with the reason when it cannot.
  bool Bind(int port, std::string& error);
  int Port() const;
  // The address to open, with the token in it.
  std::string Address() const;
  // Answers requests until Stop (which any thread may call).
  void Run();
  void Stop();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace lumadex::studio
