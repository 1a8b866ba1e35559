#pragma once
// Which requests the studio's server answers. The server listens on 127.0.0.1 only, but
// any web page the author visits can make the browser send requests there: a page of
// another site names its own Origin, a rebinding of a foreign name to 127.0.0.1 names a
// foreign Host, and neither knows the random token that the studio printed. Every request
// must therefore carry the token (in the address, or in the cookie the first page load
// sets), name this server as its Host, come from this server's own page when it names
// an Origin, and stay within the size the route accepts.
//
// Portable and free of any socket: the server hands in the facts of a request and
// refuses it with the answer's status when CheckRequest says so.
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace lumadex::studio {

enum class TRefusal : std::uint8_t {
  None,
  NoToken,        // neither the address nor the cookie carries a token
  WrongToken,     // a token that is not this studio's
  ForeignHost,    // Host missing or not 127.0.0.1:PORT / localhost:PORT
  ForeignOrigin,  // an Origin other than this server's
  TooLarge,       // a declared body larger than the route accepts
};

struct RequestFacts {
  std::string method;                 // "GET", "PUT", ...
  std::string path;                   // without the query
  std::string host;                   // the Host header ("" when missing)
  std::optional<std::string> origin;  // the Origin header when sent
  std::string queryToken;             // the "token" parameter of the address ("" when none)
  std::string cookie;                 // the Cookie header ("" when none)
  std::optional<std::uint64_t> contentLength;
};

struct GuardConfig {
  std::string token;
  int port = 0;
};

// The name of the cookie that carries the token after the first page load.
inline constexpr std::string_view kTokenCookie = "lumadex_studio";

// A new token: 32 hexadecimal digits from the system's random source.
std::string NewToken();

// Compares without stopping at the first difference, so the time taken tells nothing of
// how much of a guess was right.
bool SameToken(std::string_view a, std::string_view b);

// The value of the token cookie in a Cookie header, "" when it has none.
std::string CookieToken(std::string_view cookieHeader);

// The largest body a route accepts: the size of one payload entry for the uploads of
// files, a few kilobytes for the author's texts, nothing more for anything else.
std::uint64_t BodyLimit(std::string_view method, std::string_view path);

// The first rule the request breaks, None when it may be answered.
TRefusal CheckRequest(const GuardConfig& config, const RequestFacts& request);

// The status of the refusal's answer (403, 413, 421) and its one-line reason.
int RefusalStatus(TRefusal r);
std::string_view Describe(TRefusal r);

}  // namespace lumadex::studio
