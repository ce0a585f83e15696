/*
 * Checks how Event treats listeners removed or added while an invoke is running.
 */
#include "engine/core/Event.hpp"

#include <gtest/gtest.h>

#include <vector>

namespace tp::engine {
namespace {

TEST(Event, ListenersRemovedDuringInvokeAreSkippedAndAddedOnesWaitForNextInvoke) {
  Event<int> event;
  std::vector<int> seen;
  Event<int>::Id second = 0;
  event.add([&](int v) {
    seen.push_back(v);
    // Runs before the second listener's turn, so -1 is never recorded.
    event.remove(second);
    event.add([&](int w) { seen.push_back(100 + w); });
  });
  second = event.add([&](int v) { seen.push_back(-v); });
  event.invoke(1);
  EXPECT_EQ(seen, (std::vector<int>{1}));
  seen.clear();
  event.invoke(2);
  // 102 comes from the listener added during invoke(1); the one added now stays silent.
  EXPECT_EQ(seen, (std::vector<int>{2, 102}));
}

}  // namespace
}  // namespace tp::engine
