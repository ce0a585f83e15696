#pragma once
// Matchmaking and rooms (process-wide, static), in both roles: a master server keeps the
// room catalogue, answers "find_room" and relays joins, leaves and destruction; a game
// server holds the live rooms with their game logic. Players that stay away lose their
// seat after the room's removePlayerTime; rooms below their minimum are destroyed after
// timeToDestroy. Both timers are routines on the main thread.
// One role per source file: Matchmaking_main_master.cpp, Matchmaking_main_game.cpp, and
// what both share in Matchmaking_main.cpp.
// Thread safety: main thread only.

#include "net/server/ActivePlayerRooms.hpp"
#include "net/server/GameServerInfo.hpp"
#include "net/server/IRoomController.hpp"
#include "net/server/RemovePlayerData.hpp"
#include "net/server/ServerInfo.hpp"

#include <ctime>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <vector>

namespace Corvane {

inline namespace game_server {
class Room;  // net/server/Room.hpp
}  // namespace game_server
class RoomInfo;

class Matchmaking_main {
 public:
  // Listeners, socket events and the removal timer (called by Server::Start).
  static void Initialize();
  // Ends every room (game logic told), stops the timers, drops the listeners.
  static void Shutdown();

  static void setMasterServer(bool value);
  [[nodiscard]] static bool isMasterServer();
  static void setRoomController(std::shared_ptr<IRoomController> controller);
  // Wall-clock source of room ids (tests fix it).
  static void setWallClock(std::function<std::time_t()> clock);
  // The configured game servers (master).
  static void setGameServers(std::vector<GameServerInfo> servers);
  // How many new rooms one player may open in a minute (master, 10 by default); past it his
  // "find_room" gets "room_failed".
  static void setMaxRoomsPerPlayerPerMinute(int rooms);
  // How long a "find_room" that came while no game server link was registered waits for one
  // (master, 10 s by default); past it the player gets "room_failed".
  static void setLinkWaitSeconds(double seconds);

  // Listeners.
  static void OnFindRoom(const std::string& rawJson);
  static void OnPlayerJoinedRoom(const std::string& rawJson);
  static void OnRoomDestroy(const std::string& rawJson);
  static void onRoomClose(const std::string& rawJson);
  // Game server; taken only from the master's link (ServerSockets::currentSenderIsMasterLink).
  static void onJoinOrCreateRoom(const std::string& rawJson);
  static void OnLeaveRoom(const std::string& rawJson);
  // Game server; taken only from the master's link, as join_room.
  static void onSendServerInfo(const std::string& rawJson);
  static void onServerInfoRecieved(const std::string& rawJson);
  // Master; from a game server link only: the game server did not take this master's link
  // (their secrets differ), so the player's seat is undone and he gets "room_failed".
  static void onLinkRefused(const std::string& rawJson);
  // Master; a link to a game server registered (or registered again): asks for the game
  // servers' load and rooms, then places the "find_room" requests held until now.
  static void onGameServerLinked();

  // Tells the master that a player left a room (game server).
  static void OnLeaveRoom(const std::string& RoomID, const std::string& PlayerID);
  static void onSocketAdded(const std::string& UserID);
  static void onPlayerRemoved(const std::string& UserID);

  static void RemoveRoom(const std::string& roomId);
  static void RemoveFromActivePlayers(const std::string& playerId, const std::string& roomID);
  static void UpdateRoomStatus(bool value, const std::string& roomId);
  // Starts the destruction countdown of a room below its minimum.
  static void StartDestroyCountdown(const std::shared_ptr<RoomInfo>& room);

  // "<n>R<date and time>-<tag>": n counts from 101 and is never reused while the process
  // runs; the tag is random, chosen once a process, so the ids of two runs never meet.
  [[nodiscard]] static std::string GenerateRoomID();
  [[nodiscard]] static std::vector<game_server::Room*> GetAllActiveRooms();
  static void SendDataTo(const std::string& playerId, const std::string& data);

  // Load of the game servers (master).
  // With `listRooms`, the reports also list each game server's rooms, and rooms it lost
  // (a restart) are seated again.
  static void RequestGameServerInfo(bool listRooms = false);
  [[nodiscard]] static std::optional<GameServerInfo> GetBestServerInfo();
  [[nodiscard]] static const std::vector<GameServerInfo>& GetAllGameServerData();
  [[nodiscard]] static std::optional<GameServerInfo> GetGameServerData();
  [[nodiscard]] static const std::map<std::string, ServerInfo>& GameServersInfo();

  [[nodiscard]] static std::shared_ptr<RoomInfo> GetRoomInfo(const std::string& roomId);
  [[nodiscard]] static std::size_t roomCount();
  [[nodiscard]] static const ActivePlayerRooms* ActivePlayer(const std::string& playerId);
  [[nodiscard]] static const std::vector<RemovePlayerData>& removePlayerDatas();

  static void reset();
};

}  // namespace Corvane
