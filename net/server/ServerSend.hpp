#pragma once
// The senders of the socket server: frames a packet once and hands the bytes to the
// client's stream node (WebSocket session in WebSocket mode) or its datagram end point.
// Thread safety: main thread only.

#include "net/server/detail/FrameChannel.hpp"
#include "net/shared/ConnectionProtocols.hpp"
#include "net/shared/Packet.hpp"

#include <cstdint>
#include <string>

namespace Corvane {

class ClientInstance;

class ServerSend {
 public:
  // Finishes the packet with its length and returns the bytes to share between receivers;
  // the packet's buffer becomes the frame (no copy), so the packet is empty afterwards.
  [[nodiscard]] static detail::SharedFrame Frame(Packet& _packet);

  // Sends over the protocol; nothing when the instance is missing.
  static void Send(ClientInstance* socketData, Packet& _packet, ConnectionProtocols protocol);
  static void Send(ClientInstance* socketData, const detail::SharedFrame& frame, ConnectionProtocols protocol);

  static void WelcomeTcp(ClientInstance& _toClient, const std::string& _msg);
  static void WelcomeWebTcp(ClientInstance& _toClient, const std::string& _msg, std::int32_t MyID);
  static void WelcomeUDP(ClientInstance& _toClient, const std::string& _msg);

  // By slot number, over slots 1..MaxPlayers.
  static void SendTCPData(std::int32_t _toClient, Packet& _packet);
  static void SendUDPData(std::int32_t _toClient, Packet& _packet);
  static void SendTCPDataToAll(Packet& _packet, std::int32_t _exceptClient = 0);
  static void SendUDPDataToAll(Packet& _packet, std::int32_t _exceptClient = 0);
};

}  // namespace Corvane
