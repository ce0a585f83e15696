#pragma once
// The worker threads that run every socket completion of the server (accepts, reads,
// writes, datagrams, WebSocket sessions). Owned by ServerSockets while it runs. With no
// threads the completions run on the main thread, inside runReady(): socket work and room
// logic then share one core without handing anything between threads. The plain stream
// connections are driven from readiness sets (ReadinessSet), one per worker thread.
// Thread safety: context() from any thread while the workers live; start/stop and runReady
// on the main thread.

#include <chrono>
#include <cstddef>
#include <memory>

namespace boost::asio {
class io_context;
}

namespace Corvane::detail {

class ServerWorkers {
 public:
  // threads <= 0: no worker threads; the main thread runs the completions in runReady().
  explicit ServerWorkers(int threads);
  ~ServerWorkers();  // stops the context and joins the threads
  ServerWorkers(const ServerWorkers&) = delete;
  ServerWorkers& operator=(const ServerWorkers&) = delete;

  [[nodiscard]] boost::asio::io_context& context();
  // Whether the completions run on the main thread (no worker threads).
  [[nodiscard]] bool onMainThread() const;
  // Main thread, without worker threads: waits until a completion is ready or `until`
  // passes, then runs every ready one; returns how many ran.
  std::size_t runReady(std::chrono::steady_clock::time_point until);
  // Main thread, without worker threads: serves the stream connections that are ready now,
  // without waiting; returns how many it served.
  std::size_t passReadyNow();

 private:
  static constexpr int kDirectPassesPerPoll = 4;

  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace Corvane::detail
