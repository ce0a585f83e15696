#include "net/server/Matchmaking_main.hpp"

#include "net/server/GameServersManager.hpp"
#include "net/server/LinkRefused.hpp"
#include "net/server/RoomData.hpp"
#include "net/server/RoomInfo.hpp"
#include "net/server/RoomStatus.hpp"
#include "net/server/DestroyRoom.hpp"
#include "net/server/ServerSockets.hpp"
#include "net/server/detail/DateText.hpp"
#include "net/server/detail/MatchmakingState.hpp"
#include "net/shared/FindRoom.hpp"
#include "net/shared/RoomFailed.hpp"
#include "net/shared/RoomSuccess.hpp"
#include "net/shared/ServerExtensions.hpp"
#include "net/shared/ServerPackets.hpp"

#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <stdexcept>

// The master role: the room catalogue, "find_room" answered by placing the player in an
// open room with the same parameters or a new one on the least loaded game server, the
// game servers' confirmations and load reports, and rooms a restarted game server lost.

namespace Corvane {

namespace {

using detail::addRoom;
using detail::addToActivePlayer;
using State = detail::MatchmakingState;
State& state() { return detail::matchmakingState(); }

// A kind 4 message a player sent to this server's own socket (not one from a link).
bool fromPlayerSocket() { return ServerSockets::isHandlingFrame(); }

void sendToGameServer(const RoomInfo& room, const std::string& json) {
  Packet packet(static_cast<std::int32_t>(ServerPackets::corvane));
  packet.Write(json);
  GameServersManager::SendData(ConnectionProtocols::TCP, packet, room.ServerIP + ":" + std::to_string(room.ServerPort));
}

// 12 hexadecimal digits from the system's random source.
std::string randomTag() {
  std::array<unsigned char, 6> bytes{};
  if (RAND_bytes(bytes.data(), static_cast<int>(bytes.size())) != 1) throw std::runtime_error("no random bytes");
  static constexpr char kHex[] = "0123456789abcdef";
  std::string tag;
  for (unsigned char b : bytes) {
    tag += kHex[b >> 4];
    tag += kHex[b & 15];
  }
  return tag;
}

// Tells the player why his "find_room" gets no room.
void answerRoomFailed(const std::string& player, const std::string& reason,
                      const std::map<std::string, std::string>& parameters) {
  RoomFailed failed;
  failed.ConnectionId = player;
  failed.reason = reason;
  failed.parameters = parameters;
  Matchmaking_main::SendDataTo(player, tp::json::toJson(failed));
}

// Whether the player may open one more room now; counts it when he may.
bool mayCreateRoom(const std::string& player) {
  State& s = state();
  const double now = ServerSockets::now();
  auto& times = s.roomsCreatedBy[player];
  while (!times.empty() && times.front() <= now - 60.0) times.pop_front();
  if (static_cast<int>(times.size()) >= s.maxRoomsPerPlayerPerMinute) return false;
  times.push_back(now);
  return true;
}

bool sameParameters(const std::map<std::string, std::string>& room, const std::map<std::string, std::string>& request) {
  return room == request;  // same keys, every value equal as text
}

}  // namespace

void Matchmaking_main::setGameServers(std::vector<GameServerInfo> servers) { state().gameServers = std::move(servers); }

void Matchmaking_main::OnFindRoom(const std::string& rawJson) {
  State& s = state();
  auto request = ServerExtensions::FromJson<FindRoom>(rawJson);
  const std::string player = detail::playerOf(request);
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
    if (!server) {
      NetLog::Error("No game server takes players: the room for " + player + " cannot be placed");
      answerRoomFailed(player, "no game server is available", request.parameters);
      return;
    }
    if (!mayCreateRoom(player)) {
      ServerSockets::noteRefused("a new room for " + player + ": more than " +
                                 std::to_string(s.maxRoomsPerPlayerPerMinute) + " in a minute");
      answerRoomFailed(player,
                       "too many new rooms: at most " + std::to_string(s.maxRoomsPerPlayerPerMinute) + " a minute",
                       request.parameters);
      return;
    }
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

void Matchmaking_main::setMaxRoomsPerPlayerPerMinute(int rooms) { state().maxRoomsPerPlayerPerMinute = rooms; }

std::string Matchmaking_main::GenerateRoomID() {
  State& s = state();
  if (s.roomIdTag.empty()) s.roomIdTag = randomTag();
  std::string date = detail::generalDateText(s.wallClock ? s.wallClock() : std::time(nullptr));
  std::erase_if(date, [](char c) { return c == '/' || c == ':' || c == ' ' || c == '-'; });
  // The number alone keeps the ids of one run apart, the tag those of two runs.
  return std::to_string(s.roomCounter++) + "R" + date + "-" + s.roomIdTag;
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

void Matchmaking_main::onLinkRefused(const std::string& rawJson) {
  if (fromPlayerSocket()) return;
  const auto refused = ServerExtensions::FromJson<LinkRefused>(rawJson);
  auto room = GetRoomInfo(refused.roomId);
  if (!room) return;
  const std::string& player = refused.ConnectionId;
  NetLog::Error("Game server " + room->ServerIP + ":" + std::to_string(room->ServerPort) +
                " refused this master's link: the two servers' linkSecret differ (room " + room->roomId + " for " +
                player + " not placed)");
  std::erase(room->joinedPlayers, player);
  RemoveFromActivePlayers(player, room->roomId);
  if (room->joinedPlayers.empty()) RemoveRoom(room->roomId);
  answerRoomFailed(player, "the game server did not accept this master server", room->parameters);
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

}  // namespace Corvane
