#include "engine/core/FrameLoop.hpp"
#include "engine/core/RunLoop.hpp"
#include "engine/core/SteadyClock.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace tp::engine {
namespace {

// The run loop on real time: a wake from another thread runs a frame without waiting for the
// (deliberately very slow) frame period, and a stop request ends run().
TEST(RunLoop, WakeFromAnotherThreadRunsAFrameEarlyAndStopEndsTheLoop) {
  SteadyClock clock;
  FrameLoop loop(clock);
  loop.setTargetFrameRate(1);  // one frame a second unless woken
  RunLoop runLoop(loop);
  std::atomic<std::uint64_t> frames{0};
  loop.addFrameHook([&] { frames = loop.time().frameCount; });
  std::thread waker([&] {
    while (frames.load() < 1) std::this_thread::yield();
    runLoop.wake();
    while (frames.load() < 2) std::this_thread::yield();
    runLoop.requestStop();
  });
  runLoop.run();
  waker.join();
  EXPECT_GE(loop.time().frameCount, 2u);
  EXPECT_EQ(runLoop.earlyWakeCount(), 1u);
}

TEST(RunLoop, KeepRunningPredicateEndsTheLoop) {
  SteadyClock clock;
  FrameLoop loop(clock);
  loop.setTargetFrameRate(0);  // unlimited
  RunLoop runLoop(loop);
  runLoop.run([&] { return loop.time().frameCount < 5; });
  EXPECT_EQ(loop.time().frameCount, 5u);
}

}  // namespace
}  // namespace tp::engine
