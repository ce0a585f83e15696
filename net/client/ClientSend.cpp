/*
 * Passes packets to NetworkChecker by protocol and address, with UDP held back until the master
 * stream's welcome has set the process-wide id.
 */
#include "net/client/ClientSend.hpp"

#include "net/client/NetworkChecker.hpp"
#include "net/shared/NetLog.hpp"

namespace Corvane {

void ClientSend::SendTCPData(Packet& packet, const std::string& ip) {
  NetworkChecker::SendData(ConnectionProtocols::TCP, packet, ip);
}

void ClientSend::SendUDPData(Packet& packet, const std::string& ip) {
  NetLog::Log("UDP Data Send 0");
  if (NetworkChecker::myId() == 0) return;
  NetLog::Log("UDP Data Send 1");
  NetworkChecker::SendData(ConnectionProtocols::UDP, packet, ip);
}

}  // namespace Corvane
