#pragma once
// A loopback listener that plays the stream handshake of a master or game server: it greets
// each connection, registers it under the id it presents (the text before "_"), keeps the
// texts it registered with and what it sends. No room or matchmaking runs here; a test
// answers for the server.
// Thread safety: the test's thread.

#include "tests/net/server/FrameTestClient.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Corvane::test {

class StandInServer {
 public:
  // Takes a free port on 127.0.0.1 and listens on it, or, without `listening`, only holds
  // it (connections are refused) until listen().
  explicit StandInServer(bool listening = true);
  ~StandInServer();
  StandInServer(const StandInServer&) = delete;
  StandInServer& operator=(const StandInServer&) = delete;

  [[nodiscard]] int port() const { return port_; }
  void listen();
  // Accepts, greets and registers whatever is ready, without waiting: call it while pumping.
  void serve();
  // The texts connections registered with ("<id>", "<id>_<ticket or link secret>"), in order.
  [[nodiscard]] const std::vector<std::string>& registrations() const { return registrations_; }
  // Takes the first layer message any connection sent that contains `needle`.
  std::optional<std::string> takeLayerMessage(const std::string& needle);
  // Closes every connection, as a restarting server would.
  void dropConnections() { links_.clear(); }

 private:
  struct Link {
    std::unique_ptr<FrameTestClient> stream;
    std::int32_t slot = 0;
    bool registered = false;
  };

  int fd_ = -1;
  int port_ = 0;
  std::int32_t nextSlot_ = 1;
  std::vector<Link> links_;
  std::vector<std::string> registrations_;
};

}  // namespace Corvane::test
