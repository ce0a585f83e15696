#pragma once
// What the two roles of Matchmaking_main share: its process-wide state and the helpers
// both the master role (Matchmaking_main_master.cpp) and the game role
// (Matchmaking_main_game.cpp) use. Nothing outside Matchmaking_main includes this.
// Thread safety: main thread only.

#include "net/server/ActivePlayerRooms.hpp"
#include "net/server/GameServerInfo.hpp"
#include "net/server/IRoomController.hpp"
#include "net/server/RemovePlayerData.hpp"
#include "net/server/RoomInfo.hpp"
#include "net/server/ServerEvent.hpp"
#include "net/server/ServerInfo.hpp"
#include "net/shared/FindRoom.hpp"
#include "net/shared/ServerBase.hpp"

#include "engine/core/RoutineOwner.hpp"

#include <cstdint>
#include <ctime>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

namespace Corvane::detail {

// A "find_room" that came while no game server link was registered (master).
struct HeldFindRoom {
  std::uint64_t number = 0;  // names it for the routine that gives up on it
  FindRoom request;
};

struct MatchmakingState {
  std::vector<std::shared_ptr<RoomInfo>> Rooms;  // in the order they were added
  std::unordered_map<std::string, std::shared_ptr<RoomInfo>> roomsById;
  std::unordered_map<std::string, ActivePlayerRooms> ActivePlayers;
  bool isMasterServer = false;
  std::shared_ptr<IRoomController> roomController;
  std::uint64_t roomCounter = 101;  // the next room id's number: never reused while the process runs
  std::string roomIdTag;            // random, chosen once a process: ids of two runs never meet
  std::unordered_map<std::string, std::deque<double>> roomsCreatedBy;  // player -> when (engine s)
  int maxRoomsPerPlayerPerMinute = 10;
  std::vector<RemovePlayerData> removePlayerDatas;
  std::set<std::string> countdowns;                         // rooms whose destruction countdown runs
  std::set<std::pair<std::string, std::string>> restoring;  // (room, player) joins re-sent to a restarted game server
  std::map<std::string, std::vector<std::string>> restoreCandidates;  // address -> rooms when the listing was asked
  std::vector<GameServerInfo> gameServers;
  std::deque<HeldFindRoom> heldForLink;  // in arrival order, placed when a link registers
  std::uint64_t heldCounter = 0;
  double linkWaitSeconds = 10.0;       // how long a held "find_room" waits before "room_failed"
  std::uint64_t linkSubscription = 0;  // Client::onGameServerConnected (master)
  std::map<std::string, ServerInfo> GameServersInfo;
  std::function<std::time_t()> wallClock;
  std::unique_ptr<tp::engine::RoutineOwner> routines;
  ServerEvent<const std::string&>::Id addedSubscription = 0;
  ServerEvent<const std::string&>::Id removedSubscription = 0;
  bool initialized = false;
};

[[nodiscard]] MatchmakingState& matchmakingState();

// The player a layer message speaks for: its ConnectionId, else the slot that sent it.
[[nodiscard]] std::string playerOf(const ServerBase& message);
// Adds a room to the catalogue unless one with its id is there.
void addRoom(const std::shared_ptr<RoomInfo>& room);
// Lists the room among the player's rooms (a new entry awaits the player's first arrival).
void addToActivePlayer(const std::string& playerId, const std::shared_ptr<RoomInfo>& room);

}  // namespace Corvane::detail
