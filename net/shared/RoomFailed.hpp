#pragma once
// "room_failed": the master server's answer to a "find_room" it could not place, naming why
// in the player's words (no game server takes players, too many new rooms) and the
// parameters asked for.

#include "net/shared/ServerBase.hpp"

#include <map>
#include <string>

namespace Corvane {

struct RoomFailed : ServerBase {
  RoomFailed() { type = "room_failed"; }
  std::string reason;
  std::map<std::string, std::string> parameters;
};
BOOST_DESCRIBE_STRUCT(RoomFailed, (ServerBase), (reason, parameters))

}  // namespace Corvane
