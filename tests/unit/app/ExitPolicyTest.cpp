/*
 * Pins down which input messages end the running saver. The tests build a message with After(),
 * change the few fields under test and pass it to DecideMessage, which returns a verdict together
 * with the start time and the reference cursor position that the next message must be given. Time,
 * cursor and form visibility are plain input fields, so the tests need neither a window nor a
 * clock. The last tests cover the rules next to it: key presses, the link between the click and
 * mouse settings, and which keys go on to the movie, where the verdict of DecideMessage is itself
 * an input.
 */
#include <gtest/gtest.h>

#include <climits>

#include "app/core/ExitPolicy.h"

using namespace lumadex::app;
using lumadex::saver::scrmode;
using enum lumadex::saver::scrmode;

namespace {

// Now and FStartTime count in days, so one second is 1/86400 of a unit.
constexpr double kSecond = 1.0 / 86400;
constexpr double kStart = 38944.5;  // some afternoon in 2006

// Packs a position as a mouse message's lParam does, x in the low word and y in the high word. The
// masks keep a negative x from spilling into y. Pos(516, 400) gives 400 * 65536 + 516.
std::int64_t Pos(int x, int y) { return (std::int64_t(y & 0xFFFF) << 16) | (x & 0xFFFF); }

// A run-mode message three seconds after the first one, with every setting off
// (every kind of input closes) and the reference at (500, 400).
TAppMessageInput After(std::uint32_t msg, std::int64_t lParam = 0) {
  TAppMessageInput in;
  in.Msg = msg;
  in.LParam = lParam;
  in.Mode = mRun;
  in.AllowMouse = in.AllowClick = in.AllowKey = false;
  // Three seconds lie past the two-second grace period, so the settings decide unless a test moves
  // Now back.
  in.Now = kStart + 3 * kSecond;
  in.FStartTime = kStart;
  in.FLastCursorPos = {500, 400};
  // Kept far from the reference, so that a returned position shows which happened: (900, 900)
  // means the cursor was sampled, (500, 400) means the reference was left alone.
  in.CursorPos = {900, 900};
  return in;
}

}  // namespace

// A move closes once it is 16 pixels from the reference on one axis: 515 and 385 are each 15 away
// and stay, 516 and 384 are 16 away and close. The two axes are not added together. Either the
// mouse or the click setting is enough to ignore a move, while a left or middle press looks at the
// click setting and key down and key up at the key setting.
TEST(DecideMessage, PolicyAfterTheGracePeriod) {
  // Input that DecideMessage leaves alone even with the three settings off. A character can still
  // end the saver, but through KeyPressCloses.
  constexpr std::uint32_t kWmSysKeyDown = 0x0104, kWmChar = 0x0102, kWmLButtonUp = 0x0202,
                          kWmLButtonDblClk = 0x0203, kWmRButtonUp = 0x0205,
                          kWmMouseWheel = 0x020A, kWmXButtonDown = 0x020B,
                          kWmNcLButtonDown = 0x00A1;
  struct Case {
    const char* what;
    std::uint32_t msg;
    std::int64_t lParam;
    bool allowMouse, allowClick, allowKey;
    bool closes;
  };
  const Case cases[] = {
      {"move 15 on both axes", kWmMouseMove, Pos(515, 385), false, false, false, false},
      {"move 16 on x", kWmMouseMove, Pos(516, 400), false, false, false, true},
      {"move 16 on y", kWmMouseMove, Pos(500, 384), false, false, false, true},
      {"move, allowmouse", kWmMouseMove, Pos(600, 400), true, false, false, false},
      {"move, allowclick", kWmMouseMove, Pos(600, 400), false, true, false, false},
      {"left press", kWmLButtonDown, 0, true, false, true, true},
      {"middle press", kWmMButtonDown, 0, true, false, true, true},
      {"left press, allowclick", kWmLButtonDown, 0, false, true, false, false},
      {"middle press, allowclick", kWmMButtonDown, 0, false, true, false, false},
      {"key down", kWmKeyDown, 0, true, true, false, true},
      {"key up", kWmKeyUp, 0, true, true, false, true},
      {"key down, allowkey", kWmKeyDown, 0, false, false, true, false},
      {"system key", kWmSysKeyDown, 0, false, false, false, false},
      {"character", kWmChar, 0, false, false, false, false},
      {"left release", kWmLButtonUp, 0, false, false, false, false},
      {"double click", kWmLButtonDblClk, 0, false, false, false, false},
      {"right release", kWmRButtonUp, 0, false, false, false, false},
      {"wheel", kWmMouseWheel, 0, false, false, false, false},
      {"extra button", kWmXButtonDown, 0, false, false, false, false},
      {"non-client press", kWmNcLButtonDown, 0, false, false, false, false},
      {"move, all allowed", kWmMouseMove, Pos(900, 900), true, true, true, false},
      {"press, all allowed", kWmLButtonDown, 0, true, true, true, false},
      {"key, all allowed", kWmKeyDown, 0, true, true, true, false},
  };
  for (const auto& c : cases) {
    auto in = After(c.msg, c.lParam);
    in.AllowMouse = c.allowMouse;
    in.AllowClick = c.allowClick;
    in.AllowKey = c.allowKey;
    const auto r = DecideMessage(in);
    EXPECT_EQ(r.CloseRequested, c.closes) << c.what;
    // In run mode past the grace period a message from this table is swallowed exactly when it
    // closes the saver. The right press breaks that pattern and has its own test.
    EXPECT_EQ(r.Handled, c.closes) << c.what;
    // The reference is frozen after the grace period.
    EXPECT_EQ(r.FLastCursorPos, (TPoint{500, 400})) << c.what;
    EXPECT_EQ(r.FStartTime, kStart) << c.what;
  }
}

