#include "net/server/ClientInstanceUDP.hpp"

#include "net/server/ClientInstanceTCP.hpp"
#include "net/server/RoomLoops.hpp"
#include "net/server/ServerSend.hpp"
#include "net/server/ServerSockets.hpp"
#include "net/server/detail/DatagramPeer.hpp"
#include "net/server/detail/DatagramSeats.hpp"
#include "net/server/detail/DatagramSocket.hpp"
#include "net/server/detail/SeatRoute.hpp"
#include "net/shared/NetLog.hpp"

namespace Corvane {

void ClientInstance::UDP::Connect(const std::string& source, const std::string& userId,
                                  std::shared_ptr<detail::DatagramSocket> listener) {
  _UdpListener = std::move(listener);
  const bool moved = !peer || peer->text() != source;
  if (moved) {
    auto next = detail::DatagramPeer::parse(source);
    if (!next) {
      NetLog::Error("A UDP hello from an unreadable address " + source);
      routeRoomFrames();  // the address it had
      return;
    }
    // What is still on its way to the old address goes to the new one.
    if (peer) peer->moveTo(next);
    peer = std::move(next);
    endPoint = source;
  }
  // A new address of the same attachment keeps the tag: what its old route carried was the
  // client's until this hello.
  if (!IsUDPSocketConnected) tag = ServerSockets::nextChannelTag();
  IsUDPSocketConnected = true;
  clientInstance.LastResponseTime = ServerSockets::now();
  ServerSend::WelcomeUDP(clientInstance, "Welcome to the server!");
  ServerSockets::OnSocketADDED(id, userId, ConnectionProtocols::UDP);
  routeRoomFrames();
  if (moved) RoomLoops::renewChannel(userId);
}

void ClientInstance::UDP::routeRoomFrames() {
  const auto& loop = clientInstance.tcp->sendLoop;
  auto seats = ServerSockets::datagramSeats();
  if (!loop || !seats || !IsUDPSocketConnected || clientInstance.disposed) return;
  refreshLife();  // what the route before took still counts
  route = std::make_shared<detail::SeatRoute>(loop, clientInstance.ServerId, id, clientInstance.weak_from_this(), tag);
  takenSeen_ = 0;
  seats->seat(id, endPoint, route);
}

void ClientInstance::UDP::refreshLife() {
  if (!route) return;
  const std::uint64_t taken = route->taken();
  if (taken == takenSeen_) return;
  takenSeen_ = taken;
  clientInstance.LastResponseTime = ServerSockets::now();
}

void ClientInstance::UDP::HandleData(std::span<const std::uint8_t> body) {
  clientInstance.LastResponseTime = ServerSockets::now();
  Packet packet(body);
  try {
    ServerSockets::route(id, packet, /*overDatagram=*/true);
  } catch (const PacketReadError& e) {
    NetLog::Error(std::string("Error reading datagram of client ") + std::to_string(id) + " :: " + e.what());
  }
}

void ClientInstance::UDP::SendData(const detail::SharedFrame& frame) {
  if (!peer || !_UdpListener) return;
  _UdpListener->sendTo(peer, frame);
}

void ClientInstance::UDP::Disconnect() {
  if (route) {
    // What still comes this way is dropped on the loop, as the main thread drops the
    // datagrams of an address that is no longer the slot's.
    route->retire();
    route.reset();
    if (auto seats = ServerSockets::datagramSeats()) seats->unseat(id);
  }
  // Nothing that still waits to leave, from any thread, goes to the address now.
  if (peer) peer->moveTo(nullptr);
  peer.reset();
  tag = 0;
  endPoint.clear();
  IsUDPSocketConnected = false;
  clientInstance.RemoveProtocol(ConnectionProtocols::UDP);
}

}  // namespace Corvane
