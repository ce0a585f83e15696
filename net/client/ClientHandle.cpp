/*
 * Takes received packets apart by kind and passes their JSON to the listener table it belongs to:
 * client-wide, corvane or that of one room. The type field of the JSON picks the listener, which
 * gets the whole text.
 */
#include "net/client/ClientHandle.hpp"

#include "net/client/Lobby_main.hpp"
#include "net/client/NetworkChecker.hpp"
#include "net/client/Room.hpp"
#include "net/shared/CorvaneResponseHandler.hpp"
#include "net/shared/NetLog.hpp"
#include "net/shared/ServerBase.hpp"
#include "net/shared/ServerExtensions.hpp"
#include "net/shared/ServerResponseHandler.hpp"

#include <exception>

namespace Corvane {

namespace {

// Parses only the base record to learn the type. A parse error or a throwing listener is not
// caught here. A message with an empty type is dropped.
void dispatchJson(Packet& packet, ResponseHandler& table) {
  const std::string json = packet.ReadString();
  const auto base = ServerExtensions::FromJson<ServerBase>(json);
  if (NetLog::dataLinesEnabled()) NetLog::Log("Json had type ::" + json + " " + base.type);
  if (!base.type.empty()) table.CheckAndCallResponseMethod(base.type, json);
}

}  // namespace

void ClientHandle::Welcome(const std::string& address, ConnectionProtocols protocol, Packet& packet) {
  NetLog::Log("Welcome received = > " + address);
  NetworkChecker::WelcomeRecieved(address, protocol, packet);
}

void ClientHandle::JsonFileHandle(const std::string&, ConnectionProtocols, Packet& packet) {
  dispatchJson(packet, ServerResponseHandler::instance());
}

void ClientHandle::CorvaneFileHandle(const std::string&, ConnectionProtocols, Packet& packet) {
  dispatchJson(packet, CorvaneResponseHandler::instance());
}

void ClientHandle::JsonFileHandleForRoom(const std::string&, ConnectionProtocols, Packet& packet) {
  try {
    // The room id comes before the JSON, the order sendRoomJson also writes.
    const std::string roomId = packet.ReadString();
    const std::string json = packet.ReadString();
    const auto base = ServerExtensions::FromJson<ServerBase>(json);
    if (base.type.empty()) return;
    // A message for a room that Lobby_main does not find is dropped without a log line.
    if (auto room = Lobby_main::GetRoom(roomId)) room->responseHandler().CheckAndCallResponseMethod(base.type, json);
  } catch (const std::exception& e) {
    NetLog::Error(std::string("Error in room message :: ") + e.what());
  }
}

// Nothing to do: Client_manager::onFrame answers pings itself before it routes other kinds.
void ClientHandle::PINGHandle(const std::string&, ConnectionProtocols, Packet&) {}

}  // namespace Corvane
