#pragma once
// The back end's HTTP/1.1 listener: keep-alive, a header limit, a body limit chosen per
// path once the header is read, read and idle time-outs, a cap on open connections, and a
// pool of worker threads that run the handler. Over-long bodies get the handler's 413 answer
// and the connection closes.
// Thread safety: start and stop from one thread; the handler and the limit function are
// called from every worker thread at once and must be thread-safe. The handler answers
// through its Respond once, from any thread, at once or later.

#include "backend/http/HttpMessage.hpp"

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace tp::backend::http {

struct ServerLimits {
  std::size_t headerBytes = 8 * 1024;
  double readSeconds = 15;  // a request must arrive whole within this
  double idleSeconds = 60;  // a kept-alive connection may wait this long for its next request
  int workerThreads = 4;
  int maxConnections = 1024;  // connections open at once; one more is closed as soon as it is accepted
};

class HttpServer {
 public:
  using Respond = std::function<void(Response)>;
  using Handler = std::function<void(Request&, Respond)>;
  // Body limit for a request to `path`.
  using BodyLimit = std::function<std::size_t(std::string_view path)>;
  // The answer to a body over its limit (413) or an unreadable request (400).
  using ErrorAnswer = std::function<Response(int status)>;

  HttpServer(ServerLimits limits, Handler handler, BodyLimit bodyLimit, ErrorAnswer errorAnswer);
  ~HttpServer();
  HttpServer(const HttpServer&) = delete;  // owns sockets and threads
  HttpServer& operator=(const HttpServer&) = delete;

  // Binds and listens; returns the port bound. Throws std::runtime_error naming the address
  // when it cannot bind. Connections wait in the backlog until run().
  std::uint16_t listen(const std::string& bindAddress, std::uint16_t port);
  // Starts accepting and the worker threads.
  void run();
  // Stops accepting, lets answers in flight finish (up to two seconds), joins the workers.
  void stop();

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tp::backend::http
