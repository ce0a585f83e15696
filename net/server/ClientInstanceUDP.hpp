#pragma once
// The datagram node of a client slot: the client's source address on the server's one
// datagram socket.
// Thread safety: main thread only.

#include "net/server/ClientInstance.hpp"
#include "net/server/detail/FrameChannel.hpp"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace Corvane {

namespace detail {
class DatagramSocket;
}

class ClientInstance::UDP {
 public:
  explicit UDP(ClientInstance& owner) : clientInstance(owner), id(owner.id) {}
  UDP(const UDP&) = delete;
  UDP& operator=(const UDP&) = delete;

  // Attaches the source address of a hello that proved it belongs to this slot's stream
  // owner (its UDP key), greets over UDP and adds UDP to the registration of `userId`.
  void Connect(const std::string& source, const std::string& userId, std::shared_ptr<detail::DatagramSocket> listener);
  // Routes one datagram body (kind and payload) of this client.
  void HandleData(std::span<const std::uint8_t> body);
  void SendData(const detail::SharedFrame& frame);
  void Disconnect();

  std::string endPoint;  // "address:port" the client sends from
  bool IsUDPSocketConnected = false;
  ClientInstance& clientInstance;
  std::shared_ptr<detail::DatagramSocket> _UdpListener;
  const std::int32_t id;
};

}  // namespace Corvane
