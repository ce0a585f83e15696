/*
 * Runs pollWithClockHeld against a real loopback server and a client that takes its time from a
 * virtual clock. One test shows that the clock stands still while a request is in flight, the
 * other that it steps, up to the bound, when none is.
 */
#include "tests/support/HeldClockWait.hpp"

#include "engine/core/VirtualClock.hpp"
#include "engine/services/system/CurlHttpClient.hpp"
#include "tests/support/HttpFixtureServer.hpp"

#include <gtest/gtest.h>

namespace {

using tp::engine::HttpResult;

class HeldClockWaitTest : public ::testing::Test {
 protected:
  tp::test::HeldClockSteps steps(std::size_t maxSteps = 1000) {
    return {.http = http,
            .step =
                [this] {
                  clock.advance(0.1);
                  http.poll();
                },
            .hold = [this] { http.poll(); },
            .maxSteps = maxSteps};
  }

  tp::test::HttpFixtureServer server;
  tp::engine::VirtualClock clock;
  // Declared after clock, which its time function reads, so the client is destroyed first.
  tp::engine::CurlHttpClient http{[this] { return clock.now(); }};
};

// The reply takes longer in real time than the request may take on the virtual clock; a wait
// that stepped the clock meanwhile would end the request as timed out.
TEST_F(HeldClockWaitTest, AReplySlowerThanTheVirtualTimeOutStillArrives) {
  server.on("GET", "/slow").reply(200, "late").delay(0.3);
  tp::engine::HttpRequest request;
  request.url = server.url("/slow");
  request.timeoutSeconds = 0.2;
  const auto transfer = http.send(request);
  ASSERT_TRUE(tp::test::pollWithClockHeld([&] { return transfer->isDone(); }, steps()));
  EXPECT_EQ(transfer->result(), HttpResult::Success);
  EXPECT_EQ(transfer->text(), "late");
  // Exactly zero: not one step was taken during the 0.3 real seconds.
  EXPECT_DOUBLE_EQ(clock.now(), 0.0);
}

TEST_F(HeldClockWaitTest, WithNothingInFlightTheClockMovesOnUpToTheStepBound) {
  // Nine steps of 0.1 end at 0.9 and the wait gives up; one more reaches 1.0. The 1e-9 absorbs
  // rounding in the sum.
  EXPECT_FALSE(tp::test::pollWithClockHeld([&] { return clock.now() >= 1.0 - 1e-9; }, steps(9)));
  EXPECT_NEAR(clock.now(), 0.9, 1e-9);
  EXPECT_TRUE(tp::test::pollWithClockHeld([&] { return clock.now() >= 1.0 - 1e-9; }, steps(1)));
}

}  // namespace
