/*
 * Checks when coroutines start, wait, resume and end under the frame loop. Small routines write to
 * a shared log at each stage, and the fixture runs frames on a virtual clock, so the order of log
 * entries is the evidence. Routines belong to an owner, which can stop them, and are resumed by
 * the loop's scheduler. The later tests also watch destructors, to show when a routine's frame and
 * its arguments are released.
 */
#include "engine/core/FrameLoop.hpp"
#include "engine/core/RoutineOwner.hpp"
#include "engine/core/VirtualClock.hpp"
#include "engine/core/VirtualRunner.hpp"
#include "engine/core/Waits.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <stdexcept>
#include <string>
#include <vector>

namespace tp::engine {
namespace {

using Log = std::vector<std::string>;

// Routines take what they touch by pointer: a coroutine outlives the call that made it.
Routine stepsOnFrames(Log* log, int count) {
  for (int i = 0; i < count; ++i) {
    log->push_back("step" + std::to_string(i));
    co_await nextFrame();
  }
  log->push_back("done");
}

Routine waitGame(Log* log, double s) {
  co_await seconds(s);
  log->push_back("game");
}

Routine waitReal(Log* log, double s) {
  co_await realtime(s);
  log->push_back("real");
}

Routine waitEnd(Log* log) {
  co_await endOfFrame();
  log->push_back("endOfFrame");
}

Routine waitFlag(Log* log, const bool* flag) {
  // The pointer is copied into the condition, so each check reads the caller's current value.
  co_await waitWhile([flag] { return *flag; });
  log->push_back("flag");
}

// Its destructor logs, which makes the destruction of a suspended routine's frame visible.
struct Guard {
  Log* log;
  ~Guard() { log->push_back("locals destroyed"); }
};

Routine guarded(Log* log) {
  Guard guard{log};
  // Longer than any test advances the clock, so the line after it is reached only if stopping
  // fails.
  co_await seconds(100.0);
  log->push_back("never");
}

Routine child(Log* log) {
  log->push_back("child start");
  co_await seconds(0.5);
  log->push_back("child end");
}

Routine parentOfNested(Log* log) {
  // The nested routine is a named local because awaiting a temporary is rejected; the
  // static_assert below guards that.
  Routine nested = child(log);
  co_await nested;
  log->push_back("parent resumed");
}

Routine waitHandle(Log* log, RoutineHandle other) {
  co_await other;
  log->push_back("other ended");
}

Routine throwsAfterFrame(Log* log) {
  co_await nextFrame();
  log->push_back("throwing");
  throw std::runtime_error("boom");
}

// Stops the very routine that is running. The body carries on to its next co_await and ends there.
Routine stopsOwnerThenWaits(Log* log, RoutineOwner* owner) {
  owner->StopAllCoroutines();
  log->push_back("still running until the wait");
  co_await nextFrame();
  log->push_back("never");
}

// Frame number at which each log line appeared.
// Counts live copies; a copy destroyed twice drives `live` below zero.
struct Counted {
  // Points to a counter outside the routine, so the count can still be read after the frame is
  // gone.
  int* live;
  explicit Counted(int* l) : live(l) { ++*live; }
  Counted(const Counted& other) : live(other.live) { ++*live; }
  ~Counted() { --*live; }
  Counted& operator=(const Counted&) = delete;
};

// Takes its arguments by value, so they live in the coroutine frame until it is destroyed. The
// number logged is the count of live copies after the wait.
Routine keepsArguments(Log* log, Counted held, std::string name, std::function<void()> onEnd) {
  co_await seconds(0.5);
  log->push_back(name + " held " + std::to_string(*held.live));
  onEnd();
}

// Everything the nested routine and the condition own is built before the waits.
Routine awaitsWhatItNamed(Log* log, int* live, std::weak_ptr<bool> flag) {
  Routine nested = keepsArguments(log, Counted(live), std::string("a name longer than any small buffer"),
                                  [log, counted = Counted(live)] { log->push_back("callback"); });
  co_await nested;
  // An expired flag also ends the wait, so the routine cannot hang if the test drops the flag
  // first.
  auto raised = [flag] { return flag.expired() || *flag.lock(); };
  co_await waitUntil(raised);
  log->push_back("flag raised");
}

// Asks whether a routine of this value category can be awaited: Routine& stands for a named one,
// plain Routine for a temporary.
template <class R>
concept AwaitableAsChild = requires(R&& routine) {
  operator co_await(std::forward<R>(routine));
};
static_assert(AwaitableAsChild<Routine&>);
static_assert(!AwaitableAsChild<Routine>, "a routine built inside the co_await expression must not compile");

// The fixture is itself the loop's stages and logs "late" in every frame. That marks where late
// update falls; tests that do not care call dropLate before comparing. The owner is declared after
// the loop, so it is destroyed while the scheduler still exists.
struct RoutineFixture : ::testing::Test, FrameStages {
  VirtualClock clock;
  FrameLoop loop{clock};
  VirtualRunner runner{loop, clock};
  RoutineOwner owner{loop.routines()};
  Log log;
  std::function<void()> onUpdate;

