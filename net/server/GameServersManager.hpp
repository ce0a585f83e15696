#pragma once
// A master server's links to its game servers (process-wide, static): one client
// connection per game server, registered there under an id generated here. The links live
// in the networking client's server table, so that their handshake and frames run through
// the ordinary client machinery and reconnect on their own.
// Thread safety: main thread only.

#include "net/shared/ConnectionProtocols.hpp"
#include "net/shared/Packet.hpp"

#include <ctime>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace Corvane {

class ConnectionData;

class GameServersManager {
 public:
  static void ConnectMultiple(const std::string& _IP, int _port, const std::vector<ConnectionProtocols>& protocols,
                              bool isMasterServer, const std::string& ID);
  // "GS-" and the local date and time; a taken id gets 100, then 102, 104, ... appended.
  [[nodiscard]] static std::string GetUniqueID();
  static void SendData(ConnectionProtocols protocol, Packet& _packet, const std::string& _ip);
  // The master's connection id on that game server; empty when unknown or not yet registered.
  [[nodiscard]] static std::string GetServerID(const std::string& IP_PORT);
  static void DisconnectConnection(const std::string& ConnectionKey);
  static void DisConnectOldConnections(const std::vector<std::string>& UpdatedAddrs);
  [[nodiscard]] static std::vector<std::string> GetCurrentConnectionAddrs();
  [[nodiscard]] static const std::vector<std::string>& ServerIDs();

  // The secret every new link presents in its handshake (ServerOptions::linkSecret).
  static void setLinkSecret(std::string secret);

  // Wall-clock source of the generated ids (tests fix it).
  static void setWallClock(std::function<std::time_t()> clock);
  static void reset();
};

}  // namespace Corvane
