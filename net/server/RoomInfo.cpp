/*
 * Builds a room's snapshot and JSON, and takes a player out of a room. On a leave the player is
 * erased first, then the game logic is told, on its loop or right here, and last the remaining
 * count decides whether the destruction countdown starts.
 */
#include "net/server/RoomInfo.hpp"

#include "net/server/Matchmaking_main.hpp"
#include "net/server/RoomLoop.hpp"
#include "net/shared/NetLog.hpp"

#include <algorithm>
#include <exception>

namespace Corvane {

RoomInfo::RoomInfo(RoomInfoFields fields) : RoomInfoFields(std::move(fields)) {}

RoomSnapshot RoomInfo::Snapshot() const { return RoomSnapshot{roomId, isOpen, parameters, joinedPlayers}; }

std::string RoomInfo::ToJson() const {
  RoomInfoRecord record;
  static_cast<RoomInfoFields&>(record) = *this;
  record.room = Snapshot();
  return tp::json::toJson(record);
}

bool RoomInfo::HasPlayer(const std::string& playerId) const {
  return std::find(joinedPlayers.begin(), joinedPlayers.end(), playerId) != joinedPlayers.end();
}

void RoomInfo::LeaveRoom(const std::string& playerId, bool fromServer) {
  auto self = Matchmaking_main::GetRoomInfo(roomId);  // keeps the room alive through the calls below
  std::erase(joinedPlayers, playerId);
  // An entry with neither logic nor a loop only loses the player from its list.
  if (!roomInstance && !loop) return;
  if (fromServer) Matchmaking_main::OnLeaveRoom(roomId, playerId);
  if (loop) {
    // The ids are copied because the action runs later, on the loop's thread.
    loop->post([target = loop.get(), roomId = roomId, playerId] { target->leaveRoom(roomId, playerId); });
  } else {
    try {
      roomInstance->OnLeaveRoom(playerId);
    } catch (const std::exception& e) {
      NetLog::Error(std::string("Error in OnLeaveRoom :: ") + e.what());
    }
    room.dropPlayerChannel(playerId);  // after the logic's goodbye to him, which still reaches him
  }
  // With minPlayers 2 and two joined, one leaving gives 1 < 2.
  if (BelowMinimum() && self) Matchmaking_main::StartDestroyCountdown(self);
}

}  // namespace Corvane
