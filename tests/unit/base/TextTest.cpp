/*
 * Checks the byte-level text helpers: splitting into lines, trimming, comparing without case,
 * parsing integers and converting between UTF-8 and GBK. Each helper is called directly, mostly
 * from a table of inputs and results. GBK shapes some of the cases, because its two-byte
 * characters hold bytes that ASCII rules must not change.
 */
#include <gtest/gtest.h>

#include "base/Gbk.h"
#include "base/Text.h"

using lumadex::base::SplitLines;

TEST(SplitLines, BreaksAtCrLfAndCrLfAndStopsAtZero) {
  struct Case { std::string in; std::vector<std::string> out; };
  // A break ends a line instead of separating two, so "a\r\n" is one line and "\r\n\r\n" is two
  // empty ones. CR LF is a single break but LF CR is two, hence the empty line in "a\n\rb". The
  // explicit length 9 keeps the zero byte and the text behind it in the input.
  const Case cases[] = {
      {"", {}},
      {"a", {"a"}},
      {"a\r\n", {"a"}},
      {"a\rb\nc\r\nd", {"a", "b", "c", "d"}},
      {"\r\n\r\n", {"", ""}},
      {"a\n\rb", {"a", "", "b"}},
      {std::string("ab\0cd\r\nef", 9), {"ab"}},
      {"  \r\n \r\n", {"  ", " "}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitLines(c.in), c.out) << c.in;
}

TEST(Text, TrimRemovesBlanksAndControls) {
  EXPECT_EQ(lumadex::base::Trim(" \t title = Sea \r"), "title = Sea");
  EXPECT_EQ(lumadex::base::Trim("\x01\x1f"), "");
}

TEST(EqualsNoCase, MatchesAsciiLettersOfEitherCaseOnly) {
  struct Case { std::string a, b; bool equal; };
  const Case cases[] = {
      {"", "", true},
      {"_root", "_ROOT", true},
      {"GotoAndPlay", "gotoandplay", true},
      {"Frame 1", "fRAME 1", true},
      {"abc", "abd", false},
      {"abc", "abcd", false},
      {"a", "", false},
      {"[", "{", false},  // 0x5B and 0x7B differ by the case bit but are no letters
      {"@", "`", false},
      {"\xC6\xC1" "a", "\xC6\xC1" "A", true},  // GBK bytes pass untouched
      {"\xC6\xC1", "\xE6\xE1", false},   // and never fold like letters
      {std::string("a\0b", 3), std::string("A\0B", 3), true},
      {std::string("a\0b", 3), "a", false},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(lumadex::base::EqualsNoCase(c.a, c.b), c.equal) << c.a << " / " << c.b;
    // Compared in both orders, so folding only one of the two arguments would show up.
    EXPECT_EQ(lumadex::base::EqualsNoCase(c.b, c.a), c.equal) << c.b << " / " << c.a;
  }
}

TEST(StrToIntDef, FollowsThePlatformRules) {
  struct Case { const char* in; int fallback; int out; };
  // Leading blanks are accepted, trailing ones are not. Eight hexadecimal digits fill all 32 bits,
  // so $FFFFFFFF is -1, while decimal 2147483648 is out of range and gives the fallback 9. A
  // prefix or sign without digits gives the fallback too.
  const Case cases[] = {
      {"1234", 0, 1234},   {"  1234", 0, 1234}, {"-5", 0, -5},        {"+7", 0, 7},
      {"$1F", 0, 31},      {"0x1f", 0, 31},     {"0X10", 0, 16},      {"$FFFFFFFF", 0, -1},
      {"-1", 0, -1},       {"", -1, -1},        {"12a", -1, -1},      {"1234 ", -1, -1},
      {"2147483647", 0, 2147483647}, {"2147483648", 9, 9}, {"-2147483648", 0, INT32_MIN},
      {"$", 3, 3},         {"0x", 3, 3},        {"-", 3, 3},          {"true", 5, 5},
  };
  for (const auto& c : cases) EXPECT_EQ(lumadex::base::StrToIntDef(c.in, c.fallback), c.out) << c.in;
}

TEST(Gbk, RoundTripsChineseAndMarksWhatGbkCannotHold) {
  const std::string utf8 = "\xe5\xb1\x8f\xe4\xbf\x9d Lumadex";  // 屏保 Lumadex
  const std::string gbk = lumadex::base::Utf8ToGbk(utf8);
  EXPECT_EQ(gbk, "\xc6\xc1\xb1\xa3 Lumadex");
  EXPECT_EQ(lumadex::base::GbkToUtf8(gbk), utf8);
  // The emoji takes four bytes in UTF-8 but becomes one question mark, not four.
  EXPECT_EQ(lumadex::base::Utf8ToGbk("\xf0\x9f\x98\x80x"), "?x");  // an emoji has no GBK form
  EXPECT_TRUE(lumadex::base::IsValidUtf8(utf8));
  // 0xC6 announces a two-byte sequence in UTF-8, and 0xC1 cannot be its second byte.
  EXPECT_FALSE(lumadex::base::IsValidUtf8(gbk));
}
