#pragma once
// The stream node of a client slot: the accepted socket, or the WebSocket session in
// WebSocket mode. Sends go out through the channel's bounded queue; once the player is
// seated on a room loop (RoomLoops::seat) they go through that loop, which batches them.
// Thread safety: main thread only.

#include "net/server/ClientInstance.hpp"
#include "net/server/detail/FrameChannel.hpp"

#include <cstdint>
#include <memory>

namespace Corvane::detail {
class SeatRoute;
}

namespace Corvane {

class RoomLoop;

class ClientInstance::TCP {
 public:
  explicit TCP(ClientInstance& owner) : clientInstance(owner) {}
  TCP(const TCP&) = delete;
  TCP& operator=(const TCP&) = delete;

  // Takes the channel, starts reading and greets the client with "welcome".
  void Connect(std::shared_ptr<detail::FrameChannel> channel, bool webSocket);
  // Queues one finished frame; nothing when the socket is gone.
  void SendData(const detail::SharedFrame& frame);
  void Disconnect();

  [[nodiscard]] bool isLive() const { return socket && socket->isOpen(); }

  std::shared_ptr<detail::FrameChannel> socket;
  std::shared_ptr<RoomLoop> sendLoop;        // the room loop that batches the sends; null: this thread
  std::shared_ptr<detail::SeatRoute> route;  // the room frames' direct path to sendLoop
  std::uint64_t tag = 0;                     // names the current channel in its reports
  std::uint64_t bytesSeen = 0;               // bytes of the channel already counted as life
  bool IsTcpSocketConnected = false;
  ClientInstance& clientInstance;
};

}  // namespace Corvane
