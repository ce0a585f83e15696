/*
 * Gives the application one static entry point and passes nearly every call on to NetworkChecker,
 * ClientSendData or ServerResponseHandler. What it keeps itself is the set of events and the id of
 * its log subscription. Initialize hooks up the log before it starts the layers below. Sends go
 * out by server address, while received frames wait in the main-thread queue until StartListning
 * drains it. The connection classes report back through the raise methods, which keep a
 * subscriber's exception from reaching them.
 */
#include "net/client/Client.hpp"

#include "net/client/GameRooms.hpp"
#include "net/client/Lobby_main.hpp"
#include "net/client/NetworkChecker.hpp"
#include "net/shared/CorvaneResponseHandler.hpp"
#include "net/shared/NetLog.hpp"
#include "net/shared/ScreenChangeNotice.hpp"
#include "net/shared/ServerResponseHandler.hpp"
#include "net/shared/ThreadManager.hpp"

#include <spdlog/spdlog.h>

#include <exception>

namespace Corvane {

namespace {

// Initialize takes 0 to mean that nothing is subscribed yet.
std::size_t& logSubscription() {
  static std::size_t id = 0;
  return id;
}

// Without an onLog subscriber a line goes to spdlog, errors as errors and other levels as debug.
// With one, the subscriber gets the text without its level and spdlog gets nothing.
void forwardLog(NetLog::Level level, const std::string& line) {
  if (Client::onLog.empty()) {
    if (level == NetLog::Level::Error) spdlog::error("{}", line);
    else spdlog::debug("{}", line);
    return;
  }
  try {
    Client::onLog.invoke(line);
  } catch (const std::exception& e) {
    // Goes to spdlog directly, because a NetLog line would come back here and run the throwing
    // subscriber again.
    spdlog::error("Error :: {} (in a networking log subscriber)", e.what());
  }
}

}  // namespace

void Client::Initialize(const std::string& idPrefix, const std::string& IP, int PORT) {
  // The check keeps a second Initialize from forwarding each line twice.
  if (logSubscription() == 0) logSubscription() = NetLog::subscribe(&forwardLog);
  NetworkChecker::Initialize(idPrefix, IP, PORT);
  Lobby_main::Initialize();
}

void Client::ConnectToServer(const std::string& IP_Addr, int PORT,
                             const std::vector<ConnectionProtocols>& ProtocolsToUse, bool isMasterServer,
                             const std::string& UniqueClientID) {
  NetworkChecker::ConnectMultiple(IP_Addr, PORT, ProtocolsToUse, isMasterServer, UniqueClientID);
}

bool Client::isMasterConnected() { return NetworkChecker::isMasterConnected(); }
bool Client::isGameServerConnected() { return NetworkChecker::isGameServerConnected(); }

void Client::SetSeatTicket(const std::string& ticket) { NetworkChecker::SetSeatTicket(ticket); }

std::string Client::MyID() {
  return NetworkChecker::ServerID() == "needID" ? std::string("ID Not Assigned") : NetworkChecker::ServerID();
}

// The process-wide id outlives a dropped connection, so the connection check is what gives 0 while
// the master is down.
std::int32_t Client::SocID() { return NetworkChecker::isMasterConnected() ? NetworkChecker::myId() : 0; }

void Client::StartListning() { ThreadManager::UpdateMain(); }

void Client::DisconnectFromServer() { NetworkChecker::DisconnectFromServer(); }

std::string Client::masterAddress() {
  const std::string& connected = NetworkChecker::MasterServerAddr();
  // Before the first connection, host "game" and port 7000 give "game:7000".
  return connected.empty() ? NetworkChecker::ip() + ":" + std::to_string(NetworkChecker::port()) : connected;
}

void Client::SendDataToMaster(const std::string& Json, ConnectionProtocols protocol) {
  ClientSendData::sendJson(Json, protocol, masterAddress());
}

void Client::SendDataToGameServer(const std::string& Json, const std::string&, ConnectionProtocols protocol) {
  ClientSendData::sendJson(Json, protocol, NetworkChecker::GameServerServerAddr());
}

void Client::AddResponseListener(const std::string& type, OnServerResponse func) {
  ServerResponseHandler::instance().AddResponseListener(type, std::move(func));
}

void Client::AddPermanentResponseListener(const std::string& type, OnServerResponse func) {
  ServerResponseHandler::instance().AddPermanentResponseListener(type, std::move(func));
}

void Client::RemoveResponseListener(const std::string& type) { ServerResponseHandler::instance().RemoveListener(type); }

// Callers such as Client_manager::leave still have work to do after raising, so nothing a handler
// throws may pass this point, including values not derived from std::exception.
void Client::raiseGuarded(const std::function<void()>& raise) {
  try {
    raise();
  } catch (const std::exception& e) {
    NetLog::Error(std::string("Error :: ") + e.what());
  } catch (...) {
    NetLog::Error("Error :: unknown error in an event handler");
  }
}

void Client::raiseConnected(bool master, bool isReconnect) {
  // Both branches name an event of the same type, so the choice yields the event itself, not a
  // copy.
  raiseGuarded([&] { (master ? onMasterServerConnected : onGameServerConnected).invoke(isReconnect); });
}

void Client::raiseDisconnected(bool master) {
  raiseGuarded([&] { (master ? onMasterServerDisConnected : onGameServerDisConnected).invoke(); });
}

void Client::raiseNetworkChange() {
  raiseGuarded([] { onNetworkChange.invoke(); });
}

// Subscribers go first, so nothing the later resets log or raise can reach them.
void Client::reset() {
  onMasterServerConnected.clear();
  onGameServerConnected.clear();
  onMasterServerDisConnected.clear();
  onGameServerDisConnected.clear();
  onLog.clear();
  onNetworkChange.clear();
  GameRooms::reset();
  NetworkChecker::reset();
  Lobby_main::reset();
  ServerResponseHandler::reset();
  CorvaneResponseHandler::reset();
  ScreenChangeNotice::reset();
  ThreadManager::reset();
  NetLog::reset();
  // Back to 0 so that the next Initialize subscribes again.
  logSubscription() = 0;
}

}  // namespace Corvane
