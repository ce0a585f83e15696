#include "net/server/Matchmaking_main.hpp"

#include "net/server/Room.hpp"
#include "net/server/RoomData.hpp"
#include "net/server/RoomInfo.hpp"
#include "net/server/ServerSockets.hpp"
#include "net/server/detail/MatchmakingState.hpp"
#include "net/shared/FindRoom.hpp"
#include "net/shared/ServerExtensions.hpp"

// The game role: the live rooms with their game logic, created and joined on the master's
// "join_room", and the load report the master asks for with "server_info". Both are taken
// only from the master's link.

namespace Corvane {

namespace {

using detail::addRoom;
using detail::addToActivePlayer;
using detail::guarded;
using State = detail::MatchmakingState;
State& state() { return detail::matchmakingState(); }

// Whether the message came from this game server's master link (a connection that
// presented the link secret); anything else is logged and dropped.
bool fromMasterLink(const char* type) {
  if (ServerSockets::currentSenderIsMasterLink()) return true;
  NetLog::Error(
      std::string("Dropped ") + type + " from " +
      (ServerSockets::currentSender().empty() ? std::string("an unregistered slot") : ServerSockets::currentSender()) +
      ": not a master server link");
  return false;
}

}  // namespace

void Matchmaking_main::onJoinOrCreateRoom(const std::string& rawJson) {
  if (!fromMasterLink("join_room")) return;
  State& s = state();
  auto data = ServerExtensions::FromJson<RoomData>(rawJson);
  const auto record = ServerExtensions::FromJson<RoomInfoRecord>(data.roomInfo);
  const auto request = ServerExtensions::FromJson<FindRoom>(data.playerData);
  const std::string player = request.ConnectionId;
  if (player.empty() || record.roomId.empty()) return;

  auto room = GetRoomInfo(record.roomId);
  if (!room) {
    RoomInfoFields fields;
    fields.roomId = record.roomId;
    fields.maxPlayers = request.maxPlayers;
    fields.minPlayers = request.minPlayers;
    fields.timeToDestroy = request.timeToDestroy;
    fields.removePlayerTime = request.removePlayerTime;
    fields.parameters = request.parameters;
    fields.ServerIP = record.ServerIP;
    fields.ServerPort = record.ServerPort;
    fields.ServerID = record.ServerID;
    room = std::make_shared<RoomInfo>(std::move(fields));
    guarded("Error in GetRoom", [&] {
      if (s.roomController) room->roomInstance = s.roomController->GetRoom(room->parameters);
    });
    if (!room->roomInstance) NetLog::Log("Join Room 1 => Room Instance is NULL");
    addRoom(room);
    if (room->roomInstance) {
      guarded("Error in OnRoomCreated", [&] { room->roomInstance->OnRoomCreated(room->room); });
      guarded("Error in GetSyncObjects", [&] {
        for (const auto& sync : room->roomInstance->GetSyncObjects()) {
          if (sync) sync->SetServerRoom(room->room);
        }
      });
    }
  }
  const bool newEntry = s.ActivePlayers.count(player) == 0;
  addToActivePlayer(player, room);
  // A player already connected here has arrived: his next registration is a return.
  if (newEntry && ServerSockets::GetPlayerSocket(player)) s.ActivePlayers[player].awaitingFirstArrival = false;
  if (!room->HasPlayer(player)) room->joinedPlayers.push_back(player);
  if (room->roomInstance) guarded("Error in OnRoomJoined", [&] { room->roomInstance->OnRoomJoined(player); });

  data.type = "player_joined";
  ServerSockets::SendDataTo(room->ServerID, tp::json::toJson(data), ConnectionProtocols::TCP);
}

void Matchmaking_main::onSendServerInfo(const std::string& rawJson) {
  if (!fromMasterLink("server_info")) return;
  auto info = ServerExtensions::FromJson<ServerInfo>(rawJson);
  info.ConnectionCount = static_cast<int>(ServerSockets::registeredCount());
  info.MaxConnectionCount = ServerSockets::MaxPlayers();
  info.ActiveRoomCnt = static_cast<int>(state().Rooms.size());
  info.roomIds.clear();
  if (info.listRooms) {
    for (const auto& room : state().Rooms) info.roomIds.push_back(room->roomId);
  }
  ServerSockets::SendDataTo(info.ServerID, tp::json::toJson(info), ConnectionProtocols::TCP);
}

}  // namespace Corvane
