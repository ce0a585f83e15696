/*
 * Wraps JSON text in a packet whose kind tells the server how to route it, then passes it through
 * one shared send step. The framing is completed later, in Client_manager::SendDataToServer.
 */
#include "net/client/ClientSendData.hpp"

#include "net/client/ClientSend.hpp"
#include "net/shared/NetLog.hpp"
#include "net/shared/Packet.hpp"

#include <exception>

namespace Corvane {

namespace {

// The log line is written before the attempt, so it also appears for frames that are then dropped.
// An exception is logged and goes no further, so callers never learn of a failed send.
void send(Packet& packet, const std::string& json, ConnectionProtocols protocol, const std::string& ip) {
  if (NetLog::dataLinesEnabled()) NetLog::Log("Json sent :: " + json);
  try {
    if (protocol == ConnectionProtocols::TCP) ClientSend::SendTCPData(packet, ip);
    else if (protocol == ConnectionProtocols::UDP) ClientSend::SendUDPData(packet, ip);
  } catch (const std::exception& e) {
    NetLog::Error(std::string("Error sending data :: ") + e.what());
  }
  // Placed after the catch so the packet is released on failure too.
  packet.Dispose();
}

}  // namespace

void ClientSendData::sendJson(const std::string& rawJson, ConnectionProtocols protocol, const std::string& ip) {
  Packet packet(static_cast<std::int32_t>(ClientPackets::Jsonrecieve));
  packet.Write(rawJson);
  send(packet, rawJson, protocol, ip);
}

void ClientSendData::sendRoomJson(const std::string& rawJson, const std::string& RoomID, ConnectionProtocols protocol,
                                  const std::string& ip) {
  Packet packet(static_cast<std::int32_t>(ClientPackets::room_receive));
  // The room id must go first, since the reader takes the strings in written order.
  packet.Write(RoomID);
  packet.Write(rawJson);
  send(packet, rawJson, protocol, ip);
}

void ClientSendData::sendCorvaneJson(const std::string& rawJson, ConnectionProtocols protocol, const std::string& ip) {
  Packet packet(static_cast<std::int32_t>(ClientPackets::corvane_receive));
  packet.Write(rawJson);
  send(packet, rawJson, protocol, ip);
}

}  // namespace Corvane
