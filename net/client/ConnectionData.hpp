#pragma once
// The connections (one Client_manager per protocol) from this process to one server address.
// Thread safety: main thread only.

#include "net/shared/ConnectionProtocols.hpp"
#include "net/shared/Packet.hpp"

#include <map>
#include <memory>
#include <string>
#include <vector>

namespace Corvane {

class Client_manager;

class ConnectionData {
 public:
  ConnectionData() = default;
  ~ConnectionData();
  ConnectionData(const ConnectionData&) = delete;
  ConnectionData& operator=(const ConnectionData&) = delete;

  void ConnectAll(const std::vector<ConnectionProtocols>& PROTOCOLS, const std::string& IP, int port,
                  bool isMasterServer, const std::string& CustomID);
  [[nodiscard]] bool isConnected(ConnectionProtocols protocol) const;
  // Whether any of its connections has registered.
  [[nodiscard]] bool isRegistered() const;
  // Ends every connection of this address for good (connected or still trying).
  void DisconnectAll();
  void Disconnect(ConnectionProtocols protocol);
  void SendData(Packet& _packet, ConnectionProtocols protocol);
  void WelcomeRecievedFor(ConnectionProtocols protocol, Packet& _packet);
  // The stream connection learned a new UDP key (it registered anew): the UDP connection
  // sends its hello again with it, dropping a registration that belonged to the old key.
  void UdpKeyChanged();
  [[nodiscard]] Client_manager* connection(ConnectionProtocols protocol) const;
  [[nodiscard]] std::size_t connectionCount() const { return _connection.size(); }

  std::string ServerID = "needID";  // this client's connection id on that server
  // A master server's link presents this after "_" in its handshake text; empty for a
  // player. Never logged.
  std::string LinkSecret;
  // The key the server handed this client's stream connection in its assign_ID; the UDP
  // hello returns it after "_" to prove the address belongs to that connection. Never logged.
  std::string UdpKey;
  std::string IPAddr;
  int PORT = 0;
  bool isMasterServerConnection = false;

 private:
  std::map<ConnectionProtocols, std::shared_ptr<Client_manager>> _connection;
};

}  // namespace Corvane