// The right press depends on neither the mode nor the grace period: all eight combinations report
// it as handled without a close request, although the settings here would let a left press close
// in run mode.
TEST(DecideMessage, RightPressIsSwallowedInEveryModeAndNeverCloses) {
  for (scrmode mode : {mPreview, mRun, mConfig, mPassword}) {
    for (bool inGrace : {false, true}) {
      auto in = After(kWmRButtonDown);
      in.Mode = mode;
      if (inGrace) in.Now = kStart + 0.5 * kSecond;
      const auto r = DecideMessage(in);
      EXPECT_TRUE(r.Handled) << int(mode);
      EXPECT_FALSE(r.CloseRequested) << int(mode);
    }
  }
}

TEST(DecideMessage, OtherModesNeitherCloseNorSample) {
  for (scrmode mode : {mPreview, mConfig, mPassword}) {
    for (std::uint32_t msg : {kWmMouseMove, kWmLButtonDown, kWmKeyDown}) {
      // For the move this is 400 and 500 pixels from the reference, far beyond the 16 that close
      // in run mode, so the mode alone holds it back.
      auto in = After(msg, Pos(900, 900));
      in.Mode = mode;
      const auto r = DecideMessage(in);
      EXPECT_FALSE(r.Handled);
      EXPECT_FALSE(r.CloseRequested);
      EXPECT_EQ(r.FLastCursorPos, (TPoint{500, 400}));
    }
  }
}

TEST(DecideMessage, GracePeriodSamplesTheCursorAndClosesNothing) {
  // The first message starts the clock.
  auto in = After(kWmKeyDown);
  // Zero means the clock has not started. DecideMessage then takes Now as the start, which puts
  // this very message inside the grace period, so the key does not close although keys are not
  // allowed.
  in.FStartTime = 0;
  auto r = DecideMessage(in);
  EXPECT_EQ(r.FStartTime, in.Now);
  EXPECT_FALSE(r.CloseRequested);
  // The sample comes from CursorPos and not from the message's lParam, which is 0 here.
  EXPECT_EQ(r.FLastCursorPos, in.CursorPos);

  struct Case { double elapsed; bool visible; bool closes; };
  const Case cases[] = {
      {1.99 * kSecond, true, false},
      {2.01 * kSecond, true, true},
      {10 * kSecond, false, false},  // hidden form: only sampling
  };
  for (const auto& c : cases) {
    in = After(kWmLButtonDown);
    in.Now = kStart + c.elapsed;
    in.FormVisible = c.visible;
    r = DecideMessage(in);
    EXPECT_EQ(r.CloseRequested, c.closes) << c.elapsed / kSecond;
    // A message is either judged or used for sampling. Past the grace period with a visible form
    // the old reference stands; before that, or with the form hidden, the current cursor position
    // replaces it.
    const TPoint expect = c.closes ? TPoint{500, 400} : in.CursorPos;
    EXPECT_EQ(r.FLastCursorPos, expect);
  }
}

TEST(DecideMessage, ExactlyTwoSecondsCountAsPastTheGracePeriod) {
  // Split the extended-precision constant into a double and a small remainder, so
  // that Now - FStartTime is exactly the grace period, or a hair under it.
  const double hi = static_cast<double>(kGracePeriod);
  // Now - FStartTime becomes hi + lo, which restores the constant only if the difference is formed
  // in extended precision. In plain double the tiny remainder would be lost.
  const double lo = static_cast<double>(kGracePeriod - hi);
  // Without a remainder FStartTime would be zero as well, which stands for a clock that has not
  // started.
  if (lo == 0) GTEST_SKIP() << "no extended precision on this platform";
  auto in = After(kWmLButtonDown);
  in.Now = hi;
  in.FStartTime = -lo;
  EXPECT_TRUE(DecideMessage(in).CloseRequested);
  // Moves the start later by half the size of lo, whatever its sign, so the elapsed time falls
  // short of the grace period by that half.
  in.FStartTime = -lo + (lo > 0 ? lo : -lo) / 2;
  EXPECT_FALSE(DecideMessage(in).CloseRequested);
}

