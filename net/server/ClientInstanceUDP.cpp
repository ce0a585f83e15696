#include "net/server/ClientInstanceUDP.hpp"

#include "net/server/ServerSend.hpp"
#include "net/server/ServerSockets.hpp"
#include "net/server/detail/DatagramSocket.hpp"
#include "net/shared/NetLog.hpp"

namespace Corvane {

void ClientInstance::UDP::Connect(const std::string& source, const std::string& userId,
                                  std::shared_ptr<detail::DatagramSocket> listener) {
  _UdpListener = std::move(listener);
  endPoint = source;
  IsUDPSocketConnected = true;
  clientInstance.LastResponseTime = ServerSockets::now();
  ServerSend::WelcomeUDP(clientInstance, "Welcome to the server!");
  ServerSockets::OnSocketADDED(id, userId, ConnectionProtocols::UDP);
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
  endPoint.clear();
  IsUDPSocketConnected = false;
  clientInstance.RemoveProtocol(ConnectionProtocols::UDP);
}

}  // namespace Corvane
