/*
 * Checks how settings travel between the INI file, the TSettings object and the running saver.
 * ReadSettings fills the object from the profile and returns the values used at run time, with the
 * shutdown delay in milliseconds; WriteSettings stores the object again. FakeProfile keeps the
 * file in memory and logs each successful write, so the order of keys and the effect of a failure
 * can be seen. Smaller tests cover the parts underneath: the file name, number parsing and the
 * clamping of the spin edit.
 */
#include <gtest/gtest.h>

#include <map>
#include <tuple>
#include <vector>

#include "app/core/Settings.h"

using namespace lumadex::app;

namespace {

// An INI file in memory: section "config" only. failAt makes the n-th write (0-based)
// fail, as a write-protected Windows directory would.
class FakeProfile : public IProfile {
 public:
  std::map<std::string, std::string> values;
  // Compared with the number of writes made so far, so -1 matches none and 2 lets two writes
  // through before failing.
  int failAt = -1;
  std::vector<std::pair<std::string, std::string>> writes;

  std::optional<std::string> ReadString(std::string_view section, std::string_view key) override {
    EXPECT_EQ(section, "config");
    auto it = values.find(std::string(key));
    if (it == values.end()) return std::nullopt;
    return it->second;
  }
  bool WriteString(std::string_view section, std::string_view key, std::string_view value) override {
    EXPECT_EQ(section, "config");
    if (int(writes.size()) == failAt) return false;
    writes.emplace_back(key, value);
    // Writes also change the stored values, so a later ReadSettings on the same profile sees what
    // was saved.
    values[std::string(key)] = value;
    return true;
  }
};

using Writes = std::vector<std::pair<std::string, std::string>>;

}  // namespace

TEST(SettingsFileName, ReplacesTheExtensionOfTheDisplayName) {
  struct Case { const char* display; const char* file; };
  // Only the last extension is replaced, so "My.Stars" loses ".Stars". A dot in a folder name is
  // no extension because a backslash follows it. In the GBK row the 0x5C byte is no separator, so
  // the dot before it still starts the extension and "a" remains.
  const Case cases[] = {
      {"Stars.scr", "kovanu_vexa_Stars.ini"},
      {"Stars", "kovanu_vexa_Stars.ini"},
      {"My.Stars.scr", "kovanu_vexa_My.Stars.ini"},
      {"My.Stars", "kovanu_vexa_My.ini"},
      {".scr", "kovanu_vexa_.ini"},
      {"", "kovanu_vexa_.ini"},
      // The shell query failed: the full path stands in for the name.
      {"C:\\dir.x\\Sea.scr", "kovanu_vexa_C:\\dir.x\\Sea.ini"},
      {"C:\\dir.x\\Sea", "kovanu_vexa_C:\\dir.x\\Sea.ini"},
      // "\x81\x5C" is one GBK character whose second byte is a backslash.
      {"a.b\x81\x5C" "c", "kovanu_vexa_a.ini"},
  };
  for (const auto& c : cases) EXPECT_EQ(SettingsFileName(c.display), c.file) << c.display;
}

TEST(ProfileValues, IntegersAndBooleansAsTheProfileReadingGivesThem) {
  struct Case { std::optional<std::string> value; int def; int out; };
  // Text that is no integer gives the default and not zero: "true" is 1 with default 1 and 0 with
  // default 0.
  const Case cases[] = {
      {std::nullopt, 30, 30}, {"1", 0, 1},      {"0", 1, 0},     {"-3", 0, -3},
      {"+7", 0, 7},           {"0x1F", 0, 31},  {"0X10", 0, 16}, {"$ff", 0, 255},
      {"true", 1, 1},         {"true", 0, 0},   {"", 30, 30},    {"12abc", 30, 30},
      {"2000", 30, 2000},
  };
  for (const auto& c : cases) EXPECT_EQ(ProfileInteger(c.value, c.def), c.out) << c.value.value_or("<none>");
  // A boolean is an integer other than zero, so 2 and -1 are true and "$0", a hexadecimal zero, is
  // false. "yes" is no number and falls back to the default.
  EXPECT_TRUE(ProfileBool("2", false));
  EXPECT_TRUE(ProfileBool("-1", false));
  EXPECT_FALSE(ProfileBool("$0", true));
  EXPECT_TRUE(ProfileBool("yes", true));
  EXPECT_FALSE(ProfileBool("yes", false));
  EXPECT_TRUE(ProfileBool(std::nullopt, true));
}

TEST(SpinEdit, ReadsTheTextAndClampsOnlyWhenAssigned) {
  TSpinEdit s;
  EXPECT_EQ(s.Value(), 30);
  struct Case { const char* text; int value; };
  // Text without a number reads as the lower limit 5, not as the initial 30, while 3 and 2000 are
  // read back although they lie outside 5 to 1440.
  const Case cases[] = {
      {"3", 3}, {"2000", 2000}, {"-", 5}, {"", 5}, {"abc", 5}, {"$10", 16}, {"1440", 1440},
  };
  for (const auto& c : cases) {
    s.SetText(c.text);
    EXPECT_EQ(s.Value(), c.value) << c.text;
    EXPECT_EQ(s.Text(), c.text) << "reading never clamps";
  }
  // Assigning does clamp, and the limited number becomes the text: 3 turns into "5" and 2000 into
  // "1440".
  for (auto [in, out] : {std::pair{3, "5"}, {2000, "1440"}, {30, "30"}, {-7, "5"}}) {
    s.SetValue(in);
    EXPECT_EQ(s.Text(), out) << in;
  }
}

