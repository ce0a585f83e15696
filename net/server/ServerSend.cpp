/*
 * Turns packets into finished frames and hands them to a client's stream or datagram side. Every
 * path ends in the Send overload that takes a frame, which drops it for a null or disposed client.
 * Welcomes and by-slot sends frame for one receiver, while broadcasts share one frame among the
 * slots. Framing empties the packet, so each send needs a newly filled one.
 */
#include "net/server/ServerSend.hpp"

#include "net/server/ClientInstance.hpp"
#include "net/server/ClientInstanceTCP.hpp"
#include "net/server/ClientInstanceUDP.hpp"
#include "net/server/ServerSockets.hpp"
#include "net/shared/ServerPackets.hpp"

namespace Corvane {

// The length has to go in before TakeBytes moves the buffer out; the bytes are const because
// receivers share them.
detail::SharedFrame ServerSend::Frame(Packet& _packet) {
  _packet.WriteLength();
  return std::make_shared<const std::vector<std::uint8_t>>(_packet.TakeBytes());
}

// The null check precedes framing, so a packet for a missing client keeps its bytes; one for a
// disposed client is still emptied.
void ServerSend::Send(ClientInstance* socketData, Packet& _packet, ConnectionProtocols protocol) {
  if (socketData == nullptr) return;
  Send(socketData, Frame(_packet), protocol);
}

void ServerSend::Send(ClientInstance* socketData, const detail::SharedFrame& frame, ConnectionProtocols protocol) {
  if (socketData == nullptr || socketData->disposed) return;
  socketData->sendDuePing();  // a ping that fell due leaves first, in this frame's write
  if (protocol == ConnectionProtocols::UDP) socketData->udp->SendData(frame);
  else socketData->tcp->SendData(frame);  // the stream, or the WebSocket session in WebSocket mode
}

void ServerSend::WelcomeTcp(ClientInstance& _toClient, const std::string& _msg) {
  Packet packet(static_cast<std::int32_t>(ServerPackets::welcome));
  packet.Write(_msg);
  packet.Write(_toClient.id);
  Send(&_toClient, packet, ConnectionProtocols::TCP);
}

void ServerSend::WelcomeWebTcp(ClientInstance& _toClient, const std::string& _msg, std::int32_t MyID) {
  Packet packet(static_cast<std::int32_t>(ServerPackets::welcome));
  packet.Write(_msg);
  packet.Write(MyID);
  Send(&_toClient, packet, ConnectionProtocols::TCP);
}

void ServerSend::WelcomeUDP(ClientInstance& _toClient, const std::string& _msg) {
  Packet packet(static_cast<std::int32_t>(ServerPackets::welcome));
  packet.Write(_msg);
  packet.Write(_toClient.id);
  Send(&_toClient, packet, ConnectionProtocols::UDP);
}

void ServerSend::SendTCPData(std::int32_t _toClient, Packet& _packet) {
  // The temporary shared pointer lives until Send returns, which keeps the raw pointer valid
  // throughout the call.
  Send(ServerSockets::client(_toClient).get(), _packet, ConnectionProtocols::TCP);
}

void ServerSend::SendUDPData(std::int32_t _toClient, Packet& _packet) {
  Send(ServerSockets::client(_toClient).get(), _packet, ConnectionProtocols::UDP);
}

namespace {
// Slots start at 1, so an except of 0 skips nobody; with MaxPlayers 3 and except 2, slots 1 and 3
// are tried.
void sendToAll(Packet& packet, std::int32_t except, ConnectionProtocols protocol) {
  const auto frame = ServerSend::Frame(packet);
  for (std::int32_t slot = 1; slot <= ServerSockets::MaxPlayers(); ++slot) {
    if (slot == except) continue;
    if (auto instance = ServerSockets::client(slot)) ServerSend::Send(instance.get(), frame, protocol);
  }
}
}  // namespace

void ServerSend::SendTCPDataToAll(Packet& _packet, std::int32_t _exceptClient) {
  sendToAll(_packet, _exceptClient, ConnectionProtocols::TCP);
}

void ServerSend::SendUDPDataToAll(Packet& _packet, std::int32_t _exceptClient) {
  sendToAll(_packet, _exceptClient, ConnectionProtocols::UDP);
}

}  // namespace Corvane
