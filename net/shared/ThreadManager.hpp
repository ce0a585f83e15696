#pragma once
// The queue that moves work from socket threads to the main thread: one mutex guards the
// pending list; UpdateMain swaps it with a second list and runs the batch without the lock.
// Frame bodies travel as plain entries (receiver, tag, bytes) so that queueing a frame
// costs no allocation beyond its body.
// Thread safety: ExecuteOnMainThread, ExecuteFrame(s)OnMainThread and WaitForWork from any
// thread; UpdateMain and reset on the main thread.

#include "net/shared/FrameReceiver.hpp"

#include <chrono>
#include <cstdint>
#include <functional>
#include <memory>
#include <vector>

namespace Corvane {

class ThreadManager {
 public:
  // Queues an action; an empty action is ignored.
  static void ExecuteOnMainThread(std::function<void()> action);
  // Queues one frame body for its receiver; dropped at drain time when the receiver is gone.
  static void ExecuteFrameOnMainThread(std::weak_ptr<FrameReceiver> receiver, std::uint64_t tag,
                                       std::vector<std::uint8_t> body);

  // Queues a reader's frame bodies of one read at once (one lock for all of them), in order,
  // and empties `bodies` (its capacity stays for the reader's next read).
  static void ExecuteFramesOnMainThread(const std::weak_ptr<FrameReceiver>& receiver, std::uint64_t tag,
                                        std::vector<std::vector<std::uint8_t>>& bodies);

  // Runs everything queued so far, in arrival order. An error escaping one action is
  // logged and the rest of the batch still runs.
  static void UpdateMain();

  // Blocks until something is queued or the timeout passes; true when work is pending.
  // A server process waits here between its fixed steps.
  static bool WaitForWork(std::chrono::milliseconds timeout);

  // Drops everything queued (tests).
  static void reset();
};

}  // namespace Corvane
