#pragma once
// "join_room" (master to game server) and "player_joined" (game server to master): a room
// and the player's request, each as its JSON text.

#include "net/shared/ServerBase.hpp"

#include <string>

namespace Corvane {

struct RoomData : ServerBase {
  RoomData() { type = "join_room"; }
  std::string roomInfo;    // JSON text of a RoomInfo
  std::string playerData;  // JSON text of the player's FindRoom
};
BOOST_DESCRIBE_STRUCT(RoomData, (ServerBase), (roomInfo, playerData))

}  // namespace Corvane
