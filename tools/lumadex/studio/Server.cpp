#include "tools/lumadex/studio/Server.h"

#include <httplib.h>

#include <cstdio>
#include <fstream>
#include <iterator>

#include "payload/Payload.h"
#include "tools/lumadex/studio/PageAssets.h"
#include "tools/lumadex/studio/RequestGuard.h"

namespace lumadex::studio {

namespace {

constexpr const char* kJson = "application/json; charset=utf-8";

// Text that is no number, or one too large for an int, gives the fallback. std::stoi stops at the
// first character that does not fit, so "12px" gives 12. The range is left to the callers.
int IntParam(const httplib::Request& req, const char* name, int fallback) {
  if (!req.has_param(name)) return fallback;
  try {
    return std::stoi(req.get_param_value(name));
  } catch (...) {
    return fallback;
  }
}

void SendJson(httplib::Response& res, const nlohmann::json& j, int status = 200) {
  res.status = status;
  // Bytes that are not valid UTF-8 are replaced in the output; with the library's default handler
  // dump would throw on them.
  res.set_content(j.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace), kJson);
}

void SendError(httplib::Response& res, int status, const std::string& message) {
  SendJson(res, {{"error", message}}, status);
}

void SendPng(httplib::Response& res, const std::vector<std::uint8_t>& png) {
  // Empty data means there is nothing to show, and is answered as 204 without a body rather than
  // as an error.
  if (png.empty()) {
    res.status = 204;
    return;
  }
  res.set_content(std::string(png.begin(), png.end()), "image/png");
}

// RFC 5987 form of a UTF-8 file name, and a plain ASCII stand-in for old clients.
std::string ContentDisposition(const std::string& name) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string encoded, ascii;
  // The unsigned type matters: a negative char would be invalid for isalnum and would give a wrong
  // index into kHex.
  for (unsigned char c : name) {
    if (std::isalnum(c) || std::string_view("-._~").find(static_cast<char>(c)) != std::string_view::npos) {
      encoded += static_cast<char>(c);
    } else {
      encoded += '%';
      encoded += kHex[c >> 4];
      encoded += kHex[c & 15];
    }
    // A quote or backslash would break the quoted string, and a line break would end the header.
    // Each byte is judged alone, so a two-byte "é" becomes "__" here and "%C3%A9" in the encoded
    // form.
    ascii += (c < 0x80 && c >= 0x20 && c != '"' && c != '\\') ? static_cast<char>(c) : '_';
  }
  return "attachment; filename=\"" + ascii + "\"; filename*=UTF-8''" + encoded;
}

}  // namespace

// Holds the session by reference, so the session must outlive the server. The library runs
// handlers on worker threads, so calls into the session can overlap.
struct Server::Impl {
  Session& session;
  std::string token;
  int port = 0;
  httplib::Server http;

  Impl(Session& s, std::string t) : session(s), token(std::move(t)) {}

  // Unhandled lets the library go on to the routes; Handled ends the request with the answer set
  // here.
  httplib::Server::HandlerResponse Guard(const httplib::Request& req, httplib::Response& res) {
    RequestFacts facts;
    facts.method = req.method;
    facts.path = req.path;
    facts.host = req.get_header_value("Host");
    // Set only when the header was sent, since CheckRequest skips the origin rule for an absent
    // Origin but refuses an empty one.
    if (req.has_header("Origin")) facts.origin = req.get_header_value("Origin");
    facts.queryToken = req.get_param_value("token");
    facts.cookie = req.get_header_value("Cookie");
    if (req.has_header("Content-Length")) {
      try {
        facts.contentLength = std::stoull(req.get_header_value("Content-Length"));
      } catch (...) {
        // A length that cannot be read counts as the largest possible one, so CheckRequest refuses
        // it as TooLarge.
        facts.contentLength = UINT64_MAX;
      }
    }
    const TRefusal r = CheckRequest({token, port}, facts);
    // Set before the verdict is looked at, so that refusals carry these headers too.
    res.set_header("Cache-Control", "no-store");
    res.set_header("X-Content-Type-Options", "nosniff");
    res.set_header("Referrer-Policy", "no-referrer");
    if (r == TRefusal::None) return httplib::Server::HandlerResponse::Unhandled;
    // A refused request may still have an unread body on the connection, whose bytes must not be
    // taken for the next request.
    res.set_header("Connection", "close");
    res.status = RefusalStatus(r);
    res.set_content(std::string(Describe(r)) + "\n", "text/plain; charset=utf-8");
    return httplib::Server::HandlerResponse::Handled;
  }

