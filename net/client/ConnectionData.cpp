#include "net/client/ConnectionData.hpp"

#include "net/client/Client_manager.hpp"
#include "net/client/detail/NetworkCheckerState.hpp"
#include "net/shared/NetLog.hpp"

#include <algorithm>

namespace Corvane {

ConnectionData::~ConnectionData() = default;

void ConnectionData::ConnectAll(const std::vector<ConnectionProtocols>& PROTOCOLS, const std::string& IP, int port,
                                bool isMasterServer, const std::string& CustomID) {
  IPAddr = IP;
  PORT = port;
  isMasterServerConnection = isMasterServer;
  auto& shared = NetworkChecker::state();
  const std::string address = IP + ":" + std::to_string(port);
  if (isMasterServer) {
    shared.MasterServerAddr = address;
    if (!CustomID.empty()) shared.GivenUniqueServerID = CustomID;
  } else {
    shared.GameServerServerAddr = address;
  }
  for (const ConnectionProtocols protocol : PROTOCOLS) {
    if (_connection.count(protocol) != 0) continue;
    auto connection = std::make_shared<Client_manager>(*this, IP, port, protocol, CustomID);
    _connection.emplace(protocol, connection);
    connection->Connect();
  }
  NetLog::Log("Waiting for connection Ended" + IP + " Protocol => ");
}

bool ConnectionData::isConnected(ConnectionProtocols protocol) const {
  const Client_manager* connection = this->connection(protocol);
  return connection != nullptr && connection->isConnected();
}

bool ConnectionData::isRegistered() const {
  return std::any_of(_connection.begin(), _connection.end(),
                     [](const auto& entry) { return entry.second->isRegistered(); });
}

void ConnectionData::DisconnectAll() {
  NetLog::Log("Disconnect GameServer added key 1.1 => " + std::to_string(_connection.size()));
  // Every connection is ended for good, also one that is still connecting or waiting to
  // reconnect: a forgotten address must never come back on its own.
  const auto connections = _connection;
  for (const auto& [protocol, connection] : connections) {
    if (connection->isConnected()) NetLog::Log("Disconnect GameServer added key 1.1 => " + connection->IP_Address());
    connection->DisconnectFromServer();
  }
}

void ConnectionData::Disconnect(ConnectionProtocols protocol) {
  if (auto it = _connection.find(protocol); it != _connection.end()) it->second->DisconnectFromServer();
}

void ConnectionData::SendData(Packet& _packet, ConnectionProtocols protocol) {
  if (auto it = _connection.find(protocol); it != _connection.end()) it->second->SendDataToServer(_packet);
}

void ConnectionData::WelcomeRecievedFor(ConnectionProtocols protocol, Packet& _packet) {
  if (auto it = _connection.find(protocol); it != _connection.end()) it->second->WelcomeRecieved(_packet);
}

void ConnectionData::UdpKeyChanged() {
  Client_manager* udp = connection(ConnectionProtocols::UDP);
  if (udp == nullptr || !udp->allowReconnect()) return;
  // A new key comes with a new registration of the stream: the address a registered
  // datagram connection had bound belonged to the old one, so it says hello again now
  // rather than sending into the void until its silence check drops it.
  udp->Disconnect();
  udp->ConnectToServer();
}

Client_manager* ConnectionData::connection(ConnectionProtocols protocol) const {
  auto it = _connection.find(protocol);
  return it == _connection.end() ? nullptr : it->second.get();
}

}  // namespace Corvane
