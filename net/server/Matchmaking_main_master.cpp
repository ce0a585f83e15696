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
#include "engine/core/Routine.hpp"
#include "engine/core/Waits.hpp"

#include <openssl/rand.h>

#include <algorithm>
#include <array>
#include <sstream>
#include <utility>
#include <stdexcept>

// The master role: the room catalogue, "find_room" answered by placing the player in an
// open room with the same parameters or a new one on the least loaded game server (held
// while no game server link is registered, for linkWaitSeconds at most), the game
// servers' confirmations and load reports, and rooms a restarted game server lost.

namespace Corvane {

namespace {

using detail::addRoom;
using detail::addToActivePlayer;
using State = detail::MatchmakingState;
State& state() { return detail::matchmakingState(); }

// A kind 4 message a player sent to this server's own socket (not one from a link).
bool fromPlayerSocket() { return ServerSockets::isHandlingFrame(); }

std::string addressOf(const std::string& ip, int port) { return ip + ":" + std::to_string(port); }

// Whether this master's link to that game server is registered there: only then does a
// "join_room" sent over it reach a room.
bool linkRegistered(const std::string& ip, int port) {
  return !GameServersManager::GetServerID(addressOf(ip, port)).empty();
}

void sendToGameServer(const RoomInfo& room, const std::string& json) {
  Packet packet(static_cast<std::int32_t>(ServerPackets::corvane));
  packet.Write(json);
  GameServersManager::SendData(ConnectionProtocols::TCP, packet, addressOf(room.ServerIP, room.ServerPort));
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

// Logs the refusal ("<what>: more than N<over>") and tells the player he asked for more rooms
// than a minute allows.
void refuseTooManyRooms(const std::string& player, const std::string& what, const char* over,
                        const std::map<std::string, std::string>& parameters) {
  const std::string limit = std::to_string(state().maxRoomsPerPlayerPerMinute);
  ServerSockets::noteRefused(what + ": more than " + limit + over);
  answerRoomFailed(player, "too many new rooms: at most " + limit + " a minute", parameters);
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

std::string secondsText(double seconds) {
  std::ostringstream text;
  text << seconds;
  return text.str();
}

// Seats the player in an open room with the same parameters on a linked game server, or in
// a new room on the best one, and asks that game server to take him. A game server link
// must be registered.
void placePlayer(FindRoom request) {
  State& s = state();
  const std::string player = request.ConnectionId;
  std::shared_ptr<RoomInfo> chosen;
  for (const auto& room : s.Rooms) {
    if (room->isOpen && room->maxPlayers > 0 && static_cast<int>(room->joinedPlayers.size()) < room->maxPlayers &&
        !room->HasPlayer(player) && sameParameters(room->parameters, request.parameters) &&
        linkRegistered(room->ServerIP, room->ServerPort)) {
      chosen = room;
      break;
    }
  }
  if (!chosen) {
    const auto server = Matchmaking_main::GetBestServerInfo();
    if (!server) {
      NetLog::Error("No game server takes players: the room for " + player + " cannot be placed");
      answerRoomFailed(player, "no game server is available", request.parameters);
      return;
    }
    if (!mayCreateRoom(player)) {
      refuseTooManyRooms(player, "a new room for " + player, " in a minute", request.parameters);
      return;
    }
    RoomInfoFields fields;
    fields.roomId = Matchmaking_main::GenerateRoomID();
    fields.maxPlayers = request.maxPlayers;
    fields.minPlayers = request.minPlayers;
    fields.timeToDestroy = request.timeToDestroy;
    fields.removePlayerTime = request.removePlayerTime;
    fields.parameters = request.parameters;
    fields.ServerIP = server->IP;
    fields.ServerPort = server->Port;
    fields.ServerID = GameServersManager::GetServerID(addressOf(server->IP, server->Port));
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

// Ends the wait of a held "find_room" that no link registration has placed in time.
tp::engine::Routine giveUpOnHeld(std::uint64_t number) {
  co_await tp::engine::realtime(state().linkWaitSeconds);
  auto& held = state().heldForLink;
  auto entry = std::find_if(held.begin(), held.end(), [number](const auto& h) { return h.number == number; });
  if (entry == held.end()) co_return;  // placed meanwhile
  const FindRoom request = std::move(entry->request);
  held.erase(entry);
  NetLog::Error("No game server link registered within " + secondsText(state().linkWaitSeconds) + " s: the room for " +
                request.ConnectionId + " cannot be placed");
  answerRoomFailed(request.ConnectionId, "no game server is available", request.parameters);
}

// Keeps a "find_room" that came while no link was registered until one registers
// (Matchmaking_main::onGameServerLinked) or the wait ends. One player has at most as many
// searches held as he may open rooms in a minute; past that he is answered at once.
void holdForLink(FindRoom request) {
  State& s = state();
  const std::string& player = request.ConnectionId;
  const auto heldForPlayer =
      std::count_if(s.heldForLink.begin(), s.heldForLink.end(),
                    [&](const detail::HeldFindRoom& h) { return h.request.ConnectionId == player; });
  if (heldForPlayer >= s.maxRoomsPerPlayerPerMinute) {
    refuseTooManyRooms(player, "a held room search of " + player, " waiting", request.parameters);
    return;
  }
  const std::uint64_t number = ++s.heldCounter;
  NetLog::Log("No game server link is registered yet: the room search of " + request.ConnectionId + " waits up to " +
              secondsText(s.linkWaitSeconds) + " s for one");
  s.heldForLink.push_back({number, std::move(request)});
  if (s.routines) s.routines->StartCoroutine(giveUpOnHeld(number));
}

}  // namespace

void Matchmaking_main::setGameServers(std::vector<GameServerInfo> servers) { state().gameServers = std::move(servers); }

void Matchmaking_main::OnFindRoom(const std::string& rawJson) {
  State& s = state();
  auto request = ServerExtensions::FromJson<FindRoom>(rawJson);
  const std::string player = detail::playerOf(request);
  if (player.empty()) return;
  request.ConnectionId = player;
  if (s.gameServers.empty()) {
    NetLog::Error("No game server takes players: the room for " + player + " cannot be placed");
    answerRoomFailed(player, "no game server is available", request.parameters);
    return;
  }
  if (!GetBestServerInfo()) {
    holdForLink(std::move(request));
    return;
  }
  placePlayer(request);
}

void Matchmaking_main::onGameServerLinked() {
  State& s = state();
  RequestGameServerInfo(true);
  if (s.heldForLink.empty() || !GetBestServerInfo()) return;
  const std::deque<detail::HeldFindRoom> held = std::exchange(s.heldForLink, {});
  for (const detail::HeldFindRoom& entry : held) placePlayer(entry.request);
}

void Matchmaking_main::setLinkWaitSeconds(double seconds) { state().linkWaitSeconds = seconds; }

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
    const std::string address = addressOf(server.IP, server.Port);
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
  const std::string address = addressOf(info.ServerIP, info.ServerPort);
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
    NetLog::Log("Restoring room " + room->roomId + " on " + addressOf(info.ServerIP, info.ServerPort));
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
  std::optional<GameServerInfo> firstLinked;
  for (const GameServerInfo& server : s.gameServers) {
    if (!linkRegistered(server.IP, server.Port)) continue;
    if (!firstLinked) firstLinked = server;
    auto it = s.GameServersInfo.find(addressOf(server.IP, server.Port));
    if (it != s.GameServersInfo.end() && it->second.ConnectionCount < it->second.MaxConnectionCount - 10) return server;
  }
  return firstLinked;  // no report says there is room: the first linked one
}

const std::vector<GameServerInfo>& Matchmaking_main::GetAllGameServerData() { return state().gameServers; }

std::optional<GameServerInfo> Matchmaking_main::GetGameServerData() {
  if (state().gameServers.empty()) return std::nullopt;
  return state().gameServers.front();
}

const std::map<std::string, ServerInfo>& Matchmaking_main::GameServersInfo() { return state().GameServersInfo; }

}  // namespace Corvane
