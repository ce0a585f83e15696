/*
 * Turns the master's join_room into a seat: the first one for a room id makes the room and its
 * game logic, on the main thread or on a room loop, and later ones only add players. A join that
 * seats a player is answered with player_joined, one from a link that is not accepted with
 * link_refused. Rooms and player lists are the state shared with Matchmaking_main.cpp, whose
 * socket events and timers take over once the player is seated.
 */
#include "net/server/Matchmaking_main.hpp"

#include "net/server/ClientInstance.hpp"
#include "net/server/LinkRefused.hpp"
#include "net/server/Room.hpp"
#include "net/server/RoomData.hpp"
#include "net/server/RoomInfo.hpp"
#include "net/server/RoomLoop.hpp"
#include "net/server/RoomLoops.hpp"
#include "net/server/ServerSockets.hpp"
#include "net/server/detail/GuardedCall.hpp"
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
  const std::string& sender = ServerSockets::currentSender();
  const auto instance = ServerSockets::GetPlayerSocket(sender);
  const bool triedSecret = instance && instance->presentedSecret;
  NetLog::Error(std::string("Dropped ") + type + " from " +
                (sender.empty() ? std::string("an unregistered slot") : sender) +
                (triedSecret ? ": the link secret it presented is not this server's linkSecret (the master server's "
                               "and this game server's secrets differ)"
                             : ": not a master server link"));
  return false;
}

// Tells the sender of a refused "join_room" which player and room were not placed.
void answerLinkRefused(const std::string& rawJson) {
  // This connection was not taken as the master's link, so the answer goes back to the sender's
  // own id; a slot without one cannot be addressed.
  const std::string& sender = ServerSockets::currentSender();
  if (sender.empty()) return;
  const auto data = ServerExtensions::FromJson<RoomData>(rawJson);
  LinkRefused refused;
  // playerData and roomInfo are JSON texts inside the JSON message, so each needs its own parse.
  refused.ConnectionId = ServerExtensions::FromJson<FindRoom>(data.playerData).ConnectionId;
  refused.roomId = ServerExtensions::FromJson<RoomInfoRecord>(data.roomInfo).roomId;
  ServerSockets::SendDataTo(sender, tp::json::toJson(refused), ConnectionProtocols::TCP);
}

}  // namespace

void Matchmaking_main::onJoinOrCreateRoom(const std::string& rawJson) {
  if (!fromMasterLink("join_room")) return answerLinkRefused(rawJson);
  State& s = state();
  auto data = ServerExtensions::FromJson<RoomData>(rawJson);
  const auto record = ServerExtensions::FromJson<RoomInfoRecord>(data.roomInfo);
  const auto request = ServerExtensions::FromJson<FindRoom>(data.playerData);
  const std::string player = request.ConnectionId;
  if (player.empty() || record.roomId.empty()) return;

  auto room = GetRoomInfo(record.roomId);
  if (!room) {
    // The limits and parameters come from the request of the player who opens the room, the id and
    // server address from the master's record. A later join with other limits changes nothing.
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
    // A missing controller, or one that returns none, leaves the room without logic; it is still
    // recorded and the join confirmed.
    guarded("Error in GetRoom", [&] {
      if (s.roomController) room->roomInstance = s.roomController->GetRoom(room->parameters);
    });
    if (!room->roomInstance) NetLog::Log("Join Room 1 => Room Instance is NULL");
    if (room->roomInstance) room->loop = RoomLoops::place(s.roomController.get());
    addRoom(room);
    if (room->loop) {
      // The logic goes to its loop with a copy of the room's values; this entry stays matchmaking's.
      room->loop->post(
          [loop = room->loop.get(), fields = static_cast<const RoomInfoFields&>(*room),
           logic = std::move(room->roomInstance)]() mutable { loop->createRoom(std::move(fields), std::move(logic)); });
      // With this null, Shutdown does not call logic that now belongs to the loop.
      room->roomInstance = nullptr;
    } else if (room->roomInstance) {
      // The logic hears of its creation before its sync objects get the room, and both come before
      // the first OnRoomJoined.
      guarded("Error in OnRoomCreated", [&] { room->roomInstance->OnRoomCreated(room->room); });
      guarded("Error in GetSyncObjects", [&] {
        for (const auto& sync : room->roomInstance->GetSyncObjects()) {
          if (sync) sync->SetServerRoom(room->room);
        }
      });
    }
  }
  // Must be read before addToActivePlayer, which makes the entry. A player not yet connected keeps
  // awaitingFirstArrival, so his first registration only sets his channel.
  const bool newEntry = s.ActivePlayers.count(player) == 0;
  addToActivePlayer(player, room);
  // A player already connected here has arrived: his next registration is a return.
  if (newEntry && ServerSockets::GetPlayerSocket(player)) s.ActivePlayers[player].awaitingFirstArrival = false;
  if (!room->HasPlayer(player)) room->joinedPlayers.push_back(player);
  if (room->loop) {
    RoomLoops::seat(player, room->loop);
    room->loop->post([loop = room->loop.get(), roomId = room->roomId, player, channel = RoomLoops::channelOf(player)] {
      loop->joinRoom(roomId, player, channel);
    });
  } else if (room->roomInstance) {
    room->room.setPlayerChannel(player, RoomLoops::channelOf(player));
    guarded("Error in OnRoomJoined", [&] { room->roomInstance->OnRoomJoined(player); });
  }

  // The message goes back with only its type changed, so the master finds the room id and the
  // player where it put them.
  data.type = "player_joined";
  ServerSockets::SendDataTo(room->ServerID, tp::json::toJson(data), ConnectionProtocols::TCP);
}

void Matchmaking_main::onSendServerInfo(const std::string& rawJson) {
  if (!fromMasterLink("server_info")) return;
  auto info = ServerExtensions::FromJson<ServerInfo>(rawJson);
  // The master prefers a server with more than 10 places left: with a maximum of 100, 89
  // connections still pass and 90 do not.
  info.ConnectionCount = static_cast<int>(ServerSockets::registeredCount());
  info.MaxConnectionCount = ServerSockets::MaxPlayers();
  info.ActiveRoomCnt = static_cast<int>(state().Rooms.size());
  // When a list is requested, rooms the master expects here but does not find in it count as lost,
  // and it sends their players again.
  info.roomIds.clear();
  if (info.listRooms) {
    for (const auto& room : state().Rooms) info.roomIds.push_back(room->roomId);
  }
  ServerSockets::SendDataTo(info.ServerID, tp::json::toJson(info), ConnectionProtocols::TCP);
}

}  // namespace Corvane