  void SetUp() override { loop.setStages(this); }
  void fixedUpdate() override {}
  void update() override {
    if (onUpdate) onUpdate();
  }
  void lateUpdate() override { log.push_back("late"); }
  void endOfFrame() override {}
  void frame() { runner.frames(1); }
  void dropLate() { std::erase(log, std::string("late")); }
};

TEST_F(RoutineFixture, FirstStepRunsInsideStartThenOneStepPerFrame) {
  owner.StartCoroutine(stepsOnFrames(&log, 2));
  EXPECT_EQ(log, (Log{"step0"}));
  frame();
  frame();
  dropLate();
  // Two frames finish the routine, and both counts drop to zero without anyone stopping it.
  EXPECT_EQ(log, (Log{"step0", "step1", "done"}));
  EXPECT_EQ(owner.routineCount(), 0u);
  EXPECT_EQ(loop.routines().liveCount(), 0u);
}

TEST_F(RoutineFixture, NextFrameFromUpdateWaitsForTheFollowingFrame) {
  onUpdate = [&] {
    // The frame count is already 1 during the first frame's update, so the routine starts once, in
    // the middle of a frame.
    if (loop.time().frameCount == 1) owner.StartCoroutine(stepsOnFrames(&log, 1));
  };
  frame();
  EXPECT_EQ(log, (Log{"step0", "late"}));
  frame();
  // "done" stands before the second "late", so a next-frame wait resumes ahead of late update.
  EXPECT_EQ(log, (Log{"step0", "late", "done", "late"}));
}

TEST_F(RoutineFixture, EndOfFrameRunsAfterLateUpdateOfTheSameFrame) {
  onUpdate = [&] {
    if (loop.time().frameCount == 1) owner.StartCoroutine(waitEnd(&log));
  };
  frame();
  EXPECT_EQ(log, (Log{"late", "endOfFrame"}));
}

TEST_F(RoutineFixture, GameSecondsFollowTimeScaleAndRealSecondsDoNot) {
  struct Case {
    double scale;
    double realToGame;  // real seconds until the game-time wait of 1 s ends
  };
  // Scale 0.5 makes 1 s of game time last 2 s. The first advance ends at 0.98 s, just before the
  // earlier wait is due, and the second at 2.02 s, just after the later one.
  for (const Case c : {Case{1.0, 1.0}, Case{0.5, 2.0}, Case{2.0, 0.5}}) {
    SCOPED_TRACE(c.scale);
    log.clear();
    loop.setTimeScale(c.scale);
    owner.StartCoroutine(waitGame(&log, 1.0));
    owner.StartCoroutine(waitReal(&log, 1.0));
    runner.advance(std::min(c.realToGame, 1.0) - 0.02);
    dropLate();
    EXPECT_TRUE(log.empty());
    runner.advance(std::max(c.realToGame, 1.0) - std::min(c.realToGame, 1.0) + 0.04);
    dropLate();
    EXPECT_EQ(log.size(), 2u);
  }
}

TEST_F(RoutineFixture, RealSecondsRunWhileGameTimeIsPaused) {
  loop.setTimeScale(0.0);
  owner.StartCoroutine(waitGame(&log, 0.1));
  owner.StartCoroutine(waitReal(&log, 0.1));
  runner.advance(1.0);
  dropLate();
  // The game-time wait is still pending after 1 s, because no game time has passed.
  EXPECT_EQ(log, (Log{"real"}));
}

TEST_F(RoutineFixture, ZeroSecondsNeverResumesInTheSameFrame) {
  owner.StartCoroutine(waitGame(&log, 0.0));
  // Even a zero wait suspends, so nothing is logged until a frame has run.
  EXPECT_TRUE(log.empty());
  frame();
  dropLate();
  EXPECT_EQ(log, (Log{"game"}));
}

TEST_F(RoutineFixture, WaitWhileSkipsWhenFalseAndResumesTheFrameAfterItTurns) {
  bool flag = false;
  owner.StartCoroutine(waitFlag(&log, &flag));
  // The condition is already false, so the routine runs to its end inside StartCoroutine.
  EXPECT_EQ(log, (Log{"flag"}));
  log.clear();
  flag = true;
  owner.StartCoroutine(waitFlag(&log, &flag));
  runner.frames(3);
  dropLate();
  EXPECT_TRUE(log.empty());
  flag = false;
  frame();
  dropLate();
  EXPECT_EQ(log, (Log{"flag"}));
}

// The child waits 0.5 s and the other routine 0.2 s. At 0.25 s only the second has ended and
// released its waiter; at 0.55 s the child has ended too and its parent goes on.
TEST_F(RoutineFixture, NestedRoutineAndHandleWaitResumeWhenTheOtherEnds) {
  owner.StartCoroutine(parentOfNested(&log));
  const RoutineHandle other = owner.StartCoroutine(waitGame(&log, 0.2));
  owner.StartCoroutine(waitHandle(&log, other));
  runner.advance(0.25);
  dropLate();
  EXPECT_EQ(log, (Log{"child start", "game", "other ended"}));
  runner.advance(0.3);
  dropLate();
  EXPECT_EQ(log, (Log{"child start", "game", "other ended", "child end", "parent resumed"}));
}

// Stopping counts as ending for whoever waits on the handle, so the waiter is not left hanging
// although "game" was never logged.
TEST_F(RoutineFixture, WaitingOnAStoppedRoutineResumesNextFrame) {
  const RoutineHandle other = owner.StartCoroutine(waitGame(&log, 10.0));
  owner.StartCoroutine(waitHandle(&log, other));
  owner.StopCoroutine(other);
  EXPECT_FALSE(loop.routines().isRunning(other));
  frame();
  dropLate();
  EXPECT_EQ(log, (Log{"other ended"}));
}

TEST_F(RoutineFixture, StopOneLeavesTheOthers) {
  const RoutineHandle first = owner.StartCoroutine(waitGame(&log, 0.1));
  owner.StartCoroutine(waitReal(&log, 0.1));
  owner.StopCoroutine(first);
  owner.StopCoroutine(first);  // a second stop of an ended routine is harmless
  runner.advance(0.5);
  dropLate();
  EXPECT_EQ(log, (Log{"real"}));
}

TEST_F(RoutineFixture, StopAllEndsEveryRoutineAndDestroysItsLocals) {
  owner.StartCoroutine(guarded(&log));
  owner.StartCoroutine(stepsOnFrames(&log, 5));
  // A second owner on the same scheduler shows that the stop reaches only the first owner's
  // routines.
  RoutineOwner other{loop.routines()};
  other.StartCoroutine(waitGame(&log, 0.1));
  owner.StopAllCoroutines();
  EXPECT_EQ(owner.routineCount(), 0u);
  runner.advance(1.0);
  dropLate();
  EXPECT_EQ(log, (Log{"step0", "locals destroyed", "game"}));
}

TEST_F(RoutineFixture, DestroyedOwnerEndsItsRoutines) {
  auto doomed = std::make_unique<RoutineOwner>(loop.routines());
  doomed->StartCoroutine(guarded(&log));
  doomed->StartCoroutine(stepsOnFrames(&log, 5));
  // Destroying the owner releases its routines at once: the live count is zero before another
  // frame runs.
  doomed.reset();
  EXPECT_EQ(loop.routines().liveCount(), 0u);
  runner.advance(1.0);
  dropLate();
  EXPECT_EQ(log, (Log{"step0", "locals destroyed"}));
}

TEST_F(RoutineFixture, RoutineStoppingItsOwnerEndsAtItsNextWait) {
  owner.StartCoroutine(guarded(&log));
  owner.StartCoroutine(stopsOwnerThenWaits(&log, &owner));
  runner.frames(2);
  dropLate();
  // The other routine's locals go during the stop call itself, before the caller logs its own
  // line.
  EXPECT_EQ(log, (Log{"locals destroyed", "still running until the wait"}));
  EXPECT_EQ(loop.routines().liveCount(), 0u);
}

TEST_F(RoutineFixture, ExceptionEndsOnlyThatRoutine) {
  owner.StartCoroutine(throwsAfterFrame(&log));
  owner.StartCoroutine(stepsOnFrames(&log, 2));
  runner.frames(3);
  dropLate();
  // The exception is raised in the first frame, yet the routine beside it still logs step1 there
  // and "done" in the next.
  EXPECT_EQ(log, (Log{"step0", "throwing", "step1", "done"}));
  EXPECT_EQ(owner.routineCount(), 0u);
}

TEST_F(RoutineFixture, ManyTimersResumeInDueOrder) {
  std::vector<Log> logs(100);
  // Started from the longest wait to the shortest, so start order cannot produce the expected
  // result. The waits run from 0.01 s to 1.00 s, and 80 frames of 1/60 s cover about 1.33 s.
  for (int i = 99; i >= 0; --i) owner.StartCoroutine(waitGame(&logs[i], 0.01 * i + 0.01));
  std::vector<int> order;
  onUpdate = [&] {};
  for (int frameIndex = 0; frameIndex < 80; ++frameIndex) {
    frame();
    for (int i = 0; i < 100; ++i) {
      // Notes each index in the first frame that finds its log filled.
      if (!logs[i].empty() && std::find(order.begin(), order.end(), i) == order.end()) order.push_back(i);
    }
  }
  ASSERT_EQ(order.size(), 100u);
  EXPECT_TRUE(std::is_sorted(order.begin(), order.end()));
}

TEST_F(RoutineFixture, OwnerWithoutSchedulerRefusesToStart) {
  RoutineOwner unbound;
  // The handle is empty and the first step, which normally runs inside the start, does not run
  // either.
  EXPECT_TRUE(unbound.StartCoroutine(stepsOnFrames(&log, 1)).empty());
  EXPECT_TRUE(log.empty());
}

}  // namespace
}  // namespace tp::engine

namespace tp::engine {
namespace {

TEST_F(RoutineFixture, ArgumentsAndCapturesOfAwaitedRoutinesAreDestroyedExactlyOnce) {
  int live = 0;
  auto flag = std::make_shared<bool>(false);
  owner.StartCoroutine(awaitsWhatItNamed(&log, &live, flag));
  // One count is the held argument and one the callback's capture; the temporaries that built them
  // are already gone.
  EXPECT_EQ(live, 2) << "the nested routine's frame holds one record and one callback";
  // Passes the nested 0.5 s wait, while the outer routine goes on to wait for the flag.
  runner.advance(0.6);
  dropLate();
  EXPECT_EQ(log, (Log{"a name longer than any small buffer held 2", "callback"}));
  // The outer routine is still alive here with its nested variable in scope, so the copies went
  // when the nested routine ended.
  EXPECT_EQ(live, 0) << "each copy destroyed once, with the nested frame";
  *flag = true;
  runner.advance(0.1);
  dropLate();
  EXPECT_EQ(log.back(), "flag raised");
  // Still zero after the outer routine ends; a second destruction would have made it negative.
  EXPECT_EQ(live, 0);
}

}  // namespace
}  // namespace tp::engine
