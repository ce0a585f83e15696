/*
 * Builds and takes apart the length-prefixed frames around a Packet's bytes. Parsing copies
 * nothing: the spans handed back point into the caller's datagram, which has to outlive them. The
 * client parser runs the server parser first, then splits the client id off its body.
 */
#include "net/shared/FrameLayout.hpp"

namespace Corvane {

namespace {

std::int32_t readInt32(const std::uint8_t* p) {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(p[0]) | (static_cast<std::uint32_t>(p[1]) << 8) |
                                   (static_cast<std::uint32_t>(p[2]) << 16) | (static_cast<std::uint32_t>(p[3]) << 24));
}

}  // namespace

void FrameLayout::finishClientDatagram(Packet& packet, std::int32_t clientId) {
  // The id goes in before the length so that the length counts it: a bare 4-byte kind gives length
  // 8 and 12 bytes in total.
  packet.InsertInt(clientId);
  packet.WriteLength();
}

Packet FrameLayout::udpHello(std::string_view userId) {
  Packet packet(0);
  packet.Write(userId);
  packet.WriteLength();
  return packet;
}

std::optional<std::span<const std::uint8_t>> FrameLayout::serverDatagramBody(std::span<const std::uint8_t> datagram,
                                                                             std::size_t maxFrameLength) {
  if (datagram.size() < 4) return std::nullopt;
  const std::int32_t length = readInt32(datagram.data());
  // The sign is tested first, since a negative length would cast to a huge size.
  if (length < 0 || static_cast<std::size_t>(length) > maxFrameLength ||
      static_cast<std::size_t>(length) > datagram.size() - 4)
    return std::nullopt;
  return datagram.subspan(4, static_cast<std::size_t>(length));
}

std::optional<FrameLayout::ClientDatagram> FrameLayout::clientDatagram(std::span<const std::uint8_t> datagram,
                                                                       std::size_t maxFrameLength) {
  auto body = serverDatagramBody(datagram, maxFrameLength);
  if (!body || body->size() < 4) return std::nullopt;
  return ClientDatagram{readInt32(body->data()), body->subspan(4)};
}

}  // namespace Corvane
