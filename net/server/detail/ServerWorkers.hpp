#pragma once
// The worker threads that run every socket completion of the server (accepts, reads,
// writes, datagrams, WebSocket sessions). Owned by ServerSockets while it runs.
// Thread safety: context() from any thread while the workers live; start/stop on the main thread.

#include <memory>

namespace boost::asio {
class io_context;
}

namespace Corvane::detail {

class ServerWorkers {
 public:
  explicit ServerWorkers(int threads);
  ~ServerWorkers();  // stops the context and joins the threads
  ServerWorkers(const ServerWorkers&) = delete;
  ServerWorkers& operator=(const ServerWorkers&) = delete;

  [[nodiscard]] boost::asio::io_context& context();

 private:
  struct Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace Corvane::detail