TEST(DecideMessage, SlowDriftAddsUpFromTheFrozenReference) {
  TAppMessageInput in = After(kWmMouseMove);
  in.AllowMouse = false;
  in.FLastCursorPos = {100, 100};
  bool closed = false;
  int x = 100;
  for (; x <= 130 && !closed; x += 5) {
    in.LParam = Pos(x, 100);
    const auto r = DecideMessage(in);
    closed = r.CloseRequested;
    // The caller has to carry the returned state into the next message. If the reference followed
    // the cursor here, each move would measure 5 pixels and the saver would stay open.
    in.FLastCursorPos = r.FLastCursorPos;
    in.FStartTime = r.FStartTime;
  }
  EXPECT_TRUE(closed);
  // The loop has already added 5 after the closing move, so the position that closed is x - 5.
  EXPECT_EQ(x - 5, 120);  // 105, 110, 115 stay; 120 is 20 from the reference
}

TEST(DecideMessage, CoordinatesAreUnsigned16BitAndDistancesDoNotOverflow) {
  auto in = After(kWmMouseMove, Pos(0, 0));
  // From INT_MIN to 0 is 2147483648, one more than a 32-bit int can hold. Formed in int, the
  // distance could wrap to a negative number and pass for a small one.
  in.FLastCursorPos = {INT_MIN, 0};
  EXPECT_TRUE(DecideMessage(in).CloseRequested);
  in.FLastCursorPos = {65535, 0};
  // Read as signed, 0xFFFF would be -1, which is 65536 away from the reference and would close.
  // Read as unsigned it is the reference itself, a distance of 0.
  in.LParam = 0xFFFF | (std::int64_t(0x7FFF) << 48);  // x = 65535, bits above 32 ignored
  EXPECT_FALSE(DecideMessage(in).CloseRequested);
}

// The key setting plays no part in this rule, so with keys allowed but clicks not, a character
// still closes. KeyReachesMovie has to agree with that.
TEST(KeyPressCloses, ClosesOnlyInRunModeWithoutAllowClick) {
  EXPECT_TRUE(KeyPressCloses(mRun, false));
  EXPECT_FALSE(KeyPressCloses(mRun, true));
  for (scrmode mode : {mPreview, mConfig, mPassword}) EXPECT_FALSE(KeyPressCloses(mode, false));
}

TEST(ApplyAllowClick, CheckingClickAlsoChecksMouse) {
  struct Case { bool cb4, cb8Before, cb8After; };
  // The link works in one direction: a set first argument turns the second one on, while a cleared
  // one leaves it as it was, whether on or off.
  for (const Case c : {Case{true, false, true}, Case{false, true, true}, Case{false, false, false}}) {
    bool cb8 = c.cb8Before;
    ApplyAllowClick(c.cb4, cb8);
    EXPECT_EQ(cb8, c.cb8After);
  }
}

TEST(KeyReachesMovie, OnlyKeysThatLeaveTheSaverRunningInRunMode) {
  struct Case {
    std::uint32_t msg;
    bool allowClick, allowKey;
    scrmode mode;
    bool reaches;
  };
  const Case cases[] = {
      {kWmKeyDown, false, true, mRun, true},      // keys allowed
      {kWmKeyUp, false, true, mRun, true},
      {kWmSysKeyDown, false, true, mRun, true},
      {kWmKeyDown, false, false, mRun, false},    // the key closes the saver instead
      {kWmChar, true, true, mRun, true},          // characters allowed by the click setting
      {kWmChar, false, true, mRun, false},        // the key-press handler closes
      {kWmKeyDown, true, true, mPreview, false},  // the preview and settings get no keys
      {kWmChar, true, true, mConfig, false},
      {kWmLButtonDown, true, true, mRun, false},  // not a key
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "message " << c.msg << " mode " << int(c.mode));
    auto in = After(c.msg);
    in.Mode = c.mode;
    in.AllowClick = c.allowClick;
    in.AllowKey = c.allowKey;
    // DecideMessage comes first because a key that closes the saver must not reach the movie as
    // well. A character gets no closing verdict there, so the click setting is what separates the
    // two run-mode character rows.
    EXPECT_EQ(KeyReachesMovie(in, DecideMessage(in)), c.reaches);
  }
}
