/*
 * Keeps one process-wide record of rooms and seated players for both roles and moves it along as
 * messages, socket events and two timers arrive. A seat is held in two places, the room's
 * joinedPlayers and the player's list in ActivePlayers. A lost connection only queues a removal,
 * which a return withdraws and the one-second timer otherwise carries out. The role must be set
 * before Initialize and stay the same until Shutdown, as both choose their listeners by it.
 */
#include "net/server/Matchmaking_main.hpp"

#include "net/client/Client.hpp"
#include "net/server/DestroyRoom.hpp"
#include "net/server/Room.hpp"
#include "net/server/RoomLoop.hpp"
#include "net/server/RoomLoops.hpp"
#include "net/server/RoomStatus.hpp"
#include "net/server/Server.hpp"
#include "net/server/ServerSockets.hpp"
#include "net/server/detail/GuardedCall.hpp"
#include "net/server/detail/MatchmakingState.hpp"
#include "net/shared/CorvaneResponseHandler.hpp"
#include "net/shared/DestroyRoomSucces.hpp"
#include "net/shared/LeaveRoom.hpp"
#include "net/shared/ServerExtensions.hpp"
#include "engine/core/FrameLoop.hpp"
#include "engine/core/Waits.hpp"

#include <algorithm>

// What both roles do: the listeners' set-up, leaving, seats kept for players who stay
// away, room removal and destruction countdowns, and the catalogue's look-ups. The master
// role's handlers are in Matchmaking_main_master.cpp, the game role's in
// Matchmaking_main_game.cpp.

