/*
 * Runs a master server by tying the socket server, the networking client and the game server links
 * into one start and stop sequence. Start hands the settings to the matchmaking and link code,
 * then starts the server; the links are made from the started event. After that FixedUpdate has to
 * be called repeatedly to drain the sockets.
 */
#include "net/server/CorvaneMasterServer.hpp"

#include "net/client/Client.hpp"
#include "net/client/NetworkChecker.hpp"
#include "net/server/GameServersManager.hpp"
#include "net/server/Matchmaking_main.hpp"
#include "net/server/Server.hpp"
#include "net/shared/NetLog.hpp"
#include "net/shared/SharedVariables.hpp"

namespace Corvane {

CorvaneMasterServer::CorvaneMasterServer(ServerOptions options) : options_(std::move(options)) {
  // A second instance returns without taking the pointer, so isInstance() stays false and its
  // Start and FixedUpdate do nothing.
  if (instance_ != nullptr) {
    NetLog::Error("Multiple CorvaneMasterServer Instances,only one instance is allowed");
    return;
  }
  instance_ = this;
}

CorvaneMasterServer::~CorvaneMasterServer() {
  if (!isInstance()) return;
  Stop();
  instance_ = nullptr;
}

void CorvaneMasterServer::Start() {
  if (!isInstance() || started_) return;
  started_ = true;
  Matchmaking_main::setMasterServer(true);
  Matchmaking_main::setGameServers(gamerServerInstances);
  SharedVariables::setMasterServerWebSocket(useWebSocket);
  GameServersManager::setLinkSecret(options_.linkSecret);
  // A link that (re)registers is handled by the matchmaking (Matchmaking_main::onGameServerLinked).
  startedSubscription_ = Server::onServerStarted.add([this] { onServerStarted(); });
  NetworkChecker::attachFrameLoop(*options_.loop);
  // Comes last, so that the subscription, the link secret and the frame loop are in place when the
  // started event runs onServerStarted.
  Server::Start(MaxConnections, PORT, IdPrefix, options_);
}

void CorvaneMasterServer::onServerStarted() {
  NetLog::Log("Server Started 1");
  Client::Initialize(IdPrefix, "127.0.0.1", PORT);
  for (const GameServerInfo& server : gamerServerInstances) {
    GameServersManager::ConnectMultiple(server.IP, server.Port, {ConnectionProtocols::TCP}, false, "");
  }
  NetLog::Log("Server Started 2");
}

void CorvaneMasterServer::FixedUpdate() {
  if (isInstance()) Server::StartListningOnSocket();
}

void CorvaneMasterServer::UpdateGameServerConnections() {
  std::vector<std::string> addresses;
  for (const GameServerInfo& server : gamerServerInstances)
    addresses.push_back(server.IP + ":" + std::to_string(server.Port));
  GameServersManager::DisConnectOldConnections(addresses);
  Matchmaking_main::setGameServers(gamerServerInstances);
  // The whole list can be passed again, since ConnectMultiple returns early for an address that is
  // already linked.
  for (const GameServerInfo& server : gamerServerInstances) {
    GameServersManager::ConnectMultiple(server.IP, server.Port, {ConnectionProtocols::TCP}, false, "");
  }
}

std::vector<game_server::Room*> CorvaneMasterServer::GetAllActiveRooms() const {
  return Matchmaking_main::GetAllActiveRooms();
}

void CorvaneMasterServer::Stop() {
  if (!started_) return;
  started_ = false;
  Server::onServerStarted.remove(startedSubscription_);
  // The loop runs over a copy of the addresses, so DisconnectConnection can erase from the link
  // map meanwhile.
  for (const std::string& address : GameServersManager::GetCurrentConnectionAddrs())
    GameServersManager::DisconnectConnection(address);
  Client::DisconnectFromServer();
  Server::CloseServer();
}

}  // namespace Corvane
