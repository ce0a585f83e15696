#pragma once
// The client's handler per received packet kind (1 welcome, 2 Json, 4 corvane, 5 room,
// 6 ping), called by a connection's routing with the parsing packet, its address and protocol.
// Thread safety: main thread only.

#include "net/shared/ConnectionProtocols.hpp"
#include "net/shared/Packet.hpp"

#include <string>

namespace Corvane {

class ClientHandle {
 public:
  static void Welcome(const std::string& address, ConnectionProtocols protocol, Packet& packet);
  static void JsonFileHandle(const std::string& address, ConnectionProtocols protocol, Packet& packet);
  static void CorvaneFileHandle(const std::string& address, ConnectionProtocols protocol, Packet& packet);
  static void JsonFileHandleForRoom(const std::string& address, ConnectionProtocols protocol, Packet& packet);
  static void PINGHandle(const std::string& address, ConnectionProtocols protocol, Packet& packet);
};

}  // namespace Corvane
