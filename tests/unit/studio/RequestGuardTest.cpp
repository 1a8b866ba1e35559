// The studio's request checks, fed the facts of requests as a browser (or a hostile page
// in it) would send them.
#include <gtest/gtest.h>

#include <set>

#include "payload/Payload.h"
#include "tools/lumadex/studio/RequestGuard.h"

namespace lumadex::studio {
namespace {

// The host and origin strings below spell this port out as 8123, so a change here must be made in
// them too.
constexpr int kPort = 8123;
// The token has 32 lower-case hex digits, the same form NewToken gives. The cookie rows repeat it
// literally, and the wrong-token row differs from it only in the last digit, so a comparison that
// stops early would fail there.
const GuardConfig kConfig{"0123456789abcdef0123456789abcdef", kPort};

// A request that passes every check. Each row alters a copy of it, so a refusal can be traced to
// that row's change. The origin is left unset, which is accepted, while a row that sets it to an
// empty string is refused: absent and empty are different states.
RequestFacts Good() {
  RequestFacts r;
  r.method = "GET";
  r.path = "/api/state";
  r.host = "127.0.0.1:8123";
  r.queryToken = kConfig.token;
  return r;
}

// One change to the good request and the decision it must lead to. The change is a plain function
// pointer, so the lambdas in the table cannot capture; they can still use names at namespace
// scope.
struct Case {
  const char* what;
  void (*change)(RequestFacts&);
  TRefusal expected;
};

class CheckRequestTest : public ::testing::TestWithParam<Case> {};

// Builds a new request for each row, so no change leaks into the next one. The row's description
// is printed on failure, as the test's own name carries only an index.
TEST_P(CheckRequestTest, Decides) {
  RequestFacts r = Good();
  GetParam().change(r);
  EXPECT_EQ(CheckRequest(kConfig, r), GetParam().expected) << GetParam().what;
}

// Rows with two faults or two tokens fix the precedence: a foreign Host wins over a missing token,
// and a token in the address decides alone, whatever the cookie holds. Port 18123 guards against
// matching only the end of the text. The upload limit needs both PUT and a file path; elsewhere 64
// * 1024 = 65536 bytes pass and 65537 do not, so 1 << 20 = 1048576 is refused even for a file path
// sent by POST. The 1ull makes the sum 64 bits wide, so it cannot wrap in a narrower type.
const Case kCases[] = {
    // The token: in the address, or in the cookie the page load set.
    {"token in the address", [](RequestFacts&) {}, TRefusal::None},
    {"token in the cookie", [](RequestFacts& r) { r.queryToken = ""; r.cookie = "a=1; lumadex_studio=0123456789abcdef0123456789abcdef; b=2"; }, TRefusal::None},
    {"no token", [](RequestFacts& r) { r.queryToken = ""; }, TRefusal::NoToken},
    {"only other cookies", [](RequestFacts& r) { r.queryToken = ""; r.cookie = "session=0123456789abcdef0123456789abcdef"; }, TRefusal::NoToken},
    {"wrong token", [](RequestFacts& r) { r.queryToken = "0123456789abcdef0123456789abcdee"; }, TRefusal::WrongToken},
    {"a prefix of the token", [](RequestFacts& r) { r.queryToken = "0123456789abcdef"; }, TRefusal::WrongToken},
    {"token with more after it", [](RequestFacts& r) { r.queryToken += "0"; }, TRefusal::WrongToken},
    {"wrong cookie", [](RequestFacts& r) { r.queryToken = ""; r.cookie = "lumadex_studio=ffffffffffffffffffffffffffffffff"; }, TRefusal::WrongToken},
    {"wrong address token beside a right cookie", [](RequestFacts& r) { r.queryToken = "x"; r.cookie = "lumadex_studio=0123456789abcdef0123456789abcdef"; }, TRefusal::WrongToken},
    {"right address token beside a stale cookie", [](RequestFacts& r) { r.cookie = "lumadex_studio=ffffffffffffffffffffffffffffffff"; }, TRefusal::None},
    // The Host: this server by its address or by the name localhost, with its port.
    {"localhost", [](RequestFacts& r) { r.host = "localhost:8123"; }, TRefusal::None},
    {"localhost in capitals", [](RequestFacts& r) { r.host = "LocalHost:8123"; }, TRefusal::None},
    {"no Host", [](RequestFacts& r) { r.host = ""; }, TRefusal::ForeignHost},
    {"Host without the port", [](RequestFacts& r) { r.host = "127.0.0.1"; }, TRefusal::ForeignHost},
    {"another port", [](RequestFacts& r) { r.host = "127.0.0.1:8124"; }, TRefusal::ForeignHost},
    {"a port ending in ours", [](RequestFacts& r) { r.host = "127.0.0.1:18123"; }, TRefusal::ForeignHost},
    {"a rebound name", [](RequestFacts& r) { r.host = "attacker.example:8123"; }, TRefusal::ForeignHost},
    {"our address inside a name", [](RequestFacts& r) { r.host = "127.0.0.1.attacker.example:8123"; }, TRefusal::ForeignHost},
    {"another loopback address", [](RequestFacts& r) { r.host = "127.0.0.2:8123"; }, TRefusal::ForeignHost},
    {"a foreign Host is refused before the token is looked at", [](RequestFacts& r) { r.host = "evil:8123"; r.queryToken = ""; }, TRefusal::ForeignHost},
    // The Origin, when the browser sends one.
    {"own origin", [](RequestFacts& r) { r.origin = "http://127.0.0.1:8123"; }, TRefusal::None},
    {"own origin by name", [](RequestFacts& r) { r.origin = "http://localhost:8123"; }, TRefusal::None},
    {"another site", [](RequestFacts& r) { r.origin = "https://attacker.example"; }, TRefusal::ForeignOrigin},
    {"another port of this machine", [](RequestFacts& r) { r.origin = "http://127.0.0.1:9000"; }, TRefusal::ForeignOrigin},
    {"https on our port", [](RequestFacts& r) { r.origin = "https://127.0.0.1:8123"; }, TRefusal::ForeignOrigin},
    {"an opaque origin", [](RequestFacts& r) { r.origin = "null"; }, TRefusal::ForeignOrigin},
    {"an empty origin", [](RequestFacts& r) { r.origin = ""; }, TRefusal::ForeignOrigin},
    // Sizes: an upload may be as large as a payload entry, the texts a few kilobytes.
    {"largest upload", [](RequestFacts& r) { r.method = "PUT"; r.path = "/api/file/movie"; r.contentLength = payload::kMaxEntrySize; }, TRefusal::None},
    {"upload one byte too large", [](RequestFacts& r) { r.method = "PUT"; r.path = "/api/file/movie"; r.contentLength = payload::kMaxEntrySize + 1ull; }, TRefusal::TooLarge},
    {"huge declared length", [](RequestFacts& r) { r.method = "PUT"; r.path = "/api/file/image1"; r.contentLength = UINT64_MAX; }, TRefusal::TooLarge},
    {"texts within their limit", [](RequestFacts& r) { r.method = "PUT"; r.path = "/api/fields"; r.contentLength = 64 * 1024; }, TRefusal::None},
    {"texts beyond it", [](RequestFacts& r) { r.method = "PUT"; r.path = "/api/fields"; r.contentLength = 64 * 1024 + 1; }, TRefusal::TooLarge},
    {"an upload's size on another route", [](RequestFacts& r) { r.method = "POST"; r.path = "/api/build"; r.contentLength = 1 << 20; }, TRefusal::TooLarge},
    {"a file upload by POST gets no upload limit", [](RequestFacts& r) { r.method = "POST"; r.path = "/api/file/movie"; r.contentLength = 1 << 20; }, TRefusal::TooLarge},
    {"an empty body", [](RequestFacts& r) { r.method = "POST"; r.path = "/api/build"; r.contentLength = 0; }, TRefusal::None},
};

// Without this instantiation the parameterised test would have no rows to run. ValuesIn copies the
// table, so it has to come after the definition of kCases, which is then already initialised.
INSTANTIATE_TEST_SUITE_P(Requests, CheckRequestTest, ::testing::ValuesIn(kCases));

// Token and origin refusals share 403, so the status alone does not tell them apart. A foreign
// Host gets 421, the HTTP status for a request sent to a server that does not answer for that
// name, and an oversized body gets 413.
TEST(RequestGuard, RefusalsAnswerWithTheirStatus) {
  EXPECT_EQ(RefusalStatus(TRefusal::NoToken), 403);
  EXPECT_EQ(RefusalStatus(TRefusal::WrongToken), 403);
  EXPECT_EQ(RefusalStatus(TRefusal::ForeignOrigin), 403);
  EXPECT_EQ(RefusalStatus(TRefusal::ForeignHost), 421);
  EXPECT_EQ(RefusalStatus(TRefusal::TooLarge), 413);
}

// The cookie name must match as a whole, so a longer name that merely contains it is passed over.
// Blanks around a pair are trimmed, as in the second line, where the space before the semicolon is
// not part of abc. A name without an equals sign gives the same empty result as no cookie at all.
TEST(RequestGuard, CookieTokenIsFoundAmongOtherCookies) {
  EXPECT_EQ(CookieToken("lumadex_studio=abc"), "abc");
  EXPECT_EQ(CookieToken("x=1;lumadex_studio=abc ; y=2"), "abc");
  EXPECT_EQ(CookieToken("x_lumadex_studio=abc; lumadex_studio_old=def"), "");
  EXPECT_EQ(CookieToken("lumadex_studio"), "");
  EXPECT_EQ(CookieToken(""), "");
}

TEST(RequestGuard, TokensAreLongRandomAndComparedWhole) {
  // A set drops duplicates, so its size equals the number of rounds only if no token came up
  // twice.
  std::set<std::string> seen;
  for (int i = 0; i < 50; ++i) {
    const std::string t = NewToken();
    ASSERT_EQ(t.size(), 32u);
    // npos here means that no character lies outside the lower-case hex digits, so the token can
    // stand in an address or a cookie without escaping.
    EXPECT_EQ(t.find_first_not_of("0123456789abcdef"), std::string::npos);
    seen.insert(t);
  }
  EXPECT_EQ(seen.size(), 50u);
  EXPECT_TRUE(SameToken("abc", "abc"));
  EXPECT_FALSE(SameToken("abc", "abd"));
  // Equal up to the shorter length is not enough; the lengths must agree as well.
  EXPECT_FALSE(SameToken("abc", "abcd"));
  EXPECT_FALSE(SameToken("", ""));  // an empty token never matches
}

}  // namespace
}  // namespace lumadex::studio