  void Routes() {
    http.set_pre_routing_handler([this](const httplib::Request& req, httplib::Response& res) { return Guard(req, res); });
    // Guard sees only a declared length; this limit also holds for bodies sent without one.
    http.set_payload_max_length(payload::kMaxEntrySize);
    // The port is this studio's alone: the library's default would let a second listener
    // share it (SO_REUSEPORT), and the requests would then go to either.
    http.set_socket_options([](socket_t sock) {
      int yes = 1;
#ifdef _WIN32
      // On Windows SO_REUSEADDR would let another program bind the same port, so exclusive use is
      // asked for instead.
      setsockopt(sock, SOL_SOCKET, SO_EXCLUSIVEADDRUSE, reinterpret_cast<const char*>(&yes), sizeof(yes));
#else
      // Here the option only allows binding again while old connections of an earlier run are
      // still closing.
      setsockopt(sock, SOL_SOCKET, SO_REUSEADDR, &yes, sizeof(yes));
#endif
    });

    for (const PageAsset& a : PageAssets()) {
      const std::string path = a.name == "index.html" ? "/" : "/" + std::string(a.name);
      // The asset is captured by value because the handler outlives the loop.
      http.Get(path, [this, a](const httplib::Request&, httplib::Response& res) {
        if (a.name == "index.html") {
          // From here on the page's own requests carry the token in this cookie.
          res.set_header("Set-Cookie", std::string(kTokenCookie) + "=" + token + "; Path=/; HttpOnly; SameSite=Strict");
          // Inline scripts and styles are blocked by this policy, so the page has to keep them in
          // files of its own. Pictures may also come from blob: addresses.
          res.set_header("Content-Security-Policy",
                         "default-src 'self'; img-src 'self' blob:; style-src 'self'; script-src 'self'");
        }
        res.set_content(std::string(a.body), std::string(a.type) + "; charset=utf-8");
      });
    }

    http.Get("/api/state", [this](const httplib::Request&, httplib::Response& res) { SendJson(res, session.State()); });

    // Writes the upload to disk piece by piece instead of collecting it in memory. The pattern \w+
    // admits neither dots nor slashes, and the slot is checked before a path is made from it.
    http.Put(R"(/api/file/(\w+))", [this](const httplib::Request& req, httplib::Response& res,
                                         const httplib::ContentReader& reader) {
      const std::string slot = req.matches[1];
      if (!IsFileSlot(slot)) return SendError(res, 404, "no such file field");
      const fs::path path = session.UploadPath(slot);
      std::ofstream out(path, std::ios::binary);
      std::uint64_t size = 0;
      bool tooLarge = false;
      reader([&](const char* data, size_t n) {
        // Counted before writing, so the piece that crosses the limit is never stored. Returning
        // false stops the reader.
        size += n;
        if (size > payload::kMaxEntrySize) {
          tooLarge = true;
          return false;
        }
        out.write(data, static_cast<std::streamsize>(n));
        return static_cast<bool>(out);
      });
      // Closing flushes what is still buffered, so a write that fails only then, as on a full
      // disk, shows in the test below. It also lets Windows remove the file.
      out.close();
      if (tooLarge || !out) {
        std::error_code ec;
        fs::remove(path, ec);
        if (tooLarge) return SendError(res, 413, "the file is 16 MiB or larger, more than a saver can carry");
        return SendError(res, 500, "the upload could not be stored");
      }
      session.AcceptFile(slot, path, req.get_param_value("name"));
      SendJson(res, session.State());
    });

    // An empty file comes without a body, so it never reaches the streaming route.
    http.Put(R"(/api/file/(\w+))", [this](const httplib::Request& req, httplib::Response& res) {
      const std::string slot = req.matches[1];
      if (!IsFileSlot(slot)) return SendError(res, 404, "no such file field");
      const fs::path path = session.UploadPath(slot);
      // The temporary stream is closed at the end of this statement, so the file is complete on
      // disk before AcceptFile gets its path.
      std::ofstream(path, std::ios::binary).write(req.body.data(), static_cast<std::streamsize>(req.body.size()));
      session.AcceptFile(slot, path, req.get_param_value("name"));
      SendJson(res, session.State());
    });

    http.Delete(R"(/api/file/(\w+))", [this](const httplib::Request& req, httplib::Response& res) {
      session.RemoveFile(req.matches[1]);
      SendJson(res, session.State());
    });

    http.Put("/api/fields", [this](const httplib::Request& req, httplib::Response& res) {
      // With exceptions off, broken JSON gives a discarded value, which is not an object; it gets
      // the same 400 as a valid array or number.
      const nlohmann::json fields = nlohmann::json::parse(req.body, nullptr, false);
      if (!fields.is_object()) return SendError(res, 400, "the fields are not a JSON object");
      session.SetFields(fields);
      SendJson(res, session.State());
    });

    http.Get("/api/movie/frame", [this](const httplib::Request& req, httplib::Response& res) {
      int shown = 0;
      SendPng(res, session.MovieFrame(IntParam(req, "n", 1), IntParam(req, "w", 550), IntParam(req, "h", 400), shown));
      // The call above fills shown, so this header has to be set after it.
      res.set_header("X-Movie-Frame", std::to_string(shown));
    });

    http.Get("/api/settings.png", [this](const httplib::Request&, httplib::Response& res) {
      SendPng(res, session.SettingsPage());
    });

    http.Get(R"(/api/panel/(credits|ticker)\.png)", [this](const httplib::Request& req, httplib::Response& res) {
      const bool ticker = req.matches[1] == "ticker";
      // Negative ticks are raised to 0 before the cast, which would turn -1 into a huge unsigned
      // tick.
      const int tick = std::max(0, IntParam(req, "tick", 0));
      SendPng(res, session.PanelFrame(ticker, static_cast<std::uint64_t>(tick), IntParam(req, "w", 472),
                                      IntParam(req, "h", ticker ? 25 : 412)));
    });

    http.Post("/api/build", [this](const httplib::Request& req, httplib::Response& res) {
      std::string error;
      const std::string arch = req.has_param("arch") ? req.get_param_value("arch") : "win32";
      // A build that StartBuild turns down is answered with 409 and its message; otherwise the
      // reply is the state just after the start.
      if (!session.StartBuild(arch, error)) return SendError(res, 409, error);
      SendJson(res, session.State());
    });

    http.Get("/api/build/download", [this](const httplib::Request&, httplib::Response& res) {
      fs::path path;
      std::string name;
      if (!session.BuiltSaver(path, name)) return SendError(res, 404, "no saver has been built yet");
      std::ifstream in(path, std::ios::binary);
      std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
      // A file that could not be opened has the fail bit without the end-of-file bit, so it is
      // reported instead of being sent as an empty download.
      if (!in && !in.eof()) return SendError(res, 500, "the saver cannot be read");
      res.set_header("Content-Disposition", ContentDisposition(name));
      res.set_content(std::move(bytes), "application/octet-stream");
    });
  }
};