TEST(ReadSettings, DefaultsWithoutAFile) {
  FakeProfile none;
  TSettings p;
  const auto r = ReadSettings(none, p);
  EXPECT_TRUE(p.Skip);
  EXPECT_FALSE(p.Shutdown);
  EXPECT_EQ(p.ShutTime.Value(), 30);
  EXPECT_TRUE(p.AllowMouse);
  EXPECT_FALSE(p.AllowClick);
  EXPECT_FALSE(p.AllowKey);
  EXPECT_FALSE(p.ShowTime);
  EXPECT_TRUE(r.FAutoSkip);
  EXPECT_FALSE(r.FShutdownEnabled);
  // 30 minutes times 60000 milliseconds.
  EXPECT_EQ(r.FShutdownDelayMs, 1800000);
  EXPECT_TRUE(r.AutoMouseHide);
}

TEST(ReadSettings, ValuesCouplingAndClamping) {
  FakeProfile f;
  f.values = {{"skip", "true"}, {"shutdown", "1"}, {"shuttime", "3"}, {"allowmouse", "0"},
              {"allowclick", "1"}, {"allowkey", "2"}, {"showtime", "1"}};
  TSettings p;
  auto r = ReadSettings(f, p);
  EXPECT_TRUE(p.Skip);  // "true" is no integer: the default
  EXPECT_TRUE(p.AllowClick);
  EXPECT_TRUE(p.AllowMouse);  // checked by the click setting despite "allowmouse" 0
  EXPECT_TRUE(p.AllowKey);
  EXPECT_EQ(p.ShutTime.Text(), "5");
  // The 3 from the file was raised to 5 on assignment, and the delay follows the clamped value: 5
  // * 60000.
  EXPECT_EQ(r.FShutdownDelayMs, 300000);
  EXPECT_TRUE(r.FShutdownEnabled);
  EXPECT_FALSE(r.AutoMouseHide);

  f.values = {{"skip", "0"}, {"shuttime", "2000"}};
  // The same object is filled again, so keys missing from the file must go back to their defaults
  // instead of keeping the earlier values.
  r = ReadSettings(f, p);
  EXPECT_FALSE(r.FAutoSkip);
  // 2000 is cut to 1440 minutes, a full day, and its 86400000 milliseconds still fit a 32-bit int.
  EXPECT_EQ(r.FShutdownDelayMs, 86400000);
  EXPECT_FALSE(p.AllowClick);
  EXPECT_TRUE(p.AllowMouse);  // the default again

  f.values = {{"skip", "2"}, {"shuttime", "abc"}};
  r = ReadSettings(f, p);
  EXPECT_TRUE(r.FAutoSkip);
  // "abc" is replaced by the default 30 while the profile is read, before the spin edit sees it;
  // otherwise the result would be the edit's 5 minutes.
  EXPECT_EQ(r.FShutdownDelayMs, 1800000);
}

TEST(WriteSettings, WritesTheSevenKeysInOrder) {
  FakeProfile f;
  // Reading switches the mouse setting on because of the click setting, which is why "allowmouse"
  // is written below as 1 although the file held 0.
  f.values = {{"allowclick", "1"}, {"allowmouse", "0"}};
  TSettings p;
  ReadSettings(f, p);
  p.ShutTime.SetText("3");  // typed; OK takes no focus, so no clamping
  f.writes.clear();
  EXPECT_EQ(WriteSettings(p, f, "kovanu_vexa_Sea.ini"), std::nullopt);
  EXPECT_EQ(f.writes, (Writes{{"skip", "1"}, {"shutdown", "0"}, {"shuttime", "3"},
                              {"allowmouse", "1"}, {"allowclick", "1"}, {"allowkey", "0"},
                              {"showtime", "0"}}));
  // The next start shows 5.
  TSettings next;
  EXPECT_EQ(ReadSettings(f, next).FShutdownDelayMs, 300000);

  p.ShutTime.SetText("-");
  f.writes.clear();
  WriteSettings(p, f, "x.ini");
  // The number written is the edit's value and not its raw text, so a lone "-" is stored as 5.
  // Index 2 is the third key, the shutdown time.
  EXPECT_EQ(f.writes[2], (std::pair<std::string, std::string>{"shuttime", "5"}));
}

TEST(WriteSettings, StopsAtTheFirstFailedWrite) {
  FakeProfile f;
  f.failAt = 2;
  TSettings p;
  ReadSettings(f, p);
  // Success returns nothing, as the test above shows; a failure returns a message that names the
  // file. The two values written before it stay stored.
  EXPECT_EQ(WriteSettings(p, f, "kovanu_vexa_Sea.ini"), "Unable to write to kovanu_vexa_Sea.ini");
  EXPECT_EQ(f.writes, (Writes{{"skip", "1"}, {"shutdown", "0"}}));
}
