#pragma once
// One client slot of the socket server: the client's stream (or WebSocket session) and
// datagram nodes, its registration, its protocols and ping loop, its liveness.
// Thread safety: main thread only; its channel reports through ThreadManager.

#include "net/server/detail/ChannelOwner.hpp"
#include "net/server/detail/FrameChannel.hpp"
#include "net/server/detail/RidingPing.hpp"
#include "net/shared/ConnectionProtocols.hpp"
#include "engine/core/RoutineHandle.hpp"

#include <cstdint>
#include <limits>
#include <memory>
#include <string>
#include <vector>

namespace tp::engine {
class Routine;
}

namespace Corvane {

class ClientInstance final : public detail::ChannelOwner, public std::enable_shared_from_this<ClientInstance> {
 public:
  class TCP;
  class UDP;

  static constexpr std::int32_t dataBufferSize = 8192;
  static constexpr double kSilenceLimit = 120.0;  // seconds without a byte before a slot is dead

  explicit ClientInstance(std::int32_t clientId);
  ~ClientInstance() override;
  ClientInstance(const ClientInstance&) = delete;
  ClientInstance& operator=(const ClientInstance&) = delete;

  std::string IP;
  std::string ServerId;   // the connection id it is registered under (empty until then)
  const std::int32_t id;  // slot number
  std::unique_ptr<TCP> tcp;
  std::unique_ptr<UDP> udp;
  std::string WebTcpSessionID;
  double LastResponseTime = 0;  // engine clock seconds
  std::vector<ConnectionProtocols> ConnectedProtocols;
  bool isPingCalled = false;
  bool isMasterLink = false;     // presented the link secret in its stream handshake
  bool presentedSecret = false;  // its handshake text had a part after "_": neither the secret nor a valid seat ticket
  // Handed to the slot's stream owner in its assign_ID; a UDP hello must return it to bind
  // an address to this slot. Empty for a link (links never use UDP). Never logged.
  std::string udpKey;
  bool disposed = false;

  // A ping that fell due rides with the next frame to this client: ServerSend calls this
  // before each frame, so the ping leaves first, in that frame's write. Nothing when none is due.
  void sendDuePing();
  // The stream ping a room loop that batches this client's sends lets ride in its writes.
  [[nodiscard]] const std::shared_ptr<detail::RidingPing>& ridingPing();

  // Adds a registered protocol; the first one starts the ping loop.
  void AddProtocol(ConnectionProtocols protocol);
  void RemoveProtocol(ConnectionProtocols protocol);
  [[nodiscard]] bool HasProtocol(ConnectionProtocols protocol) const;

  // Ends the instance: registration removed, nodes closed, slot free for reuse.
  void Disconnect();
  // Drops the instance when its sockets are gone or it has been silent for 2 minutes;
  // with `probe`, also sends a live stream the layer "PING" and checks the datagram socket.
  void GhostCheck(bool probe = true);
  // Whether the last bytes came within 2 minutes.
  [[nodiscard]] bool isSocketActive();
  // Counts bytes the stream received and room datagrams that went straight to a loop since
  // the last look as life.
  void refreshLife();

  // ChannelOwner (main thread, from ThreadManager); a frame tagged with the datagram node's
  // tag is a room datagram a loop handed back.
  void onFrame(std::uint64_t tag, std::vector<std::uint8_t>& body) override;
  void onChannelClosed(std::uint64_t tag, const std::string& reason) override;

 private:
  // How long a due ping waits for another frame to ride with before it leaves alone.
  static constexpr double kPingRideSeconds = 0.25;
  static constexpr double kPingIntervalSeconds = 0.5;
  static constexpr double kFirstPingSeconds = 1.0;

  static tp::engine::Routine pingLoop(std::weak_ptr<ClientInstance> weak);
  [[nodiscard]] const detail::SharedFrame& pingFrame();
  // At the due time of a client whose stream a room loop batches: the loop may take the ping.
  void armRidingPing();
  void sendPing();

  tp::engine::RoutineHandle pings_;
  double pingDueAt_ = std::numeric_limits<double>::infinity();  // engine clock seconds; none owed: infinity
  detail::SharedFrame pingFrame_;                               // the client's ping, built once
  std::shared_ptr<detail::RidingPing> ridingPing_;              // made when a room loop first asks
  bool ridingPingArmed_ = false;                                // the due stream ping is armed for the loop to take
};

}  // namespace Corvane
