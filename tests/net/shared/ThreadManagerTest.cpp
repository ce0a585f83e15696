/*
 * Tests the queue that carries actions and received frames to the thread that drains it. Work
 * enters through the Execute calls and runs inside UpdateMain, in arrival order; WaitForWork lets
 * a thread sleep until something is queued. The queue and the log are static state shared by the
 * tests, so the fixture resets both before and after each one.
 */
#include "net/shared/NetLog.hpp"
#include "net/shared/ThreadManager.hpp"

#include <gtest/gtest.h>

#include <memory>
#include <stdexcept>
#include <thread>
#include <vector>

namespace Corvane {
namespace {

struct Collector : FrameReceiver {
  std::vector<std::pair<std::uint64_t, std::vector<std::uint8_t>>> frames;
  // Shared with a test's plain actions, so that the first byte of each frame and the numbers the
  // actions push form one sequence. Null when only the frames matter.
  std::vector<int>* order = nullptr;
  void onFrame(std::uint64_t tag, std::vector<std::uint8_t>& body) override {
    frames.emplace_back(tag, body);
    // at(0) throws for an empty body, so a collector with an order needs frames of at least one
    // byte.
    if (order) order->push_back(static_cast<int>(body.at(0)));
  }
};

class ThreadManagerTest : public ::testing::Test {
 protected:
  void SetUp() override {
    ThreadManager::reset();
    NetLog::reset();
  }
  void TearDown() override {
    ThreadManager::reset();
    NetLog::reset();
  }
};

TEST_F(ThreadManagerTest, RunsActionsAndFramesInArrivalOrderOnlyWhenDrained) {
  std::vector<int> order;
  auto collector = std::make_shared<Collector>();
  collector->order = &order;
  ThreadManager::ExecuteOnMainThread([&] { order.push_back(0); });
  ThreadManager::ExecuteFrameOnMainThread(collector, 7, {1});
  ThreadManager::ExecuteOnMainThread(nullptr);  // ignored
  // Two bodies queued by one call: they must come out as 2 then 3, after frame 1 and before action
  // 4.
  std::vector<std::vector<std::uint8_t>> oneRead{{2}, {3}};
  ThreadManager::ExecuteFramesOnMainThread(collector, 8, oneRead);
  EXPECT_TRUE(oneRead.empty());
  ThreadManager::ExecuteOnMainThread([&] { order.push_back(4); });
  EXPECT_TRUE(order.empty());
  ThreadManager::UpdateMain();
  EXPECT_EQ(order, (std::vector<int>{0, 1, 2, 3, 4}));
  EXPECT_EQ(collector->frames.at(0).first, 7u);
  EXPECT_EQ(collector->frames.at(2).first, 8u);
  ThreadManager::UpdateMain();  // nothing new
  EXPECT_EQ(order.size(), 5u);
}

TEST_F(ThreadManagerTest, ActionsQueuedDuringADrainRunInTheNextOne) {
  int runs = 0;
  ThreadManager::ExecuteOnMainThread([&] {
    ++runs;
    // Queued while a batch is running, so it waits for the next drain: runs is 1 after the first
    // UpdateMain and 2 after the second.
    ThreadManager::ExecuteOnMainThread([&] { ++runs; });
    ThreadManager::UpdateMain();  // a nested drain does nothing
  });
  ThreadManager::UpdateMain();
  EXPECT_EQ(runs, 1);
  ThreadManager::UpdateMain();
  EXPECT_EQ(runs, 2);
}

TEST_F(ThreadManagerTest, AFailingActionIsLoggedAndTheRestOfTheBatchRuns) {
  std::vector<std::string> errors;
  NetLog::subscribe([&](NetLog::Level level, const std::string& line) {
    if (level == NetLog::Level::Error) errors.push_back(line);
  });
  int after = 0;
  ThreadManager::ExecuteOnMainThread([] { throw std::runtime_error("bad frame"); });
  ThreadManager::ExecuteOnMainThread([] { throw 42; });  // not a std::exception
  ThreadManager::ExecuteOnMainThread([&] { ++after; });
  ThreadManager::UpdateMain();
  EXPECT_EQ(after, 1);
  EXPECT_EQ(errors, (std::vector<std::string>{"Error :: bad frame", "Error :: unknown error"}));
}

TEST_F(ThreadManagerTest, FramesForAGoneReceiverAreDropped) {
  auto collector = std::make_shared<Collector>();
  std::weak_ptr<Collector> watch = collector;
  ThreadManager::ExecuteFrameOnMainThread(collector, 1, {1});
  // Gives up the test's only reference while the frame is still queued; watch then shows that the
  // queue did not keep the receiver alive.
  collector.reset();
  ThreadManager::UpdateMain();
  EXPECT_TRUE(watch.expired());
}

TEST_F(ThreadManagerTest, WorkQueuedOnAnotherThreadWakesAWaiterAndKeepsItsOrder) {
  auto collector = std::make_shared<Collector>();
  std::vector<int> order;
  collector->order = &order;
  EXPECT_FALSE(ThreadManager::WaitForWork(std::chrono::milliseconds(1)));
  std::thread producer([&] {
    // The values 0 to 199 fit in one byte, so each body can carry its own index.
    for (int i = 0; i < 200; ++i) ThreadManager::ExecuteFrameOnMainThread(collector, 0, {static_cast<std::uint8_t>(i)});
  });
  ASSERT_TRUE(ThreadManager::WaitForWork(std::chrono::seconds(30)));
  // The wait can end as soon as the first frame is queued. Joining before the single drain makes
  // sure that all 200 are there.
  producer.join();
  ThreadManager::UpdateMain();
  ASSERT_EQ(order.size(), 200u);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(order[static_cast<std::size_t>(i)], i);
}

}  // namespace
}  // namespace Corvane
