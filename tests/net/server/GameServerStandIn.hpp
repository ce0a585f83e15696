#pragma once
// A loopback listener that plays a game server towards a master server's links: it greets
// each connection, registers it under the id the link presents (the text before "_") and
// keeps what the link sends. No room runs here; a test answers for the game server.
// Thread safety: the test's thread.

#include "tests/net/server/FrameTestClient.hpp"

#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Corvane::test {

class GameServerStandIn {
 public:
  GameServerStandIn();  // listens on 127.0.0.1, on a free port
  ~GameServerStandIn();
  GameServerStandIn(const GameServerStandIn&) = delete;
  GameServerStandIn& operator=(const GameServerStandIn&) = delete;

  [[nodiscard]] int port() const { return port_; }
  // Accepts, greets and registers whatever is ready, without waiting: call it while pumping.
  void serve();
  // The text the last link registered with ("<id>_<link secret>"); empty before one did.
  [[nodiscard]] const std::string& registeredText() const { return registeredText_; }
  // Takes the first layer message any link sent that contains `needle`.
  std::optional<std::string> takeLayerMessage(const std::string& needle);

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
  std::string registeredText_;
};

}  // namespace Corvane::test
