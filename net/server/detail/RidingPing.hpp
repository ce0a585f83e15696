#pragma once
// A stream ping the main thread owes a player seated on a room loop, which rides in the
// loop's next write to him: the main thread arms it when it falls due and takes it back
// when nothing came to ride with it. Whoever takes it first sends it, so it leaves once.
// Thread safety: arm() on the main thread, take() from any thread; the frame never changes.

#include "net/server/detail/FrameChannel.hpp"

#include <atomic>
#include <utility>

namespace Corvane::detail {

class RidingPing {
 public:
  explicit RidingPing(SharedFrame ping) : frame_(std::move(ping)) {}

  void arm() { due_.store(true, std::memory_order_relaxed); }
  // Whether the ping was owed: the caller sends it now.
  [[nodiscard]] bool take() { return due_.exchange(false, std::memory_order_relaxed); }
  [[nodiscard]] const SharedFrame& frame() const { return frame_; }

 private:
  const SharedFrame frame_;
  std::atomic<bool> due_{false};
};

}  // namespace Corvane::detail
