#pragma once

#include "engine/services/HttpRequest.hpp"
#include "engine/services/HttpTransfer.hpp"

#include <memory>

namespace tp::engine {

// Sends HTTP requests; any number run at once. Nothing happens between poll() calls: the
// frame loop calls poll() once a frame, and every result and callback is delivered from it.
// Thread safety: main thread only.
class HttpClient {
 public:
  virtual ~HttpClient() = default;

  // Starts a transfer. Errors (bad address, unreadable file part) arrive as its result.
  [[nodiscard]] virtual std::shared_ptr<HttpTransfer> send(HttpRequest request) = 0;
  // Moves every transfer on, ends the timed-out and aborted ones, runs completion callbacks.
  virtual void poll() = 0;
  // Blocks up to `maxSeconds` of real time until some transfer has network activity; for
  // idle loops and tests that wait for a real server.
  virtual void waitForActivity(double maxSeconds) = 0;
  // Transfers not yet ended.
  [[nodiscard]] virtual std::size_t activeCount() const = 0;
};

}  // namespace tp::engine