namespace Corvane {

namespace detail {

MatchmakingState& matchmakingState() {
  static MatchmakingState s;
  return s;
}

// A relayed message names its player in ConnectionId; one without it counts as sent by the
// connection being handled. The result can still be empty, and callers drop such a message.
std::string playerOf(const ServerBase& message) {
  return message.ConnectionId.empty() ? ServerSockets::currentSender() : message.ConnectionId;
}

// Rooms keeps the order in which rooms were added and roomsById finds them by id, so both change
// together here and in RemoveRoom. A second room with an id already held is ignored.
void addRoom(const std::shared_ptr<RoomInfo>& room) {
  MatchmakingState& s = matchmakingState();
  if (s.roomsById.count(room->roomId) != 0) return;
  s.Rooms.push_back(room);
  s.roomsById[room->roomId] = room;
}

void addToActivePlayer(const std::string& playerId, const std::shared_ptr<RoomInfo>& room) {
  auto& entry = matchmakingState().ActivePlayers[playerId];  // a new entry awaits the player's first arrival
  if (std::find(entry.rooms.begin(), entry.rooms.end(), room) == entry.rooms.end()) entry.rooms.push_back(room);
}

}  // namespace detail

namespace {

using detail::guarded;
using State = detail::MatchmakingState;
State& state() { return detail::matchmakingState(); }

// Shutdown removes listeners by these two lists, so a type added in Initialize must be added here
// too, or its listener stays registered.
const std::vector<std::string> kMasterTypes = {"find_room",  "player_joined", "destroy_room", "room_status",
                                               "leave_room", "server_info",   "link_refused"};
const std::vector<std::string> kGameTypes = {"join_room", "leave_room", "server_info"};

// Carries out the removals queued by onPlayerRemoved. With a removePlayerTime of 30, a player lost
// at 100 is due at 130 and leaves at the first tick from then on, up to about a second later.
tp::engine::Routine removalTimer() {
  for (;;) {
    co_await tp::engine::realtime(1.0);
    State& s = state();
    const double now = ServerSockets::now();
    // Due entries are copied and taken off the queue before any is handled, so a change to the
    // queue during LeaveRoom cannot upset the loop. One reading of the clock serves both passes,
    // so they pick the same entries.
    std::vector<RemovePlayerData> due;
    for (const RemovePlayerData& removal : s.removePlayerDatas) {
      if (removal.RemoveTime <= now) due.push_back(removal);
    }
    std::erase_if(s.removePlayerDatas, [now](const RemovePlayerData& r) { return r.RemoveTime <= now; });
    for (const RemovePlayerData& removal : due) {
      auto entry = s.ActivePlayers.find(removal.playerId);
      if (entry == s.ActivePlayers.end()) continue;
      NetLog::Log("Player Socket Removed 4 => " + removal.playerId);
      // The room is named by id: the player's list may have changed since the removal was queued.
      auto room = Matchmaking_main::GetRoomInfo(removal.roomId);
      if (room) room->LeaveRoom(removal.playerId, !s.isMasterServer);
    }
  }
}

// Waits in steps of 100 ms, so a timeToDestroy of 5 becomes 5000 and takes 50 steps. Each step
// looks at the room again: once it has enough players the countdown ends, and a later shortage
// starts anew with the full time.
tp::engine::Routine destroyCountdown(std::weak_ptr<RoomInfo> weak) {
  double remaining = 0;
  if (auto room = weak.lock()) remaining = room->timeToDestroy * 1000.0;
  for (;;) {
    auto room = weak.lock();
    // The room was removed, or its id now belongs to another entry. RemoveRoom has already erased
    // the countdown's id, so nothing is left to clear.
    if (!room || Matchmaking_main::GetRoomInfo(room->roomId) != room) co_return;
    if (!room->BelowMinimum()) {
      state().countdowns.erase(room->roomId);
      co_return;
    }
    if (remaining <= 0) {
      state().countdowns.erase(room->roomId);
      room->room.DestroyRoom();
      co_return;
    }
    // Holding the shared_ptr across the wait would keep a removed room alive until the next step.
    room.reset();
    co_await tp::engine::realtime(0.1);
    remaining -= 100;
  }
}

}  // namespace

void Matchmaking_main::Initialize() {
  State& s = state();
  if (s.initialized) Shutdown();
  s.initialized = true;
  auto& table = CorvaneResponseHandler::instance();
  if (s.isMasterServer) {
    table.AddPermanentResponseListener("find_room", &Matchmaking_main::OnFindRoom);
    table.AddPermanentResponseListener("player_joined", &Matchmaking_main::OnPlayerJoinedRoom);
    table.AddPermanentResponseListener("destroy_room", &Matchmaking_main::OnRoomDestroy);
    table.AddPermanentResponseListener("room_status", &Matchmaking_main::onRoomClose);
    table.AddPermanentResponseListener("server_info", &Matchmaking_main::onServerInfoRecieved);
    table.AddPermanentResponseListener("link_refused", &Matchmaking_main::onLinkRefused);
    s.linkSubscription = Client::onGameServerConnected.add([](bool) { Matchmaking_main::onGameServerLinked(); });
  } else {
    table.AddPermanentResponseListener("join_room", &Matchmaking_main::onJoinOrCreateRoom);
    table.AddPermanentResponseListener("server_info", &Matchmaking_main::onSendServerInfo);
  }
  table.AddPermanentResponseListener("leave_room",
                                     static_cast<void (*)(const std::string&)>(&Matchmaking_main::OnLeaveRoom));
  s.addedSubscription = Server::onSocketAdded.add(&Matchmaking_main::onSocketAdded);
  s.removedSubscription = Server::onSocketRemove.add(&Matchmaking_main::onPlayerRemoved);
  s.routines = std::make_unique<tp::engine::RoutineOwner>(ServerSockets::loop().routines());
  s.routines->StartCoroutine(removalTimer());
}

void Matchmaking_main::Shutdown() {
  State& s = state();
  if (!s.initialized) return;
  s.initialized = false;
  // End every room: the game logic hears it, and a game server tells its master.
  const auto rooms = s.Rooms;
  // Goes through a copy, since RemoveRoom erases from s.Rooms. A room placed on a loop has no
  // roomInstance here; its end is posted by RemoveRoom.
  for (const auto& room : rooms) {
    if (room->roomInstance) guarded("Error in OnDestroyRoom", [&] { room->roomInstance->OnDestroyRoom(); });
    RemoveRoom(room->roomId);
  }
  s.routines.reset();
  Server::onSocketAdded.remove(s.addedSubscription);
  Server::onSocketRemove.remove(s.removedSubscription);
  if (s.isMasterServer) Client::onGameServerConnected.remove(s.linkSubscription);
  s.heldForLink.clear();
  auto& table = CorvaneResponseHandler::instance();
  for (const auto& type : s.isMasterServer ? kMasterTypes : kGameTypes) table.RemoveListener(type);
  s.removePlayerDatas.clear();
  s.countdowns.clear();
}

void Matchmaking_main::setMasterServer(bool value) { state().isMasterServer = value; }

bool Matchmaking_main::isMasterServer() { return state().isMasterServer; }

void Matchmaking_main::setRoomController(std::shared_ptr<IRoomController> controller) {
  state().roomController = std::move(controller);
}

void Matchmaking_main::setWallClock(std::function<std::time_t()> clock) { state().wallClock = std::move(clock); }

// The master takes the player off its record and confirms to him; the room stays listed even when
// empty. A game server first passes the leave on to its master, then runs the room's own
// LeaveRoom; a player not seated there is ignored.
void Matchmaking_main::OnLeaveRoom(const std::string& rawJson) {
  State& s = state();
  const auto leave = ServerExtensions::FromJson<LeaveRoom>(rawJson);
  const std::string player = detail::playerOf(leave);
  auto room = GetRoomInfo(leave.roomId);
  if (!room || player.empty()) return;
  if (s.isMasterServer) {
    std::erase(room->joinedPlayers, player);
    DestroyRoomSucces answer;
    answer.ConnectionId = player;
    answer.roomID = room->roomId;
    answer.playerID = player;
    SendDataTo(player, tp::json::toJson(answer));
    RemoveFromActivePlayers(player, room->roomId);
    return;
  }
  if (!room->HasPlayer(player)) return;
  LeaveRoom forward;
  forward.ConnectionId = player;
  forward.roomId = room->roomId;
  ServerSockets::SendDataTo(room->ServerID, tp::json::toJson(forward), ConnectionProtocols::TCP);
  room->LeaveRoom(player, false);
  RemoveFromActivePlayers(player, room->roomId);
}

void Matchmaking_main::OnLeaveRoom(const std::string& RoomID, const std::string& PlayerID) {
  if (!state().isMasterServer) {
    if (auto room = GetRoomInfo(RoomID)) {
      LeaveRoom leave;
      leave.ConnectionId = PlayerID;
      leave.roomId = RoomID;
      ServerSockets::SendDataTo(room->ServerID, tp::json::toJson(leave), ConnectionProtocols::TCP);
    }
  }
  RemoveFromActivePlayers(PlayerID, RoomID);
}

// The first registration after a join only connects the player's channel; a later one counts as a
// rejoin. Either way the removals queued when an old connection went are withdrawn, so the player
// keeps his seats.
void Matchmaking_main::onSocketAdded(const std::string& UserID) {
  State& s = state();
  if (auto it = s.ActivePlayers.find(UserID); it != s.ActivePlayers.end()) {
    const bool rejoin = !it->second.awaitingFirstArrival;
    it->second.awaitingFirstArrival = false;
    // A copy, because OnRejoinRoom may make the player leave a room, which would change the list
    // being walked.
    const auto rooms = it->second.rooms;
    for (const auto& room : rooms) {
      if (room->loop) {
        // The room on its loop gets the new connection's channel, the first loop takes the connection.
        RoomLoops::seat(UserID, room->loop);
        // The task carries the id rather than the RoomInfo, which belongs to the main thread.
        room->loop->post(
            [loop = room->loop.get(), roomId = room->roomId, UserID, rejoin, channel = RoomLoops::channelOf(UserID)] {
              if (rejoin) loop->rejoinRoom(roomId, UserID, channel);
              else loop->setChannel(roomId, UserID, channel);
            });
      } else if (room->roomInstance) {
        room->room.setPlayerChannel(UserID, RoomLoops::channelOf(UserID));
        if (rejoin) guarded("Error in OnRejoinRoom", [&] { room->roomInstance->OnRejoinRoom(UserID); });
      }
    }
  }
  std::erase_if(s.removePlayerDatas, [&](const RemovePlayerData& r) { return r.playerId == UserID; });
  if (s.isMasterServer) RequestGameServerInfo();
}

// Takes no seat away yet: for each of the player's rooms a removal is queued with that room's own
// removePlayerTime, so one lost connection can cost him two rooms at different times.
void Matchmaking_main::onPlayerRemoved(const std::string& UserID) {
  State& s = state();
  if (auto it = s.ActivePlayers.find(UserID); it != s.ActivePlayers.end()) {
    const double now = ServerSockets::now();
    for (std::size_t i = 0; i < it->second.rooms.size(); ++i) {
      const auto& room = it->second.rooms[i];
      if (room->loop) {  // the room lets go of the channel that went
        room->loop->post([loop = room->loop.get(), roomId = room->roomId, UserID] {
          loop->setChannel(roomId, UserID, detail::PlayerChannel{});
        });
      } else {
        room->room.dropPlayerChannel(UserID);
      }
      s.removePlayerDatas.push_back(
          RemovePlayerData{UserID, now + room->removePlayerTime, static_cast<int>(i), room->roomId});
    }
  }
  if (s.isMasterServer) RequestGameServerInfo();
}

// Only the first call for an id does anything. The shared_ptr taken here keeps the room, and a
// roomId that refers into it, valid after the record lets go.
void Matchmaking_main::RemoveRoom(const std::string& roomId) {
  State& s = state();
  auto room = GetRoomInfo(roomId);
  if (!room) return;
  NetLog::Log("Master ID in remove = > " + room->ServerID);
  const auto players = room->joinedPlayers;
  for (const auto& player : players) RemoveFromActivePlayers(player, roomId);
  std::erase(s.Rooms, room);
  s.roomsById.erase(roomId);
  s.countdowns.erase(roomId);
  if (s.isMasterServer) {
    for (const auto& player : players) {
      DestroyRoomSucces answer;
      answer.ConnectionId = player;
      answer.roomID = roomId;
      answer.playerID = player;
      SendDataTo(player, tp::json::toJson(answer));
    }
  } else {
    DestroyRoom destroyed;
    destroyed.roomId = roomId;
    ServerSockets::SendDataTo(room->ServerID, tp::json::toJson(destroyed), ConnectionProtocols::TCP);
  }
  room->room.RemoveAllListener();
  if (room->loop) {
    room->loop->notePlaced(-1);
    // The game logic was moved to this loop when the room was made, so it has to be ended there.
    room->loop->post([loop = room->loop.get(), roomId] { loop->endRoom(roomId); });
  }
}

// A player without rooms has no entry at all, so his next join starts a new one that awaits a
// first arrival again.
void Matchmaking_main::RemoveFromActivePlayers(const std::string& playerId, const std::string& roomID) {
  auto& players = state().ActivePlayers;
  auto it = players.find(playerId);
  if (it == players.end()) return;
  std::erase_if(it->second.rooms, [&](const std::shared_ptr<RoomInfo>& room) { return room->roomId == roomID; });
  if (it->second.rooms.empty()) players.erase(it);
}

void Matchmaking_main::UpdateRoomStatus(bool value, const std::string& roomId) {
  auto room = GetRoomInfo(roomId);
  if (!room) return;
  room->isOpen = value;
  if (!state().isMasterServer) {
    RoomStatus status;
    status.isRoomOpen = value;
    status.roomId = roomId;
    ServerSockets::SendDataTo(room->ServerID, tp::json::toJson(status), ConnectionProtocols::TCP);
  }
}

// Does nothing without a room, before Initialize, after Shutdown, or while this room's countdown
// runs. A timeToDestroy of 0 or less destroys the room at once.
void Matchmaking_main::StartDestroyCountdown(const std::shared_ptr<RoomInfo>& room) {
  State& s = state();
  if (!room || !s.routines || s.countdowns.count(room->roomId) != 0) return;
  if (room->timeToDestroy <= 0) {
    room->room.DestroyRoom();
    return;
  }
  s.countdowns.insert(room->roomId);
  s.routines->StartCoroutine(destroyCountdown(room));
}

// The pointers lead into the entries and own nothing, so they must not be kept past the removal of
// a room.
std::vector<game_server::Room*> Matchmaking_main::GetAllActiveRooms() {
  std::vector<game_server::Room*> rooms;
  for (const auto& room : state().Rooms) rooms.push_back(&room->room);
  return rooms;
}

void Matchmaking_main::SendDataTo(const std::string& playerId, const std::string& data) {
  ServerSockets::SendDataTo(playerId, data, ConnectionProtocols::TCP);
}

std::shared_ptr<RoomInfo> Matchmaking_main::GetRoomInfo(const std::string& roomId) {
  auto& rooms = state().roomsById;
  auto it = rooms.find(roomId);
  return it == rooms.end() ? nullptr : it->second;
}

std::size_t Matchmaking_main::roomCount() { return state().Rooms.size(); }

const ActivePlayerRooms* Matchmaking_main::ActivePlayer(const std::string& playerId) {
  auto& players = state().ActivePlayers;
  auto it = players.find(playerId);
  return it == players.end() ? nullptr : &it->second;
}

const std::vector<RemovePlayerData>& Matchmaking_main::removePlayerDatas() { return state().removePlayerDatas; }

// Shutdown comes first, because it needs the subscription ids and the role that the new state
// would wipe.
void Matchmaking_main::reset() {
  Shutdown();
  state() = State{};
}

}  // namespace Corvane
