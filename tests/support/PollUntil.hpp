#pragma once

#include <chrono>
#include <functional>

namespace tp::test {

// Bounded wait for outside work (sockets, processes): calls `step` (which should wait a little
// for activity, e.g. a client's waitForActivity) until `done` holds or `maxSeconds` of real
// time have passed. Returns whether `done` held. Never use it to wait for timed behaviour;
// that runs on a virtual clock.
inline bool pollUntil(const std::function<bool()>& done, const std::function<void()>& step, double maxSeconds = 10.0) {
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::duration<double>(maxSeconds);
  while (!done()) {
    if (std::chrono::steady_clock::now() >= deadline) return false;
    step();
  }
  return true;
}

}  // namespace tp::test
