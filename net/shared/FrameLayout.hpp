#pragma once
// The frame layouts of the transports. Every frame is an int32 length counting the bytes
// after itself, then the body. Stream and WebSocket frames, and datagrams from a server,
// carry kind and payload as the body; datagrams from a client carry their client id before
// the kind; the UDP hello carries client id 0 and the user id text, no kind.
// Thread safety: pure functions.

#include "net/shared/Packet.hpp"

#include <cstddef>
#include <cstdint>
#include <optional>
#include <span>
#include <string_view>

namespace Corvane {

class FrameLayout {
 public:
  // A client datagram split into its client id and the rest (kind and payload, or the
  // hello's user id string when the client id is 0).
  struct ClientDatagram {
    std::int32_t clientId = 0;
    std::span<const std::uint8_t> body;
  };

  // Finishes a built packet as a TCP, WebSocket or server datagram frame.
  static void finishStreamFrame(Packet& packet) { packet.WriteLength(); }
  // Finishes a built packet as a client datagram: client id in front, then the length.
  static void finishClientDatagram(Packet& packet, std::int32_t clientId);
  // The hello a client sends first on a new UDP connection.
  [[nodiscard]] static Packet udpHello(std::string_view userId);

  // The frame body of a datagram from a server, or nothing when the datagram is shorter
  // than its length field, its length is negative or above `maxFrameLength`.
  [[nodiscard]] static std::optional<std::span<const std::uint8_t>> serverDatagramBody(
      std::span<const std::uint8_t> datagram, std::size_t maxFrameLength);
  // A datagram from a client, or nothing when it is malformed as above or holds no client id.
  [[nodiscard]] static std::optional<ClientDatagram> clientDatagram(std::span<const std::uint8_t> datagram,
                                                                    std::size_t maxFrameLength);
};

}  // namespace Corvane
