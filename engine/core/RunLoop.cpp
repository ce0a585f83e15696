/*
 * Paces frames against the steady clock: run() executes a frame, then sleeps on the condition
 * variable until the next deadline, a wake or a stop. The other calls only set a flag under the
 * mutex and notify, and frames run with the mutex released.
 */
#include "engine/core/RunLoop.hpp"

#include <chrono>

namespace tp::engine {

void RunLoop::run(const std::function<bool()>& keepRunning) {
  using Clock = std::chrono::steady_clock;
  {
    std::lock_guard lock(mutex_);
    stopRequested_ = false;
  }
  auto nextFrame = Clock::now();
  for (;;) {
    loop_.runFrame();
    if (keepRunning && !keepRunning()) return;
    const int rate = loop_.time().targetFrameRate;
    const auto period = rate > 0
                            ? std::chrono::duration_cast<Clock::duration>(std::chrono::duration<double>(1.0 / rate))
                            : Clock::duration::zero();
    // A rate of 0 or less adds nothing, so the deadline has already passed and the wait does not
    // sleep.
    nextFrame += period;
    const auto now = Clock::now();
    // After a stall, pace from now instead of running a burst of catch-up frames.
    if (nextFrame < now) nextFrame = now;
    std::unique_lock lock(mutex_);
    const bool early = wakeUp_.wait_until(lock, nextFrame, [this] { return woken_ || stopRequested_; });
    if (stopRequested_) return;
    if (early && woken_) {
      ++earlyWakes_;
      // Restarts the pacing, so the deadline after the woken frame falls one period from this
      // wake.
      nextFrame = Clock::now();
    }
    woken_ = false;
  }
}

void RunLoop::wake() {
  {
    std::lock_guard lock(mutex_);
    woken_ = true;
  }
  wakeUp_.notify_one();
}

void RunLoop::requestStop() {
  {
    std::lock_guard lock(mutex_);
    stopRequested_ = true;
  }
  wakeUp_.notify_one();
}

}  // namespace tp::engine
