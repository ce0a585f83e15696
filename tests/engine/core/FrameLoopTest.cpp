/*
 * Checks the frame loop's stage order, its clocks and its hooks without real waiting. The runner
 * moves a virtual clock and runs frames on it, while the recording stages log each call and count
 * fixed steps. Step counts therefore follow exactly from the time advanced.
 */
#include "engine/core/FrameLoop.hpp"
#include "engine/core/VirtualClock.hpp"
#include "engine/core/VirtualRunner.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace tp::engine {
namespace {

// Records the order of stages and hooks.
struct RecordingStages : FrameStages {
  std::vector<std::string>* log;
  int fixedSteps = 0;
  explicit RecordingStages(std::vector<std::string>& out) : log(&out) {}
  void fixedUpdate() override {
    ++fixedSteps;
    log->push_back("fixed");
  }
  void update() override { log->push_back("update"); }
  void lateUpdate() override { log->push_back("late"); }
  void endOfFrame() override { log->push_back("end"); }
};

// Declaration order matters: the loop uses the clock, the runner uses both, and the stages keep
// the address of the log.
struct LoopFixture : ::testing::Test {
  VirtualClock clock;
  FrameLoop loop{clock};
  VirtualRunner runner{loop, clock};
  std::vector<std::string> log;
  RecordingStages stages{log};
  void SetUp() override { loop.setStages(&stages); }
};

TEST_F(LoopFixture, StagesAndHooksRunInFrameOrder) {
  loop.addFrameHook([&] { log.push_back("hook"); });
  loop.addFixedHook([&] { log.push_back("fixedHook"); });
  loop.atEndOfFrame([&] { log.push_back("work"); });
  // The step equals the runner's default frame period, so each frame holds exactly one fixed step.
  loop.setFixedDeltaTime(1.0 / 60.0);
  runner.frames(1);
  EXPECT_EQ(log, (std::vector<std::string>{"hook", "fixedHook", "fixed", "update", "late", "work", "end"}));
  log.clear();
  runner.frames(1);  // one-shot work does not repeat
  EXPECT_EQ(log, (std::vector<std::string>{"hook", "fixedHook", "fixed", "update", "late", "end"}));
}

TEST_F(LoopFixture, FixedStepsFollowGameTimeAtDefaultStep) {
  EXPECT_DOUBLE_EQ(loop.time().fixedDeltaTime, 0.02);
  runner.advance(1.0);
  // 1.0 s / 0.02 s gives 50 steps, spread over 60 frames, so some frames run none.
  EXPECT_EQ(stages.fixedSteps, 50);
  EXPECT_EQ(loop.time().frameCount, 60u);
  EXPECT_NEAR(loop.time().time, 1.0, 1e-9);
  EXPECT_NEAR(loop.time().fixedTime, 1.0, 1e-9);
}

TEST_F(LoopFixture, TimeScaleSlowsGameTimeButNotRealTime) {
  loop.setTimeScale(0.5);
  runner.advance(2.0);
  EXPECT_NEAR(loop.time().time, 1.0, 1e-9);
  EXPECT_NEAR(loop.time().unscaledTime, 2.0, 1e-9);
  // 2 s of real time at half speed is 1 s of game time, again 50 steps.
  EXPECT_EQ(stages.fixedSteps, 50);
  loop.setTimeScale(0.0);
  runner.advance(1.0);
  EXPECT_NEAR(loop.time().time, 1.0, 1e-9);
  EXPECT_EQ(stages.fixedSteps, 50);  // paused game time runs no fixed steps
  loop.setTimeScale(-3.0);
  // A negative scale is stored as zero, so game time cannot run backwards.
  EXPECT_EQ(loop.time().timeScale, 0.0);
}

TEST_F(LoopFixture, StallIsCappedForGameTimeOnly) {
  clock.advance(5.0);
  loop.runFrame();
  EXPECT_NEAR(loop.time().unscaledTime, 5.0, 1e-9);
  EXPECT_NEAR(loop.time().time, 1.0 / 3.0, 1e-9);
  // Game time is capped at 1/3 s, which holds 16 whole steps of 0.02 s (0.32 s).
  EXPECT_EQ(stages.fixedSteps, 16);
}

TEST_F(LoopFixture, HookRemovedFromInsideItselfStops) {
  int calls = 0;
  // Captured by reference, because the id is assigned only after addFrameHook returns.
  FrameLoop::HookId id = 0;
  id = loop.addFrameHook([&] {
    ++calls;
    loop.removeHook(id);
  });
  runner.frames(3);
  EXPECT_EQ(calls, 1);
}

TEST_F(LoopFixture, TargetFrameRateSetsVirtualFramePeriod) {
  loop.setTargetFrameRate(30);
  runner.advance(1.0);
  EXPECT_EQ(loop.time().frameCount, 30u);
  runner.advance(0.05);  // one whole frame and a short one
  // 0.05 s is one period of 1/30 s plus a rest of about 0.017 s, which gets its own frame: 30 + 2
  // = 32.
  EXPECT_EQ(loop.time().frameCount, 32u);
  EXPECT_NEAR(loop.time().unscaledTime, 1.05, 1e-9);
}

}  // namespace
}  // namespace tp::engine
