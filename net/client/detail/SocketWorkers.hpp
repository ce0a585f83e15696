#pragma once
// The worker threads that run every socket completion of the client (connect, read,
// receive, WebSocket callbacks). Only the transport .cpp files use it.
// Thread safety: context() from any thread; stopForTests from the main thread when no
// transport is alive.

namespace boost::asio {
class io_context;
}

namespace Corvane::detail {

class SocketWorkers {
 public:
  // The shared I/O context; starts the workers on first use.
  static boost::asio::io_context& context();
  // Waits until every completion queued so far has run (tests that must see a socket
  // closed before they go on).
  static void drainForTests();
};

}  // namespace Corvane::detail
