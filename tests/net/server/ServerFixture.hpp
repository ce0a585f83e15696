#pragma once
// A socket server on 127.0.0.1 (port 0) driven by a virtual clock, with helpers to pump its
// queue while loopback peers talk to it.

#include "tests/net/server/FrameTestClient.hpp"

#include "net/server/Server.hpp"
#include "net/server/ServerOptions.hpp"
#include "engine/core/FrameLoop.hpp"
#include "engine/core/VirtualClock.hpp"
#include "engine/core/VirtualRunner.hpp"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>

namespace Corvane::test {

class ServerFixture : public ::testing::Test {
 protected:
  // The link secret the server is started with; a master link appends "_" and it to its id.
  static constexpr const char* kLinkSecret = "fixture-link-secret-0123";

  void TearDown() override;

  // Starts the server; `webSocket`/`udp` set the transport switches first.
  void startServer(int maxPlayers = 4, const std::string& idPrefix = "P", bool udp = false,
                   std::size_t maxSendQueueBytes = 1024 * 1024);
  // The same with options the test sets (loop, address and link secret are filled in).
  void startServerWith(int maxPlayers, ServerOptions options);
  // Drains the server's queue until `done` holds or 5 real seconds pass.
  bool pumpUntil(const std::function<bool()>& done);
  // Steps the virtual clock (frames, fixed steps, routines), draining as it goes.
  void advance(double seconds);

  [[nodiscard]] std::unique_ptr<FrameTestClient> connectTcp();
  [[nodiscard]] std::unique_ptr<FrameTestClient> connectUdp();
  // Runs the stream handshake; returns the connection id and sets the slot and the UDP key
  // (empty when assign_ID carries none).
  std::string handshake(FrameTestClient& client, const std::string& userId, std::int32_t* slot = nullptr,
                        std::string* udpKey = nullptr);
  // Waits for one frame of the kind.
  std::optional<ReceivedFrame> waitFor(FrameTestClient& client, std::int32_t kind);
  std::optional<std::string> waitForLayerMessage(FrameTestClient& client, const std::string& needle);

  tp::engine::VirtualClock clock;
  tp::engine::FrameLoop loop{clock};
  tp::engine::VirtualRunner runner{loop, clock};
};

}  // namespace Corvane::test
