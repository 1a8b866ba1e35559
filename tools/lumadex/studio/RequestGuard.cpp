/*
 * Decides from the plain facts of a request whether it may be answered, and turns a refusal into a
 * status and a sentence. CheckRequest applies its rules in a fixed order and reports the first one
 * broken: host, origin, token, then declared size. It relies on the helpers here to parse the
 * cookie, compare tokens and look up the route's limit. No state is kept between calls.
 */
#include "tools/lumadex/studio/RequestGuard.h"

#include <random>

#include "base/Text.h"
#include "payload/Payload.h"

namespace lumadex::studio {

// Each of the four 32-bit values gives eight digits, lowest four bits first: 0x1234ABCD becomes
// "dcba4321".
std::string NewToken() {
  std::random_device rd;
  static constexpr char kHex[] = "0123456789abcdef";
  std::string t;
  for (int i = 0; i < 4; ++i) {
    std::uint32_t v = rd();
    for (int k = 0; k < 8; ++k, v >>= 4) t += kHex[v & 15];
  }
  return t;
}

bool SameToken(std::string_view a, std::string_view b) {
  // Two empty tokens do not match, so a configuration without a token lets no request through.
  if (a.size() != b.size() || a.empty()) return false;
  unsigned diff = 0;
  for (std::size_t i = 0; i < a.size(); ++i) diff |= static_cast<unsigned char>(a[i] ^ b[i]);
  return diff == 0;
}

// The first cookie of that name wins. An empty value returns "", the same as no cookie.
std::string CookieToken(std::string_view header) {
  // "a=1; lumadex_studio=TOKEN; b=2"
  while (!header.empty()) {
    const std::size_t end = header.find(';');
    std::string_view pair = header.substr(0, end);
    // Without a further ';' the rest becomes empty, which ends the loop after this pair.
    header = end == std::string_view::npos ? std::string_view() : header.substr(end + 1);
    while (!pair.empty() && pair.front() == ' ') pair.remove_prefix(1);
    const std::size_t eq = pair.find('=');
    if (eq == std::string_view::npos || pair.substr(0, eq) != kTokenCookie) continue;
    std::string_view value = pair.substr(eq + 1);
    while (!value.empty() && value.back() == ' ') value.remove_suffix(1);
    return std::string(value);
  }
  return {};
}

// Methods and paths not named here, including a GET of a file route, fall to the 1024 bytes at the
// end.
std::uint64_t BodyLimit(std::string_view method, std::string_view path) {
  if (method == "PUT" && path.rfind("/api/file/", 0) == 0) return payload::kMaxEntrySize;
  if (method == "PUT" && path == "/api/fields") return 64 * 1024;
  return 1024;
}

namespace {

// The port must be written out and the name must match whole: for port 8080, "LocalHost:8080"
// passes, while "localhost" and "a.localhost:8080" do not.
bool IsOwnHost(std::string_view host, int port) {
  const std::string suffix = ":" + std::to_string(port);
  if (host.size() <= suffix.size() || host.substr(host.size() - suffix.size()) != suffix) return false;
  const std::string name = base::LowerAscii(host.substr(0, host.size() - suffix.size()));
  return name == "127.0.0.1" || name == "localhost";
}

}  // namespace

TRefusal CheckRequest(const GuardConfig& config, const RequestFacts& r) {
  if (!IsOwnHost(r.host, config.port)) return TRefusal::ForeignHost;
  if (r.origin) {
    const std::string_view o = *r.origin;
    if (o.rfind("http://", 0) != 0 || !IsOwnHost(o.substr(7), config.port)) return TRefusal::ForeignOrigin;
  }
  const std::string cookie = CookieToken(r.cookie);
  if (r.queryToken.empty() && cookie.empty()) return TRefusal::NoToken;
  // A token in the address decides when there is one: a stale cookie of an earlier
  // studio on the same port must not hide a right token, nor a right cookie a wrong one.
  if (!SameToken(r.queryToken.empty() ? cookie : r.queryToken, config.token)) return TRefusal::WrongToken;
  // A body of exactly the limit passes, and so does a request that declares no length.
  if (r.contentLength && *r.contentLength > BodyLimit(r.method, r.path)) return TRefusal::TooLarge;
  return TRefusal::None;
}

int RefusalStatus(TRefusal r) {
  switch (r) {
    case TRefusal::None: return 200;
    case TRefusal::NoToken:
    case TRefusal::WrongToken:
    case TRefusal::ForeignOrigin: return 403;
    case TRefusal::ForeignHost: return 421;
    case TRefusal::TooLarge: return 413;
  }
  // Reached only by a value outside the enumeration, which is answered as a refusal.
  return 403;
}

std::string_view Describe(TRefusal r) {
  switch (r) {
    case TRefusal::None: return "allowed";
    case TRefusal::NoToken: return "the request carries no studio token: open the address the studio printed";
    case TRefusal::WrongToken: return "the request's token is not this studio's";
    case TRefusal::ForeignHost: return "the request is addressed to another host";
    case TRefusal::ForeignOrigin: return "the request comes from another site's page";
    case TRefusal::TooLarge: return "the request is larger than the studio accepts here";
  }
  return "refused";
}

}  // namespace lumadex::studio
