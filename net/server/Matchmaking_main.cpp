#include "net/server/Matchmaking_main.hpp"

#include "net/server/DestroyRoom.hpp"
#include "net/server/GameServersManager.hpp"
#include "net/server/Room.hpp"
#include "net/server/RoomData.hpp"
#include "net/server/RoomInfo.hpp"
#include "net/server/RoomStatus.hpp"
#include "net/server/Server.hpp"
#include "net/server/ServerSockets.hpp"
#include "net/server/detail/DateText.hpp"
#include "net/shared/CorvaneResponseHandler.hpp"
#include "net/shared/DestroyRoomSucces.hpp"
#include "net/shared/FindRoom.hpp"
#include "net/shared/LeaveRoom.hpp"
#include "net/shared/NetLog.hpp"
#include "net/shared/RoomSuccess.hpp"
#include "net/shared/ServerExtensions.hpp"
#include "net/shared/ServerPackets.hpp"
#include "engine/core/FrameLoop.hpp"
#include "engine/core/RoutineOwner.hpp"
#include "engine/core/Waits.hpp"

#include <algorithm>
#include <exception>
#include <set>
#include <unordered_map>

namespace Corvane {

namespace {

struct State {
  std::vector<std::shared_ptr<RoomInfo>> Rooms;  // in the order they were added
  std::unordered_map<std::string, std::shared_ptr<RoomInfo>> roomsById;
  std::unordered_map<std::string, ActivePlayerRooms> ActivePlayers;
  bool isMasterServer = false;
  std::shared_ptr<IRoomController> roomController;
  std::vector<std::string> GeneratedIDsList;
  std::vector<RemovePlayerData> removePlayerDatas;
  std::set<std::string> countdowns;  // rooms whose destruction countdown runs
  std::set<std::pair<std::string, std::string>> restoring;
  std::map<std::string, std::vector<std::string>>
      restoreCandidates;  // address -> rooms when the listing was asked  // (room, player) joins re-sent to a restarted
                          // game server
  std::vector<GameServerInfo> gameServers;
  std::map<std::string, ServerInfo> GameServersInfo;
  std::function<std::time_t()> wallClock;
  std::unique_ptr<tp::engine::RoutineOwner> routines;
  ServerEvent<const std::string&>::Id addedSubscription = 0;
  ServerEvent<const std::string&>::Id removedSubscription = 0;
  bool initialized = false;
};

State& state() {
  static State s;
  return s;
}

const std::vector<std::string> kMasterTypes = {"find_room",   "player_joined", "destroy_room",
                                               "room_status", "leave_room",    "server_info"};
const std::vector<std::string> kGameTypes = {"join_room", "leave_room", "server_info"};

// A kind 4 message a player sent to this server's own socket (not one from a link).
bool fromPlayerSocket() { return ServerSockets::isHandlingFrame(); }

// On a game server: whether the message came from its master's link (a connection that
// presented the link secret); anything else is logged and dropped.
bool fromMasterLink(const char* type) {
  if (ServerSockets::currentSenderIsMasterLink()) return true;
  NetLog::Error(
      std::string("Dropped ") + type + " from " +
      (ServerSockets::currentSender().empty() ? std::string("an unregistered slot") : ServerSockets::currentSender()) +
      ": not a master server link");
  return false;
}

std::string playerOf(const ServerBase& message) {
  return message.ConnectionId.empty() ? ServerSockets::currentSender() : message.ConnectionId;
}

void sendToGameServer(const RoomInfo& room, const std::string& json) {
  Packet packet(static_cast<std::int32_t>(ServerPackets::corvane));
  packet.Write(json);
  GameServersManager::SendData(ConnectionProtocols::TCP, packet, room.ServerIP + ":" + std::to_string(room.ServerPort));
}

template <class F>
void guarded(const char* what, F&& call) {
  try {
    call();
  } catch (const std::exception& e) {
    NetLog::Error(std::string(what) + " :: " + e.what());
  }
}

void addRoom(const std::shared_ptr<RoomInfo>& room) {
  State& s = state();
  if (s.roomsById.count(room->roomId) != 0) return;
  s.Rooms.push_back(room);
  s.roomsById[room->roomId] = room;
}

void addToActivePlayer(const std::string& playerId, const std::shared_ptr<RoomInfo>& room) {
  auto& entry = state().ActivePlayers[playerId];  // a new entry awaits the player's first arrival
  if (std::find(entry.rooms.begin(), entry.rooms.end(), room) == entry.rooms.end()) entry.rooms.push_back(room);
}

bool sameParameters(const std::map<std::string, std::string>& room, const std::map<std::string, std::string>& request) {
  return room == request;  // same keys, every value equal as text
}

tp::engine::Routine removalTimer() {
  for (;;) {
    co_await tp::engine::realtime(1.0);
    State& s = state();
    const double now = ServerSockets::now();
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

tp::engine::Routine destroyCountdown(std::weak_ptr<RoomInfo> weak) {
  double remaining = 0;
  if (auto room = weak.lock()) remaining = room->timeToDestroy * 1000.0;
  for (;;) {
    auto room = weak.lock();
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
  for (const auto& room : rooms) {
    if (room->roomInstance) guarded("Error in OnDestroyRoom", [&] { room->roomInstance->OnDestroyRoom(); });
    RemoveRoom(room->roomId);
  }
  s.routines.reset();
  Server::onSocketAdded.remove(s.addedSubscription);
  Server::onSocketRemove.remove(s.removedSubscription);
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
void Matchmaking_main::setGameServers(std::vector<GameServerInfo> servers) { state().gameServers = std::move(servers); }

void Matchmaking_main::OnFindRoom(const std::string& rawJson) {
  State& s = state();
  auto request = ServerExtensions::FromJson<FindRoom>(rawJson);
  const std::string player = playerOf(request);
  if (player.empty()) return;
  request.ConnectionId = player;

  std::shared_ptr<RoomInfo> chosen;
  for (const auto& room : s.Rooms) {
    if (room->isOpen && room->maxPlayers > 0 && static_cast<int>(room->joinedPlayers.size()) < room->maxPlayers &&
        !room->HasPlayer(player) && sameParameters(room->parameters, request.parameters)) {
      chosen = room;
      break;
    }
  }
  if (!chosen) {
    const auto server = GetBestServerInfo();
    if (!server) throw std::runtime_error("no game server is configured: room for " + player + " cannot be placed");
    RoomInfoFields fields;
    fields.roomId = GenerateRoomID();
    fields.maxPlayers = request.maxPlayers;
    fields.minPlayers = request.minPlayers;
    fields.timeToDestroy = request.timeToDestroy;
    fields.removePlayerTime = request.removePlayerTime;
    fields.parameters = request.parameters;
    fields.ServerIP = server->IP;
    fields.ServerPort = server->Port;
    fields.ServerID = GameServersManager::GetServerID(server->IP + ":" + std::to_string(server->Port));
    chosen = std::make_shared<RoomInfo>(std::move(fields));
    addRoom(chosen);
  }
  chosen->JoiningPlayerID = player;
  chosen->joinedPlayers.push_back(player);
  addToActivePlayer(player, chosen);

  RoomData data;
  data.roomInfo = chosen->ToJson();
  data.playerData = tp::json::toJson(request);
  sendToGameServer(*chosen, tp::json::toJson(data));
}

void Matchmaking_main::OnPlayerJoinedRoom(const std::string& rawJson) {
  if (fromPlayerSocket()) return;  // only a game server link may confirm a join
  const auto data = ServerExtensions::FromJson<RoomData>(rawJson);
  const auto record = ServerExtensions::FromJson<RoomInfoRecord>(data.roomInfo);
  const auto request = ServerExtensions::FromJson<FindRoom>(data.playerData);
  // A restored seat: the player has his room already.
  if (state().restoring.erase({record.roomId, request.ConnectionId}) != 0) return;
  RoomSuccess success;
  success.ConnectionId = request.ConnectionId;
  success.room = record.room;
  success.IP = record.ServerIP;
  success.Port = record.ServerPort;
  SendDataTo(request.ConnectionId, tp::json::toJson(success));
  if (!GetRoomInfo(record.roomId)) addRoom(std::make_shared<RoomInfo>(static_cast<const RoomInfoFields&>(record)));
}

void Matchmaking_main::OnRoomDestroy(const std::string& rawJson) {
  if (fromPlayerSocket()) return;
  RemoveRoom(ServerExtensions::FromJson<DestroyRoom>(rawJson).roomId);
}

void Matchmaking_main::onRoomClose(const std::string& rawJson) {
  if (fromPlayerSocket()) return;
  const auto status = ServerExtensions::FromJson<RoomStatus>(rawJson);
  if (auto room = GetRoomInfo(status.roomId)) room->isOpen = status.isRoomOpen;
}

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

void Matchmaking_main::OnLeaveRoom(const std::string& rawJson) {
  State& s = state();
  const auto leave = ServerExtensions::FromJson<LeaveRoom>(rawJson);
  const std::string player = playerOf(leave);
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

void Matchmaking_main::onSocketAdded(const std::string& UserID) {
  State& s = state();
  if (auto it = s.ActivePlayers.find(UserID); it != s.ActivePlayers.end()) {
    if (it->second.awaitingFirstArrival) {
      it->second.awaitingFirstArrival = false;
    } else {
      const auto rooms = it->second.rooms;
      for (const auto& room : rooms) {
        if (room->roomInstance) guarded("Error in OnRejoinRoom", [&] { room->roomInstance->OnRejoinRoom(UserID); });
      }
    }
  }
  std::erase_if(s.removePlayerDatas, [&](const RemovePlayerData& r) { return r.playerId == UserID; });
  if (s.isMasterServer) RequestGameServerInfo();
}

void Matchmaking_main::onPlayerRemoved(const std::string& UserID) {
  State& s = state();
  if (auto it = s.ActivePlayers.find(UserID); it != s.ActivePlayers.end()) {
    const double now = ServerSockets::now();
    for (std::size_t i = 0; i < it->second.rooms.size(); ++i) {
      const auto& room = it->second.rooms[i];
      s.removePlayerDatas.push_back(
          RemovePlayerData{UserID, now + room->removePlayerTime, static_cast<int>(i), room->roomId});
    }
  }
  if (s.isMasterServer) RequestGameServerInfo();
}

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
}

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

std::string Matchmaking_main::GenerateRoomID() {
  State& s = state();
  auto candidate = [&](int counter) {
    std::string date = detail::generalDateText(s.wallClock ? s.wallClock() : std::time(nullptr));
    std::erase_if(date, [](char c) { return c == '/' || c == ':' || c == ' ' || c == '-'; });
    return std::to_string(counter) + "R" + date;
  };
  int counter = 101;
  std::string id = candidate(counter);
  while (std::find(s.GeneratedIDsList.begin(), s.GeneratedIDsList.end(), id) != s.GeneratedIDsList.end()) {
    id = candidate(++counter);
  }
  s.GeneratedIDsList.push_back(id);
  if (s.GeneratedIDsList.size() > 200)
    s.GeneratedIDsList.erase(s.GeneratedIDsList.begin(), s.GeneratedIDsList.begin() + 100);
  return id;
}

std::vector<Room*> Matchmaking_main::GetAllActiveRooms() {
  std::vector<Room*> rooms;
  for (const auto& room : state().Rooms) rooms.push_back(&room->room);
  return rooms;
}

void Matchmaking_main::SendDataTo(const std::string& playerId, const std::string& data) {
  ServerSockets::SendDataTo(playerId, data, ConnectionProtocols::TCP);
}

void Matchmaking_main::RequestGameServerInfo(bool listRooms) {
  State& s = state();
  for (const GameServerInfo& server : s.gameServers) {
    const std::string address = server.IP + ":" + std::to_string(server.Port);
    ServerInfo info;
    info.listRooms = listRooms;
    info.ServerIP = server.IP;
    info.ServerPort = server.Port;
    info.ServerID = GameServersManager::GetServerID(address);
    if (info.ServerID.empty()) continue;  // not registered there yet: it could not answer
    if (listRooms) {
      // Rooms placed before this request reach the game server before it: only those can be judged.
      auto& candidates = s.restoreCandidates[address];
      candidates.clear();
      for (const auto& room : s.Rooms) {
        if (room->ServerIP == server.IP && room->ServerPort == server.Port) candidates.push_back(room->roomId);
      }
    }
    Packet packet(static_cast<std::int32_t>(ServerPackets::corvane));
    packet.Write(tp::json::toJson(info));
    GameServersManager::SendData(ConnectionProtocols::TCP, packet, address);
  }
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

void Matchmaking_main::onServerInfoRecieved(const std::string& rawJson) {
  if (fromPlayerSocket()) return;
  State& s = state();
  const auto info = ServerExtensions::FromJson<ServerInfo>(rawJson);
  const std::string address = info.ServerIP + ":" + std::to_string(info.ServerPort);
  s.GameServersInfo[address] = info;
  if (!info.listRooms) return;
  auto candidates = s.restoreCandidates.find(address);
  if (candidates == s.restoreCandidates.end()) return;
  const std::vector<std::string> judged = std::move(candidates->second);
  s.restoreCandidates.erase(candidates);
  // Rooms of this game server it no longer holds (it was restarted): seat their players again.
  for (const std::string& roomId : judged) {
    auto room = GetRoomInfo(roomId);
    if (!room) continue;
    if (std::find(info.roomIds.begin(), info.roomIds.end(), room->roomId) != info.roomIds.end()) continue;
    NetLog::Log("Restoring room " + room->roomId + " on " + info.ServerIP + ":" + std::to_string(info.ServerPort));
    room->ServerID = info.ServerID;
    for (const std::string& player : room->joinedPlayers) {
      FindRoom request;
      request.ConnectionId = player;
      request.maxPlayers = room->maxPlayers;
      request.minPlayers = room->minPlayers;
      request.timeToDestroy = room->timeToDestroy;
      request.removePlayerTime = room->removePlayerTime;
      request.parameters = room->parameters;
      RoomData data;
      data.roomInfo = room->ToJson();
      data.playerData = tp::json::toJson(request);
      s.restoring.insert({room->roomId, player});
      sendToGameServer(*room, tp::json::toJson(data));
    }
  }
}

std::optional<GameServerInfo> Matchmaking_main::GetBestServerInfo() {
  State& s = state();
  if (s.gameServers.empty()) return std::nullopt;
  for (const GameServerInfo& server : s.gameServers) {
    auto it = s.GameServersInfo.find(server.IP + ":" + std::to_string(server.Port));
    if (it != s.GameServersInfo.end() && it->second.ConnectionCount < it->second.MaxConnectionCount - 10) return server;
  }
  // No report says there is room: the first one this master is registered on, else the first.
  for (const GameServerInfo& server : s.gameServers) {
    if (!GameServersManager::GetServerID(server.IP + ":" + std::to_string(server.Port)).empty()) return server;
  }
  return s.gameServers.front();
}

const std::vector<GameServerInfo>& Matchmaking_main::GetAllGameServerData() { return state().gameServers; }

std::optional<GameServerInfo> Matchmaking_main::GetGameServerData() {
  if (state().gameServers.empty()) return std::nullopt;
  return state().gameServers.front();
}

const std::map<std::string, ServerInfo>& Matchmaking_main::GameServersInfo() { return state().GameServersInfo; }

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

void Matchmaking_main::reset() {
  Shutdown();
  state() = State{};
}

}  // namespace Corvane
