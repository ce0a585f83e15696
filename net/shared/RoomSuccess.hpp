#pragma once
// "room_success": the master server's answer naming the room and the game server hosting it.

#include "net/shared/RoomSnapshot.hpp"
#include "net/shared/ServerBase.hpp"

#include <string>

namespace Corvane {

struct RoomSuccess : ServerBase {
  RoomSuccess() { type = "room_success"; }
  RoomSnapshot room;
  std::string IP;  // game server host
  int Port = 0;    // game server port
};
BOOST_DESCRIBE_STRUCT(RoomSuccess, (ServerBase), (room, IP, Port))

}  // namespace Corvane
