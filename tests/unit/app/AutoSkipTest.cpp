#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

#include "FakeTimer.h"
#include "app/core/AutoSkip.h"

using namespace lumadex::app;
using lumadex::app::testing::FakeTimer;

namespace {

// A movie in a player: plays at 12 frames per second, stops by itself on entering
// one of `stops` and at its last frame unless it loops. Forward and Rewind stop it,
// as the player's frame commands do.
class FakeMovie : public IAutoSkipPlayer {
 public:
  FakeMovie(int total, std::set<int> stops = {}) : total_(total), stops_(std::move(stops)) {}

  int readyState = 4;
  int frame = 0;
  bool playing = true;
  bool loop = true;
  int framesPerSecond = 12;
  bool forwardStuck = false;  // Forward that does not move
  std::vector<std::string> calls;

  void Run(std::uint32_t ms) {
    for (int n = int(ms) * framesPerSecond / 1000; n > 0 && playing; --n) {
      if (frame == total_ - 1) {
        if (loop) frame = 0;
        else playing = false;
        continue;
      }
      if (stops_.count(++frame)) playing = false;
    }
  }

  int ReadyState() override { return readyState; }
  int TotalFrames() override { return total_; }
  int CurrentFrame() override { return frame; }
  bool IsPlaying() override { return playing; }
  void Forward() override {
    calls.push_back("Forward");
    if (!forwardStuck && frame < total_ - 1) ++frame;
    playing = false;
  }
  void Rewind() override {
    calls.push_back("Rewind");
    frame = 0;
    playing = false;
  }
  void Play() override {
    calls.push_back("Play");
    playing = true;
  }
  void SetLoop(bool on) override {
    calls.push_back(on ? "Loop on" : "Loop off");
    loop = on;
  }

 private:
  int total_;
  std::set<int> stops_;
};

struct Saver {
  FakeMovie movie;
  FakeTimer timer1{kWatchInterval};
  TAutoSkip state;

  explicit Saver(FakeMovie m, bool autoSkip = true) : movie(std::move(m)) {
    state.FAutoSkip = autoSkip;
    ArmAutoSkip(state, movie, timer1);
  }
  // One period of Timer1 passes, then it ticks.
  void Tick() {
    movie.Run(timer1.Interval());
    AutoSkipTick(state, movie, timer1);
  }
};

}  // namespace

TEST(AutoSkip, ArmingChoosesBetweenOwnLoopingAndTheTimer) {
  Saver on(FakeMovie(10), true);
  EXPECT_FALSE(on.movie.loop);
  EXPECT_TRUE(on.timer1.Enabled());
  Saver off(FakeMovie(10), false);
  EXPECT_TRUE(off.movie.loop);
  EXPECT_FALSE(off.timer1.Enabled());
}

TEST(AutoSkip, MovieStoppedMidwayIsPushedOnOneFrame) {
  Saver s(FakeMovie(100, {10}));
  s.Tick();  // 500 ms: frame 6
  EXPECT_FALSE(s.state.FStalled);
  s.Tick();  // 1000 ms: stopped at 10 since about 833 ms
  EXPECT_TRUE(s.state.FStalled);
  EXPECT_EQ(s.timer1.Interval(), kStallInterval);
  s.Tick();  // 3000 ms later
  EXPECT_EQ(s.movie.frame, 11);
  EXPECT_TRUE(s.movie.playing);
  EXPECT_EQ(s.timer1.Interval(), kWatchInterval);
  EXPECT_FALSE(s.state.FStalled);
  EXPECT_EQ(s.movie.calls, (std::vector<std::string>{"Loop off", "Forward", "Play"}));
  s.Tick();
  EXPECT_EQ(s.movie.frame, 17);
  EXPECT_FALSE(s.state.FStalled);
}

TEST(AutoSkip, LastFrameRewindsAndThenWatchesSlowly) {
  Saver s(FakeMovie(20));
  for (int i = 0; i < 4; ++i) s.Tick();  // reaches frame 19 and stops
  EXPECT_TRUE(s.state.FStalled);
  s.Tick();
  EXPECT_EQ(s.movie.frame, 0);
  EXPECT_TRUE(s.movie.playing);
  EXPECT_FALSE(s.movie.loop);
  EXPECT_EQ(s.state.FPrevFrame, 0);
  EXPECT_EQ(s.state.FLastFrame, 19);  // not updated by a rewinding tick
  EXPECT_EQ(s.timer1.Interval(), kStallInterval);
  for (int i = 0; i < 4; ++i) s.Tick();  // stall, rewind, stall, rewind
  EXPECT_EQ(s.movie.frame, 0);
  EXPECT_TRUE(s.movie.playing);
  // The period went to 3000 once and was never restarted since.
  EXPECT_EQ(s.timer1.restarts, 1);
}

TEST(AutoSkip, ForwardThatDoesNotMoveRestartsPlayingSlowly) {
  Saver s(FakeMovie(100, {10}));
  s.movie.forwardStuck = true;
  s.Tick();
  s.Tick();
  s.Tick();
  EXPECT_EQ(s.movie.frame, 10);
  EXPECT_TRUE(s.movie.playing);
  EXPECT_EQ(s.state.FPrevFrame, 0);
  EXPECT_EQ(s.timer1.Interval(), kStallInterval);
  EXPECT_EQ(s.movie.calls, (std::vector<std::string>{"Loop off", "Forward", "Play", "Loop off"}));
}

TEST(AutoSkip, FrameZeroAtTheFirstTickIsAStall) {
  FakeMovie frozen(50);
  frozen.framesPerSecond = 0;  // loaded, nominally playing, not moving
  Saver s(std::move(frozen));
  s.Tick();
  EXPECT_TRUE(s.state.FStalled);
  EXPECT_EQ(s.timer1.Interval(), kStallInterval);
}

TEST(AutoSkip, NothingHappensWhileLoadingOrWithSkipOff) {
  FakeMovie loading(100);
  loading.readyState = 3;
  loading.frame = 5;
  loading.playing = false;
  Saver s(std::move(loading));
  s.state.FStalled = true;
  s.Tick();
  EXPECT_TRUE(s.state.FStalled);
  EXPECT_EQ(s.state.FLastFrame, 5);  // only this follows the player
  EXPECT_EQ(s.timer1.Interval(), kWatchInterval);
  EXPECT_EQ(s.movie.calls, (std::vector<std::string>{"Loop off"}));

  FakeMovie stopped(100);
  stopped.frame = 5;
  stopped.playing = false;
  Saver off(std::move(stopped), false);
  off.Tick();
  EXPECT_EQ(off.state.FLastFrame, 0);
  EXPECT_FALSE(off.state.FStalled);
  EXPECT_EQ(off.movie.calls, (std::vector<std::string>{"Loop on"}));
}
