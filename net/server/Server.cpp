#include "net/server/Server.hpp"

#include "net/server/Matchmaking_main.hpp"
#include "net/server/RoomLoops.hpp"
#include "net/server/ServerSockets.hpp"
#include "net/server/detail/SendBatch.hpp"
#include "net/shared/NetLog.hpp"
#include "net/shared/Packet.hpp"
#include "net/shared/ServerPackets.hpp"
#include "net/shared/ServerResponseHandler.hpp"
#include "net/shared/ThreadManager.hpp"
#include "net/server/ServerSend.hpp"

namespace Corvane {

namespace {
std::size_t& logSubscription() {
  static std::size_t id = 0;  // the facade's NetLog subscription, 0 when none
  return id;
}
}  // namespace

void Server::Start(int _maxPlayers, int _port, const std::string& idPrefix, const ServerOptions& options) {
  if (logSubscription() == 0) {
    logSubscription() = NetLog::subscribe([](NetLog::Level level, const std::string& line) {
      if (level == NetLog::Level::Error) onLogErrorData.invoke(line);
      else onLogData.invoke(line);
    });
  }
  RoomLoops::stop();  // a server started again: the old loops go before the sockets they use
  ServerSockets::Start(_maxPlayers, _port, idPrefix, options);
  RoomLoops::start(options.roomLoops, ServerSockets::mainWaker());
  Matchmaking_main::Initialize();
}

void Server::StartListningOnSocket() {
  // What the pass sends to one client leaves in one write when the pass ends.
  detail::SendBatch::Scope batch;
  ThreadManager::UpdateMain();
}

void Server::CloseServer() {
  Matchmaking_main::Shutdown();
  // The loops end their rooms and let go of the channels while the sockets' context lives.
  RoomLoops::stop();
  ServerSockets::CloseServer();
}

void Server::AddResponseListener(const std::string& type, OnServerResponse func) {
  ServerResponseHandler::instance().AddResponseListener(type, std::move(func));
}

void Server::AddPermanentResponseListener(const std::string& type, OnServerResponse func) {
  ServerResponseHandler::instance().AddPermanentResponseListener(type, std::move(func));
}

void Server::RemoveResponseListener(const std::string& type) { ServerResponseHandler::instance().RemoveListener(type); }

void Server::SendDataTo(const std::string& PlayerID, const std::string& Data, ConnectionProtocols protocol) {
  auto instance = ServerSockets::GetPlayerSocket(PlayerID);
  if (!instance) return;
  Packet packet(static_cast<std::int32_t>(ServerPackets::Json));
  packet.Write(Data);
  ServerSend::Send(instance.get(), packet, protocol);
}

void Server::SendDataToAll(const std::string& Data, ConnectionProtocols protocol) {
  for (const std::string& id : ServerSockets::GetAllplayrIDs()) SendDataTo(id, Data, protocol);
}

void Server::reset() {
  CloseServer();
  if (logSubscription() != 0) NetLog::unsubscribe(logSubscription());
  logSubscription() = 0;
  onServerStarted.clear();
  onSocketAdded.clear();
  onSocketRemove.clear();
  onLogData.clear();
  onLogErrorData.clear();
  Matchmaking_main::reset();
  ServerSockets::reset();
}

}  // namespace Corvane
