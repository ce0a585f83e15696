#pragma once
// Bounded waits for tests that run on a virtual clock and talk real HTTP (a loopback
// HttpFixtureServer or a child tp-backend). While a request is in flight the virtual clock
// stands still, so a reply that is slow in real time (a busy machine) is never taken for a
// request time-out, a watchdog or a retry delay, which all run on the virtual clock. Tests
// whose point is such a time-out advance the clock themselves.

#include "engine/services/HttpClient.hpp"
#include "engine/testing/ScreenTester.hpp"

#include <chrono>
#include <cstddef>
#include <functional>
#include <limits>

namespace tp::test {

// How a wait moves a test's world on.
struct HeldClockSteps {
  tp::engine::HttpClient& http;
  // Moves the virtual clock on by one step and runs what it drives (frames, timers).
  std::function<void()> step;
  // Runs the same per-frame work without moving the clock (a frame at the same time, or the
  // HTTP client's poll), so replies are delivered while the clock is held.
  std::function<void()> hold;
  // Steps of virtual time at most (held frames do not count); the wait fails past them.
  std::size_t maxSteps = std::numeric_limits<std::size_t>::max();
  // Real time the whole wait may take.
  double realSeconds = 10.0;
};

// Until `done` holds: while `steps.http` has a request in flight, waits a little for its
// activity and runs `steps.hold`; otherwise runs `steps.step`. Returns whether `done` held.
inline bool pollWithClockHeld(const std::function<bool()>& done, const HeldClockSteps& steps) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(steps.realSeconds);
  std::size_t taken = 0;
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    if (steps.http.activeCount() > 0) {
      steps.http.waitForActivity(0.005);
      steps.hold();
    } else {
      if (taken == steps.maxSteps) return false;
      ++taken;
      steps.step();
    }
  }
  return true;
}

// The same for screens under a ScreenTester whose frame loop polls `http`: one frame period
// per step, and frames at the same virtual time while a request is in flight.
inline bool framesUntil(const std::function<bool()>& done, tp::engine::ScreenTester& tester,
                        tp::engine::HttpClient& http, double realSeconds = 10.0) {
  return pollWithClockHeld(done, {.http = http,
                                  .step = [&tester] { tester.frames(1); },
                                  .hold = [&tester] { tester.world().loop().runFrame(); },
                                  .realSeconds = realSeconds});
}

}  // namespace tp::test
