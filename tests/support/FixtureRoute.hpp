#pragma once

#include <cstddef>
#include <mutex>
#include <optional>
#include <string>
#include <utility>
#include <vector>

namespace tp::test {

// The scripted answer of one method and path of an HttpFixtureServer. Calls chain:
//   server.on("POST", "/api/Client/Login/VerifyOtp").reply(200, body).delay(0.2);
// Scripting again replaces the earlier answer for later requests.
// Thread safety: any thread; the server's thread reads it under the server's lock.
class FixtureRoute {
 public:
  explicit FixtureRoute(std::mutex& lock) : lock_(lock) {}
  FixtureRoute(const FixtureRoute&) = delete;
  FixtureRoute& operator=(const FixtureRoute&) = delete;

  // Status and body of the answer (default 200 with an empty body); clears never().
  FixtureRoute& reply(int status, std::string body = {});
  // An extra answer header; "Content-Type" defaults to "application/json".
  FixtureRoute& header(std::string name, std::string value);
  // Waits this many seconds of real time before answering.
  FixtureRoute& delay(double seconds);
  // Reads the request and never answers (the connection stays open until the client leaves).
  FixtureRoute& never();
  // Sends the head and the first `bytes` of the body, then holds the rest until release().
  FixtureRoute& holdAfter(std::size_t bytes);
  // Lets held answers finish (and later ones pass without holding).
  void release();

  // Requests this route has received.
  [[nodiscard]] int hits() const;

  // What a server thread answers with, taken under the lock.
  struct Script {
    int status = 200;
    std::string body;
    std::vector<std::pair<std::string, std::string>> headers;
    double delaySeconds = 0;
    bool never = false;
    std::optional<std::size_t> holdAfter;
  };
  // Counts a hit and returns the current script. The caller holds the server's lock.
  Script takeLocked();
  // Whether held answers may go on. The caller holds the server's lock.
  [[nodiscard]] bool releasedLocked() const { return released_; }

 private:
  std::mutex& lock_;  // the server's lock; guards every field below
  Script script_;
  bool released_ = false;
  int hits_ = 0;
};

}  // namespace tp::test
