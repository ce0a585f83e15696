#pragma once

#include "engine/core/FrameLoop.hpp"

#include <condition_variable>
#include <functional>
#include <mutex>

namespace tp::engine {

// Drives a FrameLoop on real time: runs a frame, then sleeps until the next frame is due at the
// target frame rate, or until wake() is called (a server wakes it when frames arrive).
// Thread safety: run() and stop() on the main thread; wake() and requestStop() from any thread.
// The mutex guards the wake and stop flags only.
class RunLoop {
 public:
  explicit RunLoop(FrameLoop& loop) : loop_(loop) {}
  RunLoop(const RunLoop&) = delete;
  RunLoop& operator=(const RunLoop&) = delete;

  // Runs frames until requestStop() or until `keepRunning` (checked after each frame) says no.
  void run(const std::function<bool()>& keepRunning = {});
  void wake();
  void requestStop();
  [[nodiscard]] std::uint64_t earlyWakeCount() const { return earlyWakes_; }

 private:
  FrameLoop& loop_;
  std::mutex mutex_;
  std::condition_variable wakeUp_;
  bool woken_ = false;
  bool stopRequested_ = false;
  std::uint64_t earlyWakes_ = 0;
};

}  // namespace tp::engine
