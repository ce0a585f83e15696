#pragma once

#include "tests/support/FixtureRoute.hpp"
#include "tests/support/RecordedRequest.hpp"

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

namespace tp::test {

// A real HTTP/1.1 server on 127.0.0.1 (ephemeral port) that a test scripts per method and
// path, and that records every request it receives:
//   HttpFixtureServer server;
//   server.on("POST", "/api/Client/Login/VerifyOtp").reply(200, R"({"status":true})");
//   ... client sends to server.url("/api/Client/Login/VerifyOtp") ...
//   EXPECT_EQ(server.requests().at(0).header("userId"), "u-1");
// Paths match exactly, without the query. An unscripted path answers 404.
// Thread safety: every member may be called from any thread; answers run on the server's own
// thread.
class HttpFixtureServer {
 public:
  HttpFixtureServer();
  ~HttpFixtureServer();
  HttpFixtureServer(const HttpFixtureServer&) = delete;
  HttpFixtureServer& operator=(const HttpFixtureServer&) = delete;

  [[nodiscard]] std::uint16_t port() const;
  // "http://127.0.0.1:<port>" followed by `pathAndQuery`.
  [[nodiscard]] std::string url(std::string_view pathAndQuery = "") const;

  // The script of one method and path (made on first use, kept for the server's life).
  FixtureRoute& on(std::string_view method, std::string_view path);

  // Every request received so far, in arrival order (a copy).
  [[nodiscard]] std::vector<RecordedRequest> requests() const;
  // The requests received for one method and path, in arrival order.
  [[nodiscard]] std::vector<RecordedRequest> requestsTo(std::string_view method, std::string_view path) const;
  // The last request received; throws std::out_of_range when there is none.
  [[nodiscard]] RecordedRequest lastRequest() const;
  void clearRequests();

 private:
  class Impl;
  std::unique_ptr<Impl> impl_;
};

}  // namespace tp::test
