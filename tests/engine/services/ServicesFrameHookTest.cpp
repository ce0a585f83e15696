/*
 * Checks that a hook tied to a frame loop polls the services once frames run, and that request
 * timeouts and video playback follow the loop's virtual clock. A request to a route that never
 * answers and a playing clip are started together, then the runner moves virtual time past the
 * timeout. Destroying the hook must stop the polling.
 */
#include "engine/core/FrameLoop.hpp"
#include "engine/core/VirtualClock.hpp"
#include "engine/core/VirtualRunner.hpp"
#include "engine/services/headless/HeadlessServices.hpp"
#include "engine/services/loop/ServicesFrameHook.hpp"
#include "tests/support/HttpFixtureServer.hpp"
#include "tests/support/PollUntil.hpp"

#include <gtest/gtest.h>

#include <optional>

namespace {

using namespace tp::engine;

TEST(ServicesFrameHook, TheFrameLoopPollsTheServicesAndTimesOutOnItsClock) {
  VirtualClock clock;
  FrameLoop loop(clock);
  VirtualRunner runner(loop, clock);
  HeadlessServices headless(ServicesFrameHook::timeSource(clock));
  // Held in an optional so that the test can destroy the hook while the loop lives on.
  std::optional<ServicesFrameHook> hook(std::in_place, loop, headless.services());
  tp::test::HttpFixtureServer server;
  server.on("GET", "/api/Client/Utilities/GetLatestVersion").never();

  bool doneInFrame = false;
  HttpRequest request;
  request.url = server.url("/api/Client/Utilities/GetLatestVersion");
  request.timeoutSeconds = 10;
  request.onDone = [&](const HttpTransfer&) { doneInFrame = loop.inFrame(); };
  auto transfer = headless.services().http().send(request);
  headless.video.setStreamLength("clip", 60);
  auto player = headless.services().video().createPlayer();
  player->setUrl("clip");
  player->play();

  // Frames without virtual time passing until the request has reached the server.
  ASSERT_TRUE(tp::test::pollUntil([&] { return !server.requests().empty(); },
                                  [&] {
                                    // The socket works in real time, so each try waits briefly for
                                    // it before running a frame.
                                    headless.http.waitForActivity(0.02);
                                    loop.runFrame();
                                  }));
  // 9.9 is just short of the 10 second timeout; the next 0.2 brings the total to 10.1 and crosses
  // it.
  runner.advance(9.9);
  EXPECT_FALSE(transfer->isDone());
  runner.advance(0.2);
  EXPECT_EQ(transfer->result(), HttpResult::TimedOut);
  EXPECT_TRUE(doneInFrame);
  EXPECT_NEAR(player->time(), 10.1, 1e-9);

  hook.reset();
  runner.advance(5);
  // Five more seconds pass on the clock, but without the hook the player stays at 10.1.
  EXPECT_NEAR(player->time(), 10.1, 1e-9);
}

}  // namespace
