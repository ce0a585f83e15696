#pragma once
// One room as a server keeps it: its values, the handle given to the game logic and, on a
// game server, the game logic itself.
// Thread safety: main thread only.

#include "net/server/IRoom.hpp"
#include "net/server/Room.hpp"
#include "net/server/RoomInfoFields.hpp"

#include <memory>
#include <string>

namespace Corvane {

class RoomInfo : public RoomInfoFields {
 public:
  explicit RoomInfo(RoomInfoFields fields = {});
  RoomInfo(const RoomInfo&) = delete;
  RoomInfo& operator=(const RoomInfo&) = delete;

  Room room{*this};
  std::shared_ptr<IRoom> roomInstance;

  [[nodiscard]] std::string ToJson() const;
  [[nodiscard]] RoomSnapshot Snapshot() const;
  [[nodiscard]] bool HasPlayer(const std::string& playerId) const;
  [[nodiscard]] bool BelowMinimum() const { return static_cast<int>(joinedPlayers.size()) < minPlayers; }

  // The player leaves; with `fromServer` the master is told first (game servers). The game
  // logic hears it, and a room left below its minimum starts its destruction countdown.
  void LeaveRoom(const std::string& playerId, bool fromServer);
};

}  // namespace Corvane
