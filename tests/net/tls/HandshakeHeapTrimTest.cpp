// When the heap trim after a burst of TLS handshakes runs: the schedule on time points of
// the test's own, then the runner's own thread doing the trim.

#include "tests/support/PollUntil.hpp"

#include "net/server/detail/HandshakeHeapTrim.hpp"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>

namespace Corvane::test {
namespace {

using detail::HandshakeHeapTrim;
using detail::HeapTrimPolicy;
using detail::TrimSchedule;
using namespace std::chrono_literals;

const TrimSchedule::TimePoint t0{std::chrono::hours(1)};

void endHandshakes(TrimSchedule& schedule, int count, TrimSchedule::TimePoint at) {
  for (int i = 0; i < count; ++i) schedule.handshakeEnded(at);
}

TEST(TrimSchedule, WaitsForEnoughHandshakesAndForTheBurstToSettle) {
  TrimSchedule schedule(HeapTrimPolicy{.handshakesPerTrim = 3, .settle = 200ms, .minInterval = 5s});
  EXPECT_FALSE(schedule.dueAt());
  endHandshakes(schedule, 2, t0);
  EXPECT_FALSE(schedule.dueAt()) << "two handshakes are not worth a trim";
  schedule.handshakeEnded(t0 + 50ms);
  ASSERT_TRUE(schedule.dueAt());
  EXPECT_EQ(*schedule.dueAt(), t0 + 250ms);
  schedule.handshakeEnded(t0 + 150ms);  // the burst goes on: the trim waits for its end
  EXPECT_EQ(*schedule.dueAt(), t0 + 350ms);
}

TEST(TrimSchedule, CountStartsAgainAfterATrimAndTrimsKeepTheirInterval) {
  TrimSchedule schedule(HeapTrimPolicy{.handshakesPerTrim = 2, .settle = 200ms, .minInterval = 5s});
  endHandshakes(schedule, 2, t0);
  schedule.trimmed(t0 + 200ms);
  EXPECT_FALSE(schedule.dueAt()) << "the handshakes before the trim no longer count";
  schedule.handshakeEnded(t0 + 1s);
  EXPECT_FALSE(schedule.dueAt());
  schedule.handshakeEnded(t0 + 1s);
  ASSERT_TRUE(schedule.dueAt());
  EXPECT_EQ(*schedule.dueAt(), t0 + 5200ms) << "not before the interval since the last trim";
  endHandshakes(schedule, 2, t0 + 6s);  // settling after the interval ran out
  EXPECT_EQ(*schedule.dueAt(), t0 + 6200ms);
}

TEST(TrimSchedule, AZeroThresholdStillNeedsAHandshake) {
  TrimSchedule schedule(HeapTrimPolicy{.handshakesPerTrim = 0, .settle = 0ms, .minInterval = 0ms});
  EXPECT_FALSE(schedule.dueAt());
  schedule.handshakeEnded(t0);
  EXPECT_EQ(schedule.dueAt(), t0);
}

TEST(HandshakeHeapTrim, TrimsOnItsOwnThreadOnceTheThresholdIsReached) {
  std::atomic<int> trims{0};
  std::atomic<bool> onCallersThread{false};
  const auto caller = std::this_thread::get_id();
  HandshakeHeapTrim trim(HeapTrimPolicy{.handshakesPerTrim = 3, .settle = 0ms, .minInterval = 0ms}, [&] {
    if (std::this_thread::get_id() == caller) onCallersThread = true;
    ++trims;
  });
  trim.handshakeEnded();
  trim.handshakeEnded();
  trim.handshakeEnded();
  ASSERT_TRUE(tp::test::pollUntil([&] { return trim.trims() == 1; }, [] { std::this_thread::yield(); }));
  EXPECT_EQ(trims.load(), 1);
  EXPECT_FALSE(onCallersThread.load());
  // The count restarted with the trim: three more make the next one.
  trim.handshakeEnded();
  trim.handshakeEnded();
  trim.handshakeEnded();
  ASSERT_TRUE(tp::test::pollUntil([&] { return trim.trims() == 2; }, [] { std::this_thread::yield(); }));
}

TEST(HandshakeHeapTrim, StopsWhileATrimIsWaitingForItsTime) {
  std::atomic<int> trims{0};
  {
    HandshakeHeapTrim trim(HeapTrimPolicy{.handshakesPerTrim = 1, .settle = std::chrono::hours(1), .minInterval = 0ms},
                           [&] { ++trims; });
    trim.handshakeEnded();
  }  // the destructor wakes the waiting thread and joins it
  EXPECT_EQ(trims.load(), 0);
}

}  // namespace
}  // namespace Corvane::test
