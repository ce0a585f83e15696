/*
 * Keeps a map from "IP:port" to the client connection that links the master to that game server.
 * ConnectMultiple creates a link through NetworkChecker and records it, and sends and lookups then
 * go through the map. The generated ids, the link secret and the clock share the same process-wide
 * state.
 */
#include "net/server/GameServersManager.hpp"

#include "net/client/ConnectionData.hpp"
#include "net/client/NetworkChecker.hpp"
#include "net/server/detail/DateText.hpp"
#include "net/shared/NetLog.hpp"

#include <algorithm>

namespace Corvane {

namespace {

struct Links {
  std::map<std::string, ConnectionData*> ServerConnections;  // owned by the client's server table
  std::vector<std::string> ServerIDs;
  std::function<std::time_t()> wallClock;
  std::string linkSecret;
};

Links& links() {
  static Links l;
  return l;
}

}  // namespace

void GameServersManager::ConnectMultiple(const std::string& _IP, int _port,
                                         const std::vector<ConnectionProtocols>& protocols, bool isMasterServer,
                                         const std::string&) {
  const std::string address = _IP + ":" + std::to_string(_port);
  NetLog::Log("Connect Called  for Address => " + address);
  // Checked before an id is generated, so repeated calls for a linked address use up no ids.
  if (links().ServerConnections.count(address) != 0) return;
  const std::string id = GetUniqueID();
  NetLog::Log("Connect Called for Address 1 => " + address + " For ServerID => " + id);
  NetworkChecker::ConnectMultiple(_IP, _port, protocols, isMasterServer, id);
  // Without a connection nothing is recorded, so a later call for the address tries again under a
  // new id.
  if (ConnectionData* data = NetworkChecker::connection(address)) {
    // The handshake that presents it runs on a later drain, when the game server's welcome arrives.
    data->LinkSecret = links().linkSecret;
    links().ServerConnections[address] = data;
  }
}

// Suffixes accumulate: if "GS-X" is taken the next try is "GS-X100", then "GS-X100102". Ids stay
// listed after a disconnect, so none is handed out twice before reset().
std::string GameServersManager::GetUniqueID() {
  auto& l = links();
  const std::time_t now = l.wallClock ? l.wallClock() : std::time(nullptr);
  std::string id = "GS-" + detail::generalDateText(now);
  int suffix = 100;
  while (std::find(l.ServerIDs.begin(), l.ServerIDs.end(), id) != l.ServerIDs.end()) {
    id += std::to_string(suffix);
    suffix += 2;
  }
  l.ServerIDs.push_back(id);
  return id;
}

void GameServersManager::SendData(ConnectionProtocols protocol, Packet& _packet, const std::string& _ip) {
  if (_ip.empty()) {
    NetLog::Error("Send IP Null");
    return;
  }
  auto it = links().ServerConnections.find(_ip);
  if (it == links().ServerConnections.end()) return;
  it->second->SendData(_packet, protocol);
}

std::string GameServersManager::GetServerID(const std::string& IP_PORT) {
  auto it = links().ServerConnections.find(IP_PORT);
  if (it == links().ServerConnections.end()) return {};
  const std::string& id = it->second->ServerID;
  return id == "needID" ? std::string() : id;
}

void GameServersManager::DisconnectConnection(const std::string& ConnectionKey) {
  auto it = links().ServerConnections.find(ConnectionKey);
  if (it == links().ServerConnections.end()) return;
  // Erased first, so the map never holds a pointer to a connection already removed. ConnectionKey
  // is still read afterwards and must not refer to the map's own key.
  links().ServerConnections.erase(it);
  NetworkChecker::RemoveConnection(ConnectionKey);  // so the address can be linked again later
  NetLog::Log("Disconnected game server link => " + ConnectionKey);
}

void GameServersManager::DisConnectOldConnections(const std::vector<std::string>& UpdatedAddrs) {
  for (const std::string& address : GetCurrentConnectionAddrs()) {
    if (std::find(UpdatedAddrs.begin(), UpdatedAddrs.end(), address) == UpdatedAddrs.end())
      DisconnectConnection(address);
  }
}

std::vector<std::string> GameServersManager::GetCurrentConnectionAddrs() {
  std::vector<std::string> addresses;
  for (const auto& [address, data] : links().ServerConnections) addresses.push_back(address);
  return addresses;
}

const std::vector<std::string>& GameServersManager::ServerIDs() { return links().ServerIDs; }

// Links copy the secret when they are made, so a change reaches only later ones.
void GameServersManager::setLinkSecret(std::string secret) { links().linkSecret = std::move(secret); }

// An empty function brings back the system clock.
void GameServersManager::setWallClock(std::function<std::time_t()> clock) { links().wallClock = std::move(clock); }

void GameServersManager::reset() { links() = Links{}; }

}  // namespace Corvane
