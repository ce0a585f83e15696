#include "net/server/ClientInstanceUDP.hpp"

#include "net/server/ClientInstanceTCP.hpp"
#include "net/server/ServerSend.hpp"
#include "net/server/ServerSockets.hpp"
#include "net/server/detail/DatagramSeats.hpp"
#include "net/server/detail/DatagramSocket.hpp"
#include "net/server/detail/SeatRoute.hpp"
#include "net/shared/NetLog.hpp"

namespace Corvane {

void ClientInstance::UDP::Connect(const std::string& source, const std::string& userId,
                                  std::shared_ptr<detail::DatagramSocket> listener) {
  _UdpListener = std::move(listener);
  endPoint = source;
  // A new address of the same attachment keeps the tag: what its old route carried was the
  // client's until this hello.
  if (!IsUDPSocketConnected) tag = ServerSockets::nextChannelTag();
  IsUDPSocketConnected = true;
  clientInstance.LastResponseTime = ServerSockets::now();
  ServerSend::WelcomeUDP(clientInstance, "Welcome to the server!");
  ServerSockets::OnSocketADDED(id, userId, ConnectionProtocols::UDP);
  routeRoomFrames();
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
  if (endPoint.empty() || !_UdpListener) return;
  _UdpListener->sendTo(endPoint, frame);
}

void ClientInstance::UDP::Disconnect() {
  if (route) {
    // What still comes this way is dropped on the loop, as the main thread drops the
    // datagrams of an address that is no longer the slot's.
    route->retire();
    route.reset();
    if (auto seats = ServerSockets::datagramSeats()) seats->unseat(id);
  }
  tag = 0;
  endPoint.clear();
  IsUDPSocketConnected = false;
  clientInstance.RemoveProtocol(ConnectionProtocols::UDP);
}

}  // namespace Corvane
