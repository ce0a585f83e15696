#pragma once
// One room as a server keeps it: its values, the handle given to the game logic and, on a
// game server, the game logic itself. A room placed on a room loop has its logic on that
// loop, in the loop's own copy of the room (whose `loop` is null); this entry is then
// matchmaking's alone and tells the loop what happens (RoomLoop).
// Thread safety: main thread only (a loop's copy: that loop's thread).

#include "net/server/IRoom.hpp"
#include "net/server/Room.hpp"
#include "net/server/RoomInfoFields.hpp"

#include <memory>
#include <string>

namespace Corvane {

class RoomLoop;

class RoomInfo : public RoomInfoFields {
 public:
  explicit RoomInfo(RoomInfoFields fields = {});
  RoomInfo(const RoomInfo&) = delete;
  RoomInfo& operator=(const RoomInfo&) = delete;

  game_server::Room room{*this};
  std::shared_ptr<IRoom> roomInstance;
  std::shared_ptr<RoomLoop> loop;  // the room loop its logic runs on; null: this thread

  [[nodiscard]] std::string ToJson() const;
  [[nodiscard]] RoomSnapshot Snapshot() const;
  [[nodiscard]] bool HasPlayer(const std::string& playerId) const;
  [[nodiscard]] bool BelowMinimum() const { return static_cast<int>(joinedPlayers.size()) < minPlayers; }

  // The player leaves; with `fromServer` the master is told first (game servers). The game
  // logic hears it, and a room left below its minimum starts its destruction countdown.
  void LeaveRoom(const std::string& playerId, bool fromServer);
};

}  // namespace Corvane
