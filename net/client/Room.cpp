/*
 * Sends a joined room's messages and its leave request through ClientSendData, both addressed by
 * the same server lookup.
 */
#include "net/client/Room.hpp"

#include "net/client/Client.hpp"
#include "net/client/NetworkChecker.hpp"
#include "net/shared/LeaveRoom.hpp"

namespace Corvane {
inline namespace game_client {

std::string Room::serverAddress() const {
  // Read again at each send, so a room without its own address follows a change of game server.
  return gameServerAddress.empty() ? NetworkChecker::GameServerServerAddr() : gameServerAddress;
}

void Room::sendData(const std::string& Json, ConnectionProtocols protocol) {
  ClientSendData::sendRoomJson(Json, roomId, protocol, serverAddress());
}

void Room::LeaveRoom() {
  Corvane::LeaveRoom leave;
  leave.roomId = roomId;
  leave.ConnectionId = Client::MyID();
  ClientSendData::sendCorvaneJson(ServerExtensions::ToJson(leave), ConnectionProtocols::TCP, serverAddress());
}

}  // namespace game_client
}  // namespace Corvane
