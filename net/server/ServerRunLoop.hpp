#pragma once
// Drives a server process: the engine's frame loop on the steady clock at its frame rate,
// woken at once when a socket worker queues frames (every frame drains the queue), and
// stopped by SIGINT or SIGTERM. A server whose socket work runs on the main thread
// (workerThreads 0) waits in its sockets instead, and runs a frame as soon as socket work
// ran (or the next frame is due), so no frame ever crosses a thread. Each frame is one send batch: what the drain
// relays and what timers and routines send to one stream client leave in one write. Thread safety: construct before any
// other thread starts (it blocks the stop signals for every thread created afterwards); run() on the main thread;
// wake() from any thread.

#include "engine/core/FrameLoop.hpp"
#include "engine/core/RunLoop.hpp"
#include "engine/core/SteadyClock.hpp"
#include "net/server/detail/LoopTurnBatch.hpp"

#include <atomic>
#include <functional>
#include <string>
#include <thread>

namespace Corvane {

class ServerRunLoop {
 public:
  ServerRunLoop();
  ~ServerRunLoop();
  ServerRunLoop(const ServerRunLoop&) = delete;
  ServerRunLoop& operator=(const ServerRunLoop&) = delete;

  [[nodiscard]] tp::engine::FrameLoop& loop() { return loop_; }
  // The wake function for ServerOptions: one early frame per burst of queued work.
  [[nodiscard]] std::function<void()> waker();
  // Runs frames until a stop signal; returns the signal's number.
  int run();

  // Writes the port to a file (through a temporary file and a rename, so a reader never
  // sees half a number); throws std::runtime_error naming the path on failure.
  static void writePortFile(const std::string& path, int port);

 private:
  // The loop of a server whose socket work runs on this thread.
  void runWithSockets();
  // Passes over the ready sockets that a frame's batch waits for before it writes (one
  // measured best on the relay bench: none makes more writes, two hold them back longer).
  static constexpr int kCatchUpPasses = 1;

  tp::engine::SteadyClock clock_;
  tp::engine::FrameLoop loop_{clock_};
  tp::engine::RunLoop runLoop_{loop_};
  detail::LoopTurnBatch turnBatch_{loop_};  // its hook runs before the drain hook
  std::atomic<bool> wakePending_{false};
  std::atomic<bool> ending_{false};
  std::atomic<bool> stopRequested_{false};
  std::atomic<int> signal_{0};
  std::thread signalWatch_;
  tp::engine::FrameLoop::HookId drainHook_ = 0;
};

}  // namespace Corvane
