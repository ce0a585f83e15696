#pragma once
// "room_status": a game server tells the master whether a room accepts new players.

#include "net/shared/ServerBase.hpp"

#include <string>

namespace Corvane {

struct RoomStatus : ServerBase {
  RoomStatus() { type = "room_status"; }
  bool isRoomOpen = true;
  std::string roomId;
};
BOOST_DESCRIBE_STRUCT(RoomStatus, (ServerBase), (isRoomOpen, roomId))

}  // namespace Corvane