// Routes also installs Guard, so it is in place before any port is bound.
Server::Server(Session& session, std::string token) : impl_(std::make_unique<Impl>(session, std::move(token))) {
  impl_->Routes();
}

// Defined here because deleting impl_ needs the complete Impl type.
Server::~Server() = default;

// Port 0 lets the system choose. The port really bound must be stored, since Guard compares the
// Host header with it: a 0 left there would refuse every normal request.
bool Server::Bind(int port, std::string& error) {
  if (port == 0) {
    impl_->port = impl_->http.bind_to_any_port("127.0.0.1");
    if (impl_->port <= 0) {
      error = "no free port on 127.0.0.1";
      return false;
    }
  } else {
    if (!impl_->http.bind_to_port("127.0.0.1", port)) {
      error = "port " + std::to_string(port) + " on 127.0.0.1 is taken or not allowed";
      return false;
    }
    impl_->port = port;
  }
  return true;
}

int Server::Port() const { return impl_->port; }

// Valid only after Bind. The address contains the token, so whoever has it can use the studio;
// opening it loads the page, which sets the cookie for later requests.
std::string Server::Address() const {
  return "http://127.0.0.1:" + std::to_string(impl_->port) + "/?token=" + impl_->token;
}

void Server::Run() { impl_->http.listen_after_bind(); }

// Run keeps its own thread busy, so this has to be called from another thread or from a handler.
void Server::Stop() { impl_->http.stop(); }

}  // namespace lumadex::studio
