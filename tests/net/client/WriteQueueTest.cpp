// The send queue of a stream node: one write in flight, frames in order, a byte cap past
// which the node is told to close, and a failed write dropping what waits.

#include "net/client/detail/WriteQueue.hpp"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace Corvane::detail {
namespace {

// What the queue asked of its node.
struct NodeActions {
  int writesStarted = 0;
  std::vector<std::string> closes;
};

void pushTo(WriteQueue& queue, std::size_t bytes, bool open, NodeActions& node) {
  queue.push(
      std::vector<std::uint8_t>(bytes, static_cast<std::uint8_t>(bytes)), open, [&] { ++node.writesStarted; },
      [&](std::string reason) { node.closes.push_back(std::move(reason)); });
}

TEST(WriteQueueTest, OneWriteInFlightAndTheFramesInOrder) {
  WriteQueue queue(100);
  NodeActions node;
  pushTo(queue, 10, /*open=*/true, node);
  pushTo(queue, 20, true, node);
  EXPECT_EQ(node.writesStarted, 1) << "the second waits behind the first";
  EXPECT_EQ(queue.front().size(), 10u);
  EXPECT_TRUE(queue.written(false)) << "the next one must be written now";
  EXPECT_EQ(queue.front().size(), 20u);
  EXPECT_FALSE(queue.written(false));
  EXPECT_TRUE(queue.empty());
  EXPECT_EQ(queue.bytes(), 0u);
}

TEST(WriteQueueTest, BeforeTheSocketOpensFramesOnlyWait) {
  WriteQueue queue(100);
  NodeActions node;
  pushTo(queue, 10, /*open=*/false, node);
  EXPECT_EQ(node.writesStarted, 0);
  EXPECT_EQ(queue.bytes(), 10u);
}

TEST(WriteQueueTest, AFrameBeyondTheCapIsNotQueuedAndTheNodeIsToldToClose) {
  WriteQueue queue(100);
  NodeActions node;
  pushTo(queue, 60, true, node);
  pushTo(queue, 40, true, node);  // exactly at the cap
  EXPECT_TRUE(node.closes.empty());
  pushTo(queue, 1, true, node);
  ASSERT_EQ(node.closes.size(), 1u);
  EXPECT_EQ(node.closes[0], "send queue above 100 bytes: the server stopped reading");
  EXPECT_EQ(queue.bytes(), 100u);
}

TEST(WriteQueueTest, AFailedWriteDropsEverythingWaiting) {
  WriteQueue queue(100);
  NodeActions node;
  pushTo(queue, 10, true, node);
  pushTo(queue, 20, true, node);
  EXPECT_FALSE(queue.written(/*failed=*/true));
  EXPECT_TRUE(queue.empty());
  EXPECT_EQ(queue.bytes(), 0u);
}

}  // namespace
}  // namespace Corvane::detail
