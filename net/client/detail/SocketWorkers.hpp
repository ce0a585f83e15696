#pragma once
// The worker threads that run every socket completion of the client (connect, read,
// receive, WebSocket callbacks). Owned by NetworkChecker, which starts them before the
// first connection and stops them (joined) in reset, after every node is gone.
// Thread safety: context() from any thread while the workers live; construction,
// destruction and drain on the main thread.

#include <memory>

namespace boost::asio {
class io_context;
}

namespace Corvane::detail {

class SocketWorkers {
 public:
  explicit SocketWorkers(int threads);
  ~SocketWorkers();  // stops the context and joins the threads; pending completions are dropped
  SocketWorkers(const SocketWorkers&) = delete;  // owns threads
  SocketWorkers& operator=(const SocketWorkers&) = delete;

  [[nodiscard]] boost::asio::io_context& context();
  // Waits until every completion queued so far has run (a test that must see a socket
  // closed before it goes on).
  void drain();
  // drain() on the workers NetworkChecker runs; nothing when none run (tests).
  static void drainForTests();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace Corvane::detail
