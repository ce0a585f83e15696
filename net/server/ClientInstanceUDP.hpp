#pragma once
// The datagram node of a client slot: the client's source address on the server's one
// datagram socket. Once the slot's stream is seated on a room loop, the client's room
// datagrams from that address go there straight from the receive side (its route, see
// detail::DatagramSeats); the rest still reach HandleData on the main thread. The address
// is also a peer (detail::DatagramPeer) that the rooms on loops send to from there: a
// hello that moves it moves the peer on, so what they still send goes to the new address.
// Thread safety: main thread only.

#include "net/server/ClientInstance.hpp"
#include "net/server/detail/FrameChannel.hpp"

#include <cstdint>
#include <memory>
#include <span>
#include <string>

namespace Corvane {

namespace detail {
class DatagramPeer;
class DatagramSocket;
class SeatRoute;
}  // namespace detail

class ClientInstance::UDP {
 public:
  explicit UDP(ClientInstance& owner) : clientInstance(owner), id(owner.id) {}
  UDP(const UDP&) = delete;
  UDP& operator=(const UDP&) = delete;

  // Attaches the source address of a hello that proved it belongs to this slot's stream
  // owner (its UDP key), greets over UDP and adds UDP to the registration of `userId`. A
  // new address replaces the one before, and the player's rooms on loops are given it.
  void Connect(const std::string& source, const std::string& userId, std::shared_ptr<detail::DatagramSocket> listener);
  // Seats the address on the loop of the slot's stream, if the stream is seated on one: the
  // room datagrams from it go there from now on. A fresh route each time, whose switch
  // marker keeps the order behind what went through the main thread before.
  void routeRoomFrames();
  // Counts the room datagrams that went straight to the loop as life.
  void refreshLife();
  // Routes one datagram body (kind and payload) of this client.
  void HandleData(std::span<const std::uint8_t> body);
  void SendData(const detail::SharedFrame& frame);
  void Disconnect();

  std::string endPoint;                        // "address:port" the client sends from
  std::shared_ptr<detail::DatagramPeer> peer;  // the same, where his datagrams go; null: none
  bool IsUDPSocketConnected = false;
  ClientInstance& clientInstance;
  std::shared_ptr<detail::DatagramSocket> _UdpListener;
  const std::int32_t id;
  std::uint64_t tag = 0;                     // names this attachment in frames a loop hands back; 0: none
  std::shared_ptr<detail::SeatRoute> route;  // the room datagrams' direct path, while seated

 private:
  std::uint64_t takenSeen_ = 0;  // route's frames already counted as life
};

}  // namespace Corvane
