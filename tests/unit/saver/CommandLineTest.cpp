/*
 * Pins down how the saver turns its raw command line into a mode of operation. The splitter's
 * output, program name first, feeds the mode choice, the switch letter and the number reader, so a
 * change in splitting can move the results of all three. The tables stream a row's text into the
 * assertion, so a failure names its input.
 */
#include <gtest/gtest.h>

#include "saver/CommandLine.h"

using namespace lumadex::saver;

namespace {
// Puts a program name in front, so the tail's first argument lands at index 1. With an empty tail
// only the name remains, since trailing blanks make no argument.
std::vector<std::string> Args(std::string_view tail) {
  return SplitCommandLine(std::string("C:\\x\\Sea.scr ") + std::string(tail));
}
}  // namespace

TEST(SplitCommandLine, QuotesGroupAndAreDroppedControlCharsSeparate) {
  struct Case { std::string in; std::vector<std::string> out; };
  const Case cases[] = {
      {"a.scr", {"a.scr"}},
      {"\"C:\\Program Files\\a.scr\" /s", {"C:\\Program Files\\a.scr", "/s"}},
      {"a.scr   /p\t1234", {"a.scr", "/p", "1234"}},
      {"a.scr \"/s\"", {"a.scr", "/s"}},
      {"a.scr a\"b c\"d", {"a.scr", "ab cd"}},
      {"a.scr \"\" x", {"a.scr", "", "x"}},
      {"a.scr\x01/c\x1f:1", {"a.scr", "/c", ":1"}},
      {"  ", {}},
      {"a.scr \"unterminated x", {"a.scr", "unterminated x"}},
  };
  for (const auto& c : cases) EXPECT_EQ(SplitCommandLine(c.in), c.out) << c.in;
}

TEST(SelectMode, TheSecondCharacterOfTheFirstArgumentDecides) {
  struct Case { const char* tail; scrmode mode; ModeProcedure proc; };
  // Letter case does not matter for s or p, but demo1 and Demo2 run while DEMO3 falls to the
  // configuration box. The last row shows that a later argument cannot override the first.
  const Case cases[] = {
      {"", scrmode::mConfig, ModeProcedure::ConfigBox},
      {"/", scrmode::mConfig, ModeProcedure::ConfigBox},
      {"/s", scrmode::mRun, ModeProcedure::MainSaver},
      {"-s", scrmode::mRun, ModeProcedure::MainSaver},
      {"/S", scrmode::mRun, ModeProcedure::MainSaver},
      {"xs", scrmode::mRun, ModeProcedure::MainSaver},
      {"/start", scrmode::mRun, ModeProcedure::MainSaver},
      {"/screensaver", scrmode::mRun, ModeProcedure::MainSaver},
      {"\"/s\"", scrmode::mRun, ModeProcedure::MainSaver},
      {"demo1", scrmode::mRun, ModeProcedure::MainSaver},
      {"Demo2", scrmode::mRun, ModeProcedure::MainSaver},
      {"userdemo", scrmode::mRun, ModeProcedure::MainSaver},
      {"DEMO3", scrmode::mConfig, ModeProcedure::ConfigBox},
      {"USERDEMO2", scrmode::mRun, ModeProcedure::MainSaver},
      {"/p 1234", scrmode::mPreview, ModeProcedure::Preview},
      {"-P 1234", scrmode::mPreview, ModeProcedure::Preview},
      {"/p:1234", scrmode::mPreview, ModeProcedure::Preview},
      {"/a 1234", scrmode::mPassword, ModeProcedure::PasswordSet},
      {"/c", scrmode::mConfig, ModeProcedure::ConfigBox},
      {"/c:1234", scrmode::mConfig, ModeProcedure::ConfigBox},
      {"/x", scrmode::mConfig, ModeProcedure::ConfigBox},
      {"/s /p", scrmode::mRun, ModeProcedure::MainSaver},
  };
  for (const auto& c : cases) {
    auto sel = SelectModeFor(Args(c.tail));
    EXPECT_EQ(sel.mode, c.mode) << c.tail;
    EXPECT_EQ(sel.procedure, c.proc) << c.tail;
  }
}

TEST(SwitchLetter, IsUpperCasedAndEmptyForShortArguments) {
  EXPECT_EQ(SwitchLetter(Args("/c:1234")), 'C');
  EXPECT_EQ(SwitchLetter(Args("demo1")), 'E');
  EXPECT_EQ(SwitchLetter(Args("userdemo")), 'S');
  EXPECT_EQ(SwitchLetter(Args("/")), 0);
  EXPECT_EQ(SwitchLetter(Args("")), 0);
}

TEST(ParamAsInt, ReadsTheSecondArgumentWithTheCallersDefault) {
  // Index 2 is the argument after the switch, as index 0 is the program. Hex works too: $4D2 is
  // 4*256 + 13*16 + 2 = 1234. In /p:1234 the number belongs to argument 1, so the fallback comes
  // back, as it does for 99999999999, which does not fit a 32-bit int.
  struct Case { const char* tail; int fallback; int out; };
  const Case cases[] = {
      {"/p 1234", 0, 1234},   {"/p $4D2", 0, 1234},    {"/p 0x4d2", -1, 1234},
      {"/p", 0, 0},           {"/p", -1, -1},          {"/p abc", -1, -1},
      {"/p -1", 0, -1},       {"/p:1234", -1, -1},     {"/p \" 12\"", 0, 12},
      {"/p 99999999999", 7, 7},
  };
  for (const auto& c : cases) EXPECT_EQ(ParamAsInt(Args(c.tail), 2, c.fallback), c.out) << c.tail;
}
